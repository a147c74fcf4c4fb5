#include "game/boardgame/BoardGame.h"
#include "tests/game/boardgame/HeardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"
#include "tests/support/game/StreamCommands.h"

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

int Cell(int col, int row) {
    return row * 8 + col;
}

// The swaps, slides and falls of a game as they run tick by tick.
class Swapping : public ::testing::Test {
protected:
    Swapping() {
        playbackSpeed = 1.0f;
        board.tipsSeenMask = ~0u;
        SetBoardPicture(board, kOneMove);
    }
    // Runs updates of the game (one tick each) until the predicate holds, at most `limit`.
    template <typename F> void RunUntil(F done, int limit = 400) {
        for (int i = 0; i < limit && !done(); ++i)
            board.Advance();
    }
    std::vector<std::vector<uint8_t>> SwapCommands() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& c : CommandsOf(SplitCommandStream(board.commandStream), 1))
            out.push_back(c.args);
        return out;
    }
    HeardGame board;
};

TEST_F(Swapping, RefusedWhileAGemMovesAZapRunsATipWaitsOrAGemIsLocked) {
    Piece* a = board.GetPieceAt(3, 3);
    board.GetPieceAt(3, 4)->fallSpeed = 1;
    EXPECT_FALSE(board.CanSwap(a, 3, 4));
    board.GetPieceAt(3, 4)->fallSpeed = 0;
    a->kind |= KIND_LOCKED;
    EXPECT_FALSE(board.CanSwap(a, 3, 4));
    a->kind = 0;
    board.tipQueue.push_back(TipRecord());
    EXPECT_FALSE(board.CanSwap(a, 3, 4));
    board.tipQueue.clear();
    board.zaps.push_back(new Zap(&board, board.GetPieceAt(0, 0), 2));
    EXPECT_FALSE(board.CanSwap(a, 3, 4));
    EXPECT_TRUE(board.IsPaused());
}

TEST_F(Swapping, RequestOffTheBoardChangesNothing) {
    board.stateAtMove.WriteLong(1234);
    EXPECT_FALSE(board.RequestSwap(board.GetPieceAt(7, 3), 8, 3, false, true));
    EXPECT_EQ(board.stateAtMove.GetDataLen(), 4);
    EXPECT_TRUE(board.moveRecords.empty());
    EXPECT_TRUE(board.swapAnims.empty());
}

TEST_F(Swapping, IllegalSwapSlidesRecordsFourStepsAndBouncesHome) {
    Piece* a = board.GetPieceAt(5, 5);
    Piece* b = board.GetPieceAt(5, 6);
    ASSERT_TRUE(board.QueueSwap(a, 5, 6));
    RunUntil([&] { return board.swapAnims.empty() && board.tickCount > 5; });
    EXPECT_EQ(SwapCommands(), (std::vector<std::vector<uint8_t>>{
                                  {0, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))},
                                  {2, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))},
                                  {1, static_cast<uint8_t>(Cell(6, 5)), static_cast<uint8_t>(Cell(5, 5))},
                                  {3, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))}}));
    EXPECT_EQ(board.GetPieceAt(5, 5), a);
    EXPECT_EQ(board.GetPieceAt(5, 6), b);
    EXPECT_FLOAT_EQ(a->x, 524 + 5 * 128);
    EXPECT_FLOAT_EQ(b->x, 524 + 6 * 128);
    EXPECT_EQ(board.gameStats[Stat::Moves], 1);
    EXPECT_EQ(board.gameStats[Stat::GoodMoves], 0);
    EXPECT_EQ(board.CountSound(BoardSound::BadMove), 1);
    EXPECT_EQ(board.ownProfile.stats[Stat::Moves], 1);
}

TEST_F(Swapping, LegalSwapSlidesRecordsTwoStepsAndMatches) {
    ASSERT_TRUE(board.QueueSwap(board.GetPieceAt(0, 2), 0, 3));
    RunUntil([&] { return board.score > 0; });
    EXPECT_EQ(SwapCommands(), (std::vector<std::vector<uint8_t>>{{0, 2, 3}, {2, 2, 3}}));
    EXPECT_EQ(board.gameStats[Stat::Moves], 1);
    EXPECT_EQ(board.gameStats[Stat::GoodMoves], 1);
    EXPECT_EQ(board.score, 50);
    // The slide takes 30 ticks at pace 1: queued at tick 0, applied at tick 1, matched at tick 31.
    EXPECT_EQ(board.tickCount, 31);
}

// Swapping (2, 7) and (3, 7) lines up three reds in the bottom row; once they are gone the gems of
// row 6 fall into a line of three whites with the swapped white: a cascade of the same move.
TEST_F(Swapping, GemsFallingIntoALineAreACascadeOfTheMove) {
    std::vector<std::string> picture = kOneMove;
    picture[0] = "r w g r w g r w";
    picture[5] = "g r b g r w g r";
    picture[6] = "g w w y p o b y";
    picture[7] = "r r w r y p o b";
    SetBoardPicture(board, picture);
    ASSERT_FALSE(board.HasMatch());
    ASSERT_TRUE(board.QueueSwap(board.GetPieceAt(7, 2), 7, 3));
    RunUntil([&] { return board.score > 0; });
    EXPECT_EQ(board.gameStats[Stat::Cascades], 1);
    EXPECT_EQ(board.score, 50);
    RunUntil([&] { return board.gameStats[Stat::Cascades] > 1; });
    EXPECT_EQ(board.gameStats[Stat::Cascades], 2);
    EXPECT_EQ(board.gameStats[Stat::Matches], 2);
    // The cascade's line is the move's second match: 50 x (2 + 3 - 3).
    EXPECT_EQ(board.score, 150);
    EXPECT_EQ(board.gameStats[Stat::Moves], 1);
}

TEST_F(Swapping, VevozizizaSwappedWithABoostGemIsRefusedAfterItsMoveRecord) {
    std::vector<std::string> picture = kOneMove;
    picture[7] = "V D r w g r w g";
    SetBoardPicture(board, picture);
    EXPECT_FALSE(board.RequestSwap(board.GetPieceAt(7, 0), 7, 1, false, true));
    EXPECT_EQ(board.moveRecords.size(), 1u);
    EXPECT_TRUE(board.zaps.empty());
    EXPECT_TRUE(board.RequestSwap(board.GetPieceAt(7, 0), 6, 0, false, true));
    ASSERT_EQ(board.zaps.size(), 1u);
    EXPECT_EQ(board.zaps[0]->kind, 7);
    EXPECT_EQ(board.zaps[0]->targetColor, 0);
    EXPECT_EQ(board.zaps[0]->arcs.size(), 1u);
}

TEST_F(Swapping, RemovingAGemPastHalfwayFinishesTheExchange) {
    Piece* a = board.GetPieceAt(3, 3);
    Piece* b = board.GetPieceAt(3, 4);
    ASSERT_TRUE(board.RequestSwap(a, 3, 4, false, false));
    for (int i = 0; i < 20; ++i)
        board.UpdateSwaps();
    ASSERT_LT(board.swapAnims[0].progress.GetValue(), 0);
    board.RemovePiece(b);
    EXPECT_TRUE(board.swapAnims.empty());
    EXPECT_EQ(board.GetPieceAt(3, 4), a);
    EXPECT_EQ(board.GetPieceAt(3, 3), nullptr);
    EXPECT_FLOAT_EQ(a->x, 524 + 4 * 128);
    EXPECT_FLOAT_EQ(a->y, 75 + 3 * 128);
}

TEST_F(Swapping, AWaitingSwapIsRetriedEachTickAndRecordsItsEndOnce) {
    // The swap makes a line whose third gem still falls, so the test stays undecided.
    std::vector<std::string> picture = kOneMove;
    SetBoardPicture(board, picture);
    board.tickCount = 10; // a gem's match tick starts at 0, which names no tick of play
    Piece* falling = board.GetPieceAt(0, 0);
    falling->y -= 300;
    falling->fallSpeed = 0.5f;
    ASSERT_TRUE(board.RequestSwap(board.GetPieceAt(0, 2), 0, 3, false, true));
    for (int i = 0; i < 31; ++i)
        board.UpdateSwaps(); // the slide's 30 steps end on the 31st
    ASSERT_EQ(board.swapAnims.size(), 1u);
    EXPECT_TRUE(board.swapAnims[0].finished);
    EXPECT_EQ(board.GetPieceAt(0, 2)->colour, 1); // exchanged back: the white gem is home again
    board.UpdateSwaps();
    board.UpdateSwaps();
    EXPECT_EQ(SwapCommands().size(), 2u);
    falling->y = 75;
    falling->fallSpeed = 0;
    board.UpdateSwaps();
    EXPECT_TRUE(board.swapAnims.empty());
    EXPECT_EQ(board.GetPieceAt(0, 2)->colour, 0);
}

TEST_F(Swapping, FallingGainsGravityAndStopsExactlyInItsCell) {
    Piece* gem = board.GetPieceAt(2, 5);
    for (int row = 3; row <= 7; ++row) {
        board.DeletePiece(board.grid[Cell(5, row)]);
        board.grid[Cell(5, row)] = nullptr;
    }
    board.grid[Cell(5, 2)] = nullptr;
    gem->row = 7;
    board.grid[Cell(5, 7)] = gem;
    std::vector<float> speeds;
    for (int i = 0; i < 3; ++i) {
        board.UpdateFalling();
        speeds.push_back(gem->fallSpeed);
    }
    EXPECT_FLOAT_EQ(speeds[0], 0.275f);
    EXPECT_FLOAT_EQ(speeds[1], 0.55f);
    EXPECT_FLOAT_EQ(speeds[2], 0.825f);
    for (int i = 0; i < 200 && gem->fallSpeed != 0; ++i)
        board.UpdateFalling();
    EXPECT_EQ(gem->y, 75 + 7 * 128);
    EXPECT_EQ(gem->fallSpeed, 0);
}

TEST_F(Swapping, AFallingGemIsHeldAboveTheGemBelowIt) {
    Piece* upper = board.GetPieceAt(0, 1);
    Piece* lower = board.GetPieceAt(1, 1);
    board.grid[Cell(1, 0)] = nullptr;
    board.grid[Cell(1, 1)] = nullptr;
    upper->row = 6;
    lower->row = 7;
    board.DeletePiece(board.grid[Cell(1, 6)]);
    board.DeletePiece(board.grid[Cell(1, 7)]);
    board.grid[Cell(1, 6)] = upper;
    board.grid[Cell(1, 7)] = lower;
    lower->fallSpeed = 1;
    upper->fallSpeed = 9;
    for (int i = 0; i < 300; ++i) {
        board.UpdateFalling();
        ASSERT_LE(upper->y, lower->y - 128) << "tick " << i;
    }
    EXPECT_EQ(lower->y, 75 + 7 * 128);
    EXPECT_EQ(upper->y, 75 + 6 * 128);
}

TEST_F(Swapping, PausedGemsHangWithATinySpeed) {
    board.zaps.push_back(new Zap(&board, board.GetPieceAt(0, 0), 2));
    Piece* gem = board.GetPieceAt(4, 4);
    gem->fallSpeed = 3;
    gem->y -= 50;
    float y = gem->y;
    board.UpdateFalling();
    EXPECT_EQ(gem->fallSpeed, 0.01f);
    EXPECT_EQ(gem->y, y);
}

TEST_F(Swapping, LandingsMakeOneSoundPannedByTheirAverage) {
    board.tickCount = 100;
    for (int col : {0, 1}) {
        Piece* gem = board.GetPieceAt(7, col);
        gem->y -= 2.5f;
        gem->fallSpeed = 2.5f;
    }
    board.UpdateFalling();
    ASSERT_EQ(board.CountSound(BoardSound::GemHit), 1);
    int average = (524 + 64 + 652 + 64) / 2;
    EXPECT_EQ(board.sounds.back().pan, static_cast<int>(static_cast<float>(average - 1036) / 1024 * 2 * 800));
    Piece* slow = board.GetPieceAt(7, 5);
    slow->y -= 1.5f;
    slow->fallSpeed = 1.5f;
    board.tickCount += 20;
    board.UpdateFalling();
    EXPECT_EQ(board.CountSound(BoardSound::GemHit), 1);
}

// The time bar eases toward its target and never passes it, rising or falling.
TEST_F(Swapping, TheTimeBarNeverOvershoots) {
    board.score = 100;
    board.tickCount = 8;
    board.activeTicks = 250;
    for (int i = 0; i < 400; ++i) {
        board.UpdateTimeBar();
        ASSERT_LE(board.scoreAnim, 1.0f);
    }
    EXPECT_EQ(board.scoreAnim, 1.0f);
    board.activeTicks = 250 + 3000;
    for (int i = 0; i < 400; ++i) {
        board.UpdateTimeBar();
        ASSERT_GE(board.scoreAnim, 0.5f);
    }
    EXPECT_EQ(board.scoreAnim, 0.5f);
}

} // namespace

} // namespace Sorvan::Test
