#pragma once

// One image decoder fed a file of outside bytes: an image or null, never a
// read outside the file or an unbounded allocation.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/resources/imagelib/ImageLib.h"
#include "fuzz/resources/FuzzFile.h"

namespace SorvanFuzz {

using ImageDecoder = Sorvan::ImageLib::Image* (*)(const std::string& path, int source);

inline int DecodeImage(const char* suffix, ImageDecoder decode, const uint8_t* data, size_t size) {
    static bool ready = (Sorvan::ImageLib::InitJPEG2000(), true);
    (void)ready;
    const std::string& path = WriteInput(suffix, data, size);
    std::unique_ptr<Sorvan::ImageLib::Image> image(decode(path, 3));
    if (image && image->mBits) {
        // The first and last pixels prove the size matches the allocation.
        volatile uint32_t sum = image->mBits[0];
        sum = sum + image->mBits[size_t(image->mWidth) * size_t(image->mHeight) - 1];
    }
    return 0;
}

} // namespace SorvanFuzz
