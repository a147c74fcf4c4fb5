#include "framework/swtri/TriangleRasterizerTable.h"

#include <cmath>

namespace Sorvan {

namespace {

// Vertices the clipper creates live here for the triangle being clipped; at most
// two per clip edge are ever needed. One pool per thread, so that images drawn
// on the loading thread cannot disturb a draw on the main thread.
thread_local ClipVertex gClipPool[kClipListSize];
thread_local unsigned gClipPoolCount = 0;

ClipVertex* NewClipVertex() {
    // Never exceeded for a triangle (at most 8 new vertices); reuse the last
    // record rather than run past the pool.
    if (gClipPoolCount >= kClipListSize) return &gClipPool[kClipListSize - 1];
    return &gClipPool[gClipPoolCount++];
}

float LerpCoord(float a, float b, float t) {
    return static_cast<float>(static_cast<double>(a) +
                              (static_cast<double>(b) - static_cast<double>(a)) * static_cast<double>(t));
}

void LerpClipVertex(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
    out.x = LerpCoord(a.x, b.x, t);
    out.y = LerpCoord(a.y, b.y, t);
    out.u = LerpCoord(a.u, b.u, t);
    out.v = LerpCoord(a.v, b.v, t);
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a.color >> shift) & 0xFF);
        const float cb = static_cast<float>((b.color >> shift) & 0xFF);
        const float c = ca + t * (cb - ca);
        // t lies in 0..1, so c stays within the two bytes.
        const uint32_t byte = c <= 0.0f ? 0u : (c >= 255.0f ? 255u : static_cast<uint32_t>(c));
        colour |= byte << shift;
    }
    out.color = colour;
}

// One Sutherland-Hodgman pass; outside(v) tells whether a vertex lies beyond the
// edge (a comparison with NaN counts as inside).
template <typename Outside, typename Lerp>
unsigned ClipPass(const ClipVertex** out, const ClipVertex* const* in, Outside outside, Lerp lerp) {
    unsigned n = 0;
    unsigned count = 0;
    while (in[count])
        ++count;
    for (unsigned i = 0; i < count && n + 2 < kClipListSize; ++i) {
        const ClipVertex* s = in[i];
        const ClipVertex* p = in[(i + 1) % count];
        const bool sOut = outside(*s);
        const bool pOut = outside(*p);
        if (!sOut && !pOut) {
            out[n++] = s;
        } else if (sOut && !pOut) {
            ClipVertex* v = NewClipVertex();
            lerp(*s, *p, *v);
            out[n++] = v;
        } else if (!sOut && pOut) {
            out[n++] = s;
            ClipVertex* v = NewClipVertex();
            lerp(*p, *s, *v);
            out[n++] = v;
        }
    }
    out[n] = nullptr;
    return n;
}

} // namespace

void LerpClipVertexX(const ClipVertex& outside, const ClipVertex& inside, float edge, ClipVertex& out) {
    const float t = (edge - outside.x) / (inside.x - outside.x);
    LerpClipVertex(outside, inside, t, out);
}

void LerpClipVertexY(const ClipVertex& outside, const ClipVertex& inside, float edge, ClipVertex& out) {
    const float t = (edge - outside.y) / (inside.y - outside.y);
    LerpClipVertex(outside, inside, t, out);
}

unsigned ClipPolygonLeft(const ClipVertex** out, const ClipVertex* const* in, float edge) {
    return ClipPass(
        out, in, [edge](const ClipVertex& v) { return v.x < edge; },
        [edge](const ClipVertex& a, const ClipVertex& b, ClipVertex& o) { LerpClipVertexX(a, b, edge, o); });
}

unsigned ClipPolygonRight(const ClipVertex** out, const ClipVertex* const* in, float edge) {
    return ClipPass(
        out, in, [edge](const ClipVertex& v) { return v.x > edge; },
        [edge](const ClipVertex& a, const ClipVertex& b, ClipVertex& o) { LerpClipVertexX(a, b, edge, o); });
}

unsigned ClipPolygonTop(const ClipVertex** out, const ClipVertex* const* in, float edge) {
    return ClipPass(
        out, in, [edge](const ClipVertex& v) { return v.y < edge; },
        [edge](const ClipVertex& a, const ClipVertex& b, ClipVertex& o) { LerpClipVertexY(a, b, edge, o); });
}

unsigned ClipPolygonBottom(const ClipVertex** out, const ClipVertex* const* in, float edge) {
    return ClipPass(
        out, in, [edge](const ClipVertex& v) { return v.y > edge; },
        [edge](const ClipVertex& a, const ClipVertex& b, ClipVertex& o) { LerpClipVertexY(a, b, edge, o); });
}

unsigned ClipTriangleToRect(const ClipVertex* a, const ClipVertex* b, const ClipVertex* c,
                            const ClipVertex** out, float left, float right, float top, float bottom) {
    gClipPoolCount = 0;
    // Wholly inside (the passes' own tests): every pass would hand the triangle on as it is.
    const auto inside = [&](const ClipVertex& v) {
        return !(v.x < left) && !(v.x > right) && !(v.y < top) && !(v.y > bottom);
    };
    if (inside(*a) && inside(*b) && inside(*c)) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = nullptr;
        return 3;
    }
    const ClipVertex* in[4] = {a, b, c, nullptr};
    const ClipVertex* local[kClipListSize];
    if (ClipPolygonLeft(local, in, left) < 3) return 0;
    if (ClipPolygonRight(out, local, right) < 3) return 0;
    if (ClipPolygonTop(local, out, top) < 3) return 0;
    return ClipPolygonBottom(out, local, bottom);
}

} // namespace Sorvan
