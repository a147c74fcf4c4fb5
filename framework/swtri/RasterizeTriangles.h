#pragma once

#include <cstdint>

// Public entry of the software triangle rasteriser. Callers (the memory image's
// matrix and triangle blits, surface drawing) hand it a triangle strip in float
// destination pixels and get it clipped, converted to fixed point and drawn by
// the variant that fits the draw.

namespace Sorvan {

// One vertex of a caller's strip and of the clipper: 20 bytes.
struct ClipVertex {
    float x;
    float y;
    float u;        // fraction of the texture's width, 0..1 across it
    float v;        // fraction of the texture's height
    uint32_t color; // 0xAARRGGBB, read only when the draw has vertex colours
};
static_assert(sizeof(ClipVertex) == 20);

// The draw colour as the variants read it: each channel 0..255.
struct RasterColor {
    int32_t a;
    int32_t r;
    int32_t g;
    int32_t b;
};

// Clip rectangle in destination pixels.
struct RasterClipRect {
    int x;
    int y;
    int width;
    int height;
};

// What the rasteriser needs of a texture image. The caller commits the image's
// pixels first, so that the two transparency flags are up to date.
struct RasterSource {
    const uint32_t* bits = nullptr; // 32-bit ARGB, width per row, no padding
    int width = 0;
    int height = 0;
    bool hasTrans = false; // some pixel has alpha 0
    bool hasAlpha = false; // some pixel has alpha between 1 and 254
};

// Destination format codes. Any value other than the three 16/24-bit layouts
// draws as 32-bit ARGB whose alpha is composited.
constexpr int kRasterFormatArgb = 0x8888;
constexpr int kRasterFormat888 = 0x888;
constexpr int kRasterFormat565 = 0x565;
constexpr int kRasterFormat555 = 0x555;

constexpr int kRasterDrawModeNormal = 0;
constexpr int kRasterDrawModeAdditive = 1;

// Draws count - 2 triangles of the strip into the destination. The clip rectangle
// is intersected with the destination (destWidth x destHeight); its last column
// and last row are never drawn. bits points at pixel (0, 0), pitch is the byte
// distance between rows. texture may be null (untextured draw). blend asks for
// bilinear filtering, vertexColors for the vertices' colours. Threads may draw at the
// same time into different destinations.
// A scissor, when given, only limits which pixels are written: the triangles are
// clipped and interpolated as without it, so each pixel inside it gets the value
// the same draw gives it without the scissor (a screen redrawn in parts gives the
// pixels of a whole redraw).
void RasterizeTriangles(const RasterClipRect& clip, const RasterColor& colour, const ClipVertex* vertices,
                        int count, const RasterSource* texture, int drawMode, uint32_t* bits, int pitch,
                        int destFormat, bool blend, bool vertexColors, int destWidth, int destHeight,
                        const RasterClipRect* scissor = nullptr);

// Fills the 256-entry variant table; idempotent. Until it has run, draws do nothing.
void InitTriangleRasterizers();

} // namespace Sorvan
