#include "framework/curves/LinearSystem.h"
#include "framework/curves/ParametricSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Sorvan;

namespace {

TEST(GeometryTest, TwoPointSplineIsTheSmoothStep) {
    ParametricSpline s;
    s.AddPoint(0, 2);
    s.AddPoint(1, 5);
    s.Build();
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        float expected = 2 + 3 * (3 * t * t - 2 * t * t * t);
        EXPECT_NEAR(s.GetY(t), expected, 1e-5) << t;
        EXPECT_NEAR(s.GetX(t), 3 * t * t - 2 * t * t * t, 1e-5) << t;
    }
}

TEST(GeometryTest, SplineHoldsItsEndsOutsideTheParameterRange) {
    ParametricSpline s;
    s.AddPoint(0.1f, 0);
    s.AddPoint(0.5f, 1);
    s.AddPoint(0.9f, 0);
    s.Build();
    EXPECT_FLOAT_EQ(s.GetX(-3), 0.1f);
    EXPECT_FLOAT_EQ(s.GetX(-0.01f), 0.1f);
    EXPECT_NEAR(s.GetX(2), 0.9f, 1e-6);
    EXPECT_NEAR(s.GetX(7), 0.9f, 1e-6);
    EXPECT_NEAR(s.GetY(1), 1, 1e-6);
    EXPECT_TRUE(std::isfinite(s.GetX(NAN)));
}

TEST(GeometryTest, SplineCoefficientsMeetWithEqualSlopesAndCurvature) {
    std::vector<float> values{0, 3, 1, 4, 2}, c;
    SolveSplineCoefficients(values, c);
    ASSERT_EQ(c.size(), 16u);
    EXPECT_NEAR(c[2], 0, 1e-6); // slope 0 at the start
    for (int i = 0; i < 4; ++i) {
        const float* s = &c[4 * i];
        EXPECT_NEAR(s[3], values[i], 1e-5);
        EXPECT_NEAR(s[0] + s[1] + s[2] + s[3], values[i + 1], 1e-4);
        if (i < 3) {
            const float* n = &c[4 * (i + 1)];
            EXPECT_NEAR(3 * s[0] + 2 * s[1] + s[2], n[2], 1e-4);
            EXPECT_NEAR(6 * s[0] + 2 * s[1], 2 * n[1], 1e-4);
        } else {
            EXPECT_NEAR(3 * s[0] + 2 * s[1] + s[2], 0, 1e-4);
        }
    }
    std::vector<float> untouched{9};
    SolveSplineCoefficients({1}, untouched);
    EXPECT_EQ(untouched, std::vector<float>{9});
}

// Elimination visits only rows that reach the pivot's column; a row far down that reaches back to
// column 0 still takes part, and a spline of thousands of points solves through every point.
TEST(GeometryTest, LinearSystemReachesRowsFarBelowAndLongSplines) {
    LinearSystem s(5);
    for (int i = 0; i < 4; ++i) {
        s.SetCoefficient(i, i, 1);
        s.SetCoefficient(i, i + 1, 1);
    }
    s.SetCoefficient(4, 0, 4);
    s.SetCoefficient(4, 4, 1);
    // x = 1, 2, 3, 4, 5
    for (int i = 0; i < 4; ++i)
        s.SetConstant(i, float(2 * i + 3));
    s.SetConstant(4, 9);
    s.Solve();
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(s.Solution()[size_t(i)], float(i + 1), 1e-4) << i;

    std::vector<float> values, c;
    for (int i = 0; i < 3000; ++i)
        values.push_back(float((i * 37) % 11));
    SolveSplineCoefficients(values, c);
    ASSERT_EQ(c.size(), size_t(4 * 2999));
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const float* seg = &c[4 * i];
        ASSERT_NEAR(seg[3], values[i], 1e-3) << i;
        ASSERT_NEAR(seg[0] + seg[1] + seg[2] + seg[3], values[i + 1], 1e-3) << i;
    }
}

TEST(GeometryTest, LinearSystemPivotsAndSolves) {
    LinearSystem s(3);
    float a[3][4] = {{0, 2, 1, 5}, {1, 1, 1, 4}, {2, 1, -1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            s.SetCoefficient(r, c, a[r][c]);
    s.Solve();
    EXPECT_NEAR(s.Solution()[0], 1, 1e-5);
    EXPECT_NEAR(s.Solution()[1], 2, 1e-5);
    EXPECT_NEAR(s.Solution()[2], 1, 1e-5);
}

TEST(GeometryTest, LongSplinesSolveQuickly) {
    std::vector<float> values, c;
    for (int i = 0; i < 3000; ++i)
        values.push_back(static_cast<float>(i % 7));
    SolveSplineCoefficients(values, c);
    ASSERT_EQ(c.size(), 4u * 2999);
    EXPECT_NEAR(c[4 * 1500 + 3], values[1500], 1e-3);
}

} // namespace
