#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Sorvan;
using namespace Sorvan::Testing;
using Calls = std::vector<std::string>;

namespace {
struct Fixture {
    RecordingImage dest{100, 100};
    Graphics g{&dest};
    Calls& calls = dest.mCalls;
};
} // namespace

TEST(Graphics, TranslationTruncatesTowardZero) {
    struct Case {
        float tx;
        std::string expect;
    } cases[] = {{10.7f, "FillRect(10,0,5,5)[0,0,0,255]0"},
                 {-0.5f, "FillRect(0,0,5,5)[0,0,0,255]0"},
                 {-1.5f, "FillRect(0,0,4,5)[0,0,0,255]0"}};
    for (const Case& c : cases) {
        Fixture f;
        f.g.TranslateF(c.tx, 0);
        f.g.FillRect(0, 0, 5, 5);
        EXPECT_EQ(f.calls, Calls{c.expect}) << c.tx;
    }
}

TEST(Graphics, AlphaZeroSkipsFillsButNotLinesOrPolygons) {
    Fixture f;
    f.g.SetColor(Color(255, 0, 0, 0));
    f.g.FillRect(0, 0, 5, 5);
    f.g.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(f.calls.empty());
    f.g.DrawLine(0, 0, 5, 5);
    Point tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    f.g.FillPolygon(tri, true);
    ASSERT_EQ(f.calls.size(), 2u);
    EXPECT_EQ(f.calls[0], "DrawLine(0,0,5,5)[255,0,0,0]0");
    EXPECT_EQ(f.calls[1].rfind("FillScanLines(0,0,10)", 0), 0u);
}

TEST(Graphics, RectanglesAndClipping) {
    Fixture f;
    f.g.DrawRect(0, 0, 10, 10);
    EXPECT_EQ(f.calls, Calls{"DrawRect(0,0,10,10)[0,0,0,255]0"});
    f.calls.clear();
    f.g.DrawRect(95, 0, 10, 10);
    EXPECT_EQ(f.calls, (Calls{"FillRect(95,0,5,1)[0,0,0,255]0", "FillRect(95,10,5,1)[0,0,0,255]0",
                              "FillRect(95,1,1,9)[0,0,0,255]0", "FillRect(0,0,0,0)[0,0,0,255]0"}));
    f.g.ClipRect(10, 10, 200, 200);
    EXPECT_EQ(f.g.GetClipRect(), Rect(10, 10, 90, 90));
    f.g.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(f.g.GetClipRect(), Rect(10, 10, 40, 40));
    f.g.SetClipRect(-5, 0, 500, 20);
    EXPECT_EQ(f.g.GetClipRect(), Rect(0, 0, 100, 20));
    f.g.ClearClipRect();
    EXPECT_EQ(f.g.GetClipRect(), Rect(0, 0, 100, 100));
}

TEST(Graphics, StateStackAndScale) {
    Fixture f;
    f.g.PopState();
    EXPECT_EQ(f.calls, Calls{"PopState"});
    f.g.Translate(10, 10);
    f.g.SetScale(2, 2, 5, 5);
    EXPECT_EQ(f.g.mScaleOrigX, 15);
    EXPECT_EQ(f.g.mScaleOrigY, 15);
    f.g.PushState();
    f.g.SetColor(Color(1, 2, 3));
    f.g.Translate(5, 5);
    f.g.ClipRect(0, 0, 1, 1);
    f.g.PopState();
    EXPECT_EQ(f.g.GetColor(), Color::Black);
    EXPECT_EQ(f.g.mTransX, 10);
    EXPECT_EQ(f.g.GetClipRect(), Rect(0, 0, 100, 100));
    f.calls.clear();
    f.g.FillRect(0, 0, 5, 5); // scale never applies to fills
    EXPECT_EQ(f.calls, Calls{"FillRect(10,10,5,5)[0,0,0,255]0"});
}

TEST(Graphics, LinesAreClippedInDoubles) {
    Fixture f;
    f.g.SetClipRect(0, 0, 20, 20);
    f.g.DrawLine(-50, 5, 50, 5);
    f.g.DrawLine(-50, 5, -10, 8);
    f.g.DrawLine(10, -10, 10, 40);
    EXPECT_EQ(f.calls, (Calls{"DrawLine(0,5,19,5)[0,0,0,255]0", "DrawLine(10,0,10,19)[0,0,0,255]0"}));
}

TEST(Graphics, PolygonScanConversion) {
    Fixture f;
    Point flat[3] = {{0, 5}, {10, 5}, {20, 5}};
    f.g.FillPolygon(flat, false);
    EXPECT_EQ(f.calls, Calls{"FillScanLines[0,0,0,255]0"});
    f.calls.clear();
    Point tri[3] = {{0, 0}, {4, 0}, {0, 4}};
    f.g.FillPolygon(tri, false);
    EXPECT_EQ(f.calls, Calls{"FillScanLines(0,0,4)(1,0,3)(2,0,2)(3,0,1)[0,0,0,255]0"});

    RecordingImage tall(10, 20000);
    Graphics g(&tall);
    Point big[3] = {{0, 0}, {5, 0}, {0, 20000}};
    g.FillPolygon(big, false);
    ASSERT_EQ(tall.mCalls.size(), 1u);
    EXPECT_EQ(std::count(tall.mCalls[0].begin(), tall.mCalls[0].end(), '('), 8192); // cut at 8192 spans
}

TEST(Graphics, ColourMultiplierStack) {
    Fixture f;
    f.g.SetColor(Color(128, 128, 128, 128));
    f.g.PushColorMult();
    f.g.SetColor(Color(200, 100, 50, 255));
    EXPECT_EQ(f.g.GetFinalColor(), Color(100, 50, 25, 128));
    EXPECT_EQ(f.g.GetColor(), Color(200, 100, 50, 255));
    EXPECT_EQ(f.g.GetImageColor(), Color(128, 128, 128, 128)); // the top alone
    f.g.SetColorizeImages(true);
    EXPECT_EQ(f.g.GetImageColor(), Color(100, 50, 25, 128));
    f.g.PopColorMult();
    EXPECT_EQ(f.g.GetFinalColor(), Color(200, 100, 50, 255));
    EXPECT_EQ(f.g.GetImageColor(), Color(200, 100, 50, 255));
    f.g.SetColorizeImages(false);
    EXPECT_EQ(f.g.GetImageColor(), Color::White);
    f.g.PopColorMult(); // empty: nothing happens
}

TEST(Graphics, ImageDrawingCalls) {
    Image img;
    img.mWidth = 10;
    img.mHeight = 10;
    struct Case {
        const char* what;
        std::function<void(Graphics&)> draw;
        Calls expect;
    } cases[] = {
        {"cut top-left",
         [&](Graphics& g) { g.DrawImage(&img, -5, -5); },
         {"Blt(0,0)(5,5,5,5)[255,255,255,255]0"}},
        {"outside", [&](Graphics& g) { g.DrawImage(&img, 200, 5); }, {}},
        {"src past edge", [&](Graphics& g) { g.DrawImageSrc(Rect(5, 0, 6, 5), &img, 0, 0); }, {}},
        {"negative src x",
         [&](Graphics& g) { g.DrawImageSrc(Rect(-2, 0, 5, 5), &img, 0, 0); },
         {"Blt(0,0)(-2,0,5,5)[255,255,255,255]0"}},
        {"scaled",
         [&](Graphics& g) {
             g.SetScale(2, 2, 0, 0);
             g.DrawImage(&img, 3, 4);
         },
         {"StretchBlt(6,8,20,20)(0,0,10,10)(0,0,100,100)[255,255,255,255]0"}},
        {"mirror cut",
         [&](Graphics& g) { g.DrawImageMirror(Rect(0, 0, 10, 10), &img, -3, 0); },
         {"BltMirror(0,0)(0,0,7,10)[255,255,255,255]0"}},
        {"cel 7",
         [&](Graphics& g) {
             img.mNumCols = 4;
             img.mNumRows = 2;
             g.DrawImageCel(&img, 0, 0, 7);
         },
         {"Blt(0,0)(6,5,2,5)[255,255,255,255]0"}},
        {"cel 8", [&](Graphics& g) { g.DrawImageCel(&img, 0, 0, 8); }, {}},
        {"stretched",
         [&](Graphics& g) {
             g.Translate(1, 1);
             g.SetFastStretch(true);
             g.DrawImageStretched(&img, 2, 3, 40, 50);
         },
         {"StretchBlt(3,4,40,50)(0,0,10,10)(0,0,100,100)[255,255,255,255]0fast"}},
        {"float",
         [&](Graphics& g) {
             g.TranslateF(0.25f, 0);
             g.DrawImageF(&img, 1.5f, 2);
         },
         {"BltF(1.75,2)(0,0,10,10)(0,0,100,100)[255,255,255,255]0"}},
        {"rotated",
         [&](Graphics& g) { g.DrawImageRotated(5, 6, 0.5, &img); },
         {"BltRotated(5,6)(0,0,10,10)(0,0,100,100)[255,255,255,255]0a0.5c(5,5)"}},
        {"additive triangles",
         [&](Graphics& g) {
             TriVertex t[1][3] = {};
             g.DrawTrianglesTexAdditive(&img, t, 1, Color(1, 2, 3, 4), 7, 8);
         },
         {"BltTrianglesTex1[1,2,3,4]1t(7,8)blendnoclip"}},
    };
    for (auto& c : cases) {
        img.mNumCols = img.mNumRows = 1;
        Fixture f;
        f.g.SetDrawMode(0);
        c.draw(f.g);
        EXPECT_EQ(f.calls, c.expect) << c.what;
    }
}

TEST(Graphics, TransformPicksTheCheapestDraw) {
    Image img;
    img.mWidth = 10;
    img.mHeight = 10;
    {
        Fixture f;
        Transform t;
        t.Translate(2.3f, 0);
        f.g.DrawImageTransform(&img, t, 5, 5);
        EXPECT_EQ(f.calls, Calls{"Blt(2,0)(0,0,10,10)[255,255,255,255]0"});
    }
    {
        Fixture f;
        Transform t;
        t.Scale(-1, 1);
        f.g.DrawImageTransform(&img, t, 20, 20);
        EXPECT_EQ(f.calls, Calls{"BltMirror(15,15)(0,0,10,10)[255,255,255,255]0"});
    }
    {
        Fixture f;
        Transform t;
        t.Scale(2, 1);
        f.g.DrawImageTransform(&img, t, 20, 20);
        EXPECT_EQ(f.calls, Calls{"StretchBlt(10,15,20,10)(0,0,10,10)(0,0,100,100)[255,255,255,255]0"});
    }
    {
        Fixture f;
        Transform t;
        t.RotateRad(1);
        f.g.DrawImageTransform(&img, t, 20, 20);
        EXPECT_EQ(f.calls, Calls{"BltRotated(15,15)(0,0,10,10)(0,0,100,100)[255,255,255,255]0a1c(5,5)"});
    }
    {
        Fixture f;
        Transform t;
        t.Translate(3, 0);
        t.Scale(2, 2);
        f.g.DrawImageTransform(&img, t, 20, 20);
        EXPECT_EQ(f.calls, Calls{"BltMatrix(20,20)m[2,6](0,0,100,100)[255,255,255,255]0(0,0,10,10)"});
    }
}

TEST(Graphics, NinePartBox) {
    Image img;
    img.mWidth = 30;
    img.mHeight = 30;
    Fixture f;
    f.g.DrawImageBox(&img, Rect(0, 0, 95, 40));
    int blts = 0, cut = 0;
    for (const std::string& c : f.calls)
        if (c.rfind("Blt(", 0) == 0) {
            ++blts;
            if (c.find("(85,") != std::string::npos || c.find(",5,10)") != std::string::npos) ++cut;
        }
    // 4 corners, 8 + 8 top and bottom tiles, 2 + 2 side tiles, 8 x 2 centre tiles.
    EXPECT_EQ(blts, 4 + 16 + 4 + 16);
    EXPECT_NE(std::find(f.calls.begin(), f.calls.end(), "Blt(80,0)(10,0,5,10)[255,255,255,255]0"),
              f.calls.end());
    EXPECT_EQ(std::count(f.calls.begin(), f.calls.end(), "PushState"), 3);
}

TEST(Graphics, DrawingWithoutADeviceFailsNowhere) {
    Image bare;
    bare.mWidth = 10;
    bare.mHeight = 10;
    Graphics g(&bare);
    g.FillRect(0, 0, 5, 5);
    g.DrawImage(&bare, 0, 0);
    g.DrawLine(0, 0, 9, 9);
    Graphics none(nullptr);
    none.FillRect(0, 0, 5, 5);
    EXPECT_EQ(none.GetClipRect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(none.Get3D(), nullptr);
}

TEST(Graphics3D, CallsTheDeviceWithItsContext) {
    FakeGraphicsHost host;
    RecordingDevice3D dev;
    host.m3D = &dev;
    RecordingImage dest(10, 10);
    {
        Graphics g(&dest);
        ASSERT_NE(g.Get3D(), nullptr);
        EXPECT_TRUE(g.mIs3D);
        Graphics copy(g);
        EXPECT_EQ(dev.mCalls.back(), "CreateContext src=7");
        dev.mCalls.clear();
        Graphics3D* g3 = g.Get3D();
        g3->SetDepthDrawMode(3, 0.25f, 0.75f);
        g3->DisableDepthTest();
        EXPECT_FALSE(g3->SupportsTextureFormat4444());
        dev.mFormatFlags = 2;
        EXPECT_TRUE(g3->SupportsTextureFormat4444());
        g3->DrawTriangleStrip(0x1C4, nullptr, 2, Color::White, 1, 3, 4);
        g3->SetDepthDrawMode(9, 0, 0);
        EXPECT_EQ(dev.mCalls,
                  (Calls{"Current 7", "SetAlphaTest 5 0", "SetDepthTest 7 0", "SetBltDepth 0.75",
                         "SetBlendOverride 65535 65535", "Current 7", "SetDepthTest 8 0", "Current 7",
                         "DrawPrimitive fmt=452 type=5 n=2[255,255,255,255]1 t(3,4)blend", "Current 7"}));
        dev.mCalls.clear();
        Point tri[3] = {{0, 0}, {4, 0}, {0, 4}};
        g.TranslateF(2.7f, 1.2f);
        g.FillPolygon(tri, true);
        EXPECT_EQ(dev.mCalls, (Calls{"Current 7", "FillPoly3 t(2,1)"}));
    }
    EXPECT_EQ(std::count(dev.mCalls.begin(), dev.mCalls.end(), "DeleteContext 7"), 2);
    // A refused context falls back to the destination's own device.
    dev.mNextContext = 0;
    Graphics g2(&dest);
    EXPECT_EQ(g2.Get3D(), nullptr);
    EXPECT_EQ(g2.GetDevice(), static_cast<RenderDevice*>(&dest));
}
