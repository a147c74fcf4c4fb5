#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryBlitOps.h"

#include <algorithm>
#include <cstring>

namespace Sorvan {

using namespace PixelMath;
using namespace MemoryBlitOps;
using PixelLanes::BlendRow;
using PixelLanes::CopyRow;
using PixelLanes::U32x4;

namespace {

// Where a blit reads and writes, already clipped to both images.
struct BlitArea {
    MemoryImage* src;
    int sx, sy; // top-left source pixel
    uint32_t* dst;
    int dstStride;
    int w, h;
};

constexpr int kChunk = 256;

// d[i] = op(source pixel i, d[i]) along each row, four pixels at a time. Rows read through the palette or
// mirrored are gathered first, a chunk at a time.
template <bool Pal, bool Mirror, class Op> void RunRows(const BlitArea& b, Op op) {
    const MemoryImage* s = b.src;
    auto blend = [&op](uint32_t* d, const uint32_t* values, int n) {
        BlendRow<U32x4, uint32_t>(reinterpret_cast<uint8_t*>(d), values, n,
                                  [&op](auto destination, auto source) { return op(source, destination); });
    };
    for (int y = 0; y < b.h; ++y) {
        uint32_t* d = b.dst + static_cast<size_t>(y) * b.dstStride;
        size_t off = static_cast<size_t>(b.sy + y) * s->mWidth + b.sx;
        if constexpr (!Pal && !Mirror) {
            blend(d, s->mBits + off, b.w);
        } else {
            uint32_t gathered[kChunk];
            for (int begin = 0; begin < b.w; begin += kChunk) {
                int n = std::min(kChunk, b.w - begin);
                for (int i = 0; i < n; ++i) {
                    size_t at = off + static_cast<size_t>(Mirror ? b.w - 1 - (begin + i) : begin + i);
                    gathered[i] = Pal ? s->mColorTable[s->mColorIndices[at]] : s->mBits[at];
                }
                blend(d + begin, gathered, n);
            }
        }
    }
}

// White colour: opaque runs are copied, translucent ones blended with `blend` (destination, source) and
// transparent ones skipped whole. Under a white colour an opaque source pixel lands as it is and a
// transparent one leaves any destination as it was, so this holds whatever the destination's alpha;
// consecutive opaque runs are copied as one.
template <bool Pal, class Blend> void RunLengthRows(const BlitArea& b, const Blend& blend) {
    MemoryImage* s = b.src;
    const uint8_t* rl = s->GetRLAlphaData();
    const uint32_t* const table = s->mColorTable;
    const uint8_t* const indices = s->mColorIndices;
    const uint32_t* const bits = s->mBits;
    const size_t stride = static_cast<size_t>(s->mWidth);
    const int w = b.w;
    for (int y = 0; y < b.h; ++y) {
        uint32_t* d = b.dst + static_cast<size_t>(y) * b.dstStride;
        uint8_t* row = reinterpret_cast<uint8_t*>(d);
        const size_t off = static_cast<size_t>(b.sy + y) * stride + b.sx;
        const uint8_t* runs = rl + off;
        auto alphaAt = [&](int i) { return A(Pal ? table[indices[off + i]] : bits[off + i]); };
        uint32_t gathered[kChunk];
        int i = 0;
        while (i < w) {
            int n = std::max(1, std::min<int>(runs[i], w - i));
            uint32_t fa = alphaAt(i);
            if (fa == 255) {
                while (i + n < w && alphaAt(i + n) == 255)
                    n += std::max(1, std::min<int>(runs[i + n], w - i - n));
                if constexpr (Pal) {
                    for (int begin = 0; begin < n; begin += kChunk) {
                        int m = std::min(kChunk, n - begin);
                        for (int j = 0; j < m; ++j)
                            gathered[j] = table[indices[off + i + begin + j]];
                        CopyRow<uint32_t>(row + static_cast<ptrdiff_t>(i + begin) * 4, gathered, m);
                    }
                } else {
                    CopyRow<uint32_t>(row + static_cast<ptrdiff_t>(i) * 4, bits + off + i, n);
                }
            } else if (fa != 0) {
                // A palettised image has no pixel array: its values are gathered, never addressed in mBits.
                const uint32_t* values = gathered;
                if constexpr (Pal) {
                    for (int j = 0; j < n; ++j)
                        gathered[j] = table[indices[off + i + j]];
                } else {
                    values = bits + off + i;
                }
                BlendRow<U32x4, uint32_t>(row + static_cast<ptrdiff_t>(i) * 4, values, n, blend);
            }
            i += n;
        }
    }
}

// The destination pixels of a white blit of an opaque source: its rows copied.
template <bool Pal> void CopyRows(const BlitArea& b) {
    const MemoryImage* s = b.src;
    uint32_t gathered[kChunk];
    for (int y = 0; y < b.h; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(b.dst + static_cast<size_t>(y) * b.dstStride);
        size_t off = static_cast<size_t>(b.sy + y) * s->mWidth + b.sx;
        if constexpr (Pal) {
            for (int begin = 0; begin < b.w; begin += kChunk) {
                int n = std::min(kChunk, b.w - begin);
                for (int i = 0; i < n; ++i)
                    gathered[i] = s->mColorTable[s->mColorIndices[off + begin + i]];
                CopyRow<uint32_t>(row + static_cast<ptrdiff_t>(begin) * 4, gathered, n);
            }
        } else {
            CopyRow<uint32_t>(row, s->mBits + off, b.w);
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
        if (white && !Mirror) {
            // The alpha scan of the source is trusted only where it was made from the pixels.
            s->CommitBits();
            bool opaque = !s->mForcedMode && !s->mHasAlpha && !s->mHasTrans;
            auto overAny = [](auto destination, auto source) { return BlendWhite(source, destination); };
            if (opaque && pal)
                CopyRows<true>(b);
            else if (opaque)
                CopyRows<false>(b);
            else if (pal && destOpaque)
                RunLengthRows<true>(b, BlendOverOpaque{});
            else if (pal)
                RunLengthRows<true>(b, overAny);
            else if (destOpaque)
                RunLengthRows<false>(b, BlendOverOpaque{});
            else
                RunLengthRows<false>(b, overAny);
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
