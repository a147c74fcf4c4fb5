#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryBlitOps.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

// d[i] = op(value of source pixel i, d[i]) along each row, four pixels at a time. `values` holds one value
// per source pixel, or one per colour-table entry when Pal. Rows read through the palette or mirrored are
// gathered first, a chunk at a time.
template <bool Pal, bool Mirror, class Op> void RunRows(const BlitArea& b, const uint32_t* values, Op op) {
    const MemoryImage* s = b.src;
    auto blend = [&op](uint32_t* d, const uint32_t* from, int n) {
        BlendRow<U32x4, uint32_t>(reinterpret_cast<uint8_t*>(d), from, n,
                                  [&op](auto destination, auto source) { return op(source, destination); });
    };
    for (int y = 0; y < b.h; ++y) {
        uint32_t* d = b.dst + static_cast<size_t>(y) * b.dstStride;
        size_t off = static_cast<size_t>(b.sy + y) * s->mWidth + b.sx;
        if constexpr (!Pal && !Mirror) {
            blend(d, values + off, b.w);
        } else {
            uint32_t gathered[kChunk];
            for (int begin = 0; begin < b.w; begin += kChunk) {
                int n = std::min(kChunk, b.w - begin);
                for (int i = 0; i < n; ++i) {
                    size_t at = off + static_cast<size_t>(Mirror ? b.w - 1 - (begin + i) : begin + i);
                    gathered[i] = Pal ? values[s->mColorIndices[at]] : values[at];
                }
                blend(d + begin, gathered, n);
            }
        }
    }
}

// The same where a transparent source pixel leaves its destination pixel as it was (any operation whose
// weight comes from the source's alpha), with `values` one per source pixel (or colour-table entry, Pal)
// and the alpha classes read from the source's own pixels: transparent runs are skipped whole, opaque ones
// drawn with opaqueOp (the operation for sources known to be opaque) and translucent ones with op;
// neighbouring runs of one kind go as one.
template <bool Pal, class OpaqueOp, class Op>
void RunRowsByAlphaClass(const BlitArea& b, const uint32_t* values, OpaqueOp opaqueOp, Op op) {
    MemoryImage* s = b.src;
    const uint8_t* rl = s->GetRLAlphaData();
    const uint32_t* const pixels = Pal ? s->mColorTable : s->mBits;
    const uint8_t* const indices = s->mColorIndices;
    const size_t stride = static_cast<size_t>(s->mWidth);
    const int w = b.w;
    auto blend = [](const auto& operation, uint8_t* d, const uint32_t* from, int n) {
        BlendRow<U32x4, uint32_t>(d, from, n, [&operation](auto destination, auto source) {
            return operation(source, destination);
        });
    };
    for (int y = 0; y < b.h; ++y) {
        uint8_t* row = reinterpret_cast<uint8_t*>(b.dst + static_cast<size_t>(y) * b.dstStride);
        const size_t off = static_cast<size_t>(b.sy + y) * stride + b.sx;
        const uint8_t* runs = rl + off;
        auto alphaAt = [&](int i) { return A(pixels[Pal ? indices[off + i] : off + i]); };
        auto runAt = [&](int i) { return std::max(1, std::min<int>(runs[i], w - i)); };
        int i = 0;
        while (i < w) {
            const uint32_t fa = alphaAt(i);
            if (fa == 0) {
                i += runAt(i);
                continue;
            }
            // With one operation for both kinds, every run up to the next transparent one goes as one.
            constexpr bool split = !std::is_same_v<OpaqueOp, Op>;
            const bool opaque = fa == 255;
            int end = i + runAt(i);
            while (end < w && alphaAt(end) != 0 && (!split || (alphaAt(end) == 255) == opaque))
                end += runAt(end);
            auto draw = [&](uint8_t* d, const uint32_t* from, int n) {
                if (opaque)
                    blend(opaqueOp, d, from, n);
                else
                    blend(op, d, from, n);
            };
            if constexpr (Pal) {
                uint32_t gathered[kChunk];
                for (int begin = i; begin < end; begin += kChunk) {
                    int n = std::min(kChunk, end - begin);
                    for (int j = 0; j < n; ++j)
                        gathered[j] = values[indices[off + begin + j]];
                    draw(row + static_cast<ptrdiff_t>(begin) * 4, gathered, n);
                }
            } else {
                draw(row + static_cast<ptrdiff_t>(i) * 4, values + off + i, end - i);
            }
            i = end;
        }
    }
}

// White colour: opaque runs are copied, translucent ones blended by blendRun(row, off, i, n) (the run of n
// pixels from column i of the row whose first source pixel is at `off`) and transparent ones skipped whole.
// Under a white colour an opaque source pixel lands as it is and a transparent one leaves any destination
// as it was, so this holds whatever the destination's alpha; consecutive opaque runs are copied as one.
template <bool Pal, class BlendRun> void RunLengthRows(const BlitArea& b, const BlendRun& blendRun) {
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
                blendRun(row, off, i, n);
            }
            i += n;
        }
    }
}

// A translucent run (at most 255 pixels, one run-length byte) blended from the source's own pixels with
// `blend` (destination, source).
template <bool Pal, class Blend> auto StraightRuns(const MemoryImage* s, const Blend& blend) {
    return [s, blend](uint8_t* row, size_t off, int i, int n) {
        // A palettised image has no pixel array: its values are gathered, never addressed in mBits.
        uint32_t gathered[kChunk];
        const uint32_t* values = gathered;
        if constexpr (Pal) {
            for (int j = 0; j < n; ++j)
                gathered[j] = s->mColorTable[s->mColorIndices[off + i + j]];
        } else {
            values = s->mBits + off + i;
        }
        BlendRow<U32x4, uint32_t>(row + static_cast<ptrdiff_t>(i) * 4, values, n, blend);
    };
}

// The same over an opaque destination from the source's prepared blend values.
template <bool Pal> auto PreparedRuns(MemoryImage* s) {
    const uint64_t* prepared = s->GetBlendValues();
    return [s, prepared](uint8_t* row, size_t off, int i, int n) {
        // A palettised image's values are one per colour-table entry: gathered, never addressed by offset.
        uint64_t gathered[kChunk];
        const uint64_t* values = gathered;
        if constexpr (Pal) {
            for (int j = 0; j < n; ++j)
                gathered[j] = prepared[s->mColorIndices[off + i + j]];
        } else {
            values = prepared + off + i;
        }
        BlendPreparedRow(row + static_cast<ptrdiff_t>(i) * 4, values, n);
    };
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
    const uint32_t* pixels = pal ? s->mColorTable : s->mBits;
    auto run = [&](auto op) {
        if (pal)
            RunRows<true, Mirror>(b, pixels, op);
        else
            RunRows<false, Mirror>(b, pixels, op);
    };
    // Under a colour a transparent pixel weighs nothing: its runs are skipped where the runs are read in
    // order, and opaque runs may take an operation that knows them opaque.
    auto runByClass = [&](const uint32_t* values, auto opaqueOp, auto op) {
        if (Mirror) {
            if (pal)
                RunRows<true, Mirror>(b, values, op);
            else
                RunRows<false, Mirror>(b, values, op);
        } else if (pal) {
            RunRowsByAlphaClass<true>(b, values, opaqueOp, op);
        } else {
            RunRowsByAlphaClass<false>(b, values, opaqueOp, op);
        }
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
                RunLengthRows<true>(b, PreparedRuns<true>(s));
            else if (pal)
                RunLengthRows<true>(b, StraightRuns<true>(s, overAny));
            else if (destOpaque)
                RunLengthRows<false>(b, PreparedRuns<false>(s));
            else
                RunLengthRows<false>(b, StraightRuns<false>(s, overAny));
        } else if (white) {
            run(OpWhite{});
        } else if (cr == cg && cg == cb) {
            if (destOpaque)
                runByClass(pixels, GreyOverOpaque<true>{cr, ca}, GreyOverOpaque<false>{cr, ca});
            else
                runByClass(pixels, OpGrey{cr, ca}, OpGrey{cr, ca});
        } else if (destOpaque) {
            const uint32_t redBlue = cr << 24 | cb;
            runByClass(pixels, ColourOverOpaque<true>{redBlue, cg, ca},
                       ColourOverOpaque<false>{redBlue, cg, ca});
        } else {
            runByClass(pixels, OpColour{cr, cg, cb, ca}, OpColour{cr, cg, cb, ca});
        }
        return;
    }
    // Additive: a source without translucency adds its colour as it stands, transparent pixels included.
    if (s->mBitsChanged) s->CommitBits();
    bool srcAlpha = s->mHasAlpha;
    if (white) {
        if (!srcAlpha) {
            run(OpAddWhite{});
        } else {
            // Each pixel's weighed values are made once and added as they stand; transparent ones add 0.
            runByClass(s->GetAdditiveValues(), OpAddWeighed{}, OpAddWeighed{});
        }
        return;
    }
    uint32_t kr = ca * cr / 255, kg = cg * ca / 255, kb = ca * cb / 255;
    if (srcAlpha)
        runByClass(pixels, OpAddColourAlpha{kr, kg, kb}, OpAddColourAlpha{kr, kg, kb});
    else
        run(OpAddColour{kr, kg, kb});
}

// Clips the source rectangle to the source and the placed rectangle to the destination: a public device
// operation must not read or write outside either image, whatever its caller passes.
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

// Software images draw mirrored too: drawing nothing would lose every mirrored sprite drawn into one.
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
