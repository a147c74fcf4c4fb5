#include "game/boardgame/BoardGame.h"
#include "tests/game/boardgame/HeardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sorvan::Test {

namespace {

// The clock, the end of the time and the tick's own steps of a game run update by update.
class Ticking : public ::testing::Test {
protected:
    Ticking() {
        playbackSpeed = 1.0f;
        board.tipsSeenMask = ~0u;
        SetBoardPicture(board, OneMovePicture());
    }
    HeardGame board;
};

TEST_F(Ticking, WhilePausedTheClockStopsAndTheRestGoesOn) {
    board.Advances(5);
    EXPECT_EQ(board.activeTicks, 5);
    EXPECT_EQ(board.idleTicks, 5);
    board.tipShowing = true;
    ASSERT_TRUE(board.IsPaused());
    board.Advances(10);
    EXPECT_EQ(board.tickCount, 15);
    EXPECT_EQ(board.activeTicks, 5);
    EXPECT_EQ(board.idleTicks, 15);
    // The state bits follow: gems may not move and the game is paused.
    auto bits = CommandsOf(SplitCommandStream(board.commandStream), 6);
    ASSERT_EQ(bits.size(), 1u);
    EXPECT_EQ(bits[0].args, std::vector<uint8_t>{0});
}

TEST_F(Ticking, EveryHundredActiveTicksIsASecondPlayed) {
    board.Advances(250);
    EXPECT_EQ(board.gameStats[Stat::SecondsPlayed], 2);
    EXPECT_EQ(board.ownProfile.stats[Stat::SecondsPlayed], 2);
}

TEST_F(Ticking, AShrunkenGemWaitsForItsSlideBeforeItIsRemoved) {
    Piece* gem = board.GetPieceAt(5, 5);
    int id = gem->id;
    gem->scaleCurve.SetDefinition("b+0,1.2,0.05,1,~###         ~#Blc");
    gem->moveCurve.SetDefinition("b+0,1,0.01,1,#.ht         ~~W[d");
    gem->destCol = 5;
    gem->destRow = 5;
    board.Advances(40);
    EXPECT_EQ(board.FindPieceById(id), gem);
    EXPECT_EQ(gem->scaleCurve.GetValue(), 0);
    board.Advances(70);
    EXPECT_EQ(board.FindPieceById(id), nullptr);
}

TEST_F(Ticking, TheClockCountsDownAfterTheStartDelayAndWarnsNearTheEnd) {
    EXPECT_EQ(board.GetTicksLeft(), 6000);
    board.activeTicks = 250;
    EXPECT_EQ(board.GetTicksLeft(), 6000);
    EXPECT_FLOAT_EQ(board.GetProgress(), 1.0f);
    board.activeTicks = 3250;
    EXPECT_FLOAT_EQ(board.GetProgress(), 0.5f);
    EXPECT_EQ(board.voices, std::vector<BoardVoice>{BoardVoice::ThirtySeconds});
    board.activeTicks = 6250;
    EXPECT_EQ(board.GetTicksLeft(), 0);
    board.activeTicks = 9000;
    EXPECT_EQ(board.GetTicksLeft(), 0);
    HeardGame untimed;
    untimed.timeLimit = 0;
    EXPECT_EQ(untimed.GetTicksLeft(), -1);
    untimed.levelPoints = 999999;
    EXPECT_FLOAT_EQ(untimed.GetProgress(), 1.0f);
}

TEST_F(Ticking, WarningsComeFasterAsTheTimeRunsOut) {
    board.activeTicks = 250 + 6000 - 900;
    int warnings = 0, last = -1;
    std::vector<int> gaps;
    for (int tick = 1; tick <= 300; ++tick) {
        board.tickCount = 1000 + tick;
        board.GetProgress();
        int now = board.CountSound(BoardSound::CountdownWarning);
        if (now > warnings) {
            if (last >= 0) gaps.push_back(tick - last);
            last = tick;
            warnings = now;
        }
    }
    ASSERT_GE(gaps.size(), 2u);
    EXPECT_EQ(gaps[0], 90 + 35);
}

TEST_F(Ticking, TimeUpWaitsForAQuietBoard) {
    board.activeTicks = 6250;
    Piece* gem = board.GetPieceAt(4, 4);
    gem->y -= 200;
    board.GetProgress();
    EXPECT_EQ(board.gameOverTicks, 0);
    EXPECT_FALSE(board.timeUp);
    gem->y += 200;
    board.GetProgress();
    EXPECT_EQ(board.gameOverTicks, 1);
    EXPECT_TRUE(board.timeUp);
}

TEST_F(Ticking, ZurazodTimerRunsDownOnlyOutsideLightning) {
    board.zurazod = 1.0f;
    board.zaps.push_back(new Zap(&board, board.GetPieceAt(7, 7), 2));
    board.zaps.back()->finishTimer = 1000;
    board.zaps.back()->kind = 7;
    board.Advances(1);
    EXPECT_EQ(board.zurazod, 1.0f);
    for (Zap* z : board.zaps)
        delete z;
    board.zaps.clear();
    board.Advances(1);
    EXPECT_FLOAT_EQ(board.zurazod, 1.0f - 0.00125f);
    board.zurazod = 0.001f;
    board.speedBar = 0.7f;
    board.Advances(1);
    EXPECT_EQ(board.zurazod, 0);
    EXPECT_EQ(board.speedBar, 0);
}

TEST_F(Ticking, TheIdleHintComesAfterTheHintDelay) {
    board.Advances(100 * board.GetAutoHintSeconds() - 1);
    EXPECT_EQ(CommandsOf(SplitCommandStream(board.commandStream), 16).size(), 0u);
    board.Advances(1);
    EXPECT_EQ(CommandsOf(SplitCommandStream(board.commandStream), 16).size(), 1u);
    EXPECT_EQ(board.idleHintTicks, 0);
}

} // namespace

} // namespace Sorvan::Test
