#pragma once
#include "framework/anim/BezierPath.h"
#include "framework/anim/PointD.h"

#include <cstdint>
#include <vector>

namespace Sorvan {

struct PIValueKey {
    float time = 0;
    float value = 0;
    bool operator==(const PIValueKey&) const = default;
};

// The tangents a curved key was stored with: incoming (dx, dy) and outgoing (dx, dy). Kept so that a
// loaded definition can be written back exactly; the curve itself is built from them.
struct PITangents {
    float inX = 0, inY = 0, outX = 0, outY = 0;
    bool operator==(const PITangents&) const = default;
};

// An animated number: keys in ascending time, evaluated linearly or along its Bezier curve. Values
// whose last key time is at most 1.001 are functions of normalised time, the others of effect frames.
// The evaluation caches live in the value, so a shared definition is read by one thread at a time.
class PIValue {
public:
    float GetValue(float t, float defaultValue = 0);
    void BuildTable();
    bool IsCurved() const { return mCurve.GetCount() >= 1; }

    // Building in code (tools, tests): linear keys, or curved keys with one tangent pair per key.
    void SetLinear(const std::vector<PIValueKey>& keys);
    void SetCurved(const std::vector<PIValueKey>& keys, const std::vector<PITangents>& tangents);
    void SetConstant(float value) { SetLinear({{0, value}}); }
    // Drops the caches (a definition compared or written should not depend on its history).
    void ResetCache();

    std::vector<float> mTable;
    std::vector<PIValueKey> mKeys;
    std::vector<PITangents> mTangents; // one per key of a curved value, else empty
    BezierPath mCurve;
    float mLastTime = -1;
    float mLastValue = 0;
    float mLastParam = 0;
    float mParamStep = 0.01f;
};

float GetStepValue(const std::vector<PIValueKey>& keys, float t);
float GetStepTime(const std::vector<PIValueKey>& keys, float t);
float GetNextKeyTime(const std::vector<PIValueKey>& keys, float t);
int GetNextKeyIndex(const std::vector<PIValueKey>& keys, float t);

struct PIPathKey {
    float time = 0;
    double x = 0, y = 0;
    bool operator==(const PIPathKey&) const = default;
};

// A position over time (frames), linear between keys or along its Bezier curve.
class PIPath {
public:
    PointD GetPosition(float t);
    PointD GetDirection(float t);
    bool IsCurved() const { return mCurve.GetCount() >= 1; }

    void SetLinear(const std::vector<PIPathKey>& keys);
    void SetCurved(const std::vector<PIPathKey>& keys, const std::vector<PITangents>& tangents);
    void SetPoint(double x, double y) { SetLinear({{0, x, y}}); }
    void ResetCache();

    std::vector<PIPathKey> mKeys;
    std::vector<PITangents> mTangents;
    BezierPath mCurve;
    float mPositionTime = -1;
    PointD mPosition;
    float mDirectionTime = -1;
    PointD mDirection;
};

struct PIColorPoint {
    uint32_t color = 0xFFFFFFFF; // ARGB, alpha 255
    float position = 0;
    bool operator==(const PIColorPoint&) const = default;
};

struct PIAlphaPoint {
    int alpha = 255;
    float position = 0;
    bool operator==(const PIAlphaPoint&) const = default;
};

// Colour along a gradient; an alpha gradient reads as colours whose low byte is the alpha. An empty
// list gives 0 (callers substitute their own default).
uint32_t GetGradientColor(const std::vector<PIColorPoint>& points, float x);
uint32_t GetGradientColor(const std::vector<PIAlphaPoint>& points, float x);
uint32_t GetGradientEntry(const std::vector<PIColorPoint>& points, unsigned index);

} // namespace Sorvan
