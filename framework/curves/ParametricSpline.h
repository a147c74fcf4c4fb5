#pragma once
#include <vector>

namespace Sorvan {

// A curve through points (x0, y0) .. (xm-1, ym-1) with parameter u = i at point i; each coordinate is
// its own cubic spline in u with slope 0 at both ends.
class ParametricSpline {
public:
    void AddPoint(float x, float y);
    void Build();
    float GetX(float u) const { return Evaluate(mXCoefficients, u); }
    float GetY(float u) const { return Evaluate(mYCoefficients, u); }
    int PointCount() const { return static_cast<int>(mX.size()); }

    std::vector<float> mX, mY;
    std::vector<float> mXCoefficients, mYCoefficients; // a, b, c, d per segment

private:
    float Evaluate(const std::vector<float>& coefficients, float u) const;
};

} // namespace Sorvan
