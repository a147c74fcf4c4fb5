#pragma once
// Small helpers for pixel-exact tests: images from literal pixel lists.
#include "framework/graphics/MemoryImage.h"

#include <memory>
#include <vector>

namespace Sorvan::Testing {

inline std::unique_ptr<MemoryImage> MakeImage(int w, int h, std::vector<uint32_t> pixels) {
    auto img = std::make_unique<MemoryImage>(nullptr);
    pixels.resize(static_cast<size_t>(w) * h, pixels.empty() ? 0 : pixels.back());
    img->SetBits(pixels.data(), w, h, true);
    return img;
}

inline std::unique_ptr<MemoryImage> MakeFilled(int w, int h, uint32_t value) {
    return MakeImage(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, value));
}

inline std::vector<uint32_t> Pixels(MemoryImage& img) {
    uint32_t* b = img.GetBits();
    return std::vector<uint32_t>(b, b + img.PixelCount());
}

inline uint32_t Px(MemoryImage& img, int x, int y) {
    return img.GetBits()[static_cast<size_t>(y) * img.mWidth + x];
}

} // namespace Sorvan::Testing
