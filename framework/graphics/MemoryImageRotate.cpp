#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelMath.h"
#include "framework/graphics/RotateSupport.h"
#include "framework/graphics/TriangleRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Sorvan {

using namespace PixelMath;

namespace {

struct RotParams {
    uint32_t cr, cg, cb, ca;
    uint32_t kr, kg, kb; // additive: channel x colour alpha / 255
};

// Reads a source pixel of the rect-relative position (px, py).
template <bool Pal> struct RotSource {
    const uint32_t* bits;
    const uint32_t* table;
    const uint8_t* indices;
    size_t stride;
    uint32_t At(size_t off) const {
        if constexpr (Pal)
            return table[indices[off]];
        else
            return bits[off];
    }
};

template <bool Pal, bool Additive, bool White>
void RotateRow(const RotSource<Pal>& src, size_t rectOff, uint32_t* d, int start, int end, int32_t u,
               int32_t v, int32_t du, int32_t dv, const RotParams& p) {
    u += start * du;
    v += start * dv;
    for (int i = start; i <= end; ++i, u += du, v += dv) {
        size_t off = rectOff + static_cast<size_t>(v >> 16) * src.stride + static_cast<size_t>(u >> 16);
        uint32_t p00 = src.At(off), p10 = src.At(off + 1), p01 = src.At(off + src.stride),
                 p11 = src.At(off + src.stride + 1);
        uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fv = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
        uint32_t w00 = ((((65536 - fu) * (65536 - fv)) >> 16) * A(p00)) >> 16;
        uint32_t w10 = (((fu * (65536 - fv)) >> 16) * A(p10)) >> 16;
        uint32_t w01 = (((fv * (65536 - fu)) >> 16) * A(p01)) >> 16;
        uint32_t w11 = (((fu * fv) >> 16) * A(p11)) >> 16;
        if constexpr (!White && !Additive) {
            w00 = (w00 * p.ca) >> 8;
            w10 = (w10 * p.ca) >> 8;
            w01 = (w01 * p.ca) >> 8;
            w11 = (w11 * p.ca) >> 8;
        }
        uint32_t sA = w00 + w10 + w01 + w11;
        if (!sA) continue;
        uint32_t sumR = R(p00) * w00 + R(p10) * w10 + R(p01) * w01 + R(p11) * w11;
        uint32_t sumG = G(p00) * w00 + G(p10) * w10 + G(p01) * w01 + G(p11) * w11;
        uint32_t sumB = B(p00) * w00 + B(p10) * w10 + B(p01) * w01 + B(p11) * w11;
        uint32_t dp = d[i];
        if constexpr (Additive) {
            uint32_t ar, ag, ab;
            if constexpr (White) {
                ar = sumR >> 8;
                ag = sumG >> 8;
                ab = sumB >> 8;
            } else {
                ar = ((sumR >> 8) * p.kr) >> 8;
                ag = (sumG * p.kg) >> 16;
                ab = (sumB * p.kb) >> 16;
            }
            d[i] = (dp & 0xFF000000u) | (gSaturationTable[R(dp) + Sat(ar)] << 16) |
                   (gSaturationTable[G(dp) + Sat(ag)] << 8) | gSaturationTable[B(dp) + Sat(ab)];
        } else {
            uint32_t sr, sg, sb;
            if constexpr (White) {
                sr = sumR >> 8;
                sg = sumG >> 8;
                sb = sumB >> 8;
            } else {
                sr = (sumR * (p.cr + 1)) >> 16;
                sg = ((sumG >> 8) * (p.cg + 1)) >> 8;
                sb = ((sumB >> 8) * (p.cb + 1)) >> 8;
            }
            sr = Sat(sr);
            sg = Sat(sg);
            sb = Sat(sb);
            if (sA >= 251) {
                d[i] = Pack(255, sr, sg, sb);
            } else {
                uint32_t da = A(dp), t = 256 - sA, q = ((256 - da) * t) >> 8;
                uint32_t den = 256 - q;
                auto ch = [&](uint32_t dc, uint32_t s) {
                    return Sat((((dc * da) >> 8) * t + 256 * s) / den);
                };
                d[i] = Pack(255 - q, ch(R(dp), sr), ch(G(dp), sg), ch(B(dp), sb));
            }
        }
    }
}

} // namespace

void MemoryImage::BltRotated(Image* image, float x, float y, const Rect* srcRect, const Rect& clip,
                             const Color& color, int drawMode, double angle, float centerX, float centerY) {
    image->mDrawn = true;
    MemoryImage* s = image->AsMemoryImage();
    if (!s) return;
    Rect src = srcRect ? *srcRect : Rect(0, 0, s->mWidth, s->mHeight);
    // Reading outside the source is never allowed, whatever rectangle the caller names.
    Rect inSrc = Rect::Intersection(src, Rect(0, 0, s->mWidth, s->mHeight));
    if (inSrc != src) return;
    double c = std::cos(angle), sn = std::sin(angle);
    double cx = centerX, cy = centerY;
    Rect cl = Rect::Intersection(clip, Bounds());
    RectD area = RectD::Intersection(RotatedBounds(x + cx, y + cy, src.mWidth, src.mHeight, angle, cx, cy),
                                     RectD(cl.mX, cl.mY, cl.mWidth, cl.mHeight));
    if (!(area.mWidth > 0) || !(area.mHeight > 0)) return;
    if (src.mWidth >= 32768 || src.mHeight >= 32768) return; // 16.16 positions would overflow

    uint32_t* bits = GetBits();
    bool pal = s->mColorTable != nullptr;
    if (!pal) s->GetBits();
    int32_t du = static_cast<int32_t>(c * 65536), dv = static_cast<int32_t>(sn * 65536);
    int X0 = static_cast<int>(area.mX), Y0 = static_cast<int>(area.mY);
    int lastIndex = static_cast<int>(area.mWidth - 1);
    bool white = color.IsWhite();
    auto ch = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    RotParams p{ch(color.mRed), ch(color.mGreen), ch(color.mBlue), ch(color.mAlpha), 0, 0, 0};
    p.kr = p.cr * p.ca / 255;
    p.kg = p.cg * p.ca / 255;
    p.kb = p.cb * p.ca / 255;
    bool additive = drawMode != 0;
    size_t rectOff = static_cast<size_t>(src.mY) * s->mWidth + src.mX;
    RotSource<false> s32{s->mBits, nullptr, nullptr, static_cast<size_t>(s->mWidth)};
    RotSource<true> sPal{nullptr, s->mColorTable, s->mColorIndices, static_cast<size_t>(s->mWidth)};

    for (int r = 0; r < area.mHeight; ++r) {
        int destY = Y0 + r;
        if (destY < 0 || destY >= mHeight) continue;
        double dx = X0 - x - cx, dy = Y0 + r - y - cy;
        double U = (cx + dx * c - dy * sn) * 65536, V = (cy + dx * sn + dy * c) * 65536;
        if (!(std::fabs(U) < 2147483647.0) || !(std::fabs(V) < 2147483647.0)) continue;
        int64_t U0 = static_cast<int32_t>(U), V0 = static_cast<int32_t>(V);
        int64_t start = 0, end = lastIndex;
        if (!RotatedRowRange(U0, du, src.mWidth, false, start, end)) continue;
        if (!RotatedRowRange(V0, dv, src.mHeight, true, start, end)) continue;
        // Keep the written pixels inside the destination row as well.
        start = std::max<int64_t>(start, -X0);
        end = std::min<int64_t>(end, mWidth - 1 - X0);
        if (start > end) continue;
        uint32_t* d = bits + static_cast<size_t>(destY) * mWidth + X0;
        int st = static_cast<int>(start), en = static_cast<int>(end);
        int32_t u0 = static_cast<int32_t>(U0), v0 = static_cast<int32_t>(V0);
        if (pal) {
            if (additive)
                white ? RotateRow<true, true, true>(sPal, rectOff, d, st, en, u0, v0, du, dv, p)
                      : RotateRow<true, true, false>(sPal, rectOff, d, st, en, u0, v0, du, dv, p);
            else
                white ? RotateRow<true, false, true>(sPal, rectOff, d, st, en, u0, v0, du, dv, p)
                      : RotateRow<true, false, false>(sPal, rectOff, d, st, en, u0, v0, du, dv, p);
        } else {
            if (additive)
                white ? RotateRow<false, true, true>(s32, rectOff, d, st, en, u0, v0, du, dv, p)
                      : RotateRow<false, true, false>(s32, rectOff, d, st, en, u0, v0, du, dv, p);
            else
                white ? RotateRow<false, false, true>(s32, rectOff, d, st, en, u0, v0, du, dv, p)
                      : RotateRow<false, false, false>(s32, rectOff, d, st, en, u0, v0, du, dv, p);
        }
    }
    BitsChanged();
}

void MemoryImage::BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, int drawMode, const Rect& src, bool blend) {
    image->mDrawn = true;
    MemoryImage* s = image->AsMemoryImage();
    TriangleRasterizerHost* raster = GetTriangleRasterizerHost();
    Rect cl = Rect::Intersection(clip, Bounds());
    if (s && raster && cl.mWidth > 0 && cl.mHeight > 0 && s->mWidth > 0 && s->mHeight > 0) {
        uint32_t* bits = GetBits();
        float verts[4 * 5];
        BuildMatrixQuad(verts, matrix, x, y, src, *s);
        raster->RasterizeTriangles(cl, color, verts, 4, s, drawMode, bits, mWidth * 4, RasterFormat(), blend,
                                   false);
    }
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int triangleCount,
                                  const Color& color, int drawMode, float tx, float ty, bool blend,
                                  const Rect* clip) {
    if (texture) texture->mDrawn = true;
    MemoryImage* tex = texture ? texture->AsMemoryImage() : nullptr;
    TriangleRasterizerHost* raster = GetTriangleRasterizerHost();
    Rect cl = Rect::Intersection(clip ? *clip : Bounds(), Bounds());
    if (raster && cl.mWidth > 0 && cl.mHeight > 0) {
        uint32_t* bits = GetBits();
        for (int t = 0; t < triangleCount; ++t) {
            float verts[3 * 5];
            bool vertexColors = BuildTriangleVertices(verts, triangles[t], tx, ty);
            raster->RasterizeTriangles(cl, color, verts, 3, tex, drawMode, bits, mWidth * 4, RasterFormat(),
                                       blend, vertexColors);
        }
    }
    BitsChanged();
}

} // namespace Sorvan
