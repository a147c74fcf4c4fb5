#include "game/board/Board.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/StreamCommands.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

constexpr int kTick = 50;

int Cell(int col, int row) {
    return row * 8 + col;
}

// The sound ids as DistinctSoundIds numbers them (the order of its list).
constexpr int kCombo2 = 1009;

// A crossing whose second line is held for the Varo Rade tip holds the first line too: the
// crossing gem stays, the cross forms again once the hold ends, makes its Varo Rade there and the
// tip is shown for it.
TEST(HeldCrossing, KeepsTheTipGemAndShowsTheTipOnItsVaroRade) {
    FakeBoardHost host;
    playbackSpeed = 1.0f;
    SeedRand(3);
    BotBoard board;
    board.game->tipsSeenMask = ~(1u << 2); // only the Varo Rade tip is wanted
    SetBoardPicture(*board.game,
                    {"g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
                     "g b g b g b g b", "b r b g b g b g", "g r g b g b g b", "r r r g b g b g"});
    board.game->tickCount = kTick;
    board.game->lastCommandTick = kTick;
    Piece* crossing = board.game->grid[Cell(1, 7)];
    const int crossingId = crossing->id;
    EXPECT_EQ(board.game->FindMatches(false, nullptr, nullptr), 1);
    ASSERT_EQ(board.game->tipQueue.size(), 1u);
    EXPECT_EQ(board.game->tipQueue[0].kind, 2);
    EXPECT_EQ(board.game->tipQueue[0].gemId, crossingId);
    EXPECT_EQ(board.game->score, 0);
    for (int cell : {Cell(1, 5), Cell(1, 6), Cell(0, 7), Cell(1, 7), Cell(2, 7)})
        EXPECT_TRUE(board.game->grid[cell]->tipHold) << "cell " << cell;
    // Both sets are recorded as held (flag 4), the vertical one first.
    std::vector<std::vector<int>> sets;
    for (const StreamCommand& cmd : CommandsOf(SplitCommandStream(board.game->commandStream), 2))
        sets.emplace_back(cmd.args.begin(), cmd.args.end());
    const std::vector<std::vector<int>> held = {{4, 0, 3, Cell(1, 5), 0, Cell(1, 6), 0, Cell(1, 7), 0},
                                                {4, 0, 3, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 0}};
    EXPECT_EQ(sets, held);

    for (int i = 0; i < 1000 && !host.GetDialog(18); ++i)
        board.Update();
    ASSERT_NE(host.GetDialog(18), nullptr) << "the tip was never shown";
    ASSERT_EQ(board.game->tipQueue.size(), 1u);
    EXPECT_EQ(board.game->tipQueue[0].gemId, crossingId);
    Piece* varoRade = board.game->FindPieceById(crossingId);
    ASSERT_NE(varoRade, nullptr);
    EXPECT_TRUE(varoRade->kind & KIND_VARO_RADE);
    EXPECT_EQ(board.game->gameStats[Stat::VaroRadeMade], 1);
    host.KillDialog(18);
}

// The board asks its host, not the application, for the match's sound and whether 3-D is in use: the
// matched gems keep their spin only while it is.
TEST(BoardHostCalls, MatchPlaysItsSoundThroughTheHostAndKeepsItsSpinOnlyIn3D) {
    for (bool threeD : {false, true}) {
        DistinctSoundIds ids;
        FakeBoardHost host;
        host.threeD = threeD;
        BotBoard board;
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game,
                        {"g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
                         "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "r r r g b g b g"});
        board.game->tickCount = kTick;
        board.game->lastCommandTick = kTick;
        for (int col = 0; col < 3; ++col)
            board.game->grid[Cell(col, 7)]->spin = 0.25f;
        ASSERT_EQ(board.game->FindMatches(false, nullptr, nullptr), 1);
        ASSERT_EQ(host.sounds.size(), 1u);
        EXPECT_EQ(host.sounds[0].id, kCombo2);
        EXPECT_EQ(board.game->grid[Cell(0, 7)]->spin, threeD ? 0.25f : 0.0f);
    }
}

} // namespace

} // namespace Sorvan::Test
