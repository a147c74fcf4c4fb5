#pragma once

// Helpers shared by the rotated, matrix and triangle blits of memory images and of
// display images on their surfaces.
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Rect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Sorvan {

// The bounds of a `width` x `height` source turned by `angle` (radians, anticlockwise on the screen) about
// its point (centerX, centerY), which lands at (pivotX, pivotY).
inline RectD RotatedBounds(double pivotX, double pivotY, double width, double height, double angle,
                           double centerX, double centerY) {
    double cosine = std::cos(angle), sine = std::sin(angle);
    const double cornerX[4] = {0, width, width, 0}, cornerY[4] = {0, 0, height, height};
    double xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
        double fromCenterX = cornerX[k] - centerX, fromCenterY = cornerY[k] - centerY;
        xs[k] = pivotX + fromCenterX * cosine + fromCenterY * sine;
        ys[k] = pivotY - fromCenterX * sine + fromCenterY * cosine;
    }
    double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    return RectD(minX, minY, maxX - minX, maxY - minY);
}

// Narrows [start, end] so that the 2 x 2 filter neighbourhood of every sample stays inside a source of
// `size` pixels along this axis; false when the row has nothing to draw.
inline bool RotatedRowRange(int64_t c0, int64_t dc, int64_t size, bool isV, int64_t& start, int64_t& end) {
    if (dc > 0) {
        if ((c0 >> 16) >= size - 1) return false;
        int64_t s = (65536 - c0) / dc;
        if (s > 0) start = std::max(start, s);
        end = std::min(end, (size * 65536 - c0 - 0x17FFF) / dc);
    } else if (dc == 0) {
        if (!(c0 >= 0 && c0 < (size - 1) * 65536)) return false;
    } else {
        if (c0 < 0) return false;
        int64_t s = (size * 65536 - c0 - 0x27FFF) / dc;
        if (s >= 0) start = std::max(start, s);
        end = std::min(end, isV ? -(c0 / dc) : (0x7FFF - c0) / dc);
    }
    return true;
}

// The four strip vertices (x, y, u, v, white) of `src` of `texture` centred on the
// origin, transformed by `matrix` and placed at (x, y) with the half-pixel shift.
inline void BuildMatrixQuad(float verts[4 * 5], const Matrix3& matrix, float x, float y, const Rect& src,
                            const MemoryImage& texture) {
    float hw = static_cast<float>(src.mWidth) / 2, hh = static_cast<float>(src.mHeight) / 2;
    float iw = static_cast<float>(texture.mWidth), ih = static_cast<float>(texture.mHeight);
    float u0 = static_cast<float>(src.mX) / iw, u1 = static_cast<float>(src.mX + src.mWidth) / iw;
    float v0 = static_cast<float>(src.mY) / ih, v1 = static_cast<float>(src.mY + src.mHeight) / ih;
    const float pos[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    for (int k = 0; k < 4; ++k) {
        Vector2 out;
        Matrix3::TransformPoint(out, Vector2{pos[k][0], pos[k][1]}, matrix);
        verts[k * 5 + 0] = out.x + (x - 0.5f);
        verts[k * 5 + 1] = out.y + (y - 0.5f);
        verts[k * 5 + 2] = uv[k][0];
        verts[k * 5 + 3] = uv[k][1];
        uint32_t white = 0xFFFFFFFFu;
        std::memcpy(&verts[k * 5 + 4], &white, sizeof white);
    }
}

// The three vertices (x, y, u, v, colour) of `triangle` moved by (tx, ty), as the rasteriser takes them;
// true when any vertex carries a colour of its own.
inline bool BuildTriangleVertices(float verts[3 * 5], const TriVertex (&triangle)[3], float tx, float ty) {
    bool vertexColors = false;
    for (int k = 0; k < 3; ++k) {
        const TriVertex& v = triangle[k];
        verts[k * 5 + 0] = v.x + tx;
        verts[k * 5 + 1] = v.y + ty;
        verts[k * 5 + 2] = v.u;
        verts[k * 5 + 3] = v.v;
        std::memcpy(&verts[k * 5 + 4], &v.color, sizeof v.color);
        vertexColors |= v.color != 0;
    }
    return vertexColors;
}

} // namespace Sorvan
