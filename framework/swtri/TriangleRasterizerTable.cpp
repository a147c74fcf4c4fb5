#include "framework/swtri/TriangleRasterizerTable.h"

#include "framework/swtri/PixelStages.h"

namespace Sorvan {

RasterizerVariant TriangleRasterizerTable[256] = {};

unsigned RasterLayoutBits(int destFormat) {
    switch (destFormat) {
    case kRasterFormat888:
        return RASTER_LAYOUT_888;
    case kRasterFormat565:
        return RASTER_LAYOUT_565;
    case kRasterFormat555:
        return RASTER_LAYOUT_555;
    default:
        return RASTER_LAYOUT_ARGB;
    }
}

void DispatchTriangleRasterizer(bool textured, bool tint, bool alpha, bool vertexColors,
                                const RasterVertex* vertices, void* bits, uint32_t pitch,
                                const RasterTexture* texture, const RasterColor* colour, int destFormat,
                                bool blend, bool additive) {
    const unsigned index = (textured ? RASTER_TEXTURED : 0u) | (alpha ? RASTER_ALPHA : 0u) |
                           (vertexColors ? RASTER_VERTEX_COLOR : 0u) | (tint ? RASTER_TINT : 0u) |
                           (additive ? RASTER_ADDITIVE : 0u) | (blend ? RASTER_BILINEAR : 0u) |
                           RasterLayoutBits(destFormat);
    if (RasterizerVariant variant = TriangleRasterizerTable[index])
        variant(vertices, bits, pitch, texture, colour);
}

void RasterizeNothing(const RasterVertex*, void*, uint32_t, const RasterTexture*, const RasterColor*) {}

void InitTriangleRasterizers() {
    SwTri::FillVariantsArgb(TriangleRasterizerTable);
    SwTri::FillVariants888(TriangleRasterizerTable);
    SwTri::FillVariants565(TriangleRasterizerTable);
    SwTri::FillVariants555(TriangleRasterizerTable);
}

} // namespace Sorvan
