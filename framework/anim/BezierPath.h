#pragma once
#include "framework/anim/PointD.h"

#include <vector>

namespace Sorvan {

// Cubic Bezier segments between key points, each reached at its key time. Segment i runs from point i
// to point i + 1 through control points 2i (leaving point i) and 2i + 1 (entering point i + 1).
class BezierPath {
public:
    // False, leaving the path unchanged, when it already holds points, count < 2 or an array is missing.
    bool Init(const PointD* points, const PointD* controlPoints, const float* times, int count);
    void Clear();

    PointD GetPoint(float time) const;
    PointD GetTangent(float time) const;
    float GetSegmentLength(int segment, float from, float to) const;

    int GetCount() const { return mCount; }
    bool operator==(const BezierPath&) const = default;

    int mCount = 0;
    float mTotalLength = 0;
    std::vector<float> mTimes;
    std::vector<PointD> mPoints;
    std::vector<PointD> mControlPoints;
    std::vector<float> mSegmentLengths;

private:
    // Segment and parameter of a time strictly inside the key times.
    void FindSegment(float time, int* segment, float* t) const;
    // f (t, p0, p1, p2, p3) for each coordinate over the segment holding the time.
    template <typename F> PointD EvaluateSegment(float time, F f) const {
        int i;
        float t;
        FindSegment(time, &i, &t);
        const PointD &p0 = mPoints[i], &p1 = mControlPoints[2 * i], &p2 = mControlPoints[2 * i + 1],
                     &p3 = mPoints[i + 1];
        return {f(t, p0.x, p1.x, p2.x, p3.x), f(t, p0.y, p1.y, p2.y, p3.y)};
    }
};

} // namespace Sorvan
