#pragma once

#include "framework/swtri/RasterizeTriangles.h"
#include "framework/swtri/TriangleRasterizerTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SwTriTest {

using namespace Sorvan;

inline bool Is16Bit(unsigned index) {
    const unsigned layout = index & RASTER_LAYOUT_MASK;
    return layout == RASTER_LAYOUT_565 || layout == RASTER_LAYOUT_555;
}

// A destination of 32-bit or 16-bit pixels, every pixel set to `fill`.
struct Dest {
    int width;
    int height;
    bool wide16;
    std::vector<uint32_t> p32;
    std::vector<uint16_t> p16;

    Dest(int w, int h, bool is16, uint32_t fill = 0) : width(w), height(h), wide16(is16) {
        if (is16)
            p16.assign(static_cast<std::size_t>(w) * h, static_cast<uint16_t>(fill));
        else
            p32.assign(static_cast<std::size_t>(w) * h, fill);
    }
    void* bits() { return wide16 ? static_cast<void*>(p16.data()) : static_cast<void*>(p32.data()); }
    uint32_t pitch() const { return static_cast<uint32_t>(width * (wide16 ? 2 : 4)); }
    uint32_t at(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        return wide16 ? p16[i] : p32[i];
    }
};

inline int32_t Fx(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

// A vertex at pixel (x, y) with an ARGB colour and 16.16 texel coordinates.
inline RasterVertex RV(double x, double y, uint32_t argb = 0xFFFFFFFF, int32_t u = 0, int32_t v = 0) {
    return RasterVertex{Fx(x),
                        Fx(y),
                        static_cast<int32_t>((argb >> 24) << 16),
                        static_cast<int32_t>(((argb >> 16) & 0xFF) << 16),
                        static_cast<int32_t>(((argb >> 8) & 0xFF) << 16),
                        static_cast<int32_t>((argb & 0xFF) << 16),
                        u,
                        v};
}

inline RasterTexture MakeTexture(const std::vector<uint32_t>& texels, uint32_t w, uint32_t h) {
    return RasterTexture{
        texels.data(), 0, static_cast<int32_t>((w - 1) << 16), static_cast<int32_t>((h - 1) << 16), w,
        w * h,         h};
}

inline RasterColor Colour(uint32_t argb) {
    return RasterColor{static_cast<int32_t>(argb >> 24), static_cast<int32_t>((argb >> 16) & 0xFF),
                       static_cast<int32_t>((argb >> 8) & 0xFF), static_cast<int32_t>(argb & 0xFF)};
}

// Draws a triangle covering pixel (1, 1) with the slot's routine, every vertex
// carrying the same colour and texel coordinates, and returns that pixel.
inline uint32_t Probe(unsigned index, const RasterTexture& tex, int32_t u, int32_t v, uint32_t drawColour,
                      uint32_t vertexColour, uint32_t before) {
    InitTriangleRasterizers();
    Dest d(8, 8, Is16Bit(index), before);
    const RasterVertex tri[3] = {RV(0, 0, vertexColour, u, v), RV(8, 0, vertexColour, u, v),
                                 RV(0, 8, vertexColour, u, v)};
    const RasterColor c = Colour(drawColour);
    TriangleRasterizerTable[index](tri, d.bits(), d.pitch(), &tex, &c);
    return d.at(1, 1);
}

// A texture of one repeated texel, large enough for inner bilinear samples.
inline std::vector<uint32_t> Uniform(uint32_t texel, uint32_t w = 4, uint32_t h = 4) {
    return std::vector<uint32_t>(static_cast<std::size_t>(w) * h, texel);
}

// 16.16 texel coordinate of a texel's centre.
inline int32_t Centre(int texel) {
    return (texel << 16) + 0x8000;
}

} // namespace SwTriTest
