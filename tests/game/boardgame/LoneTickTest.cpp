#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Sorvan::Test {

namespace {

// No line; swapping (0, 3) into (0, 2) makes a line of three reds in the top row.
const std::vector<std::string> kOneMove = {
    "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
};

// Four seconds of a game with no screen after one swap: its command stream and its score.
std::pair<std::vector<uint8_t>, int> PlayAlone(uint32_t seed) {
    LoneGame game;
    game.tipsSeenMask = ~0u;
    game.random.Seed(seed);
    SetBoardPicture(game, kOneMove);
    EXPECT_TRUE(game.QueueSwap(game.GetPieceAt(0, 3), 0, 2));
    for (int i = 0; i < 400; ++i)
        game.Tick();
    return {StreamBytes(game.commandStream), game.score};
}

} // namespace

TEST(LoneTick, ASwapOfTheGameAloneMatchesScoresAndRefills) {
    LoneGame game;
    game.tipsSeenMask = ~0u;
    SetBoardPicture(game, kOneMove);
    ASSERT_TRUE(game.QueueSwap(game.GetPieceAt(0, 3), 0, 2));
    for (int i = 0; i < 400; ++i)
        game.Tick();
    EXPECT_EQ(game.tickCount, 400);
    EXPECT_EQ(game.gameStats[Stat::Moves], 1);
    EXPECT_EQ(game.gameStats[Stat::GoodMoves], 1);
    EXPECT_GE(game.gameStats[Stat::GemsCleared], 3);
    EXPECT_GT(game.score, 0);
    for (Piece* gem : game.grid)
        EXPECT_NE(gem, nullptr);
    EXPECT_TRUE(game.IsBoardQuiet());
    EXPECT_TRUE(game.swapAnims.empty());
}

// A game whose speed is made huge (through its tweak) runs ten ticks in an update, not a thousand.
TEST(LoneTick, AHugeSpeedRunsAtMostTenTicksInAnUpdate) {
    class HastyGame : public LoneGame {
    public:
        float GetGameSpeed() override { return 1000.0f; }
        using BoardGame::RunUpdate;
    } game;
    game.tipsSeenMask = ~0u;
    SetBoardPicture(game, kOneMove);
    game.RunUpdate();
    playbackSpeed = 1.0f;
    EXPECT_EQ(game.tickCount, 10);
}

TEST(LoneTick, TheSameSeedAndSwapGiveTheSameGame) {
    auto first = PlayAlone(7);
    EXPECT_FALSE(first.first.empty());
    EXPECT_EQ(PlayAlone(7), first);
    // The refill comes from the game's own generator.
    EXPECT_NE(PlayAlone(8).first, first.first);
}

} // namespace Sorvan::Test
