#include "game/board/Board.h"
#include "game/board/LightningZap.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tests/support/game/StreamCommands.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kOneMove = OneMovePicture();

int Cell(int col, int row) {
    return row * 8 + col;
}

class Swaps : public ::testing::Test {
protected:
    Swaps() {
        playbackSpeed = 1.0f;
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game, kOneMove);
    }
    // Runs board updates (one tick each) until the predicate holds, at most `limit`.
    template <typename F> void RunUntil(F done, int limit = 400) {
        for (int i = 0; i < limit && !done(); ++i)
            board.Update();
    }
    std::vector<std::vector<uint8_t>> SwapCommands() {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& c : CommandsOf(SplitCommandStream(board.game->commandStream), 1))
            out.push_back(c.args);
        return out;
    }
    BotBoard board;
};

TEST_F(Swaps, RefusedWhileAGemMovesAZapRunsATipWaitsOrAGemIsLocked) {
    Piece* a = board.game->GetPieceAt(3, 3);
    board.game->GetPieceAt(3, 4)->fallSpeed = 1;
    EXPECT_FALSE(board.game->CanSwap(a, 3, 4));
    board.game->GetPieceAt(3, 4)->fallSpeed = 0;
    a->kind |= KIND_LOCKED;
    EXPECT_FALSE(board.game->CanSwap(a, 3, 4));
    a->kind = 0;
    board.game->tipQueue.push_back(TipRecord());
    EXPECT_FALSE(board.game->CanSwap(a, 3, 4));
    board.game->tipQueue.clear();
    board.game->zaps.push_back(new LightningZap(&board, board.game->GetPieceAt(0, 0), 2));
    EXPECT_FALSE(board.game->CanSwap(a, 3, 4));
    EXPECT_TRUE(board.game->IsPaused());
}

TEST_F(Swaps, RequestOffTheBoardChangesNothing) {
    board.game->stateAtMove.WriteLong(1234);
    EXPECT_FALSE(board.game->RequestSwap(board.game->GetPieceAt(7, 3), 8, 3, false, true));
    EXPECT_EQ(board.game->stateAtMove.GetDataLen(), 4);
    EXPECT_TRUE(board.game->moveRecords.empty());
    EXPECT_TRUE(board.game->swapAnims.empty());
}

TEST_F(Swaps, IllegalSwapSlidesRecordsFourStepsAndBouncesHome) {
    DistinctSoundIds ids;
    FakeBoardHost host;
    Piece* a = board.game->GetPieceAt(5, 5);
    Piece* b = board.game->GetPieceAt(5, 6);
    ASSERT_TRUE(board.game->QueueSwap(a, 5, 6));
    RunUntil([&] { return board.game->swapAnims.empty() && board.game->tickCount > 5; });
    EXPECT_EQ(SwapCommands(), (std::vector<std::vector<uint8_t>>{
                                  {0, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))},
                                  {2, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))},
                                  {1, static_cast<uint8_t>(Cell(6, 5)), static_cast<uint8_t>(Cell(5, 5))},
                                  {3, static_cast<uint8_t>(Cell(5, 5)), static_cast<uint8_t>(Cell(6, 5))}}));
    EXPECT_EQ(board.game->GetPieceAt(5, 5), a);
    EXPECT_EQ(board.game->GetPieceAt(5, 6), b);
    EXPECT_FLOAT_EQ(a->x, 524 + 5 * 128);
    EXPECT_FLOAT_EQ(b->x, 524 + 6 * 128);
    EXPECT_EQ(board.game->gameStats[Stat::Moves], 1);
    EXPECT_EQ(board.game->gameStats[Stat::GoodMoves], 0);
    EXPECT_EQ(host.CountSound(SOUND_BADMOVE), 1);
    EXPECT_EQ(host.profile.stats[Stat::Moves], 1);
}

TEST_F(Swaps, LegalSwapSlidesRecordsTwoStepsAndMatches) {
    ASSERT_TRUE(board.game->QueueSwap(board.game->GetPieceAt(0, 2), 0, 3));
    RunUntil([&] { return board.game->score > 0; });
    EXPECT_EQ(SwapCommands(), (std::vector<std::vector<uint8_t>>{{0, 2, 3}, {2, 2, 3}}));
    EXPECT_EQ(board.game->gameStats[Stat::Moves], 1);
    EXPECT_EQ(board.game->gameStats[Stat::GoodMoves], 1);
    EXPECT_EQ(board.game->score, 50);
    // The slide takes 30 ticks at pace 1: queued at tick 0, applied at tick 1, matched at tick 31.
    EXPECT_EQ(board.game->tickCount, 31);
}

// Swapping (2, 7) and (3, 7) lines up three reds in the bottom row; once they are gone the gems of
// row 6 fall into a line of three whites with the swapped white: a cascade of the same move.
TEST_F(Swaps, GemsFallingIntoALineAreACascadeOfTheMove) {
    std::vector<std::string> picture = kOneMove;
    picture[0] = "r w g r w g r w";
    picture[5] = "g r b g r w g r";
    picture[6] = "g w w y p o b y";
    picture[7] = "r r w r y p o b";
    SetBoardPicture(*board.game, picture);
    ASSERT_FALSE(board.game->HasMatch());
    ASSERT_TRUE(board.game->QueueSwap(board.game->GetPieceAt(7, 2), 7, 3));
    RunUntil([&] { return board.game->score > 0; });
    EXPECT_EQ(board.game->gameStats[Stat::Cascades], 1);
    EXPECT_EQ(board.game->score, 50);
    RunUntil([&] { return board.game->gameStats[Stat::Cascades] > 1; });
    EXPECT_EQ(board.game->gameStats[Stat::Cascades], 2);
    EXPECT_EQ(board.game->gameStats[Stat::Matches], 2);
    // The cascade's line is the move's second match: 50 x (2 + 3 - 3).
    EXPECT_EQ(board.game->score, 150);
    EXPECT_EQ(board.game->gameStats[Stat::Moves], 1);
}

TEST_F(Swaps, VevozizizaSwappedWithABoostGemIsRefusedAfterItsMoveRecord) {
    std::vector<std::string> picture = kOneMove;
    picture[7] = "V D r w g r w g";
    SetBoardPicture(*board.game, picture);
    EXPECT_FALSE(board.game->RequestSwap(board.game->GetPieceAt(7, 0), 7, 1, false, true));
    EXPECT_EQ(board.game->moveRecords.size(), 1u);
    EXPECT_TRUE(board.game->zaps.empty());
    EXPECT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(7, 0), 6, 0, false, true));
    ASSERT_EQ(board.game->zaps.size(), 1u);
    EXPECT_EQ(board.game->zaps[0]->kind, 7);
    EXPECT_EQ(board.game->zaps[0]->targetColor, 0);
    EXPECT_EQ(board.game->zaps[0]->arcs.size(), 1u);
}

TEST_F(Swaps, RemovingAGemPastHalfwayFinishesTheExchange) {
    Piece* a = board.game->GetPieceAt(3, 3);
    Piece* b = board.game->GetPieceAt(3, 4);
    ASSERT_TRUE(board.game->RequestSwap(a, 3, 4, false, false));
    for (int i = 0; i < 20; ++i)
        board.game->UpdateSwaps();
    ASSERT_LT(board.game->swapAnims[0].progress.GetValue(), 0);
    board.game->RemovePiece(b);
    EXPECT_TRUE(board.game->swapAnims.empty());
    EXPECT_EQ(board.game->GetPieceAt(3, 4), a);
    EXPECT_EQ(board.game->GetPieceAt(3, 3), nullptr);
    EXPECT_FLOAT_EQ(a->x, 524 + 4 * 128);
    EXPECT_FLOAT_EQ(a->y, 75 + 3 * 128);
}

TEST_F(Swaps, AWaitingSwapIsRetriedEachTickAndRecordsItsEndOnce) {
    // The swap makes a line whose third gem still falls, so the test stays undecided.
    std::vector<std::string> picture = kOneMove;
    SetBoardPicture(*board.game, picture);
    board.game->tickCount = 10; // a gem's match tick starts at 0, which names no tick of play
    Piece* falling = board.game->GetPieceAt(0, 0);
    falling->y -= 300;
    falling->fallSpeed = 0.5f;
    ASSERT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(0, 2), 0, 3, false, true));
    for (int i = 0; i < 31; ++i)
        board.game->UpdateSwaps(); // the slide's 30 steps end on the 31st
    ASSERT_EQ(board.game->swapAnims.size(), 1u);
    EXPECT_TRUE(board.game->swapAnims[0].finished);
    EXPECT_EQ(board.game->GetPieceAt(0, 2)->colour, 1); // exchanged back: the white gem is home again
    board.game->UpdateSwaps();
    board.game->UpdateSwaps();
    EXPECT_EQ(SwapCommands().size(), 2u);
    falling->y = 75;
    falling->fallSpeed = 0;
    board.game->UpdateSwaps();
    EXPECT_TRUE(board.game->swapAnims.empty());
    EXPECT_EQ(board.game->GetPieceAt(0, 2)->colour, 0);
}

TEST_F(Swaps, FallingGainsGravityAndStopsExactlyInItsCell) {
    Piece* gem = board.game->GetPieceAt(2, 5);
    for (int row = 3; row <= 7; ++row) {
        board.game->DeletePiece(board.game->grid[Cell(5, row)]);
        board.game->grid[Cell(5, row)] = nullptr;
    }
    board.game->grid[Cell(5, 2)] = nullptr;
    gem->row = 7;
    board.game->grid[Cell(5, 7)] = gem;
    std::vector<float> speeds;
    for (int i = 0; i < 3; ++i) {
        board.game->UpdateFalling();
        speeds.push_back(gem->fallSpeed);
    }
    EXPECT_FLOAT_EQ(speeds[0], 0.275f);
    EXPECT_FLOAT_EQ(speeds[1], 0.55f);
    EXPECT_FLOAT_EQ(speeds[2], 0.825f);
    for (int i = 0; i < 200 && gem->fallSpeed != 0; ++i)
        board.game->UpdateFalling();
    EXPECT_EQ(gem->y, 75 + 7 * 128);
    EXPECT_EQ(gem->fallSpeed, 0);
}

TEST_F(Swaps, AFallingGemIsHeldAboveTheGemBelowIt) {
    Piece* upper = board.game->GetPieceAt(0, 1);
    Piece* lower = board.game->GetPieceAt(1, 1);
    board.game->grid[Cell(1, 0)] = nullptr;
    board.game->grid[Cell(1, 1)] = nullptr;
    upper->row = 6;
    lower->row = 7;
    board.game->DeletePiece(board.game->grid[Cell(1, 6)]);
    board.game->DeletePiece(board.game->grid[Cell(1, 7)]);
    board.game->grid[Cell(1, 6)] = upper;
    board.game->grid[Cell(1, 7)] = lower;
    lower->fallSpeed = 1;
    upper->fallSpeed = 9;
    for (int i = 0; i < 300; ++i) {
        board.game->UpdateFalling();
        ASSERT_LE(upper->y, lower->y - 128) << "tick " << i;
    }
    EXPECT_EQ(lower->y, 75 + 7 * 128);
    EXPECT_EQ(upper->y, 75 + 6 * 128);
}

TEST_F(Swaps, PausedGemsHangWithATinySpeed) {
    board.game->zaps.push_back(new LightningZap(&board, board.game->GetPieceAt(0, 0), 2));
    Piece* gem = board.game->GetPieceAt(4, 4);
    gem->fallSpeed = 3;
    gem->y -= 50;
    float y = gem->y;
    board.game->UpdateFalling();
    EXPECT_EQ(gem->fallSpeed, 0.01f);
    EXPECT_EQ(gem->y, y);
}

TEST_F(Swaps, LandingsMakeOneSoundPannedByTheirAverage) {
    DistinctSoundIds ids;
    FakeBoardHost host;
    board.game->tickCount = 100;
    for (int col : {0, 1}) {
        Piece* gem = board.game->GetPieceAt(7, col);
        gem->y -= 2.5f;
        gem->fallSpeed = 2.5f;
    }
    board.game->UpdateFalling();
    ASSERT_EQ(host.CountSound(SOUND_GEM_HIT), 1);
    int average = (524 + 64 + 652 + 64) / 2;
    EXPECT_EQ(host.sounds.back().pan, static_cast<int>(static_cast<float>(average - 1036) / 1024 * 2 * 800));
    Piece* slow = board.game->GetPieceAt(7, 5);
    slow->y -= 1.5f;
    slow->fallSpeed = 1.5f;
    board.game->tickCount += 20;
    board.game->UpdateFalling();
    EXPECT_EQ(host.CountSound(SOUND_GEM_HIT), 1);
}

TEST_F(Swaps, CountersCatchUpAndTheTimeBarNeverOvershoots) {
    board.game->score = 100;
    board.game->scoreShown = 101;
    board.game->tickCount = 4;
    board.UpdateCounters();
    EXPECT_EQ(board.game->scoreShown, 99);
    board.game->tickCount = 8;
    board.UpdateCounters();
    EXPECT_EQ(board.game->scoreShown, 100);
    board.game->activeTicks = 250;
    for (int i = 0; i < 400; ++i) {
        board.game->UpdateTimeBar();
        ASSERT_LE(board.game->scoreAnim, 1.0f);
    }
    EXPECT_EQ(board.game->scoreAnim, 1.0f);
    board.game->activeTicks = 250 + 3000;
    for (int i = 0; i < 400; ++i) {
        board.game->UpdateTimeBar();
        ASSERT_GE(board.game->scoreAnim, 0.5f);
    }
    EXPECT_EQ(board.game->scoreAnim, 0.5f);
}

} // namespace

} // namespace Sorvan::Test
