#pragma once
#include <algorithm>
#include <cstdint>

namespace Sorvan {

struct Point {
    int32_t mX = 0;
    int32_t mY = 0;
    constexpr bool operator==(const Point&) const = default;
};

struct Vector2 {
    float x = 0, y = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

// Intersections keep a zero width or height: rectangles that only touch meet on their shared edge.
template <typename T> struct RectT {
    T mX = 0, mY = 0, mWidth = 0, mHeight = 0;

    constexpr RectT() = default;
    constexpr RectT(T x, T y, T w, T h) : mX(x), mY(y), mWidth(w), mHeight(h) {}

    constexpr bool operator==(const RectT&) const = default;

    static constexpr RectT Intersection(const RectT& a, const RectT& b) {
        T x = std::max(a.mX, b.mX);
        T w = std::min(a.mX + a.mWidth, b.mX + b.mWidth) - x;
        if (w < 0) return RectT();
        T y = std::max(a.mY, b.mY);
        T h = std::min(a.mY + a.mHeight, b.mY + b.mHeight) - y;
        if (h < 0) return RectT();
        return RectT(x, y, w, h);
    }
    static constexpr bool Intersects(const RectT& a, const RectT& b) {
        return b.mX < a.mX + a.mWidth && b.mY < a.mY + a.mHeight && a.mX < b.mX + b.mWidth &&
               a.mY < b.mY + b.mHeight;
    }
    // The smallest rectangle holding both.
    static constexpr RectT Union(const RectT& a, const RectT& b) {
        const T left = std::min(a.mX, b.mX), top = std::min(a.mY, b.mY);
        return RectT(left, top, std::max(a.mX + a.mWidth, b.mX + b.mWidth) - left,
                     std::max(a.mY + a.mHeight, b.mY + b.mHeight) - top);
    }
    constexpr RectT Intersection(const RectT& o) const { return Intersection(*this, o); }
    constexpr bool Intersects(const RectT& o) const { return Intersects(*this, o); }
};

using Rect = RectT<int32_t>;
using RectD = RectT<double>;

} // namespace Sorvan
