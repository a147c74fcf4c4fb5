#include "framework/swtri/RasterizeTriangles.h"

#include "framework/swtri/TriangleRasterizerTable.h"
#include "framework/swtri/TriangleWalker.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdint>

namespace Sorvan {

namespace {

// Beyond this a float no longer resolves a pixel, and clipping such a vertex
// cancels catastrophically; triangles reaching that far are not drawn.
constexpr float kMaxCoordinate = 16777216.0f;
constexpr int64_t kMaxFixedPixel = 32767;

bool UsableVertex(const ClipVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kMaxCoordinate &&
           std::fabs(v.y) <= kMaxCoordinate;
}

// trunc(value) into int32, saturating instead of overflowing; NaN becomes 0.
int32_t ToFixed(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

void RasterizeTriangles(const RasterClipRect& clip, const RasterColor& colour, const ClipVertex* vertices,
                        int count, const RasterSource* texture, int drawMode, uint32_t* bits, int pitch,
                        int destFormat, bool blend, bool vertexColors, int destWidth, int destHeight,
                        const RasterClipRect* scissor) {
    // The caller's clip rectangle is trusted only as far as the destination reaches,
    // and 16.16 coordinates reach 32767 pixels.
    const int64_t x0 = std::max<int64_t>(clip.x, 0);
    const int64_t y0 = std::max<int64_t>(clip.y, 0);
    const int64_t x1 = std::min<int64_t>({int64_t{clip.x} + clip.width, destWidth, kMaxFixedPixel});
    const int64_t y1 = std::min<int64_t>({int64_t{clip.y} + clip.height, destHeight, kMaxFixedPixel});
    const float left = static_cast<float>(x0);
    const float right = static_cast<float>(x1 - 1);
    const float top = static_cast<float>(y0);
    const float bottom = static_cast<float>(y1 - 1);

    const bool tint = colour.a != 255 || colour.r != 255 || colour.g != 255 || colour.b != 255;
    const bool textured =
        texture != nullptr && texture->bits != nullptr && texture->width > 0 && texture->height > 0;
    const bool alpha = textured && (texture->hasTrans || texture->hasAlpha || blend);
    if (count < 3 || bits == nullptr || x1 <= x0 || y1 <= y0 || pitch <= 0) return;
    // The walker writes only inside the scissor, for this draw on this thread.
    SwTri::WalkScissor limit;
    if (scissor) {
        limit.left = static_cast<int32_t>(std::clamp<int64_t>(scissor->x, INT32_MIN, INT32_MAX));
        limit.top = static_cast<int32_t>(std::clamp<int64_t>(scissor->y, INT32_MIN, INT32_MAX));
        limit.right = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{scissor->x} + std::max(scissor->width, 0), INT32_MIN, INT32_MAX));
        limit.bottom = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{scissor->y} + std::max(scissor->height, 0), INT32_MIN, INT32_MAX));
        if (limit.right <= x0 || limit.left >= x1 || limit.bottom <= y0 || limit.top >= y1) return;
    }
    struct ScissorInForce {
        explicit ScissorInForce(const SwTri::WalkScissor& s) : saved(SwTri::tWalkScissor) {
            SwTri::tWalkScissor = s;
        }
        ~ScissorInForce() { SwTri::tWalkScissor = saved; }
        SwTri::WalkScissor saved;
    } inForce(limit);

    RasterTexture tex{};
    float texWidth = 0.0f;
    float texHeight = 0.0f;
    if (textured) {
        const uint32_t w = static_cast<uint32_t>(texture->width);
        const uint32_t h = static_cast<uint32_t>(texture->height);
        int log2w = 0;
        while ((w >> (log2w + 1)) != 0)
            ++log2w;
        tex = RasterTexture{texture->bits,
                            16 - log2w,
                            static_cast<int32_t>((w - 1) << 16),
                            static_cast<int32_t>((h - 1) << 16),
                            w,
                            w * h,
                            h};
        texWidth = static_cast<float>(texture->width);
        texHeight = static_cast<float>(texture->height);
    }

    const bool additive = drawMode == kRasterDrawModeAdditive;
    const ClipVertex* polygon[kClipListSize];
    RasterVertex converted[kClipListSize];
    for (int i = 3; i <= count; ++i) {
        const ClipVertex* a = &vertices[i - 3];
        const ClipVertex* b = &vertices[i - 2];
        const ClipVertex* c = &vertices[i - 1];
        // Every second triangle of a strip is walked the other way round, so that
        // all of them keep one winding.
        if (((i - 3) & 1) != 0) std::swap(b, c);
        if (!UsableVertex(*a) || !UsableVertex(*b) || !UsableVertex(*c)) continue;
        const unsigned n = ClipTriangleToRect(a, b, c, polygon, left, right, top, bottom);
        if (n < 3) continue;
        for (unsigned k = 0; k < n; ++k) {
            const ClipVertex& cv = *polygon[k];
            RasterVertex& rv = converted[k];
            // Rounding while clipping may leave a vertex a hair outside the rectangle.
            rv.x = ToFixed(Clamp(cv.x, left, right) * 65536.0f);
            rv.y = ToFixed(Clamp(cv.y, top, bottom) * 65536.0f);
            rv.a = rv.r = rv.g = rv.b = 0;
            rv.u = rv.v = 0;
            if (textured) {
                rv.u = ToFixed(cv.u * texWidth * 65536.0f);
                rv.v = ToFixed(cv.v * texHeight * 65536.0f);
            }
            if (vertexColors) {
                rv.a = static_cast<int32_t>((cv.color >> 24) << 16);
                rv.r = static_cast<int32_t>(((cv.color >> 16) & 0xFF) << 16);
                rv.g = static_cast<int32_t>(((cv.color >> 8) & 0xFF) << 16);
                rv.b = static_cast<int32_t>((cv.color & 0xFF) << 16);
            }
        }
        RasterVertex tri[3] = {converted[0], converted[1], converted[2]};
        for (unsigned k = 2; k < n; ++k) {
            if (k > 2) {
                tri[1] = converted[k - 1];
                tri[2] = converted[k];
            }
            DispatchTriangleRasterizer(textured, tint, alpha, vertexColors, tri, bits,
                                       static_cast<uint32_t>(pitch), textured ? &tex : nullptr, &colour,
                                       destFormat, blend, additive);
        }
    }
}

} // namespace Sorvan
