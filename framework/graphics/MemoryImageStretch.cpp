#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/FilteredStretch.h"
#include "framework/graphics/PixelLanes.h"
#include "framework/graphics/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Sorvan {

using namespace PixelMath;

bool MemoryImage::StretchBltClipPoints(Rect& destClipped, RectD& srcMapped, const Rect& D, const Rect& S,
                                       const Rect& clip) {
    destClipped = Rect::Intersection(D, clip);
    if (D.mWidth <= 0 || D.mHeight <= 0 || destClipped.mWidth <= 0 || destClipped.mHeight <= 0) return false;
    double kx = static_cast<double>(S.mWidth) / D.mWidth, ky = static_cast<double>(S.mHeight) / D.mHeight;
    srcMapped.mX = S.mX + (destClipped.mX - D.mX) * kx;
    srcMapped.mY = S.mY + (destClipped.mY - D.mY) * ky;
    srcMapped.mWidth = S.mWidth + (destClipped.mWidth - D.mWidth) * kx;
    srcMapped.mHeight = S.mHeight + (destClipped.mHeight - D.mHeight) * ky;
    return srcMapped.mWidth > 0 && srcMapped.mHeight > 0;
}

bool MemoryImage::StretchBltMirrorClipPoints(Rect& destClipped, RectD& srcMapped, const Rect& D,
                                             const Rect& S, const Rect& clip) {
    if (!StretchBltClipPoints(destClipped, srcMapped, D, S, clip)) return false;
    double kx = static_cast<double>(S.mWidth) / D.mWidth;
    srcMapped.mX = S.mX + ((D.mX + D.mWidth) - (destClipped.mX + destClipped.mWidth)) * kx;
    return true;
}

namespace {

// The blend's result alpha and source weight for each (destination alpha, source alpha): a = da + (255 -
// da) x P / 255 and w = 255 x P / a, packed as a << 8 | w. Worked out once: the division would otherwise
// run for every pixel of a whole-screen stretch, whose filtered alpha is mostly 254.
const uint16_t* BlendTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(65536, 0);
        for (uint32_t da = 0; da < 256; ++da)
            for (uint32_t P = 1; P < 256; ++P) {
                uint32_t a = da + Div255((255 - da) * P);
                t[da << 8 | P] = static_cast<uint16_t>(a << 8 | DivSmall(P * 255, a));
            }
        return t;
    }();
    return table.data();
}

// One accumulated cell (blue, green, red, alpha sums in 16.16) as a channel value: below 0 is 0, above 255
// is 255.
inline uint32_t CellChannel(int32_t v) {
    return Sat(static_cast<uint32_t>(std::max(v, 0)) >> 16);
}

// The filtered pixel of `cell` blended over `dp`, which it leaves as it is where it adds nothing.
inline uint32_t BlendCell(const int32_t* cell, uint32_t dp, const uint16_t* table) {
    uint32_t P = CellChannel(cell[3]);
    if (!P) return dp;
    uint32_t aw = table[A(dp) << 8 | P], a = aw >> 8, w = aw & 0xFF;
    auto mix = [&](uint32_t dc, uint32_t c) { return Sat(((dc * (256 - w)) >> 8) + ((w * c) >> 8)); };
    return Pack(a, mix(R(dp), CellChannel(cell[2])), mix(G(dp), CellChannel(cell[1])),
                mix(B(dp), CellChannel(cell[0])));
}

// v x w in each lane, modulo 2^32 (0 <= w < 2^16): two 16-bit multiplications give the 32-bit product, the
// low half's and the high half's carried up 16 bits.
inline PixelLanes::I32x4 MulLanes(PixelLanes::I32x4 v, int32_t w) {
#if defined(__SSE2__)
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(w));
    __m128i i = reinterpret_cast<__m128i>(v);
    return reinterpret_cast<PixelLanes::I32x4>(
        _mm_add_epi32(_mm_mullo_epi16(i, weight), _mm_slli_epi32(_mm_mulhi_epu16(i, weight), 16)));
#else
    return reinterpret_cast<PixelLanes::I32x4>(reinterpret_cast<PixelLanes::U32x4>(v) *
                                               static_cast<uint32_t>(w));
#endif
}

// a + b in each lane, modulo 2^32 like the products (unsigned lanes: a sum past 2^31 is defined).
inline PixelLanes::I32x4 AddLanes(PixelLanes::I32x4 a, PixelLanes::I32x4 b) {
    return reinterpret_cast<PixelLanes::I32x4>(reinterpret_cast<PixelLanes::U32x4>(a) +
                                               reinterpret_cast<PixelLanes::U32x4>(b));
}

inline PixelLanes::I32x4 LoadCell(const int32_t* cell) {
    PixelLanes::I32x4 v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}

inline void AddToCell(int32_t* cell, PixelLanes::I32x4 v) {
    PixelLanes::I32x4 sum = AddLanes(LoadCell(cell), v);
    std::memcpy(cell, &sum, sizeof sum);
}

// The cells of one accumulated row.
struct RowCells {
    const int32_t* row;
    PixelLanes::I32x4 operator()(int cell) const { return LoadCell(row + cell * 4); }
};

// The cells of two accumulated rows mixed, first x w + second x (256 - w), as adding the weighted rows
// into a cleared row gives them.
struct MixedCells {
    const int32_t *first, *second;
    int32_t w;
    PixelLanes::I32x4 operator()(int cell) const {
        return AddLanes(MulLanes(LoadCell(first + cell * 4), w),
                        MulLanes(LoadCell(second + cell * 4), 256 - w));
    }
};

// A destination row from its accumulated cells (cell j + 1 for pixel j, or cell W - j mirrored), four
// pixels at a time where the vector unit allows; both forms give the same bits as BlendCell.
template <class Cells> void EmitRow(uint32_t* d, Cells cells, int W, bool mirror) {
    const uint16_t* table = BlendTable();
    auto cellOf = [&](int j) { return cells(mirror ? W - j : j + 1); };
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 4 <= W; j += 4) {
        __m128i c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = _mm_srai_epi32(reinterpret_cast<__m128i>(cellOf(j + k)), 16);
        // Signed packing clamps nothing a shifted sum reaches; unsigned packing makes below 0 into 0 and
        // above 255 into 255, as CellChannel does.
        __m128i filtered = _mm_packus_epi16(_mm_packs_epi32(c[0], c[1]), _mm_packs_epi32(c[2], c[3]));
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + j));
        // The table's alpha and weight worked out for four pixels at once, with the same helpers.
        using PixelLanes::U32x4;
        U32x4 P = reinterpret_cast<U32x4>(filtered) >> 24;
        U32x4 adds = PixelLanes::Mask(P != 0);
        if (PixelLanes::NoneSet(adds)) continue;
        U32x4 da = reinterpret_cast<U32x4>(under) >> 24;
        U32x4 a = da + Div255((255 - da) * P);
        __m128i take32 = reinterpret_cast<__m128i>(DivSmall(P * 255, a) & 0xFF);
        // The weights as 16-bit lanes, each pixel's four channels alike.
        __m128i take16 = _mm_packs_epi32(take32, take32);
        take16 = _mm_unpacklo_epi16(take16, take16);
        __m128i takeLow = _mm_unpacklo_epi32(take16, take16), takeHigh = _mm_unpackhi_epi32(take16, take16);
        const __m128i full = _mm_set1_epi16(256);
        // Each product fits 16 bits: a channel of at most 255 times a weight of at most 256.
        auto blendHalf = [&](__m128i dc, __m128i sc, __m128i take) {
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dc, _mm_sub_epi16(full, take)), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(sc, take), 8));
        };
        __m128i low = blendHalf(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi8(filtered, zero), takeLow);
        __m128i high = blendHalf(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi8(filtered, zero), takeHigh);
        __m128i colours = _mm_and_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(0x00FFFFFF));
        __m128i blended = _mm_or_si128(colours, reinterpret_cast<__m128i>(a << 24));
        __m128i keep = reinterpret_cast<__m128i>(adds);
        __m128i out = _mm_or_si128(_mm_and_si128(keep, blended), _mm_andnot_si128(keep, under));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), out);
    }
#endif
    for (; j < W; ++j) {
        int32_t cell[4];
        PixelLanes::I32x4 sums = cellOf(j);
        std::memcpy(cell, &sums, sizeof cell);
        d[j] = BlendCell(cell, d[j], table);
    }
}

// out[c] += in[c] x w over a row of cells (0 <= w <= 256), four values at a time.
void AddRow(int32_t* out, const int32_t* in, int32_t w, size_t values) {
    for (size_t c = 0; c < values; c += 4) {
        PixelLanes::I32x4 sum = AddLanes(LoadCell(out + c), MulLanes(LoadCell(in + c), w));
        std::memcpy(out + c, &sum, sizeof sum);
    }
}

// The blue, green, red and alpha of p as four lanes.
inline PixelLanes::I32x4 PixelChannels(uint32_t p) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    return reinterpret_cast<PixelLanes::I32x4>(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero));
#else
    return PixelLanes::I32x4{static_cast<int32_t>(B(p)), static_cast<int32_t>(G(p)),
                             static_cast<int32_t>(R(p)), static_cast<int32_t>(A(p))};
#endif
}

// cell[k] += channel k of p x w (blue, green, red, alpha; 0 <= w <= 257, so each product fits 16 bits).
inline void AddPixel(int32_t* cell, uint32_t p, int32_t w) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i channels =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
    __m128i product = _mm_mullo_epi16(channels, _mm_set1_epi32(w));
    __m128i* c = reinterpret_cast<__m128i*>(cell);
    _mm_storeu_si128(c, _mm_add_epi32(_mm_loadu_si128(c), product));
#else
    cell[0] += static_cast<int32_t>(B(p)) * w;
    cell[1] += static_cast<int32_t>(G(p)) * w;
    cell[2] += static_cast<int32_t>(R(p)) * w;
    cell[3] += static_cast<int32_t>(A(p)) * w;
#endif
}

} // namespace

int StretchOffsetX(const Rect& part, const Rect& whole, bool mirror) {
    return mirror ? (whole.mX + whole.mWidth) - (part.mX + part.mWidth) : part.mX - whole.mX;
}

// Filtered resampling of a source rectangle into a destination rectangle: area averaging when shrinking,
// linear interpolation when enlarging, one pass per axis in integer accumulators. Only the part D of the
// destination is written, each of its pixels sampled where the whole draw samples it.
bool FilteredStretchPixels(uint32_t* pixels, size_t pitch, const StretchSource& src, const Rect& D,
                           const Rect& wholeD, const RectD& M, bool mirror) {
    int srcW = src.width, srcH = src.height;
    const int offX = StretchOffsetX(D, wholeD, mirror), offY = D.mY - wholeD.mY;
    int c0 = std::max(0, static_cast<int>(std::floor(M.mX)));
    int r0 = std::max(0, static_cast<int>(std::floor(M.mY)));
    double colsD = std::ceil(M.mX - c0 + M.mWidth), rowsD = std::ceil(M.mY - r0 + M.mHeight);
    int cols = static_cast<int>(std::min<double>(colsD, srcW - c0));
    int rows = static_cast<int>(std::min<double>(rowsD, srcH - r0));
    if (cols < 1 || rows < 1) return false;

    const bool pal = src.colorTable != nullptr;
    auto pixel = [&](int x, int y) -> uint32_t {
        return pal ? src.colorTable[src.colorIndices[static_cast<size_t>(y) * srcW + x]]
                   : src.pixels[static_cast<size_t>(y) * src.pitch + x] | src.alphaBits;
    };

    const int W = wholeD.mWidth, H = wholeD.mHeight, w = D.mWidth, h = D.mHeight;
    const size_t cells = static_cast<size_t>(w) + 4;
    const size_t rowValues = cells * 4;

    // Where each source column lands depends on the column alone: worked out once, not once per row.
    struct Tap {
        int cell;           // first accumulator cell, or -1 to skip the column
        int32_t w0, w1;     // weights into cell and cell + 1
        int xa = 0, xb = 0; // enlarging: the two source columns of an output cell
    };
    const double sw = M.mWidth;
    const bool shrink = W <= sw;
    thread_local std::vector<Tap> taps;
    taps.clear();
    // Shrinking: the columns that reach a cell of the part.
    int colBegin = cols, colEnd = 0;
    if (shrink) {
        double g = W / sw;
        int32_t whole = static_cast<int32_t>(g * 257);
        for (int col = 0; col < cols; ++col) {
            double m = g * (c0 - M.mX) + 1 + g * col;
            int a = static_cast<int>(m), b = static_cast<int>(m + g), cell = a - offX;
            // A column reaches cells a and a + 1; those of the part are 1 to w.
            if (a < 0 || b + 1 >= W + 4 || cell < 0 || cell > w) {
                taps.push_back({-1, 0, 0});
                continue;
            }
            if (a == b)
                taps.push_back({cell, whole, 0});
            else
                taps.push_back(
                    {cell, static_cast<int32_t>((b - m) * 257), static_cast<int32_t>((m + g - b) * 257)});
            colBegin = std::min(colBegin, col);
            colEnd = col + 1;
        }
    } else {
        double step = W == 1 ? sw : (sw - 1) / (W - 1);
        for (int i = 1; i <= w + 2; ++i) {
            double t = M.mX + step * (offX + i - 1);
            int kx = static_cast<int>(t);
            double f = t - kx;
            int32_t m = static_cast<int32_t>((1 - f) * 257);
            // The column after the last one is the last one again.
            taps.push_back({i, m, 257 - m, std::clamp(kx, 0, srcW - 1), std::clamp(kx + 1, 0, srcW - 1)});
        }
    }

    // One source row across: four accumulators per cell (blue, green, red, alpha), weighted by the taps.
    auto horizontal = [&](int sy, int32_t* row) {
        std::fill_n(row, rowValues, 0);
        auto addPixel = AddPixel;
        if (shrink) {
            // The columns' cells only move right: the two cells a column reaches are summed in registers
            // and added to the row once the columns move past them, not once per column.
            using PixelLanes::I32x4;
            I32x4 here{}, next{};
            int cell = -1;
            auto flush = [&](int upTo) {
                if (cell < 0) return;
                int32_t* at = row + cell * 4;
                AddToCell(at, here);
                if (upTo == cell + 1) {
                    here = next;
                } else {
                    AddToCell(at + 4, next);
                    here = I32x4{};
                }
                next = I32x4{};
            };
            for (int col = colBegin; col < colEnd; ++col) {
                const Tap& tap = taps[static_cast<size_t>(col)];
                if (tap.cell < 0) continue;
                uint32_t p = pixel(c0 + col, sy);
                if (tap.cell != cell) {
                    flush(tap.cell);
                    cell = tap.cell;
                }
                I32x4 channels = PixelChannels(p);
                here += MulLanes(channels, tap.w0);
                if (tap.w1) next += MulLanes(channels, tap.w1);
            }
            flush(-1);
        } else {
            for (const Tap& tap : taps) {
                int32_t* cell = row + tap.cell * 4;
                addPixel(cell, pixel(tap.xa, sy), tap.w0);
                addPixel(cell, pixel(tap.xb, sy), tap.w1);
            }
        }
    };
    auto addRow = [&](int32_t* out, const int32_t* in, int32_t w) { AddRow(out, in, w, rowValues); };

    // Destination row i from its accumulated row: the filtered pixel blended over what is there.
    auto emit = [&](int i, auto cells) {
        EmitRow(pixels + static_cast<size_t>(D.mY + i) * pitch + D.mX, cells, w, mirror);
    };

    // The scratch rows are kept per thread: a whole-screen stretch every frame would otherwise fault in
    // fresh pages each time. Integer sums do not depend on their order, so rows are streamed.
    const double sh = M.mHeight;
    if (H <= sh) {
        // Shrinking: source rows land on destination rows in order, each on at most two neighbours, so
        // three accumulated rows suffice; a row is written once no later source row reaches it.
        thread_local std::vector<int32_t> line, ring;
        line.resize(rowValues);
        ring.assign(3 * rowValues, 0);
        auto ringRow = [&](int r) { return &ring[static_cast<size_t>(r % 3) * rowValues]; };
        int next = 0; // rows below are written
        auto writeBelow = [&](int r) {
            for (; next < r; ++next) {
                int32_t* acc = ringRow(next);
                if (next >= 1 && next <= h) emit(next - 1, RowCells{acc});
                std::fill_n(acc, rowValues, 0);
            }
        };
        double o = H / sh;
        for (int k = 0; k < rows; ++k) {
            double p = (o * (r0 - M.mY) + 1) + o * k;
            int a = static_cast<int>(std::floor(p)), b = static_cast<int>(std::floor(p + o));
            // The rows of the whole it reaches, a and b (a or a + 1), as rows of the part.
            int partA = a - offY, partB = b - offY;
            if (partA > h) break;    // lands below every written row
            if (partB < 1) continue; // lands above the part
            horizontal(r0 + k, line.data());
            writeBelow(partA);
            int32_t wa = a == b ? static_cast<int32_t>(o * 256) : static_cast<int32_t>((b - p) * 256);
            if (wa) addRow(ringRow(partA), line.data(), wa);
            if (a != b) {
                int32_t wb = static_cast<int32_t>((p + o - b) * 256);
                if (wb) addRow(ringRow(partB), line.data(), wb);
            }
        }
        writeBelow(h + 1);
    } else {
        // Enlarging: each destination row mixes two source rows, filtered across first. The rows a
        // destination row needs only move down, so two filtered rows are kept, each made once.
        thread_local std::vector<int32_t> across;
        across.resize(2 * rowValues);
        int held[2] = {-1, -1};
        auto filteredRow = [&](int k, int other) {
            int slot = held[0] == k ? 0 : held[1] == k ? 1 : held[0] == other ? 1 : 0;
            int32_t* row = &across[static_cast<size_t>(slot) * rowValues];
            if (held[slot] != k) {
                horizontal(r0 + k, row);
                held[slot] = k;
            }
            return row;
        };
        double step = H == 1 ? sh : (sh - 1) / (H - 1);
        double frac = M.mY - static_cast<int>(M.mY);
        for (int i = 1; i <= h; ++i) {
            double v = frac + step * (offY + i - 1);
            int k = static_cast<int>(v);
            int32_t w = static_cast<int32_t>((1 - (v - k)) * 256);
            // The last window row stands in for the rows after it.
            int ka = std::min(k, rows - 1), kb = std::min(k + 1, rows - 1);
            // A weight of 0 leaves its row out, as adding nothing would.
            if (w == 0)
                emit(i - 1, MixedCells{filteredRow(kb, ka), filteredRow(kb, ka), 0});
            else if (w == 256)
                emit(i - 1, MixedCells{filteredRow(ka, kb), filteredRow(ka, kb), 256});
            else
                emit(i - 1, MixedCells{filteredRow(ka, kb), filteredRow(kb, ka), w});
        }
    }
    return true;
}

StretchSource StretchSource::Of(MemoryImage* image) {
    StretchSource s;
    s.width = image->mWidth;
    s.height = image->mHeight;
    if (image->mColorTable) {
        s.colorTable = image->mColorTable;
        s.colorIndices = image->mColorIndices;
    } else {
        s.pixels = image->GetBits();
        s.pitch = static_cast<size_t>(image->mWidth);
    }
    return s;
}

bool IsWhollyOpaque(MemoryImage* source) {
    if (source->mColorTable) return false;
    const uint32_t* bits = source->GetBits();
    size_t n = static_cast<size_t>(source->mWidth) * source->mHeight, i = 0;
    uint32_t all = 0xFF000000u;
    for (; i + 4 <= n; i += 4)
        all &= bits[i] & bits[i + 1] & bits[i + 2] & bits[i + 3];
    for (; i < n; ++i)
        all &= bits[i];
    return (all >> 24) == 0xFF;
}

namespace {

// Filtered resampling into a memory image's own pixels.
bool FilteredStretch(MemoryImage* dst, MemoryImage* src, const Rect& D, const Rect& wholeD,
                     const Rect& wholeS, bool mirror) {
    return FilteredStretchPixels(dst->GetBits(), static_cast<size_t>(dst->mWidth), StretchSource::Of(src), D,
                                 wholeD, RectD(wholeS.mX, wholeS.mY, wholeS.mWidth, wholeS.mHeight), mirror);
}

// Nearest-pixel resampling of the part D of the whole draw wholeS -> wholeD.
void FastStretch(MemoryImage* dst, MemoryImage* src, const Rect& D, const Rect& wholeD, const Rect& wholeS,
                 bool mirror) {
    const uint32_t* s = src->GetBits();
    double sx = static_cast<double>(wholeS.mWidth) / wholeD.mWidth,
           sy = static_cast<double>(wholeS.mHeight) / wholeD.mHeight;
    const int offX = StretchOffsetX(D, wholeD, mirror), offY = D.mY - wholeD.mY;
    std::vector<int> colOf(D.mWidth);
    for (int j = 0; j < D.mWidth; ++j) {
        int jj = mirror ? D.mWidth - 1 - j : j;
        colOf[j] = std::clamp(static_cast<int>(wholeS.mX + (offX + jj) * sx), 0, src->mWidth - 1);
    }
    uint32_t* dbits = dst->GetBits();
    for (int i = 0; i < D.mHeight; ++i) {
        int sr = std::clamp(static_cast<int>(wholeS.mY + (offY + i) * sy), 0, src->mHeight - 1);
        const uint32_t* srow = s + static_cast<size_t>(sr) * src->mWidth;
        uint32_t* d = dbits + static_cast<size_t>(D.mY + i) * dst->mWidth + D.mX;
        for (int j = 0; j < D.mWidth; ++j) {
            d[j] = BlendWhite(srow[colOf[j]], d[j]);
        }
    }
}

} // namespace

void MemoryImage::SlowStretchBlt(MemoryImage* source, const RectD& src) {
    if (mWidth <= 0 || mHeight <= 0) return;
    const Rect whole = Bounds();
    if (FilteredStretchPixels(GetBits(), static_cast<size_t>(mWidth), StretchSource::Of(source), whole, whole,
                              src, false))
        BitsChanged();
}

void MemoryImage::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip,
                             const Color& color, int /*drawMode*/, bool fastStretch, bool mirror) {
    image->mDrawn = true;
    Rect D;
    RectD M;
    // Clipping to this image keeps every write inside the pixels. A mirrored stretch is drawn through the
    // mirrored mapping rather than dropped, as a mirrored blit is.
    Rect cl = Rect::Intersection(clip, Bounds());
    bool ok =
        mirror ? StretchBltMirrorClipPoints(D, M, dest, src, cl) : StretchBltClipPoints(D, M, dest, src, cl);
    if (!ok) return;
    MemoryImage* s = image->AsMemoryImage();
    if (!s) return;
    if (s->mWidth > 0 && s->mHeight > 0) {
        if (s == this) {
            MemoryImage copy(nullptr);
            copy.SetBits(GetBits(), mWidth, mHeight, true);
            if (fastStretch) {
                if (color.IsWhite()) FastStretch(this, &copy, D, dest, src, mirror);
            } else if (!FilteredStretch(this, &copy, D, dest, src, mirror)) {
                return;
            }
        } else if (fastStretch) {
            if (color.IsWhite()) FastStretch(this, s, D, dest, src, mirror);
        } else if (!FilteredStretch(this, s, D, dest, src, mirror)) {
            return; // nothing of the source lies under the window
        }
    }
    BitsChanged();
}

} // namespace Sorvan
