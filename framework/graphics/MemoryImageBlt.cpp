#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelMath.h"

#include <algorithm>
#include <cstring>

namespace Sorvan {

using namespace PixelMath;

namespace {

// Per-pixel operations; each takes the source pixel s and the destination pixel d. A source that
// contributes nothing (alpha 0, or colour alpha 0) yields d unchanged without a test: the weight is 0.

struct OpWhite {
    uint32_t operator()(uint32_t s, uint32_t d) const { return BlendWhite(s, d); }
};

struct OpGrey {
    uint32_t k, ca;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t m = Div255(A(s) * ca), da = A(d);
        uint32_t a = da + Div255((255 - da) * m);
        uint32_t w = DivSmall(m * 255, a);
        uint32_t sr = (R(s) * k) >> 8, sb = (B(s) * k) >> 8;
        uint32_t r = (sr * w + R(d) * (256 - w)) >> 8;
        uint32_t b = ((sb * w) >> 8) + ((B(d) * (256 - w)) >> 8);
        uint32_t g = (((G(s) * w * k) >> 8) + G(d) * (256 - w)) >> 8;
        return Pack(a, r & 0xFF, g & 0xFF, b & 0xFF);
    }
};

struct OpColour {
    uint32_t cr, cg, cb, ca;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t m = Div255(A(s) * ca), da = A(d);
        uint32_t a = da + Div255((255 - da) * m);
        uint32_t w = DivSmall(m * 255, a);
        uint32_t r = (R(s) * w * cr + R(d) * (256 - w) * 256) >> 16;
        uint32_t g = (((G(s) * w * cg) >> 8) + G(d) * (256 - w)) >> 8;
        uint32_t b = ((B(s) * w * cb) >> 16) + ((B(d) * (256 - w)) >> 8);
        return Pack(a, r & 0xFF, g & 0xFF, b & 0xFF);
    }
};

// Additive: the destination alpha stays; each channel adds and saturates.
struct OpAddWhiteAlpha {
    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t sa = A(s);
        return (d & 0xFF000000u) | (Sat(R(d) + ((R(s) * sa) >> 8)) << 16) |
               (Sat(G(d) + ((G(s) * sa) >> 8)) << 8) | Sat(B(d) + ((B(s) * sa) >> 8));
    }
};
struct OpAddWhite {
    uint32_t operator()(uint32_t s, uint32_t d) const {
        return (d & 0xFF000000u) | (Sat(R(d) + R(s)) << 16) | (Sat(G(d) + G(s)) << 8) | Sat(B(d) + B(s));
    }
};
struct OpAddColourAlpha {
    uint32_t kr, kg, kb;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t sa = A(s);
        uint32_t r = (R(s) * kr * sa) >> 16, g = (G(s) * kg * sa) >> 16, b = (((B(s) * kb) >> 8) * sa) >> 8;
        return (d & 0xFF000000u) | (Sat(R(d) + r) << 16) | (Sat(G(d) + g) << 8) | Sat(B(d) + b);
    }
};
struct OpAddColour {
    uint32_t kr, kg, kb;
    uint32_t operator()(uint32_t s, uint32_t d) const {
        uint32_t r = (R(s) * kr) >> 8, g = (G(s) * kg) >> 8, b = (B(s) * kb) >> 8;
        return (d & 0xFF000000u) | (Sat(R(d) + r) << 16) | (Sat(G(d) + g) << 8) | Sat(B(d) + b);
    }
};

// Where a blit reads and writes, already clipped to both images.
struct BlitArea {
    MemoryImage* src;
    int sx, sy; // top-left source pixel
    uint32_t* dst;
    int dstStride;
    int w, h;
};

// One tight loop per source kind and operation. Mirror reads each source row from right to left.
template <bool Pal, bool Mirror, class Op> void RunRows(const BlitArea& b, Op op) {
    const MemoryImage* s = b.src;
    for (int y = 0; y < b.h; ++y) {
        uint32_t* __restrict d = b.dst + static_cast<size_t>(y) * b.dstStride;
        size_t off = static_cast<size_t>(b.sy + y) * s->mWidth + b.sx;
        if constexpr (Pal) {
            const uint8_t* idx = s->mColorIndices + off;
            const uint32_t* t = s->mColorTable;
            for (int i = 0; i < b.w; ++i)
                d[i] = op(t[idx[Mirror ? b.w - 1 - i : i]], d[i]);
        } else {
            const uint32_t* __restrict sp = s->mBits + off;
            if constexpr (Mirror) {
                for (int i = 0; i < b.w; ++i)
                    d[i] = op(sp[b.w - 1 - i], d[i]);
            } else {
                for (int i = 0; i < b.w; ++i)
                    d[i] = op(sp[i], d[i]);
            }
        }
    }
}

// Copies a run of pixels in 32-byte chunks; runs are a few hundred bytes, where a string move instruction
// spends most of its time starting up.
inline void CopyRun(uint32_t* __restrict d, const uint32_t* __restrict s, int n) {
    struct Chunk {
        uint32_t v[8];
    };
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Chunk c;
        __builtin_memcpy(&c, s + i, sizeof c);
        __builtin_memcpy(d + i, &c, sizeof c);
    }
    for (; i < n; ++i)
        d[i] = s[i];
}

// Opaque destination, white colour: opaque runs are copied and transparent runs skipped whole.
inline uint32_t BlendOverOpaque(uint32_t sp, uint32_t dp) {
    uint32_t a = A(sp);
    uint32_t r = (R(dp) * (256 - a) + R(sp) * a) >> 8;
    uint32_t g = (G(dp) * (256 - a) + G(sp) * a) >> 8;
    uint32_t bl = ((B(dp) * (256 - a)) >> 8) + ((B(sp) * a) >> 8);
    return Pack(255, r, g, bl);
}

template <bool Pal> void RunLengthRows(const BlitArea& b) {
    MemoryImage* s = b.src;
    const uint8_t* rl = s->GetRLAlphaData();
    const uint32_t* const table = s->mColorTable;
    const uint8_t* const indices = s->mColorIndices;
    const uint32_t* const bits = s->mBits;
    const size_t stride = static_cast<size_t>(s->mWidth);
    const int w = b.w;
    for (int y = 0; y < b.h; ++y) {
        uint32_t* __restrict d = b.dst + static_cast<size_t>(y) * b.dstStride;
        const size_t off = static_cast<size_t>(b.sy + y) * stride + b.sx;
        const uint8_t* __restrict runs = rl + off;
        int i = 0;
        if constexpr (Pal) {
            const uint8_t* __restrict idx = indices + off;
            while (i < w) {
                int n = std::max(1, std::min<int>(runs[i], w - i));
                uint32_t fa = A(table[idx[i]]);
                if (fa == 255) {
                    for (int j = i; j < i + n; ++j)
                        d[j] = table[idx[j]];
                } else if (fa != 0) {
                    for (int j = i; j < i + n; ++j)
                        d[j] = BlendOverOpaque(table[idx[j]], d[j]);
                }
                i += n;
            }
        } else {
            const uint32_t* __restrict sp = bits + off;
            while (i < w) {
                int n = std::max(1, std::min<int>(runs[i], w - i));
                uint32_t fa = A(sp[i]);
                if (fa == 255) {
                    CopyRun(d + i, sp + i, n);
                } else if (fa != 0) {
                    for (int j = i; j < i + n; ++j)
                        d[j] = BlendOverOpaque(sp[j], d[j]);
                }
                i += n;
            }
        }
    }
}

template <bool Mirror> void Dispatch(const BlitArea& b, const Color& color, int drawMode, bool destOpaque) {
    MemoryImage* s = b.src;
    bool pal = s->mColorTable != nullptr;
    bool white = color.IsWhite();
    // Channels are taken within 0-255 so that no product can overflow or spill into a neighbour.
    auto ch = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    uint32_t cr = ch(color.mRed), cg = ch(color.mGreen), cb = ch(color.mBlue), ca = ch(color.mAlpha);
    auto run = [&](auto op) {
        if (pal)
            RunRows<true, Mirror>(b, op);
        else
            RunRows<false, Mirror>(b, op);
    };
    if (drawMode == 0) {
        if (white && destOpaque && !Mirror) {
            if (pal)
                RunLengthRows<true>(b);
            else
                RunLengthRows<false>(b);
        } else if (white) {
            run(OpWhite{});
        } else if (cr == cg && cg == cb) {
            run(OpGrey{cr, ca});
        } else {
            run(OpColour{cr, cg, cb, ca});
        }
        return;
    }
    // Additive: a source without translucency adds its colour as it stands, transparent pixels included.
    if (s->mBitsChanged) s->CommitBits();
    bool srcAlpha = s->mHasAlpha;
    if (white) {
        if (srcAlpha)
            run(OpAddWhiteAlpha{});
        else
            run(OpAddWhite{});
        return;
    }
    uint32_t kr = ca * cr / 255, kg = cg * ca / 255, kb = ca * cb / 255;
    if (srcAlpha)
        run(OpAddColourAlpha{kr, kg, kb});
    else
        run(OpAddColour{kr, kg, kb});
}

// Clips the source rectangle to the source and the placed rectangle to the destination.
bool ClipBlit(MemoryImage* dst, MemoryImage* src, int& x, int& y, Rect& s) {
    Rect in = Rect::Intersection(s, Rect(0, 0, src->mWidth, src->mHeight));
    x += in.mX - s.mX;
    y += in.mY - s.mY;
    Rect d = Rect::Intersection(Rect(x, y, in.mWidth, in.mHeight), Rect(0, 0, dst->mWidth, dst->mHeight));
    if (d.mWidth <= 0 || d.mHeight <= 0) return false;
    s = Rect(in.mX + d.mX - x, in.mY + d.mY - y, d.mWidth, d.mHeight);
    x = d.mX;
    y = d.mY;
    return true;
}

} // namespace

void MemoryImage::Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    image->mDrawn = true;
    MemoryImage* s = image->AsMemoryImage();
    if (!s || (drawMode != 0 && drawMode != 1)) return;
    Rect r = src;
    if (ClipBlit(this, s, x, y, r)) {
        if (!s->mColorTable) s->GetBits();
        uint32_t* bits = GetBits();
        BlitArea b{s, r.mX, r.mY, bits + static_cast<size_t>(y) * mWidth + x, mWidth, r.mWidth, r.mHeight};
        if (s == this) {
            // Drawing an image onto itself: read from a copy so that overlapping rows stay intact.
            MemoryImage copy(nullptr);
            copy.SetBits(s->GetBits(), s->mWidth, s->mHeight, true);
            b.src = &copy;
            Dispatch<false>(b, color, drawMode, !mHasAlpha && !mHasTrans);
        } else {
            Dispatch<false>(b, color, drawMode, !mHasAlpha && !mHasTrans);
        }
    }
    BitsChanged();
}

void MemoryImage::BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    image->mDrawn = true;
    MemoryImage* s = image->AsMemoryImage();
    if (!s || s == this || (drawMode != 0 && drawMode != 1)) return;
    // Clip in mirrored terms: destination column i shows source column src.x + src.w - 1 - i.
    Rect in = Rect::Intersection(src, Rect(0, 0, s->mWidth, s->mHeight));
    int dx = x + (src.mX + src.mWidth) - (in.mX + in.mWidth);
    int dy = y + in.mY - src.mY;
    Rect d = Rect::Intersection(Rect(dx, dy, in.mWidth, in.mHeight), Bounds());
    if (d.mWidth > 0 && d.mHeight > 0) {
        if (!s->mColorTable) s->GetBits();
        int cutLeft = d.mX - dx;
        int sx = in.mX + in.mWidth - cutLeft - d.mWidth;
        int sy = in.mY + d.mY - dy;
        uint32_t* bits = GetBits();
        BlitArea b{s, sx, sy, bits + static_cast<size_t>(d.mY) * mWidth + d.mX, mWidth, d.mWidth, d.mHeight};
        Dispatch<true>(b, color, drawMode, !mHasAlpha && !mHasTrans);
    }
    BitsChanged();
}

void MemoryImage::BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                       int drawMode) {
    image->mDrawn = true;
    BltRotated(image, x, y, &src, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

} // namespace Sorvan
