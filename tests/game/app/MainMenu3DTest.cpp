// The menu's 3-D toolkit: frames, the look-at rule and the perspective camera.
#include "game/app/MainMenu3D.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace Sorvan::Test
