#include "framework/curves/CurvedVal.h"
#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/app/SorvanAppBase.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace Sorvan;

namespace {

// The application serves curves and particle effects: its update counter, its live-effect set and the
// switch for registering effects with the cache service.
TEST(AppAnimHostTest, ApplicationIsTheAnimHost) {
    {
        SorvanAppBase app;
        EXPECT_EQ(GetAnimHost(), &app);
        EXPECT_TRUE(app.RegisterEffectsWithCache());
        app.mUpdateCount = 100;
        CurvedVal c;
        c.SetDefinition("b3-1,1,0.01,1,#         ~~");
        EXPECT_EQ(c.mStartUpdate, 100);
        app.mUpdateCount = 150;
        EXPECT_NEAR(c.GetPosition(), 0.5, 1e-6);
        {
            PIEffect effect;
            std::unique_ptr<PIEffect> copy(effect.Duplicate());
            EXPECT_EQ(app.mPIEffectSet.size(), 2u);
            EXPECT_EQ(app.mPIEffectSet.count(copy.get()), 1u);
        }
        EXPECT_TRUE(app.mPIEffectSet.empty());
    }
    EXPECT_EQ(GetAnimHost(), nullptr);
}

// Animations join the application's live-animation set, advance by its frame time, and show the errors
// of their modification scripts in its fatal-error box.
TEST(AppAnimHostTest, ApplicationHostsAnimations) {
    Sorvan::Test::ScriptedBoxes boxes;
    Testing::ScratchFolder dir;
    SorvanAppBase app;
    {
        QivAnim anim;
        std::unique_ptr<QivAnim> copy(anim.Duplicate());
        EXPECT_EQ(app.mQivAnimSet, (std::set<QivAnim*>{&anim, copy.get()}));
    }
    EXPECT_TRUE(app.mQivAnimSet.empty());
    app.mFrameTime = 25;
    EXPECT_EQ(GetAnimFrameTime(), 25);

    dir.WriteFile("mod.txt", "Frobnicate 1\n");
    QivAnim anim;
    EXPECT_FALSE(anim.LoadByName(dir / "mod.txt"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "QivAnim Mod File Error in " + (dir / "mod.txt") +
                                  "\r\nUnknown Command on Line 1:\r\n\r\nFrobnicate 1\n");
}

} // namespace
