// The menu's 3-D toolkit: frames, the look-at rule and the perspective camera; the menu's view set-up
// and its drawing on a 3-D device (night, temple, floor shadows, glow and loading ring).
#include "game/app/MainMenu3D.h"

#include "framework/display/D3DObject.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/CrystalBall.h"
#include "game/app/MainMenu.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sorvan::Test {

namespace {

void ExpectFrame(const Frame3D& f, const float axes[3][3], const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(f.mAxis[r][c], axes[r][c]) << what << " row " << r << " col " << c;
}

} // namespace

TEST(MainMenu3D, AnAspectChangeChangesTheXScaleOnly) {
    PerspectiveCamera fourThree, sixteenTen;
    fourThree.SetPerspective(47 * (4.0f / 3), 4.0f / 3, 0.1f, 1000);
    sixteenTen.SetPerspective(47 * 1.6f, 1.6f, 0.1f, 1000);
    EXPECT_NEAR(fourThree.mYScale, 2.2998425, 1e-5); // 1 / tan(23.5 degrees)
    EXPECT_NEAR(sixteenTen.mYScale, fourThree.mYScale, 1e-5);
    EXPECT_NEAR(fourThree.mXScale, 1.7248819, 1e-5);
    EXPECT_NEAR(sixteenTen.mXScale, 1.4374016, 1e-5);
    EXPECT_NEAR(fourThree.mDepthScale, 1000 / 999.9, 1e-6);
    EXPECT_NEAR(fourThree.mDepthOffset, -0.1 * 1000 / 999.9, 1e-6);
    Matrix4 m;
    fourThree.GetProjectionMatrix(&m);
    EXPECT_EQ(m.m[0][0], fourThree.mXScale);
    EXPECT_EQ(m.m[1][1], fourThree.mYScale);
    EXPECT_EQ(m.m[2][3], 1.0f);
    EXPECT_EQ(m.m[3][2], fourThree.mDepthOffset);
    EXPECT_EQ(m.m[3][3], 0.0f);
}

TEST(MainMenu3D, LookAtKeepsThePreviousFrameWhenTheEyeIsOnTheTargetOrTheViewRunsAlongUp) {
    PerspectiveCamera camera;
    ASSERT_TRUE(camera.LookAt({0, 0, 0.35f}, {0, 10, 2.35f}, {0, 0, 1}));
    const Frame3D before = camera.mFrame;
    EXPECT_FALSE(camera.LookAt({1, 2, 3}, {1, 2, 3}, {0, 0, 1}));
    EXPECT_FALSE(camera.LookAt({0, 0, 5}, {0, 0, 0}, {0, 0, 1}));
    ExpectFrame(camera.mFrame, before.mAxis, "kept");
    EXPECT_EQ(camera.mFrame.mPosition[2], 0.35f);
    // Z points from the target back to the eye; X is up x Z.
    const Frame3D& f = camera.mFrame;
    EXPECT_NEAR(f.mAxis[2][1], -10 / std::sqrt(104.0f), 1e-6);
    EXPECT_NEAR(f.mAxis[0][0], 1, 1e-6);
}

TEST(MainMenu3D, TheSlideTurnsTheSceneAboutZ) {
    for (float slide : {-1.0f, 1.0f}) {
        Frame3D frame = IdentityFrame();
        RotateAxesZ(frame.mAxis, -0.78f * slide);
        const float angle = std::atan2(frame.mAxis[0][1], frame.mAxis[0][0]);
        EXPECT_NEAR(angle, -0.78f * slide, 1e-6) << slide;
    }
    const Vector3 p{0.5f, 2, 1};
    Frame3D a = IdentityFrame();
    a.mPosition[0] = 3;
    a.mScale[1] = 2;
    RotateAxesZ(a.mAxis, 0.3f);
    const Vector3 back = InverseTransformPoint(a, TransformPoint(a, p));
    EXPECT_TRUE(NearlyEqual(back, p, 1e-5f));
    const Frame3D both = ComposeFrames(a, IdentityFrame());
    ExpectFrame(both, a.mAxis, "identity inside a");
    EXPECT_EQ(both.mPosition[0], 3.0f);
}

TEST(MainMenu3D, ProjectPointGivesScreenFractionsAndDepth) {
    PerspectiveCamera camera;
    camera.SetPerspective(47 * (4.0f / 3), 4.0f / 3, 0.1f, 1000);
    const Vector3 ahead{0, 0, -2}, right{1, 1, -2};
    Vector3 s;
    camera.ProjectPoint(&s, &ahead);
    EXPECT_FLOAT_EQ(s.x, 0.5f);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
    EXPECT_NEAR(s.z, (1000 / 999.9 * 2 - 0.1 * 1000 / 999.9) / 1000, 1e-7);
    camera.ProjectPoint(&s, &right);
    EXPECT_NEAR(s.x, 0.5 + 0.5 * 1.7248819 / 2, 1e-6);
    EXPECT_NEAR(s.y, 0.5 - 0.5 * 2.2998425 / 2, 1e-6);
    EXPECT_EQ(Normalize(Vector3{}).x, 0.0f) << "a zero vector stays as it is";
}

TEST(MainMenu3D, ApplyCameraHandsWorldViewAndProjectionToTheDevice) {
    Testing::RecordingDevice3D device;
    Graphics g;
    Graphics3D g3d(&g, &device, 7);
    PerspectiveCamera camera;
    ApplyCamera(IdentityFrame(), &g3d, camera);
    std::vector<std::string> transforms;
    for (const std::string& call : device.mCalls)
        if (call.find("Transform") != std::string::npos) transforms.push_back(call);
    EXPECT_EQ(transforms, (std::vector<std::string>{"SetWorldTransform m", "SetViewTransform m",
                                                    "SetProjectionTransform m"}));
}

// The ring's stations as fractions of a turn: the two end stations always take 1.022 / 49 each, the
// 48 between share the progress.
TEST(MainMenu3D, LoadingRingStationTurnsAtNoAndFullProgress) {
    const float step = 1.022f / 49;
    struct Row {
        float progress;
        int station;
        float turn;
    } rows[] = {
        {0, 0, 0},
        {0, 1, step},
        {0, 25, step},
        {0, 48, step},
        {0, 49, 2 * step},
        {0, 50, 2 * step},
        {1, 1, step},
        {1, 25, 25 * step},
        {1, 49, 1.022f},
        {1, 50, 50 * step},
        {0.5f, 25, step + 24 * step / 2},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(LoadingRing::StationTurn(r.station, r.progress), r.turn, 1e-5)
            << "P " << r.progress << " station " << r.station;
    EXPECT_GT(LoadingRing::StationTurn(50, 1), 1.0f) << "a full load closes the ring with some overlap";
}

TEST(MainMenu3D, LoadingRingVerticesRunInnerOuterFromTheTop) {
    TriVertex ring[LoadingRing::kVertices];
    // Art 600: radii 90 and 120 around (400, 200).
    LoadingRing::Build(ring, 1, 400, 200, 0.5f);
    const auto expect = [&](int index, float x, float y, float u, float v) {
        EXPECT_NEAR(ring[index].x, x, 1e-3) << index;
        EXPECT_NEAR(ring[index].y, y, 1e-3) << index;
        EXPECT_EQ(ring[index].u, u) << index;
        EXPECT_EQ(ring[index].v, v) << index;
        EXPECT_EQ(ring[index].color, 0u) << index;
        EXPECT_EQ(ring[index].rhw, 1.0f) << index;
    };
    expect(0, 400, 110, 0, 0); // station 0 straight up, inner
    expect(1, 400, 80, 0, 1);  // outer
    const float a = 2 * 3.14159265f * (1.022f / 49) - 3.14159265f / 2;
    expect(2, 400 + 90 * std::cos(a), 200 + 90 * std::sin(a), 0.5f, 0);
    const float end = 2 * 3.14159265f * 1.022f - 3.14159265f / 2;
    expect(99, 400 + 120 * std::cos(end), 200 + 120 * std::sin(end), 1, 1);
}

namespace {

// A recording device that keeps the matrices handed with the 3-D objects it is asked to draw.
class ObjectDevice : public Testing::RecordingDevice3D {
public:
    void DrawObject(D3DObject* object, const Matrix4* m, const Color& c, bool d) override {
        RecordingDevice3D::DrawObject(object, m, c, d);
        matrices.push_back(m ? *m : Matrix4());
    }
    std::vector<Matrix4> matrices;
};

// The menu's images stood in by small pictures for the length of a test, and put back.
class MenuPictures {
public:
    MenuPictures() {
        for (MemoryImage* image : {&night, &dot, &glow, &shadow})
            image->Create(8, 8);
        saved = {IMAGE_MAIN_MENU_NIGHT, IMAGE_LOADER_WHITEDOT, IMAGE_LOADER_GEOM_GLOW, IMAGE_CRYSTAL_SHADOW};
        IMAGE_MAIN_MENU_NIGHT = &night;
        IMAGE_LOADER_WHITEDOT = &dot;
        IMAGE_LOADER_GEOM_GLOW = &glow;
        IMAGE_CRYSTAL_SHADOW = &shadow;
    }
    ~MenuPictures() {
        IMAGE_MAIN_MENU_NIGHT = saved[0];
        IMAGE_LOADER_WHITEDOT = saved[1];
        IMAGE_LOADER_GEOM_GLOW = saved[2];
        IMAGE_CRYSTAL_SHADOW = saved[3];
    }
    MemoryImage night, dot, glow, shadow;
    std::vector<MemoryImage*> saved;
};

// The menu drawn once on the recording device, its pictures drawn into a recording image.
std::vector<std::string> DrawMenu(MainMenu& menu, ObjectDevice& device,
                                  std::vector<std::string>* pictureCalls = nullptr) {
    Testing::RecordingImage target(800, 600);
    Graphics g(&target);
    g.mGraphics3D = new Graphics3D(&g, &device, 7);
    device.mCalls.clear();
    menu.Draw(&g);
    delete g.mGraphics3D;
    g.mGraphics3D = nullptr;
    if (pictureCalls) *pictureCalls = target.mCalls;
    return device.mCalls;
}

size_t Count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

bool IsIdentity(const Matrix4& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

} // namespace

// On a 3-D device the menu sets up the scene camera, draws the temple while the scene is lit (d < 1),
// the floor shadows once the side balls show, and the loading ring as one strip of 98 triangles.
TEST(MainMenu3D, TheSceneTempleShadowsAndRingOnA3DDevice) {
    TestGameApp app;
    app.mArtRes = 600;
    app.mWidth = 800;
    app.mHeight = 600;
    MenuPictures stand;
    app.mTempleScene = new D3DObject(nullptr); // the application deletes it
    MainMenu menu;
    menu.Resize(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    menu.Init();
    menu.Update();
    ObjectDevice device;

    // Loading has just begun: dark (d = 1), so no temple; the night, the glow and the ring show.
    menu.mSmoothedProgress = 0;
    menu.mLoading.SetFixed(1);
    std::vector<std::string> calls = DrawMenu(menu, device);
    const std::vector<std::string> scene{"ClearZ",
                                         "SetCulling 0 1",
                                         "SetDepthTest 8 0",
                                         "SetWorldTransform m",
                                         "SetViewTransform m",
                                         "SetProjectionTransform m",
                                         "SetTextureLinearFilter 0 1",
                                         "SetBlendOverride 65535 65535"};
    std::vector<std::string> setup;
    for (const std::string& c : calls)
        if (c.rfind("Current", 0) != 0) setup.push_back(c);
    const auto start = std::find(setup.begin(), setup.end(), "ClearZ");
    ASSERT_LE(scene.size(), static_cast<size_t>(setup.end() - start));
    setup = std::vector<std::string>(start, start + static_cast<long>(scene.size()));
    EXPECT_EQ(setup, scene);
    EXPECT_EQ(Count(calls, "DrawObject"), 0u) << "no temple while d = 1";
    EXPECT_EQ(Count(calls, "SetTexture 0 img"), 1u);
    ASSERT_EQ(Count(calls, "DrawPrimitive"), 1u);
    const auto ring = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("DrawPrimitive", 0) == 0; });
    // The transformed, lit, one-texture format; a strip; 98 triangles; pale yellow, additive.
    EXPECT_EQ(ring->substr(0, 42), "DrawPrimitive fmt=452 type=5 n=98[255,255,");
    EXPECT_NE(ring->find("]1 t(0,0)"), std::string::npos) << *ring;

    // Lit (P = 0.5: d = 0.85): the temple with an identity matrix.
    menu.mSmoothedProgress = 0.5f;
    calls = DrawMenu(menu, device);
    EXPECT_EQ(Count(calls, "DrawObject"), 1u);
    ASSERT_EQ(device.matrices.size(), 1u);
    EXPECT_TRUE(IsIdentity(device.matrices[0]));

    // Loaded and the intro over: no ring, no night; with the side balls up, six shadow draws.
    menu.mSmoothedProgress = 1;
    menu.mLoading.SetFixed(0);
    menu.mOptionsBall->SetVisible(true);
    std::vector<std::string> drawn;
    calls = DrawMenu(menu, device, &drawn);
    EXPECT_EQ(Count(calls, "DrawPrimitive"), 0u);
    EXPECT_EQ(Count(calls, "DrawObject"), 1u);
    std::vector<std::string> shadows;
    for (const std::string& c : drawn)
        if (c.rfind("BltMatrix", 0) == 0) shadows.push_back(c);
    ASSERT_EQ(shadows.size(), 6u) << "two turning ellipses under each of three balls";
    for (const std::string& c : shadows)
        EXPECT_NE(c.find("]1(0,0,8,8)"), std::string::npos) << "additive: " << c;
}

// The view set-up: the slide turns the scene camera by -0.78 x slide about Z, the ball camera by that
// plus the swing; a window of another shape changes the x scale only; an empty window keeps all.
TEST(MainMenu3D, TheViewTurnsWithTheSlideAndKeepsItsCamerasForAnEmptyWindow) {
    TestGameApp app;
    app.mArtRes = 600;
    MainMenu menu;
    menu.Resize(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    const auto turn = [](const PerspectiveCamera& c) {
        return std::atan2(c.mFrame.mAxis[0][1], c.mFrame.mAxis[0][0]);
    };
    struct Row {
        double slide, swing, scene, ball;
    } rows[] = {
        {0, 0, 0, 0}, {-1, 0, 0.78, 0.78}, {1, 0, -0.78, -0.78}, {-1, 0.3, 0.78, 1.08}, {0, 0.3, 0, 0.3}};
    for (const Row& r : rows) {
        menu.mSlide.SetFixed(r.slide);
        menu.mBallSwing.SetFixed(r.swing);
        ASSERT_TRUE(menu.SetupView(Rect(0, 0, 800, 600)));
        EXPECT_NEAR(turn(menu.mSceneCamera), r.scene, 1e-5) << r.slide << " " << r.swing;
        EXPECT_NEAR(turn(menu.mBallCamera), r.ball, 1e-5) << r.slide << " " << r.swing;
    }

    menu.mSlide.SetFixed(0);
    menu.mBallSwing.SetFixed(0);
    ASSERT_TRUE(menu.SetupView(Rect(0, 0, 800, 600)));
    const PerspectiveCamera fourThree = menu.mSceneCamera;
    ASSERT_TRUE(menu.SetupView(Rect(0, 0, 960, 600)));
    EXPECT_FLOAT_EQ(menu.mSceneCamera.mYScale, fourThree.mYScale) << "47 degrees high at any shape";
    EXPECT_NEAR(menu.mSceneCamera.mXScale, 2.2998425 / 1.6, 1e-5);
    EXPECT_NEAR(fourThree.mXScale, 2.2998425 / (4.0 / 3), 1e-5);

    const PerspectiveCamera wide = menu.mSceneCamera, ball = menu.mBallCamera;
    const Rect play(menu.mPlayBall->mX, menu.mPlayBall->mY, menu.mPlayBall->mWidth, menu.mPlayBall->mHeight);
    menu.mSlide.SetFixed(1); // what would move everything, were the window not empty
    for (const Rect& empty : {Rect(0, 0, 0, 600), Rect(0, 0, 960, 0), Rect(0, 0, 0, 0)}) {
        EXPECT_FALSE(menu.SetupView(empty));
        EXPECT_EQ(menu.mSceneCamera.mXScale, wide.mXScale);
        EXPECT_EQ(std::memcmp(&menu.mSceneCamera.mFrame, &wide.mFrame, sizeof wide.mFrame), 0);
        EXPECT_EQ(std::memcmp(&menu.mBallCamera.mFrame, &ball.mFrame, sizeof ball.mFrame), 0);
        EXPECT_EQ(
            Rect(menu.mPlayBall->mX, menu.mPlayBall->mY, menu.mPlayBall->mWidth, menu.mPlayBall->mHeight),
            play);
    }
}

} // namespace Sorvan::Test
