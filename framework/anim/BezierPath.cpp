#include "framework/anim/BezierPath.h"

#include <cmath>

namespace Sorvan {

namespace {

struct Cubic {
    PointD p[4];
};

PointD Lerp(const PointD& a, const PointD& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// de Casteljau: the halves of c at t.
void Split(const Cubic& c, double t, Cubic* left, Cubic* right) {
    PointD ab = Lerp(c.p[0], c.p[1], t), bc = Lerp(c.p[1], c.p[2], t), cd = Lerp(c.p[2], c.p[3], t);
    PointD abc = Lerp(ab, bc, t), bcd = Lerp(bc, cd, t);
    PointD m = Lerp(abc, bcd, t);
    if (left) *left = {{c.p[0], ab, abc, m}};
    if (right) *right = {{m, bcd, cd, c.p[3]}};
}

float Distance(const PointD& a, const PointD& b) {
    float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

// Splits until chord and control polygon agree; the depth limit keeps huge or broken curves finite.
float CubicLength(const Cubic& c, int depth) {
    float chord = Distance(c.p[0], c.p[3]);
    float polygon = Distance(c.p[0], c.p[1]) + Distance(c.p[1], c.p[2]) + Distance(c.p[2], c.p[3]);
    float diff = chord - polygon;
    if (diff * diff < 0.001f || depth >= 12 || !std::isfinite(diff)) return (chord + polygon) / 2;
    Cubic l, r;
    Split(c, 0.5, &l, &r);
    return CubicLength(l, depth + 1) + CubicLength(r, depth + 1);
}

} // namespace

bool BezierPath::Init(const PointD* points, const PointD* controlPoints, const float* times, int count) {
    if (mCount > 0 || count < 2 || !points || !controlPoints || !times) return false;
    mCount = count;
    mTimes.assign(times, times + count);
    mPoints.assign(points, points + count);
    mControlPoints.assign(controlPoints, controlPoints + 2 * (count - 1));
    mSegmentLengths.assign(static_cast<size_t>(count - 1), 0.0f);
    mTotalLength = 0;
    for (int i = 0; i < count - 1; ++i) {
        mSegmentLengths[i] = GetSegmentLength(i, 0, 1);
        mTotalLength += mSegmentLengths[i];
    }
    return true;
}

void BezierPath::Clear() {
    *this = BezierPath();
}

void BezierPath::FindSegment(float time, int* segment, float* t) const {
    int i = 0;
    while (i < mCount - 2 && !(mTimes[i + 1] > time))
        ++i;
    *segment = i;
    float span = mTimes[i + 1] - mTimes[i];
    *t = span != 0 ? (time - mTimes[i]) / span : 0.0f;
}

PointD BezierPath::GetPoint(float time) const {
    if (mCount < 2) return {};
    if (time <= mTimes[0]) return mPoints[0];
    if (time >= mTimes[mCount - 1]) return mPoints[mCount - 1];
    return EvaluateSegment(time, [](double t, double a0, double a1, double a2, double a3) {
        return a0 + 3 * t * (a1 - a0) + 3 * t * t * (a0 - 2 * a1 + a2) +
               t * t * t * (a3 - a0 + 3 * a1 - 3 * a2);
    });
}

PointD BezierPath::GetTangent(float time) const {
    if (mCount < 2 || time <= mTimes[0] || time >= mTimes[mCount - 1]) return {};
    return EvaluateSegment(time, [](double t, double a0, double a1, double a2, double a3) {
        return 3 * (a1 - a0) + 6 * t * (a0 - 2 * a1 + a2) + 3 * t * t * (a3 - a0 + 3 * a1 - 3 * a2);
    });
}

float BezierPath::GetSegmentLength(int segment, float from, float to) const {
    if (segment < 0 || segment >= mCount - 1) return 0;
    if (!(from < to)) return 0;
    if (from < 0) from = 0;
    if (to > 1) to = 1;
    Cubic c{{mPoints[segment], mControlPoints[2 * segment], mControlPoints[2 * segment + 1],
             mPoints[segment + 1]}};
    // The part from..to: cut at 'to', then cut the left piece at from / to.
    Cubic left = c;
    if (to < 1) Split(c, to, &left, nullptr);
    Cubic part = left;
    if (from > 0) Split(left, to > 0 ? from / to : 0, nullptr, &part);
    return CubicLength(part, 0);
}

} // namespace Sorvan
