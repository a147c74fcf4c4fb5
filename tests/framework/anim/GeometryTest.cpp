#include "framework/anim/BezierPath.h"
#include "framework/anim/PolygonTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Sorvan;

namespace {

BezierPath Path(std::vector<PointD> points, std::vector<PointD> controls, std::vector<float> times) {
    BezierPath p;
    EXPECT_TRUE(p.Init(points.data(), controls.data(), times.data(), static_cast<int>(points.size())));
    return p;
}

TEST(GeometryTest, BezierEndKeysGiveTheEndPointsAndNoTangent) {
    BezierPath p = Path({{0, 0}, {10, 4}}, {{3, 8}, {7, -5}}, {2, 6});
    EXPECT_EQ(p.GetPoint(2), (PointD{0, 0}));
    EXPECT_EQ(p.GetPoint(1), (PointD{0, 0}));
    EXPECT_EQ(p.GetPoint(6), (PointD{10, 4}));
    EXPECT_EQ(p.GetPoint(9), (PointD{10, 4}));
    EXPECT_EQ(p.GetTangent(2), (PointD{0, 0}));
    EXPECT_EQ(p.GetTangent(6), (PointD{0, 0}));
    PointD mid = p.GetPoint(4);
    EXPECT_NEAR(mid.x, 0.125 * 0 + 0.375 * 3 + 0.375 * 7 + 0.125 * 10, 1e-9);
    PointD tangent = p.GetTangent(4);
    EXPECT_NEAR(tangent.x, 0.75 * (3 - 0) + 1.5 * (7 - 3) + 0.75 * (10 - 7), 1e-9);
    BezierPath again = p;
    EXPECT_FALSE(again.Init(nullptr, nullptr, nullptr, 2));
    BezierPath empty;
    PointD pts[1] = {{1, 1}};
    float times[1] = {0};
    EXPECT_FALSE(empty.Init(pts, pts, times, 1));
    EXPECT_EQ(empty.GetPoint(3), (PointD{0, 0}));
}

TEST(GeometryTest, StraightSegmentHasTheChordLength) {
    BezierPath p = Path({{0, 0}, {30, 40}}, {{10, 40.0 / 3}, {20, 80.0 / 3}}, {0, 1});
    EXPECT_NEAR(p.GetSegmentLength(0, 0, 1), 50, 1e-3);
    EXPECT_NEAR(p.mTotalLength, 50, 1e-3);
    EXPECT_NEAR(p.GetSegmentLength(0, 0.5f, 1), 25, 1e-3);
    EXPECT_EQ(p.GetSegmentLength(0, 0.7f, 0.2f), 0);
    BezierPath curved = Path({{0, 0}, {100, 0}}, {{0, 100}, {100, 100}}, {0, 1});
    EXPECT_GT(curved.mTotalLength, 100);
    EXPECT_LT(curved.mTotalLength, 300);
}

TEST(GeometryTest, SquareGivesTwoTriangles) {
    PointD square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    PointD out[3 * kMaxTriangles];
    int n = -1;
    EXPECT_TRUE(TriangulatePolygon(4, square, out, &n));
    EXPECT_EQ(n, 2);
}

TEST(GeometryTest, ConvexHundredGonGivesNinetyEightAndHundredOneFails) {
    std::vector<PointD> ring;
    for (int i = 0; i < 101; ++i)
        ring.push_back({100 * std::cos(i * 2 * M_PI / 100), 100 * std::sin(i * 2 * M_PI / 100)});
    std::vector<PointD> out(3 * kMaxTriangles);
    int n = -1;
    EXPECT_TRUE(TriangulatePolygon(100, ring.data(), out.data(), &n));
    EXPECT_EQ(n, 98);
    n = -1;
    EXPECT_FALSE(TriangulatePolygon(101, ring.data(), out.data(), &n));
    EXPECT_EQ(n, -1) << "fails at once, before counting";
}

TEST(GeometryTest, OfTwoEqualEarsTheEarlierIsCut) {
    // A square: every corner is an ear with the same diagonal; the first corner's goes first.
    PointD square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    PointD out[3 * kMaxTriangles];
    int n = 0;
    ASSERT_TRUE(TriangulatePolygon(4, square, out, &n));
    EXPECT_EQ(out[0], (PointD{0, 10}));
    EXPECT_EQ(out[1], (PointD{0, 0}));
    EXPECT_EQ(out[2], (PointD{10, 0}));
}

TEST(GeometryTest, OrientationAndSelfCrossingPolygons) {
    PointD ccw[3] = {{0, 0}, {10, 0}, {0, 10}};
    PointD cw[3] = {{0, 0}, {0, 10}, {10, 0}};
    EXPECT_EQ(PolygonOrientation(3, ccw), 0);
    EXPECT_EQ(PolygonOrientation(3, cw), 1);
    PointD out[3 * kMaxTriangles];
    int n = 0;
    EXPECT_TRUE(TriangulatePolygon(3, cw, out, &n));
    EXPECT_EQ(n, 1);
    PointD two[2] = {{0, 0}, {1, 1}};
    EXPECT_FALSE(TriangulatePolygon(2, two, out, &n));
    EXPECT_EQ(n, 0);
    EXPECT_FLOAT_EQ(DistanceSquared(1, 2, 4, 6), 25);
}

} // namespace
