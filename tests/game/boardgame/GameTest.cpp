#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

// No line; every move lies in the top row, one of them (2, 0) with (3, 0).
const std::vector<std::string> kOneMove = {
    "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
};

class Tick : public ::testing::Test {
protected:
    Tick() {
        board.tipsSeenMask = ~0u;
        SetBoardPicture(board, kOneMove);
    }
    LoneGame board;
};

TEST_F(Tick, GeometryAndKindCodes) {
    EXPECT_EQ(board.GetPieceAt(-1, 3), nullptr);
    EXPECT_EQ(board.GetPieceAt(8, 0), nullptr);
    EXPECT_EQ(BoardGame::BoardColFromX(523), -1);
    EXPECT_EQ(BoardGame::BoardColFromX(524), 0);
    EXPECT_EQ(BoardGame::BoardColFromX(1547), 7);
    EXPECT_EQ(BoardGame::BoardColFromX(1548), -1);
    EXPECT_EQ(BoardGame::BoardRowFromY(75 + 128 * 3), 3);
    EXPECT_EQ(board.FindPieceAtPoint(524 + 128 * 2 + 127, 75 + 5), board.GetPieceAt(0, 2));
    EXPECT_EQ(board.FindPieceAtPoint(100, 100), nullptr);
    const std::pair<uint32_t, int> codes[] = {{0, 0},
                                              {KIND_DIVUR_ADAZ, 1},
                                              {KIND_VARO_RADE, 2},
                                              {KIND_VEVOZIZIZA, 3},
                                              {KIND_MULTIPLIER, 4},
                                              {KIND_COIN, 5},
                                              {KIND_MYSTERY, 6},
                                              {KIND_SCRAMBLER, 7},
                                              {KIND_DETONATOR, 8},
                                              {KIND_DIVUR_ADAZ | KIND_VARO_RADE, 1},
                                              {KIND_MULTIPLIER | KIND_VARO_RADE, 2}};
    for (auto [kind, code] : codes) {
        EXPECT_EQ(KindCode(kind), code) << kind;
        if (code == 0 || (kind & (kind - 1)) == 0) {
            EXPECT_EQ(KindFromCode(code), kind);
        }
    }
    EXPECT_EQ(KindFromCode(9), 0u);
    EXPECT_EQ(KindCodeFromFlags(KIND_DIVUR_ADAZ), 0);
    EXPECT_EQ(KindCodeFromFlags(KIND_DIVUR_ADAZ | KIND_VARO_RADE), 2);
    EXPECT_EQ(KindCodeFromFlags(KIND_COIN), 5);
}

TEST_F(Tick, ANewPieceStartsPlain) {
    Piece gem(board);
    EXPECT_EQ(gem.colour, -1);
    EXPECT_EQ(gem.kind, 0u);
    EXPECT_EQ(gem.moveId, -1);
    EXPECT_EQ(gem.lastMoveId, -1);
    EXPECT_EQ(gem.matchId, -1);
    EXPECT_EQ(gem.swapTick, -1);
    EXPECT_EQ(gem.matchColour, -1);
    EXPECT_TRUE(gem.canMatch && gem.canSwap);
    EXPECT_EQ(gem.scaleCurve.GetValue(), 1.0);
    EXPECT_EQ(gem.alphaCurve.GetValue(), 1.0);
    EXPECT_EQ(board.FindPieceById(gem.id), &gem);
    board.ErasePieceId(gem.id);
}

// The clock shows the limit until the start delay of 250 active ticks has passed, then counts down to
// zero and stays there; a game without a limit has no clock, and a played stream shows what it
// recorded.
TEST(Clock, TicksLeft) {
    struct Case {
        int limit, activeTicks;
        bool playback;
        int shown, left;
    };
    const Case cases[] = {
        {60, 251, false, 0, 5999}, {60, 6249, false, 0, 1},     {1, 250 + 100, false, 0, 0},
        {0, 100, false, 0, -1},    {60, 400, true, 1234, 1234}, {0, 400, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.limit << " s, " << c.activeTicks << " ticks" << (c.playback ? ", playback" : ""));
        LoneGame game;
        game.timeLimit = c.limit;
        game.activeTicks = c.activeTicks;
        game.streamPlayback = c.playback;
        game.ticksLeftShown = c.shown;
        EXPECT_EQ(game.GetTicksLeft(), c.left);
    }
}

// Gems are found by the id they were given, as long as they are on the board's books.
TEST(Lookup, GemsByIdPointAndSelection) {
    LoneGame game;
    SetBoardPicture(game, kOneMove);
    EXPECT_EQ(game.nextPieceId, 65);
    EXPECT_EQ(game.FindPieceById(1), game.GetPieceAt(0, 0));
    EXPECT_EQ(game.FindPieceById(64), game.GetPieceAt(7, 7));
    EXPECT_EQ(game.FindPieceById(65), nullptr);
    EXPECT_EQ(game.FindSelectedPiece(), nullptr);
    game.GetPieceAt(6, 2)->selected = true;
    EXPECT_EQ(game.FindSelectedPiece(), game.GetPieceAt(6, 2));
    // A gem is found where it is drawn, not by its cell.
    Piece* falling = game.GetPieceAt(4, 4);
    falling->y -= 64;
    EXPECT_EQ(game.FindPieceAtPoint(524 + 128 * 4 + 10, 75 + 128 * 4 + 60), falling);
    EXPECT_EQ(game.FindPieceAtPoint(524 + 128 * 4 + 10, 75 + 128 * 4 + 100), nullptr);
    const int id = game.GetPieceAt(0, 5)->id;
    game.DeletePiece(game.GetPieceAt(0, 5));
    game.grid[5] = nullptr;
    EXPECT_EQ(game.FindPieceById(id), nullptr);
    EXPECT_EQ(game.GetPieceAt(0, 5), nullptr);
}

} // namespace

} // namespace Sorvan::Test
