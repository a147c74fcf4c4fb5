#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TriangleRasterizer.h"
#include "framework/swtri/RasterizeTriangles.h"

#include <cstring>
#include <vector>

namespace Sorvan {

namespace {

void RasterizeForImages(const Rect& clip, const Color& colour, const float* vertices, int count,
                        MemoryImage* texture, int drawMode, uint32_t* bits, int pitch, int destFormat,
                        bool blend, bool vertexColors) {
    if (count < 3 || vertices == nullptr) return;
    RasterSource source;
    if (texture != nullptr) {
        texture->CommitBits();
        source.bits = texture->GetBits();
        source.width = texture->mWidth;
        source.height = texture->mHeight;
        source.hasTrans = texture->mHasTrans;
        source.hasAlpha = texture->mHasAlpha;
    }
    // The callers pack five 32-bit words per vertex; copy them out rather than
    // read a float array through another type.
    ClipVertex local[16];
    std::vector<ClipVertex> heap;
    ClipVertex* strip = local;
    if (count > 16) {
        heap.resize(static_cast<size_t>(count));
        strip = heap.data();
    }
    std::memcpy(strip, vertices, sizeof(ClipVertex) * static_cast<size_t>(count));
    const Rect* limit = GetTriangleWriteLimit();
    const RasterClipRect scissor =
        limit ? RasterClipRect{limit->mX, limit->mY, limit->mWidth, limit->mHeight} : RasterClipRect{};
    // The callers have already cut the clip rectangle to their own bounds.
    RasterizeTriangles(RasterClipRect{clip.mX, clip.mY, clip.mWidth, clip.mHeight},
                       RasterColor{colour.GetAlpha(), colour.GetRed(), colour.GetGreen(), colour.GetBlue()},
                       strip, count, texture != nullptr ? &source : nullptr, drawMode, bits, pitch,
                       destFormat, blend, vertexColors, clip.mX + clip.mWidth, clip.mY + clip.mHeight,
                       limit ? &scissor : nullptr);
}

class ImageRasterizer : public TriangleRasterizerHost {
public:
    void RasterizeTriangles(const Rect& clip, const Color& colour, const float* vertices, int count,
                            MemoryImage* texture, int drawMode, uint32_t* bits, int pitch, int destFormat,
                            bool blend, bool vertexColors) override {
        RasterizeForImages(clip, colour, vertices, count, texture, drawMode, bits, pitch, destFormat, blend,
                           vertexColors);
    }
};

} // namespace

void InstallTriangleRasterizer() {
    InitTriangleRasterizers();
    static ImageRasterizer rasterizer;
    SetTriangleRasterizerHost(&rasterizer);
}

} // namespace Sorvan
