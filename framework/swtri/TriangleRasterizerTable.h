#pragma once

#include "framework/swtri/RasterizeTriangles.h"

#include <cstdint>

// The records the variants read, the 256-slot variant table and its dispatcher,
// and the clipper of the front end. Exposed for tests and for callers that hand
// over already clipped fixed-point triangles.

namespace Sorvan {

// The variants' vertex: 16.16 pixels, 8.16 colour channels, 16.16 texels.
struct RasterVertex {
    int32_t x;
    int32_t y;
    int32_t a;
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t u;
    int32_t v;
};
static_assert(sizeof(RasterVertex) == 32);

// What the variants know of the texture. Only bits, width and texelCount are
// read by the fetch; the rest describe the texture for callers that want them.
struct RasterTexture {
    const uint32_t* bits;
    int32_t shift; // 16 - floor(log2(width))
    int32_t maxU;  // (width - 1) << 16
    int32_t maxV;  // (height - 1) << 16
    uint32_t width;
    uint32_t texelCount; // width * height
    uint32_t height;
};

using RasterizerVariant = void (*)(const RasterVertex* vertices, void* bits, uint32_t pitch,
                                   const RasterTexture* texture, const RasterColor* colour);

// Index bits of the table.
constexpr unsigned RASTER_BILINEAR = 0x01;
constexpr unsigned RASTER_TINT = 0x02;
constexpr unsigned RASTER_VERTEX_COLOR = 0x04;
constexpr unsigned RASTER_ALPHA = 0x08;
constexpr unsigned RASTER_TEXTURED = 0x10;
constexpr unsigned RASTER_LAYOUT_ARGB = 0x00;
constexpr unsigned RASTER_LAYOUT_888 = 0x20;
constexpr unsigned RASTER_LAYOUT_565 = 0x40;
constexpr unsigned RASTER_LAYOUT_555 = 0x60;
constexpr unsigned RASTER_LAYOUT_MASK = 0x60;
constexpr unsigned RASTER_ADDITIVE = 0x80;

// All null until InitTriangleRasterizers has run; read-only afterwards.
extern RasterizerVariant TriangleRasterizerTable[256];

// Index bits for a destination format code (0 for anything but 0x888/0x565/0x555).
unsigned RasterLayoutBits(int destFormat);

void DispatchTriangleRasterizer(bool textured, bool tint, bool alpha, bool vertexColors,
                                const RasterVertex* vertices, void* bits, uint32_t pitch,
                                const RasterTexture* texture, const RasterColor* colour, int destFormat,
                                bool blend, bool additive);

// The entry of every slot that has nothing to draw.
void RasterizeNothing(const RasterVertex* vertices, void* bits, uint32_t pitch, const RasterTexture* texture,
                      const RasterColor* colour);

// 16.16 floor used by the bilinear fetch: one texel lower for zero and below.
inline int32_t TexelFloor(int32_t x) {
    uint32_t cleared = static_cast<uint32_t>(x) & 0xFFFF0000u;
    return x > 0 ? static_cast<int32_t>(cleared) : static_cast<int32_t>(cleared - 0x10000u);
}

// Clipper. Vertex lists are null-terminated arrays of up to kClipListSize pointers.
constexpr int kClipListSize = 64;
unsigned ClipTriangleToRect(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c,
                            const ClipVertex** out, float left, float right, float top, float bottom);
unsigned ClipPolygonLeft(const ClipVertex** out, const ClipVertex* const* in, float edge);
unsigned ClipPolygonRight(const ClipVertex** out, const ClipVertex* const* in, float edge);
unsigned ClipPolygonTop(const ClipVertex** out, const ClipVertex* const* in, float edge);
unsigned ClipPolygonBottom(const ClipVertex** out, const ClipVertex* const* in, float edge);
void LerpClipVertexX(const ClipVertex& outside, const ClipVertex& inside, float edge, ClipVertex& out);
void LerpClipVertexY(const ClipVertex& outside, const ClipVertex& inside, float edge, ClipVertex& out);

} // namespace Sorvan
