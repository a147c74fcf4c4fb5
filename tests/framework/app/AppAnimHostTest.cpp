#include "framework/anim/CurvedVal.h"
#include "framework/anim/PIEffect.h"
#include "framework/app/SorvanAppBase.h"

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

} // namespace
