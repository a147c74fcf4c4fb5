#include "game/board/Board.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class BotReplay : public ::testing::TestWithParam<uint32_t> {};

// Every saved state reads back into a fresh board that writes the same bytes again.
TEST_P(BotReplay, SavedStatesRoundTripByteForByte) {
    const RecordedGame& game = RecordedBotGame(GetParam(), false);
    ASSERT_GT(game.states.size(), 100u);
    TestGameApp app;
    BotBoard fresh;
    for (const auto& [tick, state] : game.states) {
        Buffer in = state;
        ASSERT_TRUE(fresh.ReadSaveState(in, false)) << "tick " << tick;
        EXPECT_EQ(fresh.mUpdateCnt, tick);
        Buffer again;
        ASSERT_TRUE(fresh.WriteSaveState(again));
        ASSERT_EQ(again.GetDataLen(), state.GetDataLen()) << "tick " << tick;
        ASSERT_EQ(0, memcmp(again.GetDataPtr(), state.GetDataPtr(), static_cast<size_t>(state.GetDataLen())))
            << "tick " << tick;
    }
}

// The whole game, re-simulated from its record on a fresh board, is the same game tick for tick.
TEST_P(BotReplay, RecordedGameResimulatesTickForTick) {
    const RecordedGame& game = RecordedBotGame(GetParam(), false);
    TestGameApp app;
    Buffer file;
    ASSERT_TRUE(BotBoard().WriteReplay(file, game.wholeGame));
    BotBoard* board = AddBoard(app);
    board->ResetGameState();
    board->NewGame();
    ReplayRecord record;
    ASSERT_TRUE(board->ReadReplay(file, record));
    board->replaying = true;
    board->StartFromReplay(record);
    EXPECT_FALSE(board->desync);
    int lastSwapTick = game.wholeGame.queuedSwaps.empty() ? 0 : game.wholeGame.queuedSwaps.back().tick;
    int compared = 0;
    bool differs = false;
    int lastTick = 0;
    RunUpdates(
        app, *board, 20000, [&](BotBoard& b) { return b.gameOverWaitEnded || differs; },
        [&](BotBoard& b) {
            // A replay runs slower than the game: some updates run no tick.
            if (b.mUpdateCnt == lastTick) return;
            lastTick = b.mUpdateCnt;
            auto it = game.hashes.find(b.mUpdateCnt);
            differs = it == game.hashes.end() || it->second != BoardHash(b);
            EXPECT_FALSE(differs) << "tick " << b.mUpdateCnt;
            ++compared;
        });
    EXPECT_GT(compared, lastSwapTick);
    EXPECT_FALSE(board->desync);
    EXPECT_EQ(board->score, game.final.score);
    EXPECT_EQ(board->mUpdateCnt, game.finalTick);
    for (const SyncRecord& s : board->syncRecords)
        EXPECT_GT(s.tick, lastSwapTick) << "an unchecked record inside the replayed moves";
    RemoveBoard(app, board);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotReplay, ::testing::Values(1u, 5u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

} // namespace

} // namespace Sorvan::Test
