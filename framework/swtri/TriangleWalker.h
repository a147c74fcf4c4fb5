#pragma once

#include "framework/swtri/TriangleRasterizerTable.h"

#include <climits>
#include <cstddef>
#include <cstdint>

// The scan-conversion frame shared by every drawing variant: sort, fixed-point
// edges, per-row spans with the top-left rule, and the interpolation of the
// carried attributes. It is a template so that each variant gets its own
// straight-line loop with its pixel stage inlined.

namespace Sorvan::SwTri {

// Wrapping 32-bit arithmetic on signed values, without signed overflow.
inline int32_t Add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t Shl16(int32_t a) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << 16);
}

// Smallest integer not below a 16.16 value.
inline int32_t Ceil16(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 0xFFFFu) >> 16;
}

// 2^48 / d, a 32.32 reciprocal of a 16.16 length.
inline int64_t Recip(int32_t d) {
    return (int64_t{1} << 48) / static_cast<int64_t>(d);
}

// (p * r) >> 32 on the low 64 bits of the product.
inline int32_t Scale(int64_t p, int64_t r) {
    uint64_t prod = static_cast<uint64_t>(p) * static_cast<uint64_t>(r);
    return static_cast<int32_t>(static_cast<int64_t>(prod) >> 32);
}

// (g * t) >> 16 with a full 64-bit product.
inline int32_t Step(int32_t g, int32_t t) {
    return static_cast<int32_t>((static_cast<int64_t>(g) * static_cast<int64_t>(t)) >> 16);
}

// The pixels the walker may write: rows top to bottom - 1, columns left to right - 1.
// The front end sets it for the draw in progress on its thread; the triangles'
// set-up does not depend on it.
struct WalkScissor {
    int32_t left = INT32_MIN;
    int32_t top = INT32_MIN;
    int32_t right = INT32_MAX;
    int32_t bottom = INT32_MAX;
};
inline thread_local WalkScissor tWalkScissor;

// Attribute values of one pixel, as unsigned 32-bit accumulators.
struct PixelAttrs {
    uint32_t a = 0;
    uint32_t r = 0;
    uint32_t g = 0;
    uint32_t b = 0;
    uint32_t u = 0;
    uint32_t v = 0;
};

inline int32_t VertexField(const RasterVertex& v, int field) {
    switch (field) {
    case 0:
        return v.a;
    case 1:
        return v.r;
    case 2:
        return v.g;
    case 3:
        return v.b;
    case 4:
        return v.u;
    default:
        return v.v;
    }
}

inline void SetAttr(PixelAttrs& p, int field, uint32_t value) {
    switch (field) {
    case 0:
        p.a = value;
        break;
    case 1:
        p.r = value;
        break;
    case 2:
        p.g = value;
        break;
    case 3:
        p.b = value;
        break;
    case 4:
        p.u = value;
        break;
    default:
        p.v = value;
        break;
    }
}

// Walks one triangle. Pixel is uint32_t or uint16_t; kColors carries a, r, g, b,
// kTexCoords carries u, v. The stage is called as stage(Pixel*, const PixelAttrs&)
// for every covered pixel, rows top to bottom, each row left to right.
template <typename Pixel, bool kColors, bool kTexCoords, typename Stage>
inline void WalkTriangle(const RasterVertex* vertices, void* bits, uint32_t pitch, Stage& stage) {
    constexpr int kFirst = kColors ? 0 : 4;
    constexpr int kCount = (kColors ? 4 : 0) + (kTexCoords ? 2 : 0);

    // Stable sort by y: vertices of equal y keep their order.
    const RasterVertex* top = &vertices[0];
    const RasterVertex* mid = &vertices[1];
    if (vertices[1].y < vertices[0].y) {
        top = &vertices[1];
        mid = &vertices[0];
    }
    const RasterVertex* bot = &vertices[2];
    if (vertices[2].y < mid->y) {
        bot = mid;
        mid = &vertices[2];
    }
    if (mid->y < top->y) {
        const RasterVertex* t = top;
        top = mid;
        mid = t;
    }
    const RasterVertex& A = *top;
    const RasterVertex& B = *mid;
    const RasterVertex& C = *bot;

    const int32_t yA = Ceil16(A.y);
    const int32_t yB = Ceil16(B.y);
    const int32_t yC = Ceil16(C.y);
    if (yA == yC) return;

    const int64_t RL = Recip(Sub32(C.y, A.y));
    const int32_t sL = Scale(Sub32(C.x, A.x), RL);
    const int32_t dyAB = Sub32(B.y, A.y);
    const int32_t xM = Add32(A.x, Step(sL, dyAB));
    if (xM == B.x) return;
    const bool longLeft = xM < B.x;
    const int64_t RW = Recip(Sub32(B.x, xM));

    int32_t gL[kCount > 0 ? kCount : 1] = {};
    int32_t h[kCount > 0 ? kCount : 1] = {};
    int32_t qL[kCount > 0 ? kCount : 1] = {};
    const int32_t dyA = Sub32(Shl16(yA), A.y);
    for (int k = 0; k < kCount; ++k) {
        const int f = kFirst + k;
        const int32_t aq = VertexField(A, f);
        gL[k] = Scale(Sub32(VertexField(C, f), aq), RL);
        const int64_t D = static_cast<int64_t>(VertexField(B, f)) -
                          ((static_cast<int64_t>(gL[k]) * static_cast<int64_t>(dyAB)) >> 16) -
                          static_cast<int64_t>(aq);
        h[k] = Scale(D, RW);
        qL[k] = Add32(aq, Step(gL[k], dyA));
    }
    int32_t xL = Add32(A.x, Step(sL, dyA));

    // Spans never leave the triangle's bounding box widened by one pixel, so
    // edges that wrap on slivers cannot write elsewhere.
    int32_t minX = A.x < B.x ? A.x : B.x;
    minX = C.x < minX ? C.x : minX;
    int32_t maxX = A.x > B.x ? A.x : B.x;
    maxX = C.x > maxX ? C.x : maxX;
    const int32_t spanMin = minX >> 16;
    const int32_t spanEnd = Ceil16(maxX) + 1;

    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(pitch / sizeof(Pixel));
    Pixel* row = static_cast<Pixel*>(bits) + static_cast<std::ptrdiff_t>(yA) * stride;
    // The scissor only narrows the rows and spans written; every value below is reached by the same
    // steps as without it (a span's first pixel is computed from the edge, not stepped to).
    const WalkScissor scissor = tWalkScissor;
    int32_t y = yA;

    auto walkRows = [&](int32_t rows, int32_t xS, int32_t sS) {
        for (int32_t i = 0; i < rows; ++i, ++y) {
            const int32_t left = longLeft ? xL : xS;
            const int32_t right = longLeft ? xS : xL;
            int32_t x0 = Ceil16(left);
            const int32_t x1 = Ceil16(right);
            int32_t n =
                static_cast<int32_t>((static_cast<uint32_t>(x1) << 16) - (static_cast<uint32_t>(x0) << 16)) >>
                16;
            if (n > 0) {
                int64_t end = static_cast<int64_t>(x0) + n;
                if (x0 < spanMin) x0 = spanMin;
                if (end > spanEnd) end = spanEnd;
                if (x0 < scissor.left) x0 = scissor.left;
                if (end > scissor.right) end = scissor.right;
                if (y < scissor.top || y >= scissor.bottom) end = x0;
                n = static_cast<int32_t>(end - x0);
            }
            if (n > 0) {
                PixelAttrs px;
                uint32_t hs[kCount > 0 ? kCount : 1] = {};
                const int32_t d = Sub32(Shl16(x0), xL);
                for (int k = 0; k < kCount; ++k) {
                    SetAttr(px, kFirst + k, static_cast<uint32_t>(Add32(qL[k], Step(h[k], d))));
                    hs[k] = static_cast<uint32_t>(h[k]);
                }
                Pixel* p = row + x0;
                if constexpr (!kColors && kTexCoords && requires { stage.Span(p, n, px, hs[0], hs[1]); }) {
                    // A stage that draws a whole span at once takes the row.
                    stage.Span(p, n, px, hs[0], hs[1]);
                } else {
                    for (int32_t j = 0; j < n; ++j, ++p) {
                        stage(p, px);
                        if constexpr (kColors) {
                            px.a += hs[0];
                            px.r += hs[1];
                            px.g += hs[2];
                            px.b += hs[3];
                        }
                        if constexpr (kTexCoords) {
                            px.u += hs[kCount - 2];
                            px.v += hs[kCount - 1];
                        }
                    }
                }
            }
            xL = Add32(xL, sL);
            for (int k = 0; k < kCount; ++k)
                qL[k] = Add32(qL[k], gL[k]);
            xS = Add32(xS, sS);
            row += stride;
        }
    };

    // The short edges start without a +0xFFFF bias: the span takes the ceiling of both edges
    // already, and a biased short edge would take it twice (the triangle (1,1) (6,1) (1,6) would
    // draw row 1 from x = 1 to 6, not to 5).
    if (yB != yA) {
        const int32_t sS = Scale(Sub32(B.x, A.x), Recip(dyAB));
        walkRows(yB - yA, Add32(A.x, Step(sS, dyA)), sS);
    }
    if (yC != yB) {
        const int32_t sS = Scale(Sub32(C.x, B.x), Recip(Sub32(C.y, B.y)));
        const int32_t dyB = Sub32(Shl16(yB), B.y);
        walkRows(yC - yB, Add32(B.x, Step(sS, dyB)), sS);
    }
}

} // namespace Sorvan::SwTri
