#include "framework/graphics/Color.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/Transform.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace Sorvan;

TEST(Color, ConstructorsSplitPackedValues) {
    struct Case {
        Color c;
        int r, g, b, a;
    } cases[] = {
        {Color::ColorARGB(0x00FF0000), 255, 0, 0, 255},
        {Color::ColorARGB(static_cast<int32_t>(0x80FF0000u)), 255, 0, 0, 128},
        {Color::ColorARGBExact(0x00FF0000), 255, 0, 0, 0},
        {Color::ColorRGBAndAlpha(0x123456, 7), 0x12, 0x34, 0x56, 7},
        {Color::ColorWhiteAlpha(0.5f), 255, 255, 255, 127},
        {Color(200, 100, 50, 255).WithAlphaScaled(0.5f), 200, 100, 50, 127},
        {Color(), 0, 0, 0, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c.mRed, c.r);
        EXPECT_EQ(c.c.mGreen, c.g);
        EXPECT_EQ(c.c.mBlue, c.b);
        EXPECT_EQ(c.c.mAlpha, c.a);
    }
    EXPECT_EQ(Color(255, 0, 0, 255).ToInt(), 0xFFFF0000u);
    EXPECT_TRUE(Color::White.IsWhite());
    EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
    EXPECT_EQ(Color(1, 2, 3, 4).ToString(), "(1, 2, 3, 4)");
}

TEST(Rect, IntersectionKeepsTouchingEdges) {
    EXPECT_EQ(Rect::Intersection(Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)), Rect(10, 0, 0, 5));
    EXPECT_EQ(Rect::Intersection(Rect(0, 0, 10, 10), Rect(11, 0, 5, 5)), Rect(0, 0, 0, 0));
    EXPECT_FALSE(Rect::Intersects(Rect(0, 0, 10, 10), Rect(10, 0, 5, 5)));
    EXPECT_FALSE(Rect::Intersects(Rect(0, 0, 10, 10), Rect(11, 0, 5, 5)));
    EXPECT_TRUE(Rect::Intersects(Rect(0, 0, 10, 10), Rect(9, 9, 5, 5)));
    EXPECT_EQ(RectD::Intersection(RectD(0.5, 0, 2, 2), RectD(1, 1, 5, 5)), RectD(1, 1, 1.5, 1));
}

static void ExpectMatrix(const Matrix3& m, std::initializer_list<float> v) {
    const float* p = v.begin();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], p[r * 3 + c], 1e-5) << r << "," << c;
}

TEST(Transform, CheapFormsAndSwitchToMatrix) {
    Transform a;
    a.Scale(2, 2);
    a.Translate(5, 0);
    EXPECT_FALSE(a.mComplex);
    ExpectMatrix(a.GetMatrix(), {2, 0, 5, 0, 2, 0, 0, 0, 1});

    Transform b;
    b.Translate(5, 0);
    b.Scale(2, 2);
    EXPECT_TRUE(b.mComplex);
    ExpectMatrix(b.GetMatrix(), {2, 0, 10, 0, 2, 0, 0, 0, 1});

    Transform c;
    c.Scale(-1, 1);
    EXPECT_FALSE(c.mComplex);
    EXPECT_EQ(c.mScaleX, -1);
    Transform d;
    d.Scale(-2, 1);
    EXPECT_TRUE(d.mComplex);

    Transform e;
    e.Scale(2, 2);
    e.RotateRad(1);
    EXPECT_TRUE(e.mComplex);
    Transform f;
    f.RotateRad(1);
    f.Scale(2, 2);
    EXPECT_TRUE(f.mComplex);

    // Rotation about t1 then moved by t2: T(t2) x R x T(t1).
    Transform g;
    g.Translate(1, 0);
    g.RotateRad(static_cast<float>(M_PI / 2));
    g.Translate(10, 20);
    Vector2 out;
    Matrix3::TransformPoint(out, Vector2{0, 0}, g.GetMatrix());
    EXPECT_NEAR(out.x, 10, 1e-5);
    EXPECT_NEAR(out.y, 19, 1e-5);
}

TEST(Matrix, FramesInvertEachOther) {
    Frame3D f{};
    float s = std::sqrt(0.5f);
    float axes[3][3] = {{s, s, 0}, {-s, s, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            f.mAxis[i][c] = axes[i][c];
    f.mPosition[0] = 3;
    f.mPosition[1] = -2;
    f.mPosition[2] = 5;
    f.mScale[0] = 2;
    f.mScale[1] = 0.5f;
    f.mScale[2] = 3;
    Matrix4 world, view;
    FrameToWorldMatrix(f, &world);
    FrameToViewMatrix(&view, f);
    // Row vectors: world maps local to world, view maps back.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += world.m[r][k] * view.m[k][c];
            EXPECT_NEAR(sum, r == c ? 1 : 0, 1e-5) << r << "," << c;
        }
    FrameToWorldMatrix(f, nullptr); // no crash
}

TEST(Image, CelsAndAnimation) {
    Image img;
    EXPECT_EQ(img.GetCelCount(), 1);
    EXPECT_EQ(img.GetCelRect(0), Rect(0, 0, 0, 0));
    img.mWidth = 100;
    img.mHeight = 60;
    img.mNumRows = 3;
    img.mNumCols = 4;
    EXPECT_EQ(img.GetCelRect(5), Rect(25, 20, 25, 20));
    EXPECT_EQ(img.GetCelCount(), 12);

    AnimInfo pp;
    pp.mAnimType = AnimInfo::ANIM_PINGPONG;
    pp.Compute(4);
    EXPECT_EQ(pp.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(pp.mNumCels, 6);
    AnimInfo one;
    one.mAnimType = AnimInfo::ANIM_PINGPONG;
    one.Compute(1);
    EXPECT_TRUE(one.mFrameMap.empty());
    EXPECT_EQ(one.mNumCels, 1);

    AnimInfo delays;
    delays.mFrameDelay = 10;
    delays.Compute(3, 50, 0);
    EXPECT_EQ(delays.mPerFrameDelay, (std::vector<int>{50, 10, 10}));
    EXPECT_EQ(delays.mTotalAnimTime, 70);
    // Delays as large as a damaged resource file may give add up to the largest time, never past it.
    AnimInfo huge;
    huge.mFrameDelay = std::numeric_limits<int>::max();
    huge.Compute(3, std::numeric_limits<int>::max(), 0);
    EXPECT_EQ(huge.mTotalAnimTime, std::numeric_limits<int>::max());
    AnimInfo many;
    many.mFrameDelay = 1 << 30;
    many.Compute(8);
    EXPECT_EQ(many.mTotalAnimTime, std::numeric_limits<int>::max());

    img.mFilePath = "images/x";
    img.mAnimInfo = new AnimInfo(delays);
    Image copy(img);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_EQ(copy.mNumCols, 4);
    ASSERT_NE(copy.mAnimInfo, nullptr);
    EXPECT_NE(copy.mAnimInfo, img.mAnimInfo);
    EXPECT_EQ(copy.mAnimInfo->mTotalAnimTime, 70);
    EXPECT_EQ(img.ToString(), "\"images/x\"");
}

TEST(NativeDisplay, MasksGiveShiftsAndBitCounts) {
    NativeDisplay d;
    d.SetMasks(16, 0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(d.mRedShift, 11u);
    EXPECT_EQ(d.mRedBits, 5u);
    EXPECT_EQ(d.mGreenShift, 5u);
    EXPECT_EQ(d.mGreenBits, 6u);
    EXPECT_EQ(d.mBlueShift, 0u);
    EXPECT_EQ(d.mBlueBits, 5u);
}
