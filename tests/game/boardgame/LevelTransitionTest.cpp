#include "game/boardgame/BoardGame.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

// A game alone runs its level transition as the screen shows it: the backdrop drawn from its generator
// first, the next level at the transition's 200th update, no move while it runs, its end at the
// 401st, when the flights' curve has run.
TEST(LevelTransition, AGameAloneReachesItsNextLevelHalfWayAndEndsWithTheCurve) {
    LoneGame game;
    game.tipsSeenMask = ~0u;
    game.random.Seed(7);
    MersenneTwister same;
    same.Seed(7);
    game.BeginLevelTransition();
    EXPECT_EQ(game.backgroundIndex, static_cast<int>(same.Next() & 15));
    EXPECT_TRUE(game.InLevelTransition());
    EXPECT_FALSE(game.CanAcceptMove());
    int updates = 0;
    for (; updates < 199; ++updates)
        game.Advance();
    EXPECT_EQ(game.level, 0);
    game.Advance();
    ++updates;
    EXPECT_EQ(game.level, 1);
    while (game.InLevelTransition() && updates < 1000) {
        game.Advance();
        ++updates;
    }
    EXPECT_EQ(updates, 401);
    EXPECT_EQ(game.level, 1);
}

} // namespace

} // namespace Sorvan::Test
