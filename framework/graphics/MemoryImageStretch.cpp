#include "framework/graphics/MemoryImage.h"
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

// Filtered resampling of a mapped source rectangle into a destination rectangle: area averaging when
// shrinking, linear interpolation when enlarging, one pass per axis in integer accumulators.
bool FilteredStretch(MemoryImage* dst, MemoryImage* src, const Rect& D, const RectD& M, bool mirror) {
    int srcW = src->mWidth, srcH = src->mHeight;
    int c0 = std::max(0, static_cast<int>(std::floor(M.mX)));
    int r0 = std::max(0, static_cast<int>(std::floor(M.mY)));
    double colsD = std::ceil(M.mX - c0 + M.mWidth), rowsD = std::ceil(M.mY - r0 + M.mHeight);
    int cols = static_cast<int>(std::min<double>(colsD, srcW - c0));
    int rows = static_cast<int>(std::min<double>(rowsD, srcH - r0));
    if (cols < 1 || rows < 1) return false;

    const bool pal = src->mColorTable != nullptr;
    const uint32_t* bits = pal ? nullptr : src->GetBits();
    auto pixel = [&](int x, int y) -> uint32_t {
        size_t off = static_cast<size_t>(y) * srcW + x;
        return pal ? src->mColorTable[src->mColorIndices[off]] : bits[off];
    };

    const int W = D.mWidth, H = D.mHeight;
    const size_t cells = static_cast<size_t>(W) + 4;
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
    if (shrink) {
        double g = W / sw;
        int32_t whole = static_cast<int32_t>(g * 257);
        for (int col = 0; col < cols; ++col) {
            double m = g * (c0 - M.mX) + 1 + g * col;
            int a = static_cast<int>(m), b = static_cast<int>(m + g);
            if (a < 0 || b + 1 >= static_cast<int>(cells))
                taps.push_back({-1, 0, 0});
            else if (a == b)
                taps.push_back({a, whole, 0});
            else
                taps.push_back(
                    {a, static_cast<int32_t>((b - m) * 257), static_cast<int32_t>((m + g - b) * 257)});
        }
    } else {
        double step = W == 1 ? sw : (sw - 1) / (W - 1);
        for (int i = 1; i <= W + 2; ++i) {
            double t = M.mX + step * (i - 1);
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
        auto addPixel = [](int32_t* cell, uint32_t p, int32_t w) {
            PixelLanes::I32x4 sum;
            std::memcpy(&sum, cell, sizeof sum);
            PixelLanes::I32x4 channels = {static_cast<int32_t>(B(p)), static_cast<int32_t>(G(p)),
                                          static_cast<int32_t>(R(p)), static_cast<int32_t>(A(p))};
            sum += channels * w;
            std::memcpy(cell, &sum, sizeof sum);
        };
        size_t base = static_cast<size_t>(sy) * srcW;
        if (shrink) {
            for (int col = 0; col < cols; ++col) {
                const Tap& tap = taps[static_cast<size_t>(col)];
                if (tap.cell < 0) continue;
                size_t off = base + static_cast<size_t>(c0 + col);
                uint32_t p = pal ? src->mColorTable[src->mColorIndices[off]] : bits[off];
                addPixel(row + tap.cell * 4, p, tap.w0);
                if (tap.w1) addPixel(row + (tap.cell + 1) * 4, p, tap.w1);
            }
        } else {
            for (const Tap& tap : taps) {
                int32_t* cell = row + tap.cell * 4;
                addPixel(cell, pixel(tap.xa, sy), tap.w0);
                addPixel(cell, pixel(tap.xb, sy), tap.w1);
            }
        }
    };
    auto addRow = [&](int32_t* out, const int32_t* in, int32_t w) {
        for (size_t c = 0; c < rowValues; ++c)
            out[c] += in[c] * w;
    };

    // Destination row i from its accumulated row: the filtered pixel blended over what is there.
    uint32_t* dbits = dst->GetBits();
    auto emit = [&](int i, const int32_t* row) {
        uint32_t* d = dbits + static_cast<size_t>(D.mY + i) * dst->mWidth + D.mX;
        for (int j = 0; j < W; ++j) {
            const int32_t* cell = row + (mirror ? W - j : j + 1) * 4;
            auto chan = [](int32_t v) { return Sat(static_cast<uint32_t>(std::max(v, 0)) >> 16); };
            uint32_t P = chan(cell[3]);
            if (!P) continue;
            uint32_t dp = d[j], da = A(dp);
            uint32_t aw = BlendTable()[da << 8 | P], a = aw >> 8, w = aw & 0xFF;
            auto mix = [&](uint32_t dc, uint32_t c) { return Sat(((dc * (256 - w)) >> 8) + ((w * c) >> 8)); };
            d[j] = Pack(a, mix(R(dp), chan(cell[2])), mix(G(dp), chan(cell[1])), mix(B(dp), chan(cell[0])));
        }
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
                if (next >= 1 && next <= H) emit(next - 1, acc);
                std::fill_n(acc, rowValues, 0);
            }
        };
        double o = H / sh;
        for (int k = 0; k < rows; ++k) {
            double p = (o * (r0 - M.mY) + 1) + o * k;
            int a = static_cast<int>(std::floor(p)), b = static_cast<int>(std::floor(p + o));
            if (a > H) break; // lands below every written row
            horizontal(r0 + k, line.data());
            writeBelow(a);
            int32_t wa = a == b ? static_cast<int32_t>(o * 256) : static_cast<int32_t>((b - p) * 256);
            if (wa) addRow(ringRow(a), line.data(), wa);
            if (a != b) {
                int32_t wb = static_cast<int32_t>((p + o - b) * 256);
                if (wb) addRow(ringRow(b), line.data(), wb);
            }
        }
        writeBelow(H + 1);
    } else {
        // Enlarging: each destination row mixes two source rows, which are filtered across first.
        thread_local std::vector<int32_t> first, out;
        first.resize(static_cast<size_t>(rows) * rowValues);
        out.resize(rowValues);
        for (int k = 0; k < rows; ++k)
            horizontal(r0 + k, &first[static_cast<size_t>(k) * rowValues]);
        double step = H == 1 ? sh : (sh - 1) / (H - 1);
        double frac = M.mY - static_cast<int>(M.mY);
        for (int i = 1; i <= H; ++i) {
            double v = frac + step * (i - 1);
            int k = static_cast<int>(v);
            int32_t w = static_cast<int32_t>((1 - (v - k)) * 256);
            // The last window row stands in for the rows after it.
            int ka = std::min(k, rows - 1), kb = std::min(k + 1, rows - 1);
            std::fill(out.begin(), out.end(), 0);
            if (w) addRow(out.data(), &first[static_cast<size_t>(ka) * rowValues], w);
            if (256 - w) addRow(out.data(), &first[static_cast<size_t>(kb) * rowValues], 256 - w);
            emit(i - 1, out.data());
        }
    }
    return true;
}

void FastStretch(MemoryImage* dst, MemoryImage* src, const Rect& D, const RectD& M, bool mirror) {
    const uint32_t* s = src->GetBits();
    double sx = M.mWidth / D.mWidth, sy = M.mHeight / D.mHeight;
    std::vector<int> colOf(D.mWidth);
    for (int j = 0; j < D.mWidth; ++j) {
        int jj = mirror ? D.mWidth - 1 - j : j;
        colOf[j] = std::clamp(static_cast<int>(M.mX + jj * sx), 0, src->mWidth - 1);
    }
    uint32_t* dbits = dst->GetBits();
    for (int i = 0; i < D.mHeight; ++i) {
        int sr = std::clamp(static_cast<int>(M.mY + i * sy), 0, src->mHeight - 1);
        const uint32_t* srow = s + static_cast<size_t>(sr) * src->mWidth;
        uint32_t* d = dbits + static_cast<size_t>(D.mY + i) * dst->mWidth + D.mX;
        for (int j = 0; j < D.mWidth; ++j) {
            d[j] = BlendWhite(srow[colOf[j]], d[j]);
        }
    }
}

} // namespace

void MemoryImage::SlowStretchBlt(MemoryImage* source, const Rect& destClipped, const RectD& srcMapped) {
    Rect D = Rect::Intersection(destClipped, Bounds());
    if (D != destClipped || D.mWidth <= 0 || D.mHeight <= 0) return;
    FilteredStretch(this, source, D, srcMapped, false);
}

void MemoryImage::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip,
                             const Color& color, int /*drawMode*/, bool fastStretch, bool mirror) {
    image->mDrawn = true;
    Rect D;
    RectD M;
    // Clipping to this image keeps every write inside the pixels.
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
                if (color.IsWhite()) FastStretch(this, &copy, D, M, mirror);
            } else if (!FilteredStretch(this, &copy, D, M, mirror)) {
                return;
            }
        } else if (fastStretch) {
            if (color.IsWhite()) FastStretch(this, s, D, M, mirror);
        } else if (!FilteredStretch(this, s, D, M, mirror)) {
            return; // nothing of the source lies under the window
        }
    }
    BitsChanged();
}

} // namespace Sorvan
