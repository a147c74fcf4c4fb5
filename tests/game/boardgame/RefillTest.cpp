#include "framework/core/MersenneTwister.h"
#include "game/boardgame/BoardGame.h"
#include "tests/game/boardgame/HeardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kCalm = CheckerPicture();

const std::vector<std::string>& kStuck = NoMovePicture();

class Refilling : public ::testing::Test {
protected:
    Refilling() {
        board.tipsSeenMask = ~0u;
        board.tickCount = 40;
        board.lastCommandTick = 40;
    }
    void Empty(int row, int col) {
        board.DeletePiece(board.grid[row * 8 + col]);
        board.grid[row * 8 + col] = nullptr;
    }
    HeardGame board;
};

TEST_F(Refilling, TwoEmptyCellsTakeTwoSweepsAndStackTheNewGemsAboveTheBoard) {
    SetBoardPicture(board, kCalm);
    Empty(0, 2);
    Empty(1, 2);
    int firstId = board.nextPieceId;
    board.FillBoard(true);
    auto commands = SplitCommandStream(board.commandStream);
    auto shifts = CommandsOf(commands, 5);
    ASSERT_EQ(shifts.size(), 2u);
    for (const auto& s : shifts)
        EXPECT_EQ(s.args, (std::vector<uint8_t>{2, 1, 1}));
    Piece* first = board.GetPieceAt(1, 2);
    Piece* second = board.GetPieceAt(0, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, firstId);
    EXPECT_EQ(second->id, firstId + 1);
    EXPECT_GE(first->y, -152.0f);
    EXPECT_LE(first->y, -138.0f);
    EXPECT_LE(second->y, first->y - 138.0f);
    EXPECT_FLOAT_EQ(first->fallSpeed, -0.55f);
    EXPECT_EQ(first->birthTick, 40);
    // Each new gem is recorded with its cell, kind, colour and height, and its upward start speed.
    auto created = CommandsOf(commands, 0);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(
        created[0].args,
        Bytes().U8(1 * 8 + 2).U8(0).U8(first->colour).I16(static_cast<int>((first->y - 75) / 128 * 256)).v);
    auto speeds = CommandsOf(commands, 12);
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[0].args, Bytes().U8(1 * 8 + 2).I16(-110).v);
    EXPECT_GT(board.pendingCount, 0);
    EXPECT_EQ(board.columnMoveId[2], -1);
}

TEST_F(Refilling, ANewGameNeverStartsWithALineAndAlwaysHasAMove) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        HeardGame fresh;
        fresh.random.Seed(seed);
        fresh.FillBoard(false);
        ASSERT_FALSE(fresh.HasMatch()) << "seed " << seed;
        ASSERT_TRUE(fresh.FindMove(nullptr, false, nullptr)) << "seed " << seed;
        for (Piece* gem : fresh.grid)
            ASSERT_TRUE(gem && gem->colour >= 0 && gem->colour < 7);
    }
}

TEST_F(Refilling, AfterOneHundredFiftyRejectedColouringsTheNextIsTaken) {
    // Every gem on the board is sliding, so no colouring of the one new gem can make a move.
    SetBoardPicture(board, kCalm);
    for (Piece* gem : board.grid)
        gem->moveCurve.SetDefinition("b+0,1,0.033333,1,~zL>         %]Bt(|#:M@");
    Empty(0, 3);
    board.random.Seed(77);
    MersenneTwister reference;
    reference.Seed(77);
    board.FillBoard(true);
    ASSERT_NE(board.GetPieceAt(0, 3), nullptr);
    for (int i = 0; i < 1 + 151; ++i)
        reference.Next(); // the height jitter and 151 colourings
    EXPECT_EQ(board.random.Next(), reference.Next());
}

TEST_F(Refilling, NothingFallsWhileAGemIsAboutToGoOff) {
    SetBoardPicture(board, kCalm);
    Empty(0, 0);
    board.GetPieceAt(5, 5)->destroyCountdown = 3;
    board.FillBoard(true);
    EXPECT_EQ(board.GetPieceAt(0, 0), nullptr);
    EXPECT_EQ(board.commandStream.GetDataLen(), 0);
}

TEST_F(Refilling, HintWithoutAMoveOnlyLocksTheButton) {
    SetBoardPicture(board, kStuck);
    board.idleHintTicks = 99;
    board.ShowHint(true);
    EXPECT_EQ(board.idleHintTicks, 0);
    EXPECT_EQ(board.buttonLockTicks, 250);
    EXPECT_EQ(board.commandStream.GetDataLen(), 0);
    std::vector<std::string> one = kStuck;
    one[0] = "r r w r w g r w";
    SetBoardPicture(board, one);
    board.ShowHint(false);
    auto hints = CommandsOf(SplitCommandStream(board.commandStream), 16);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0].args, std::vector<uint8_t>{3});
    EXPECT_TRUE(board.GetPieceAt(0, 3)->hintArrowCurve.IsActive());
}

} // namespace

} // namespace Sorvan::Test
