#include "game/board/Board.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

// What one whole game leaves behind: the board's hash after every update, its replay swaps and
// checks, and the game's result.
struct GameTrace {
    BotGameResult result;
    std::vector<std::string> hashes;
    std::vector<QueuedSwap> swaps;
    std::vector<SyncRecord> checks;
    std::vector<int> commandCounts = std::vector<int>(22);
};

GameTrace Play(uint32_t seed) {
    TestGameApp app;
    GameTrace trace;
    trace.result = PlayBotGame(app, seed, 20000, [&](BotBoard& board) {
        trace.hashes.push_back(BoardHash(board));
        if (!board.gameOverWaitEnded) return;
        trace.swaps = board.game->wholeGame.queuedSwaps;
        trace.checks = board.game->wholeGame.checks;
        for (const StreamCommand& c : SplitCommandStream(board.game->commandStream))
            ++trace.commandCounts[c.code];
    });
    return trace;
}

bool SameSwaps(const std::vector<QueuedSwap>& a, const std::vector<QueuedSwap>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tick != b[i].tick || a[i].pieceId != b[i].pieceId || a[i].row != b[i].row ||
            a[i].col != b[i].col)
            return false;
    return true;
}

bool SameChecks(const std::vector<SyncRecord>& a, const std::vector<SyncRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].tick != b[i].tick || a[i].score != b[i].score || a[i].coins != b[i].coins ||
            a[i].nextPieceId != b[i].nextPieceId || a[i].idleTicks != b[i].idleTicks)
            return false;
    return true;
}

struct Golden {
    uint32_t seed;
    const char* streamMD5;
};

class BotGame : public ::testing::TestWithParam<Golden> {};

// A whole one-minute game played twice from one seed is the same game tick for tick, and its command
// stream is the one committed here (the optimised build reproduces the same digests).
TEST_P(BotGame, TheSameSeedPlaysTheSameGame) {
    GameTrace first = Play(GetParam().seed);
    GameTrace second = Play(GetParam().seed);
    ASSERT_TRUE(first.result.finished);
    EXPECT_GT(first.result.ticks, 6000);
    EXPECT_LT(first.result.ticks, 8000);
    ASSERT_EQ(first.hashes.size(), second.hashes.size());
    for (size_t i = 0; i < first.hashes.size(); ++i)
        ASSERT_EQ(first.hashes[i], second.hashes[i]) << "update " << i;
    EXPECT_EQ(first.result.streamMD5, second.result.streamMD5);
    EXPECT_TRUE(SameSwaps(first.swaps, second.swaps));
    EXPECT_TRUE(SameChecks(first.checks, second.checks));
    EXPECT_EQ(first.result.streamMD5, GetParam().streamMD5);
    // The game was played: moves were made and matched, gems fell in and the clock was recorded.
    EXPECT_GT(first.result.movesQueued, 20);
    EXPECT_GT(first.result.score, 0);
    for (int code : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_GT(first.commandCounts[code], 0) << "command " << code;
    EXPECT_EQ(first.swaps.size(), static_cast<size_t>(first.result.movesQueued));
    ASSERT_FALSE(first.checks.empty());
    EXPECT_EQ(first.checks.front().tick, 100);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotGame,
                         ::testing::Values(Golden{1, "fd39d57e38e1b8a20fdd32873cabfe3f"},
                                           Golden{5, "fb7d286d85869f39bbbb2534c3f7be25"}),
                         [](const auto& info) { return "Seed" + std::to_string(info.param.seed); });

} // namespace

} // namespace Sorvan::Test
