// The crystal ball: its lens tables and mesh, its 3-D strips, its flat picture without 3-D and its label.
#include "game/app/CrystalBall.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Sorvan::Test {

TEST(CrystalBall, LensTablesAtRestAndFullyZoomed) {
    CrystalLens lens;
    lens.Compute(0, 1);
    EXPECT_EQ(lens.v[9], -9.0f) << "the rim is transparent at rest (clamped to 0 in the mesh)";
    EXPECT_FLOAT_EQ(lens.r[4], 4 / 7.5f);
    EXPECT_FLOAT_EQ(lens.u[4], 0.75f * std::pow(4 / 7.5f, 2.0f)) << "exponent 2 magnifies the middle";
    EXPECT_FLOAT_EQ(lens.v[4], 0.75f - 0.5f * std::pow(4 / 7.5f, 2.0f));
    EXPECT_FLOAT_EQ(lens.W[3], 1.0f) << "no bulge at rest";

    lens.Compute(1, 0.5f);
    EXPECT_FLOAT_EQ(lens.v[9], 1.0f) << "the rim is opaque when zoomed";
    EXPECT_FLOAT_EQ(lens.u[4], 4 / 7.5f) << "linear when zoomed";
    EXPECT_FLOAT_EQ(lens.r[4], 0.5f * 4 / 7.5f);
    const float a = 2 * 3.14159265f * 3.5f / 30;
    EXPECT_NEAR(lens.W[3], 1 + 0.2 * std::pow(std::fabs(std::sin(2 * a)), 6.0), 1e-6);

    // Half-extent 600 A at rest, 960 A zoomed (art 600: A = 0.5).
    TriVertex mesh[300];
    lens.Compute(0, 1);
    lens.BuildMesh(mesh, 0, 0.5f, 0, 0, 960, 600);
    const int rim = 0 * 10 + 9; // segment 0, ring 9
    EXPECT_NEAR(mesh[rim].x, 300 * lens.r[9] * lens.C[0], 1e-3);
    EXPECT_EQ(mesh[rim].color >> 24, 0u);
    lens.Compute(1, 1);
    lens.BuildMesh(mesh, 1, 0.5f, 0, 0, 960, 600);
    EXPECT_NEAR(mesh[rim].x, 480 * lens.W[0] * lens.r[9] * lens.C[0], 1e-3);
    EXPECT_EQ(mesh[rim].color, 0xFFFFFFFFu);
}

// Each ring of the lens is as strong as its table says, at rest and zoomed alike: at rest the middle shows
// the picture at three quarters and the rim not at all.
TEST(CrystalBall, TheLensRingsTakeTheirTablesAlphaAtEveryZoom) {
    CrystalLens lens;
    TriVertex mesh[300];
    for (float z : {0.0f, 0.5f}) {
        SCOPED_TRACE(z);
        lens.Compute(z, 1);
        lens.BuildMesh(mesh, z, 0.5f, 0, 0, 960, 600);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(mesh[i].color >> 24, static_cast<uint32_t>(std::max(0.0f, lens.v[i]) * 255)) << i;
    }
    lens.Compute(0, 1);
    lens.BuildMesh(mesh, 0, 0.5f, 0, 0, 960, 600);
    EXPECT_EQ(mesh[0].color >> 24, 191u) << "the middle at rest: 0.75 of 255";
}

TEST(CrystalBall, DepthZeroLeavesTheSizeAndAnEmptyLabelShowsTheArrowCursor) {
    TestGameApp app;
    CrystalBall play(2, L"PLAY", nullptr), plain(0, L"", nullptr);
    EXPECT_TRUE(play.mDoFinger);
    EXPECT_FALSE(plain.mDoFinger);
    EXPECT_EQ(play.mSize.GetValue(), 0.17);
    EXPECT_EQ(play.mDepth, 0.0f);
}

namespace {

// The ball drawn where the widget tree draws it, through a Graphics whose 3-D part is the device.
void DrawOn3D(CrystalBall& ball, Testing::RecordingDevice3D& device) {
    MemoryImage target;
    target.Create(800, 600);
    Graphics g(&target);
    g.mGraphics3D = new Graphics3D(&g, &device, 7);
    g.Translate(ball.mX, ball.mY);
    ball.Draw(&g);
    delete g.mGraphics3D;
    g.mGraphics3D = nullptr;
}

} // namespace

TEST(CrystalBall, With3DTheLensIsNineStripsOf62VerticesOverThePicture) {
    TestGameApp app;
    Testing::RecordingDevice3D device;
    MemoryImage picture;
    picture.Create(960, 600);
    CrystalBall ball(2, L"", nullptr);
    ball.Resize(0, 0, 90, 90);
    ball.SetFlatImage(&picture);
    DrawOn3D(ball, device);
    int strips = 0;
    for (const std::string& call : device.mCalls)
        if (call.rfind("DrawPrimitive", 0) == 0) {
            ++strips;
            EXPECT_NE(call.find("n=60"), std::string::npos) << call;
        }
    EXPECT_EQ(strips, 9);
    EXPECT_NE(std::find(device.mCalls.begin(), device.mCalls.end(), "SetTexture 0 img"), device.mCalls.end());
}

TEST(CrystalBall, Without3DAZoomingBallFadesTheFlatPictureInAtItsScreenPlace) {
    TestGameApp app;
    MemoryImage target;
    target.Create(200, 100);
    Graphics g(&target);
    MemoryImage picture;
    picture.Create(400, 100);
    for (int i = 0; i < 400 * 100; ++i)
        picture.GetBits()[i] = 0xFF00FF00;
    picture.BitsChanged();
    CrystalBall ball(2, L"", nullptr);
    ball.Resize(50, 20, 40, 40);
    ball.SetFlatImage(&picture);
    ball.mZoom.SetFixed(1);
    g.Translate(50, 20); // where the widget tree draws the ball
    ball.Draw(&g);
    // The picture's left edge lies at -160 A (art 600: -80), whatever the ball's place.
    EXPECT_EQ(target.GetBits()[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(target.GetBits()[199 + 99 * 200] & 0xFFFFFF, 0x00FF00u);
}

// The flat picture stands as large as the backdrop draws it: a picture of the backdrop's height at its
// size, the lighter backdrop's (half that height) doubled, so that it covers the screen either way.
TEST(CrystalBall, Without3DAHalfHeightFlatPictureIsDrawnDoubled) {
    TestGameApp app;
    app.mArtRes = 600;
    const int fullHeight = ScaleForArtRes(1200), left = ScaleForArtRes(-160);
    for (int height : {fullHeight / 2, fullHeight}) {
        MemoryImage target;
        target.Create(800, 600);
        Graphics g(&target);
        // Green on its left half, red on its right half.
        MemoryImage picture;
        picture.Create(height * 8 / 5, height);
        for (int y = 0; y < picture.mHeight; ++y)
            for (int x = 0; x < picture.mWidth; ++x)
                picture.GetBits()[y * picture.mWidth + x] = x < picture.mWidth / 2 ? 0xFF00FF00 : 0xFFFF0000;
        picture.BitsChanged();
        CrystalBall ball(2, L"", nullptr);
        ball.Resize(300, 200, 40, 40);
        ball.SetFlatImage(&picture);
        ball.mZoom.SetFixed(1);
        g.Translate(300, 200);
        ball.Draw(&g);
        // Either way the halves meet where the full-size picture's would, and the picture reaches the
        // screen's far corner. (A doubled picture is filtered: its colours are checked by channel.)
        const auto green = [](uint32_t p) { return (p >> 8 & 0xFF) > 0xF0 && (p >> 16 & 0xFF) < 0x10; };
        const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 0xF0 && (p >> 8 & 0xFF) < 0x10; };
        const int seam = left + fullHeight * 8 / 5 / 2;
        EXPECT_TRUE(green(target.GetBits()[seam - 4])) << height;
        EXPECT_TRUE(red(target.GetBits()[seam + 4])) << height;
        EXPECT_TRUE(red(target.GetBits()[799 + 599 * 800])) << height;
    }
}

// Each strip joins rings F and F + 1 segment by segment and repeats segment 0 at its end, so the nine
// strips close the lens; the vertices are the lens mesh's, placed around the ball's centre.
TEST(CrystalBall, TheLensStripsCarryTheMeshVerticesRingPairByRingPair) {
    TestGameApp app;
    app.mArtRes = 600;
    Testing::RecordingDevice3D device;
    device.mDetail = true;
    MemoryImage picture;
    picture.Create(960, 600);
    CrystalBall ball(2, L"", nullptr);
    ball.Resize(100, 50, 90, 90);
    ball.SetFlatImage(&picture);
    ball.mZoom.SetFixed(0.5);
    DrawOn3D(ball, device);

    CrystalLens lens;
    lens.Compute(0.5f, 0.17f);
    TriVertex mesh[300];
    lens.BuildMesh(mesh, 0.5f, 0.5f, 145, 95, 960, 600); // the centre: place + half the size
    std::vector<std::string> strips;
    size_t texture = device.mCalls.size();
    for (size_t i = 0; i < device.mCalls.size(); ++i) {
        if (device.mCalls[i] == "SetTexture 0 img" && texture == device.mCalls.size()) texture = i;
        if (device.mCalls[i].rfind("DrawPrimitive", 0) == 0) {
            EXPECT_LT(texture, i) << "the picture is on stage 0 before the strips";
            strips.push_back(device.mCalls[i]);
        }
    }
    ASSERT_EQ(strips.size(), 9u);
    for (int f = 0; f < 9; ++f) {
        std::string expected = "DrawPrimitive fmt=452 type=5 n=60[255,255,255,255]0 t(0,0)blend";
        for (int b = 0; b <= 30; ++b)
            for (int ring : {f, f + 1}) {
                const TriVertex& v = mesh[(b % 30) * 10 + ring];
                expected += " (" + Testing::Num(v.x) + "," + Testing::Num(v.y) + " " + Testing::Num(v.u) +
                            "," + Testing::Num(v.v) + ")";
            }
        EXPECT_EQ(strips[static_cast<size_t>(f)], expected) << "strip " << f;
    }
}

} // namespace Sorvan::Test
