// The backdrop: its paths at an art resolution, the score marks of its animation, what it draws
// without an animation, its samples and its loader threads.
#include "game/app/Background.h"

#include "framework/anim/QivAnim.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace Sorvan::Test {

TEST(Background, PathsAtAnArtResolution) {
    const std::string scene = "images\\1200\\backgrounds\\zarn\\zarn.qan";
    EXPECT_EQ(Background::PicturePath(scene, 768), "images\\768\\backgrounds\\zarn\\zarn");
    EXPECT_EQ(Background::AnimationSearchPath(scene, 768), "..\\..\\..\\..\\images\\768\\backgrounds\\zarn");
    EXPECT_EQ(Background::PicturePath("images\\other\\x.jpg", 600), "images\\other\\x");
}

TEST(Background, AScoreMarkPassesOnceForEachRaisedStageWithAFlashAndASound) {
    DistinctSoundIds ids;
    TestGameApp app;
    Background b("images\\1200\\backgrounds\\none\\none.qan");
    b.mScoreStage = 2;
    b.mPassedStages = 1;
    QASpriteInst instance;
    instance.mFrame = 5;
    EXPECT_FALSE(b.OnCommandForSprite(0, &instance, "waitForScore", ""));
    EXPECT_EQ(b.mPassedStages, 2);
    EXPECT_EQ(instance.mFrame, 5);
    EXPECT_EQ(app.CountSound(SOUND_BACKGROUND_CHANGE), 1);
    EXPECT_TRUE(b.mFlash.IsSet());
    EXPECT_FALSE(b.OnCommandForSprite(0, &instance, "WAITFORSCORE", ""));
    EXPECT_EQ(instance.mFrame, 4) << "held until the stage reaches 3";
    EXPECT_EQ(b.mPassedStages, 2);
    b.SetOldMultiplier(3);
    b.OnCommandForSprite(0, &instance, "waitforscore", "");
    EXPECT_EQ(b.mPassedStages, 3);
    EXPECT_EQ(app.CountSound(SOUND_BACKGROUND_CHANGE), 2);
    b.OnCommandForSprite(0, &instance, "waitForever", "");
    b.OnCommandForSprite(0, &instance, "somethingElse", "");
    EXPECT_EQ(instance.mFrame, 3);
}

TEST(Background, WithoutA3DDeviceItNeverLoadsItsAnimationAndWithoutAPictureItIsDarkRed) {
    TestGameApp app;
    app.mLoaded = true;
    Background b("images\\1200\\backgrounds\\none\\none.qan");
    b.Resize(0, 0, 20, 10);
    MemoryImage target;
    target.Create(40, 10);
    Graphics g(&target);
    b.Draw(&g); // waits for the picture loader
    for (int i = 0; i < 50; ++i)
        b.Update();
    EXPECT_EQ(b.GetLoadState(), Background::kPictureDone);
    EXPECT_EQ(b.EnsureAnimation(false), nullptr);
    EXPECT_EQ(target.GetBits()[0], 0xFF400000u);
    EXPECT_EQ(target.GetBits()[39], 0xFF400000u) << "twice the width is filled";
}

TEST(Background, AnUnknownSamplePlaysTheBadMoveSound) {
    DistinctSoundIds ids;
    TestGameApp app;
    Background b("images\\1200\\backgrounds\\none\\none.qan");
    EXPECT_EQ(b.LoadSound("nothing.ogg"), -1);
    b.OnPlaySample("nothing.ogg", 3, 0.5, 2);
    ASSERT_FALSE(app.sounds.empty());
    EXPECT_EQ(app.sounds.back().id, SOUND_BADMOVE);
    EXPECT_EQ(app.sounds.back().pan, 3);
    EXPECT_EQ(app.sounds.back().volume, 0.5);
}

TEST(Background, AnAnimationAskedForIsFrozenIntoTheFlatPicture) {
    TestGameApp app;
    Background b("images\\1200\\backgrounds\\none\\none.qan");
    QivAnim* animation = b.EnsureAnimation(true);
    ASSERT_NE(animation, nullptr) << "a file that cannot be loaded still leaves a player without a sprite";
    EXPECT_EQ(b.GetLoadState(), Background::kAnimationDone);
    MemoryImage* flat = b.GetFlatImage();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->mWidth, ScaleForArtRes(1920));
    EXPECT_EQ(flat->mHeight, ScaleForArtRes(1200));
    EXPECT_EQ(flat->mFlags, 17u);
    EXPECT_EQ(b.EnsureAnimation(false), nullptr) << "the animation is gone";
    EXPECT_FALSE(b.mRunning);
}

TEST(Background, BackgroundsDestroyedWhileTheirLoadersRunWaitForThem) {
    TestGameApp app;
    for (int i = 0; i < 4; ++i) {
        auto first = std::make_unique<Background>("images\\1200\\backgrounds\\zarn\\zarn.qan");
        auto second = std::make_unique<Background>("images\\1200\\backgrounds\\zarn_lo\\zarn_lo.qan");
        second->EnsureAnimation(false);
    }
}

namespace {

class ThreeDApp : public TestGameApp {
public:
    ~ThreeDApp() override { Background::WaitForAllLoads(); }
    bool Is3DAccelerated() override { return true; }
};

} // namespace

// On a 3-D display the animation loads once the picture is in; one whose file cannot be read never starts
// running, so the picture stays on show instead of the dark red fill.
TEST(Background, AnAnimationThatCouldNotBeLoadedNeverReplacesThePicture) {
    ThreeDApp app;
    app.mLoaded = true;
    Background b("images\\1200\\backgrounds\\none\\none.qan");
    b.Resize(0, 0, 20, 10);
    b.EnsureAnimation(false); // nothing asked yet
    for (int i = 0; i < 20 && b.GetLoadState() != Background::kAnimationDone; ++i) {
        b.Update();
        b.EnsureAnimation(true);
    }
    ASSERT_EQ(b.GetLoadState(), Background::kAnimationDone) << "the 3-D display starts the animation's load";
    ASSERT_NE(b.EnsureAnimation(false), nullptr);
    for (int i = 0; i < 5; ++i)
        b.Update();
    EXPECT_FALSE(b.mRunning);
    EXPECT_FALSE(b.mSpeed.IsSet());
}

} // namespace Sorvan::Test
