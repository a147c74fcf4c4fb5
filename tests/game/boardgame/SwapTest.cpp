#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kOneMove = OneMovePicture();

class Swaps : public ::testing::Test {
protected:
    Swaps() { SetBoardPicture(board, kOneMove); }
    LoneGame board;
};

struct CanSwapCase {
    const char* name;
    int col, row, toCol, toRow;
    bool expected;
};

class CanSwapTable : public Swaps, public ::testing::WithParamInterface<CanSwapCase> {};

TEST_P(CanSwapTable, Neighbours) {
    const CanSwapCase& c = GetParam();
    std::vector<std::string> picture = kOneMove;
    picture[7] = "D g r w g r w S";
    SetBoardPicture(board, picture);
    EXPECT_EQ(board.CanSwap(board.GetPieceAt(c.row, c.col), c.toRow, c.toCol), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cells, CanSwapTable,
                         ::testing::Values(CanSwapCase{"Right", 3, 3, 4, 3, true},
                                           CanSwapCase{"Up", 3, 3, 3, 2, true},
                                           CanSwapCase{"Diagonal", 3, 3, 4, 4, false},
                                           CanSwapCase{"TwoAway", 3, 3, 5, 3, false},
                                           CanSwapCase{"SameCellPlain", 3, 3, 3, 3, false},
                                           CanSwapCase{"SameCellDetonator", 0, 7, 0, 7, true},
                                           CanSwapCase{"SameCellScrambler", 7, 7, 7, 7, true},
                                           CanSwapCase{"DetonatorToNeighbour", 0, 7, 1, 7, false},
                                           CanSwapCase{"OffTheBoard", 7, 3, 8, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Swaps, QuietAndSettledDifferOnEmptyCells) {
    EXPECT_TRUE(board.IsSettled());
    EXPECT_TRUE(board.IsBoardQuiet());
    board.DeletePiece(board.grid[EncodeCell(4, 4)]);
    board.grid[EncodeCell(4, 4)] = nullptr;
    EXPECT_FALSE(board.IsSettled());
    EXPECT_TRUE(board.IsBoardQuiet());
}

// The player's swap waits in the queue for the tick it was asked at; the whole game's record takes it
// only while the game records. Refused swaps leave both untouched.
TEST_F(Swaps, QueueTakesWhatCanSwapAllows) {
    struct Case {
        const char* what;
        CellPos from, to;
        void (*make)(LoneGame& game);
        bool queued, recorded;
    };
    const Case cases[] = {
        {"a neighbour", {3, 3}, {3, 4}, [](LoneGame&) {}, true, true},
        {"an empty neighbour",
         {3, 3},
         {4, 3},
         [](LoneGame& game) {
             game.DeletePiece(game.grid[EncodeCell(4, 3)]);
             game.grid[EncodeCell(4, 3)] = nullptr;
         },
         true,
         true},
        {"a Detonator in place", {7, 0}, {7, 0}, [](LoneGame&) {}, true, true},
        {"without recording", {3, 3}, {3, 4}, [](LoneGame& game) { game.recording = false; }, true, false},
        {"a locked partner",
         {3, 3},
         {3, 4},
         [](LoneGame& game) { game.GetPieceAt(3, 4)->kind |= KIND_LOCKED; },
         false,
         false},
        {"a partner in a swap",
         {3, 3},
         {3, 4},
         [](LoneGame& game) {
             SwapAnim swap;
             swap.pieceA = game.GetPieceAt(3, 4);
             swap.pieceB = game.GetPieceAt(4, 4);
             game.swapAnims.push_back(swap);
         },
         false,
         false},
        {"a tip waiting",
         {3, 3},
         {3, 4},
         [](LoneGame& game) { game.tipQueue.push_back(TipRecord()); },
         false,
         false},
        {"a replay", {3, 3}, {3, 4}, [](LoneGame& game) { game.replaying = true; }, false, false},
        {"two cells away", {3, 3}, {3, 5}, [](LoneGame&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoneGame game;
        std::vector<std::string> picture = kOneMove;
        picture[7] = "D g r w g r w S";
        SetBoardPicture(game, picture);
        game.tickCount = 77;
        c.make(game);
        Piece* gem = game.GetPieceAt(c.from.row, c.from.col);
        ASSERT_NE(gem, nullptr);
        EXPECT_EQ(game.QueueSwap(gem, c.to.row, c.to.col), c.queued);
        ASSERT_EQ(game.swapQueue.size(), c.queued ? 1u : 0u);
        ASSERT_EQ(game.wholeGame.queuedSwaps.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(game.HasDueSwap(), c.queued);
        if (!c.queued) continue;
        const QueuedSwap& q = game.swapQueue[0];
        EXPECT_EQ(q.tick, 77);
        EXPECT_EQ(q.pieceId, gem->id);
        EXPECT_EQ(q.row, c.to.row);
        EXPECT_EQ(q.col, c.to.col);
        EXPECT_FALSE(q.forced);
        EXPECT_TRUE(q.byPlayer);
        if (c.recorded) {
            const QueuedSwap& r = game.wholeGame.queuedSwaps[0];
            EXPECT_EQ(std::make_tuple(r.tick, r.pieceId, r.row, r.col, r.forced, r.byPlayer),
                      std::make_tuple(q.tick, q.pieceId, q.row, q.col, q.forced, q.byPlayer));
        }
        // Once the game's clock has passed its tick, the swap is no longer due.
        game.tickCount = 78;
        EXPECT_FALSE(game.HasDueSwap());
    }
    LoneGame game;
    EXPECT_FALSE(game.QueueSwap(nullptr, 0, 0));
    EXPECT_TRUE(game.swapQueue.empty());
}

// A swap that waits for its line stands exchanged back: toggling it puts each gem in the other's cell
// and turns its direction round; swaps under way and swaps into an empty cell stay as they are.
TEST_F(Swaps, ToggleExchangesOnlyTheWaitingSwaps) {
    Piece* a = board.GetPieceAt(3, 3);
    Piece* b = board.GetPieceAt(3, 4);
    Piece* c = board.GetPieceAt(5, 5);
    Piece* d = board.GetPieceAt(6, 5);
    Piece* e = board.GetPieceAt(0, 7);
    board.DeletePiece(board.grid[EncodeCell(1, 7)]);
    board.grid[EncodeCell(1, 7)] = nullptr;
    SwapAnim waiting;
    waiting.pieceA = a;
    waiting.pieceB = b;
    waiting.dCol = 1;
    waiting.finished = true;
    SwapAnim underWay;
    underWay.pieceA = c;
    underWay.pieceB = d;
    underWay.dRow = 1;
    SwapAnim intoEmpty;
    intoEmpty.pieceA = e;
    intoEmpty.dRow = 1;
    intoEmpty.finished = true;
    board.swapAnims = {waiting, underWay, intoEmpty};
    const std::vector<std::string> before = BoardPicture(board);
    board.ToggleWaitingSwaps();
    EXPECT_EQ(board.GetPieceAt(3, 3), b);
    EXPECT_EQ(board.GetPieceAt(3, 4), a);
    EXPECT_EQ(std::make_pair(a->row, a->col), std::make_pair(3, 4));
    EXPECT_EQ(std::make_pair(b->row, b->col), std::make_pair(3, 3));
    EXPECT_EQ(board.swapAnims[0].dCol, -1);
    EXPECT_EQ(board.swapAnims[1].dRow, 1);
    EXPECT_EQ(board.swapAnims[2].dRow, 1);
    EXPECT_EQ(board.GetPieceAt(5, 5), c);
    EXPECT_EQ(board.GetPieceAt(0, 7), e);
    board.ToggleWaitingSwaps();
    EXPECT_EQ(BoardPicture(board), before);
    EXPECT_EQ(board.GetPieceAt(3, 3), a);
    EXPECT_EQ(board.swapAnims[0].dCol, 1);
}

} // namespace

} // namespace Sorvan::Test
