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
        ASSERT_TRUE(fresh.game->ReadSaveState(in, false)) << "tick " << tick;
        EXPECT_EQ(fresh.game->tickCount, tick);
        Buffer again;
        ASSERT_TRUE(fresh.game->WriteSaveState(again));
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
    ASSERT_TRUE(BotBoard().game->WriteReplay(file, game.wholeGame));
    BotBoard* board = AddBoard(app);
    board->game->ResetGameState();
    board->NewGame();
    ReplayRecord record;
    ASSERT_TRUE(board->game->ReadReplay(file, record));
    board->game->replaying = true;
    board->game->StartFromReplay(record);
    EXPECT_FALSE(board->game->desync);
    int lastSwapTick = game.wholeGame.queuedSwaps.empty() ? 0 : game.wholeGame.queuedSwaps.back().tick;
    int compared = 0;
    bool differs = false;
    int lastTick = 0;
    RunUpdates(
        app, *board, 20000, [&](BotBoard& b) { return b.gameOverWaitEnded || differs; },
        [&](BotBoard& b) {
            // A replay runs slower than the game: some updates run no tick.
            if (b.game->tickCount == lastTick) return;
            lastTick = b.game->tickCount;
            auto it = game.hashes.find(b.game->tickCount);
            differs = it == game.hashes.end() || it->second != BoardHash(b);
            EXPECT_FALSE(differs) << "tick " << b.game->tickCount;
            ++compared;
        });
    EXPECT_GT(compared, lastSwapTick);
    EXPECT_FALSE(board->game->desync);
    EXPECT_EQ(board->game->score, game.final.score);
    EXPECT_EQ(board->game->tickCount, game.finalTick);
    for (const SyncRecord& s : board->game->syncRecords)
        EXPECT_GT(s.tick, lastSwapTick) << "an unchecked record inside the replayed moves";
    RemoveBoard(app, board);
}

// A state saved mid-game, restored on a fresh board and fed the rest of the moves, goes on as the
// game did: every 25th tick for a while, and some to the end.
TEST_P(BotReplay, RestoredStatesGoOnAsTheGameDid) {
    const RecordedGame& game = RecordedBotGame(GetParam(), false);
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    int checkedToEnd = 0;
    for (size_t i = 0; i < game.states.size(); ++i) {
        const auto& [tick, state] = game.states[i];
        bool toEnd = i % 40 == 0;
        BotBoard* board = AddBoard(app);
        Buffer in = state;
        ASSERT_TRUE(board->game->ReadSaveState(in, false));
        for (const QueuedSwap& q : game.wholeGame.queuedSwaps)
            if (q.tick >= tick) board->game->swapQueue.push_back(q);
        bool differs = false;
        int limit = toEnd ? 20000 : 300;
        RunUpdates(
            app, *board, limit,
            [&](BotBoard& b) {
                return b.gameOverWaitEnded || b.game->tickCount == game.finalTick || differs;
            },
            [&](BotBoard& b) {
                auto it = game.hashes.find(b.game->tickCount);
                differs = it == game.hashes.end() || it->second != BoardHash(b);
                EXPECT_FALSE(differs) << "restored at " << tick << ", tick " << b.game->tickCount;
            });
        if (toEnd) {
            // The end sequence's wait is not part of a state: compared up to the game's last tick.
            EXPECT_EQ(board->game->tickCount, game.finalTick);
            EXPECT_EQ(board->game->score, game.final.score);
            ++checkedToEnd;
        }
        RemoveBoard(app, board);
        if (differs) break;
    }
    EXPECT_GE(checkedToEnd, 5);
}

// The blob of the stream plays back on a fresh board, without simulating, to the game's grid and
// score: at every tick at which the game stood settled, and at its end.
void ExpectBlobPlaysBack(const RecordedGame& game) {
    TestGameApp app;
    BotBoard* board = AddBoard(app);
    board->game->watchingWebReplay = true;
    Buffer blob = game.blob;
    ASSERT_TRUE(board->game->LoadReplayBlob(blob));
    EXPECT_TRUE(board->game->replaying);
    EXPECT_EQ(board->game->streamEndTick, game.finalTick);
    int compared = 0;
    bool differs = false;
    RunUpdates(
        app, *board, 20000, [&](BotBoard& b) { return !b.game->replaying || differs; },
        [&](BotBoard& b) {
            // The commands of tick t are played while the playback's count is t.
            auto it = game.settled.find(b.game->tickCount - 1);
            if (it == game.settled.end()) return;
            ++compared;
            differs = !(PictureOf(b) == it->second);
            EXPECT_FALSE(differs) << "tick " << it->first;
        });
    EXPECT_FALSE(board->game->replaying);
    EXPECT_FALSE(board->game->desync);
    EXPECT_GT(compared, 1000);
    EXPECT_TRUE(PictureOf(*board) == game.final);
    EXPECT_EQ(board->game->score, game.final.score);
    RemoveBoard(app, board);
}

TEST_P(BotReplay, BlobPlaysBackToTheRecordedGame) {
    const RecordedGame& game = RecordedBotGame(GetParam(), false, false);
    EXPECT_EQ(game.level, 0);
    ExpectBlobPlaysBack(game);
}

// Each level transition recolours the board; the stream carries the new colours.
TEST_P(BotReplay, BlobOfAGameThatLevelsUpPlaysBack) {
    const RecordedGame& game = RecordedBotGame(GetParam(), false, true);
    EXPECT_GE(game.level, 1);
    ExpectBlobPlaysBack(game);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotReplay, ::testing::Values(1u, 5u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

} // namespace

} // namespace Sorvan::Test
