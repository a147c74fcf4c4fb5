#include "framework/anim/PIMath.h"

#include <cmath>
#include <cstdint>

namespace Sorvan {

uint32_t BlendColor(uint32_t a, uint32_t b, float f) {
    if (!(f > 0)) return a;
    double g = f;
    auto channel = [&](uint32_t mask) {
        double v = g * static_cast<double>(b & mask) + (1 - g) * static_cast<double>(a & mask);
        if (!(v < static_cast<double>(mask))) v = static_cast<double>(mask);
        if (v < 0) v = 0;
        return static_cast<uint32_t>(v) & mask;
    };
    return channel(0xFF000000u) | channel(0xFF0000u) | channel(0xFF00u) | channel(0xFFu);
}

float DegreesToRadians(float degrees) {
    return static_cast<float>(degrees * static_cast<double>(kPIPi) / 180.0);
}

float RepeatFraction(float x, int n) {
    if (n == 1) return x;
    float v = static_cast<float>(n) * x;
    return v - std::trunc(v);
}

void NormalizeVector(float* x, float* y) {
    float length = std::sqrt(*x * *x + *y * *y);
    if (length == 0) return;
    *x /= length;
    *y /= length;
}

PointD TransformPointD(const PointD& p, const Matrix3& m) {
    Vector2 in{static_cast<float>(p.x), static_cast<float>(p.y)}, out;
    Matrix3::TransformPoint(out, in, m);
    return {out.x, out.y};
}

float Matrix3ScaleFactor(const Matrix3& m) {
    return std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]) *
           std::sqrt(m.m[1][0] * m.m[1][0] + m.m[1][1] * m.m[1][1]);
}

bool Matrix3IsIdentity(const Matrix3& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

int TruncToInt(double v) {
    if (!(v > -2147483648.0)) return v < 0 ? INT32_MIN : 0;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<int>(v);
}

bool SegmentIntersect(const PointD& a1, const PointD& a2, const PointD& b1, const PointD& b2, PointD* out) {
    PointD d{b2.x - b1.x, b2.y - b1.y}, e{a2.x - a1.x, a2.y - a1.y};
    double den = d.x * e.y - e.x * d.y;
    if (den == 0) return false;
    double ua = (e.x * (b1.y - a1.y) - (b1.x - a1.x) * e.y) / den;
    double ub = (d.x * (b1.y - a1.y) - (b1.x - a1.x) * d.y) / den;
    if (!(ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)) return false;
    if (out) *out = {b1.x + ua * d.x, b1.y + ua * d.y};
    return true;
}

} // namespace Sorvan
