#pragma once
// The sprites the drawing benchmarks share, in straight 0xAARRGGBB as the program holds them, and their
// premultiplied copies for pixman.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace BenchSprites {

// A round gem: opaque inside, a two-pixel soft rim, transparent corners, shaded colours. About 69% of a
// square gem is opaque and 30% transparent.
inline std::vector<uint32_t> Gem(int size, uint32_t seed) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    float c = (size - 1) * 0.5f, r = size * 0.47f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float a = std::clamp((r - std::hypot(x - c, y - c)) / 2.0f + 0.5f, 0.0f, 1.0f);
            uint32_t alpha = static_cast<uint32_t>(a * 255);
            uint32_t red = static_cast<uint32_t>(128 + 120 * std::sin((x + seed) * 0.05f));
            uint32_t green = static_cast<uint32_t>(128 + 100 * std::cos(y * 0.07f));
            uint32_t blue = (x * y + seed) & 0xFF;
            px[static_cast<size_t>(y) * size + x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    return px;
}

// Translucent everywhere: alpha between 16 and 239 in every pixel (a glow, a shadow, a faded sprite).
inline std::vector<uint32_t> Translucent(int size) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint32_t alpha = 16 + static_cast<uint32_t>((x * 7 + y * 3) % 224);
            px[static_cast<size_t>(y) * size + x] = alpha << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x80;
        }
    return px;
}

// Every pixel opaque.
inline std::vector<uint32_t> Opaque(int width, int height, uint32_t multiplier) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * multiplier >> 8);
    return px;
}

// A glyph-like sprite of width x height: a soft stroke pattern with many transparent pixels.
inline std::vector<uint32_t> Glyph(int width, int height) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int d = std::abs((x * 2 + y) % 9 - 4);
            uint32_t alpha = d == 0 ? 255 : d == 1 ? 160 : d == 2 ? 60 : 0;
            px[static_cast<size_t>(y) * width + x] = alpha << 24 | 0xFFFFFF;
        }
    return px;
}

inline std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& straight) {
    std::vector<uint32_t> out(straight.size());
    for (size_t i = 0; i < straight.size(); ++i) {
        uint32_t p = straight[i], a = p >> 24;
        auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
        out[i] = a << 24 | channel(16) | channel(8) | channel(0);
    }
    return out;
}

// A pixman image over pixels that outlive it.
struct PixmanImage {
    pixman_image_t* image;
    PixmanImage(pixman_format_code_t format, int width, int height, void* pixels, int pitch)
        : image(pixman_image_create_bits(format, width, height, static_cast<uint32_t*>(pixels), pitch)) {}
    explicit PixmanImage(pixman_image_t* made) : image(made) {}
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    ~PixmanImage() { pixman_image_unref(image); }
    operator pixman_image_t*() const { return image; }
};

// A solid colour for pixman's component-alpha mask: each channel scales the source's by channel / 255.
inline pixman_image_t* SolidComponentMask(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    auto scale = [](uint32_t v) { return static_cast<uint16_t>(v * 257); };
    pixman_color_t color{scale(red * alpha / 255), scale(green * alpha / 255), scale(blue * alpha / 255),
                         scale(alpha)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&color);
    pixman_image_set_component_alpha(mask, 1);
    return mask;
}

} // namespace BenchSprites
