#include "framework/anim/PIValue.h"

#include "framework/anim/PIMath.h"

#include <cmath>

namespace Sorvan {

namespace {

// Interpolation weight between two key times; equal times take the later key.
float SegmentFraction(float t, float t0, float t1) {
    float span = t1 - t0;
    if (span == 0) return t >= t1 ? 1.0f : 0.0f;
    float f = (t - t0) / span;
    return f > 1 ? 1.0f : f;
}

// Index of the second key of the segment holding t: the first i >= 1 with time(i-1) <= t <= time(i),
// or the last segment.
template <typename Key> size_t FindSegment(const std::vector<Key>& keys, float t) {
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i - 1].time <= t && t <= keys[i].time) return i;
    return keys.size() - 1;
}

template <typename Key, typename Make>
void BuildCurve(BezierPath& curve, const std::vector<Key>& keys, const std::vector<PITangents>& tangents,
                Make point) {
    curve.Clear();
    if (keys.size() < 2 || tangents.size() != keys.size()) return;
    std::vector<PointD> points, controls;
    std::vector<float> times;
    for (size_t i = 0; i < keys.size(); ++i) {
        PointD p = point(keys[i]);
        points.push_back(p);
        times.push_back(keys[i].time);
        if (i > 0) controls.push_back({p.x + tangents[i].inX, p.y + tangents[i].inY});
        controls.push_back({p.x + tangents[i].outX, p.y + tangents[i].outY});
    }
    curve.Init(points.data(), controls.data(), times.data(), static_cast<int>(keys.size()));
}

} // namespace

void PIValue::ResetCache() {
    mTable.clear();
    mLastTime = -1;
    mLastValue = 0;
    mLastParam = 0;
    mParamStep = 0.01f;
}

void PIValue::SetLinear(const std::vector<PIValueKey>& keys) {
    mKeys = keys;
    mTangents.clear();
    mCurve.Clear();
    ResetCache();
}

void PIValue::SetCurved(const std::vector<PIValueKey>& keys, const std::vector<PITangents>& tangents) {
    mKeys = keys;
    mTangents = tangents;
    mTangents.resize(keys.size());
    BuildCurve(mCurve, mKeys, mTangents, [](const PIValueKey& k) { return PointD{k.time, k.value}; });
    ResetCache();
}

float PIValue::GetValue(float t, float d) {
    if (t == mLastTime) return mLastValue;
    float p = mLastTime;
    mLastTime = t;
    float result;
    size_t n = mKeys.size();
    if (n == 1) {
        result = mKeys[0].value;
    } else if (IsCurved() && n >= 2) {
        float t0 = mKeys.front().time, tn = mKeys.back().time;
        if (tn <= 1.001f) {
            if (mTable.empty()) BuildTable();
            float span = tn - t0;
            float i = span != 0 ? (t - t0) / span * 255 + 0.5f : (t < t0 ? 0.0f : 255.0f);
            if (!(i > 0))
                result = mKeys.front().value;
            else if (!(i < 255))
                result = mKeys.back().value;
            else {
                int k = static_cast<int>(i);
                float f = i - static_cast<float>(k);
                result = mTable[k] * (1 - f) + mTable[k + 1] * f;
            }
        } else if (t <= t0) {
            result = mKeys.front().value;
        } else if (t >= tn) {
            result = mKeys.back().value;
        } else {
            float span = tn - t0;
            float tolerance0 = span / 1000 < 0.1f ? span / 1000 : 0.1f;
            float lo = t0, hi = tn;
            bool jump = (t - p) / span > 0.05f;
            float guess = lo;
            double y = 0;
            static const float kNarrow[4] = {0.1f, 0.1f, 0.1f, 0.5f};
            static const float kGuess[3] = {1.0f, 0.75f, 1.25f};
            for (int i = 0; i < 1000; ++i) {
                float tolerance = tolerance0;
                if (i < 4 && !jump) tolerance *= kNarrow[i];
                if (i < 3 && mParamStep != 0 && !jump)
                    guess = mLastParam + mParamStep * kGuess[i];
                else
                    guess = lo + (hi - lo) * 0.5f;
                if (lo <= guess && guess <= hi) {
                    PointD q = mCurve.GetPoint(guess);
                    y = q.y;
                    if (std::fabs(q.x - t) <= tolerance) break;
                    if (q.x - t < 0)
                        lo = guess;
                    else
                        hi = guess;
                }
            }
            mParamStep = (guess - mLastParam) * 0.5f + mParamStep * 0.5f;
            mLastParam = guess;
            result = static_cast<float>(y);
        }
    } else if (n == 0) {
        result = d;
    } else {
        size_t i = FindSegment(mKeys, t);
        float f = SegmentFraction(t, mKeys[i - 1].time, mKeys[i].time);
        result = mKeys[i - 1].value + f * (mKeys[i].value - mKeys[i - 1].value);
    }
    mLastValue = result;
    return result;
}

void PIValue::BuildTable() {
    mTable.assign(256, 0.0f);
    size_t n = mKeys.size();
    if (n < 2) return;
    float t0 = mKeys.front().time, tn = mKeys.back().time;
    float span = tn - t0;
    auto slotOf = [&](double x, int* slot) {
        if (span == 0) return false;
        double s = (x - t0) / span * 255 + 0.5;
        if (!(s >= 0 && s < 256)) return false;
        *slot = static_cast<int>(s);
        return true;
    };
    if (span > 0 && std::isfinite(span)) {
        float u = t0;
        size_t s = 0;
        bool first = true;
        int prevSlot = 0;
        float prevY = 0;
        // A curve whose x never reaches the last key (or runs backwards) ends after this many steps.
        for (int step = 0; step < 512 * 16; ++step) {
            PointD q = mCurve.GetPoint(u);
            bool finished = false;
            while (mKeys[s + 1].time <= q.x) {
                if (s + 1 >= n - 1) {
                    finished = true;
                    break;
                }
                ++s;
            }
            if (finished) break;
            int slot = 0;
            bool inside = slotOf(q.x, &slot);
            float y = static_cast<float>(q.y);
            if (mKeys[s].time <= q.x && inside) {
                if (first || slot <= prevSlot + 1) {
                    mTable[slot] = y;
                } else {
                    int m = slot - prevSlot;
                    for (int j = 0; j <= m; ++j) {
                        float w = static_cast<float>(j) / static_cast<float>(m);
                        mTable[prevSlot + j] = prevY * (1 - w) + y * w;
                    }
                }
                first = false;
                prevY = y;
                prevSlot = slot;
            }
            u += span / 512;
        }
    }
    for (const PIValueKey& k : mKeys) {
        int slot = 0;
        if (slotOf(k.time, &slot)) mTable[slot] = k.value;
    }
}

float GetStepValue(const std::vector<PIValueKey>& keys, float t) {
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i].time <= t) return keys[i].value;
    return 0;
}

float GetStepTime(const std::vector<PIValueKey>& keys, float t) {
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i].time <= t) return keys[i].time;
    return 0;
}

float GetNextKeyTime(const std::vector<PIValueKey>& keys, float t) {
    for (const PIValueKey& k : keys)
        if (k.time >= t) return k.time;
    return 0;
}

int GetNextKeyIndex(const std::vector<PIValueKey>& keys, float t) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].time >= t) return static_cast<int>(i);
    return -1;
}

void PIPath::ResetCache() {
    mPositionTime = -1;
    mPosition = {};
    mDirectionTime = -1;
    mDirection = {};
}

void PIPath::SetLinear(const std::vector<PIPathKey>& keys) {
    mKeys = keys;
    mTangents.clear();
    mCurve.Clear();
    ResetCache();
}

void PIPath::SetCurved(const std::vector<PIPathKey>& keys, const std::vector<PITangents>& tangents) {
    mKeys = keys;
    mTangents = tangents;
    mTangents.resize(keys.size());
    BuildCurve(mCurve, mKeys, mTangents, [](const PIPathKey& k) { return PointD{k.x, k.y}; });
    ResetCache();
}

PointD PIPath::GetPosition(float t) {
    if (t == mPositionTime) return mPosition;
    mPositionTime = t;
    size_t n = mKeys.size();
    if (n == 1) {
        mPosition = {mKeys[0].x, mKeys[0].y};
    } else if (IsCurved()) {
        mPosition = mCurve.GetPoint(t);
    } else if (n >= 2) {
        size_t i = FindSegment(mKeys, t);
        double f = SegmentFraction(t, mKeys[i - 1].time, mKeys[i].time);
        mPosition = {mKeys[i - 1].x + f * (mKeys[i].x - mKeys[i - 1].x),
                     mKeys[i - 1].y + f * (mKeys[i].y - mKeys[i - 1].y)};
    } else {
        mPosition = {};
    }
    return mPosition;
}

PointD PIPath::GetDirection(float t) {
    if (t == mDirectionTime) return mDirection;
    mDirectionTime = t;
    size_t n = mKeys.size();
    if (n < 2) {
        mDirection = {};
    } else if (IsCurved()) {
        mDirection = mCurve.GetTangent(t);
    } else {
        size_t i = FindSegment(mKeys, t);
        mDirection = {mKeys[i].x - mKeys[i - 1].x, mKeys[i].y - mKeys[i - 1].y};
    }
    return mDirection;
}

namespace {

template <typename Point, typename ColorOf>
uint32_t Gradient(const std::vector<Point>& points, float x, ColorOf colorOf) {
    size_t n = points.size();
    if (n == 0) return 0;
    if (n == 1) return colorOf(points[0]);
    float first = points.front().position, last = points.back().position;
    float xp = (last - first) * x + first;
    size_t i = n - 1;
    for (size_t k = 1; k < n; ++k)
        if (points[k - 1].position <= xp && xp <= points[k].position) {
            i = k;
            break;
        }
    float f = SegmentFraction(xp, points[i - 1].position, points[i].position);
    return BlendColor(colorOf(points[i - 1]), colorOf(points[i]), f);
}

} // namespace

uint32_t GetGradientColor(const std::vector<PIColorPoint>& points, float x) {
    return Gradient(points, x, [](const PIColorPoint& p) { return p.color; });
}

uint32_t GetGradientColor(const std::vector<PIAlphaPoint>& points, float x) {
    return Gradient(points, x, [](const PIAlphaPoint& p) { return static_cast<uint32_t>(p.alpha); });
}

uint32_t GetGradientEntry(const std::vector<PIColorPoint>& points, unsigned index) {
    if (points.empty()) return 0;
    return points[index % points.size()].color;
}

} // namespace Sorvan
