#include "framework/curves/ParametricSpline.h"

#include "framework/curves/LinearSystem.h"

#include <cmath>

namespace Sorvan {

void ParametricSpline::AddPoint(float x, float y) {
    mX.push_back(x);
    mY.push_back(y);
}

void ParametricSpline::Build() {
    SolveSplineCoefficients(mX, mXCoefficients);
    SolveSplineCoefficients(mY, mYCoefficients);
}

float ParametricSpline::Evaluate(const std::vector<float>& coefficients, float u) const {
    int segments = static_cast<int>(coefficients.size() / 4);
    if (segments < 1) return 0;
    int s;
    float t;
    float f = std::floor(u);
    if (!(f >= 0)) { // below 0, or not a number
        s = 0;
        t = 0;
    } else if (f >= static_cast<float>(segments)) {
        s = segments - 1;
        t = 1;
    } else {
        s = static_cast<int>(f);
        t = u - f;
    }
    const float* c = &coefficients[static_cast<size_t>(4 * s)];
    return c[0] * t * t * t + c[1] * t * t + c[2] * t + c[3];
}

} // namespace Sorvan
