#include "framework/core/MD5.h"
#include "framework/core/PathUtils.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/RankBarWidget.h"
#include "game/board/ZarnBoard.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace Sorvan::Test {

namespace {

std::string MD5Of(const Buffer& b) {
    uint8_t digest[16];
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, b.GetDataPtr(), static_cast<size_t>(b.GetDataLen()));
    MD5Final(digest, &ctx);
    return MD5ToHex(digest);
}

// A test's own application-data folder and settings file, set for its lifetime.
struct AppDataFolder {
    AppDataFolder() { SetAppDataFolder(folder.Path()); }
    ~AppDataFolder() { SetAppDataFolder(""); }
    size_t FileCount() const {
        size_t n = 0;
        for (auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
            n += e.is_regular_file();
        return n;
    }
    Testing::ScratchFolder folder;
    // The game's bookkeeping at its end writes settings.
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, folder / "user.reg"};
};

void GiveEveryBoost(TestGameApp& app) {
    for (int& c : app.profile.offlineBoostGames)
        c = 1;
}

// One whole game on the timed board and what the replay tests compare against.
struct RecordedZarnGame {
    BotGameResult result;
    std::vector<std::string> updateHashes;
    std::map<int, std::string> hashes;
    std::vector<std::pair<int, Buffer>> states;
    ReplayRecord wholeGame;
    Buffer stream, blob, modeRecord;
    GridPicture final;
    int finalTick = 0, coins = 0, timeUpTick = 0;
    uint32_t boostsUsed = 0;
    bool sawBonus = false, sawGo = false, sawPostGame = false, replayFileWritten = false;
    int boostCountsAfter[5] = {};
};

RecordedZarnGame RecordZarnGame(uint32_t seed, bool boosts) {
    AppDataFolder data;
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    if (boosts) GiveEveryBoost(app);
    RecordedZarnGame game;
    game.result = PlayZarnBotGame(app, seed, 20000, [&](ZarnBotBoard& b) {
        int tick = b.game->tickCount;
        std::string hash = BoardHash(b);
        game.updateHashes.push_back(hash);
        if (b.game->gameOverTicks == 0) game.hashes[tick] = hash;
        game.sawBonus = game.sawBonus || b.zarn->bonusTimeApplied;
        game.sawGo = game.sawGo || b.goCurve.GetValue() > 0;
        game.sawPostGame = game.sawPostGame || b.postGameCreated;
        if (b.zarn->ziroRareru && game.timeUpTick == 0) game.timeUpTick = tick;
        if (tick % 25 == 0 && !b.zarn->bonusTimeApplied && !b.zarn->ziroRareru &&
            (game.states.empty() || game.states.back().first != tick)) {
            Buffer state;
            if (b.game->WriteSaveState(state)) game.states.emplace_back(tick, state);
        }
        if (b.game->gameOverTicks > 0 && game.finalTick == 0) {
            game.final = PictureOf(b);
            game.finalTick = tick;
        }
        if (b.returnsToMenu == 0) return;
        game.wholeGame = b.game->wholeGame;
        game.stream = b.game->commandStream;
        b.game->WriteReplayBlob(game.blob);
        b.game->WriteModeState(game.modeRecord);
        game.coins = b.game->gameStats[Stat::Coins];
        game.boostsUsed = b.zarn->boostsUsed;
    });
    game.replayFileWritten = data.folder.Exists("users/replay_5678EF01.rpl");
    for (int i = 0; i < 5; ++i)
        game.boostCountsAfter[i] = app.profile.offlineBoostGames[i];
    return game;
}

const RecordedZarnGame& Recorded(uint32_t seed, bool boosts) {
    static std::map<std::pair<uint32_t, bool>, std::unique_ptr<RecordedZarnGame>> games;
    auto& slot = games[{seed, boosts}];
    if (!slot) slot = std::make_unique<RecordedZarnGame>(RecordZarnGame(seed, boosts));
    return *slot;
}

// A board built as a game starts: constructed, added to the manager, reset and started.
ZarnBotBoard* StartBoard(TestGameApp& app, bool newGame = true) {
    auto* board = AddBoard<ZarnBotBoard>(app);
    board->game->ResetGameState();
    if (newGame) board->NewGame();
    return board;
}

struct Golden {
    uint32_t seed;
    bool boosts;
    const char* streamMD5;
    // The mode record at the end, without and with its closing-phase items (a flags byte, four longs).
    const char* modeMD5;
    const char* modeWithClosingMD5;
};

class ZarnBotGame : public ::testing::TestWithParam<Golden> {};

// From construction to the hand-over: the start delay and "GO", the clock (with the bonus seconds
// when owned), time up and the closing phase, the bookkeeping with its replay file, the post-game
// screen and the return to the menu.
TEST_P(ZarnBotGame, PlaysFromTheStartToTheReturnToTheMenu) {
    const Golden& g = GetParam();
    const RecordedZarnGame& game = Recorded(g.seed, g.boosts);
    ASSERT_TRUE(game.result.finished);
    EXPECT_TRUE(game.sawGo);
    EXPECT_TRUE(game.sawPostGame);
    EXPECT_TRUE(game.replayFileWritten);
    EXPECT_GT(game.result.movesQueued, 20);
    EXPECT_GT(game.result.score, 1000);
    EXPECT_EQ(game.sawBonus, g.boosts);
    EXPECT_GT(game.timeUpTick, g.boosts ? 6750 : 6250);
    EXPECT_EQ(game.boostsUsed, g.boosts ? 0x1Fu : 0u);
    for (int c : game.boostCountsAfter)
        EXPECT_EQ(c, 0);
}

// The same seed twice is the same game at every update, and its stream and mode record are the
// committed ones.
TEST_P(ZarnBotGame, TheSameSeedPlaysTheSameGame) {
    const Golden& g = GetParam();
    const RecordedZarnGame& first = Recorded(g.seed, g.boosts);
    RecordedZarnGame second = RecordZarnGame(g.seed, g.boosts);
    ASSERT_EQ(first.updateHashes.size(), second.updateHashes.size());
    for (size_t i = 0; i < first.updateHashes.size(); ++i)
        ASSERT_EQ(first.updateHashes[i], second.updateHashes[i]) << "update " << i;
    EXPECT_EQ(MD5Of(first.stream), MD5Of(second.stream));
    Buffer a, b;
    ASSERT_TRUE(ZarnBoard().game->WriteReplay(a, first.wholeGame));
    ASSERT_TRUE(ZarnBoard().game->WriteReplay(b, second.wholeGame));
    EXPECT_EQ(MD5Of(a), MD5Of(b));
    EXPECT_EQ(MD5Of(first.stream), g.streamMD5);
    std::vector<uint8_t> mode = StreamBytes(first.modeRecord);
    ASSERT_GT(mode.size(), 17u);
    EXPECT_EQ(mode[mode.size() - 17], 3) << "time up, in the closing phase";
    EXPECT_EQ(MD5Of(BufferOf(std::vector<uint8_t>(mode.begin(), mode.end() - 17))), g.modeMD5);
    EXPECT_EQ(MD5Of(first.modeRecord), g.modeWithClosingMD5);
}

// The whole-game record re-simulated on a fresh board is the same game at every tick, to the same
// score and coins.
TEST_P(ZarnBotGame, TheWholeGameResimulatesTickForTick) {
    const Golden& g = GetParam();
    const RecordedZarnGame& game = Recorded(g.seed, g.boosts);
    AppDataFolder data;
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    Buffer file;
    ASSERT_TRUE(ZarnBoard().game->WriteReplay(file, game.wholeGame));
    ZarnBotBoard* board = StartBoard(app);
    ReplayRecord record;
    ASSERT_TRUE(board->game->ReadReplay(file, record));
    board->game->replaying = true;
    board->game->StartFromReplay(record);
    int compared = 0, lastTick = -1;
    bool differs = false;
    for (int i = 0; i < 20000 && !differs && board->returnsToMenu == 0; ++i) {
        // The player closes the rank bar and the badge dialog.
        if (app.GetDialog(RankBarWidget::kDialogId)) board->ButtonDepress(RankBarWidget::kOkButtonId);
        if (auto* badges = dynamic_cast<Dialog*>(app.GetDialog(BadgeAwardDialog::kDialogId)))
            badges->ButtonDepress(Dialog::ID_OK);
        app.UpdateOnce();
        if (board->game->tickCount == lastTick || board->game->gameOverTicks > 0) continue;
        lastTick = board->game->tickCount;
        auto it = game.hashes.find(lastTick);
        differs = it == game.hashes.end() || it->second != BoardHash(*board);
        EXPECT_FALSE(differs) << "tick " << lastTick;
        ++compared;
    }
    EXPECT_FALSE(board->game->desync);
    EXPECT_GT(compared, 6000);
    EXPECT_EQ(board->returnsToMenu, 1);
    EXPECT_EQ(board->game->score, game.final.score);
    EXPECT_EQ(board->game->gameStats[Stat::Coins], game.coins);
    RemoveBoard(app, board);
}

// A state saved before the bonus seconds and time up, restored on a board built as a game starts,
// goes on as the game did.
TEST_P(ZarnBotGame, RestoredStatesGoOnAsTheGameDid) {
    const Golden& g = GetParam();
    const RecordedZarnGame& game = Recorded(g.seed, g.boosts);
    ASSERT_GT(game.states.size(), 100u);
    AppDataFolder data;
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    int checked = 0;
    for (size_t i = 0; i < game.states.size(); i += 7) {
        const auto& [tick, state] = game.states[i];
        ZarnBotBoard* board = StartBoard(app);
        Buffer in = state;
        ASSERT_TRUE(board->game->ReadSaveState(in, false));
        for (const QueuedSwap& q : game.wholeGame.queuedSwaps)
            if (q.tick >= tick) board->game->swapQueue.push_back(q);
        bool differs = false;
        for (int u = 0; u < 300 && !differs && board->game->gameOverTicks == 0; ++u) {
            app.UpdateOnce();
            auto it = game.hashes.find(board->game->tickCount);
            if (it == game.hashes.end()) break;
            differs = it->second != BoardHash(*board);
            EXPECT_FALSE(differs) << "restored at " << tick << ", tick " << board->game->tickCount;
        }
        RemoveBoard(app, board);
        ++checked;
        if (differs) break;
    }
    EXPECT_GT(checked, 10);
}

// The blob, watched as a web replay, plays through the closing phase to the game's grid and score;
// it writes no file but the developer's copy of the last game and changes nothing of the player's.
TEST_P(ZarnBotGame, TheBlobPlaysBackAsAWebReplay) {
    const Golden& g = GetParam();
    const RecordedZarnGame& game = Recorded(g.seed, g.boosts);
    AppDataFolder data;
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    app.profile.stats[Stat::Coins] = 777;
    GiveEveryBoost(app);
    ZarnBotBoard* board = StartBoard(app, false);
    board->game->watchingWebReplay = true;
    Buffer blob = game.blob;
    ASSERT_TRUE(board->game->LoadReplayBlob(blob));
    ASSERT_TRUE(board->game->replaying);
    for (int i = 0; i < 20000 && board->game->replaying; ++i)
        app.UpdateOnce();
    EXPECT_FALSE(board->game->replaying);
    EXPECT_TRUE(board->zarn->ziroRareru);
    EXPECT_EQ(board->game->score, game.final.score);
    EXPECT_TRUE(PictureOf(*board) == game.final);
    RemoveBoard(app, board);
    EXPECT_EQ(data.FileCount(), 1u);
    EXPECT_TRUE(data.folder.Exists("debug.rpl"));
    EXPECT_EQ(app.profile.stats[Stat::Coins], 777);
    for (int c : app.profile.offlineBoostGames)
        EXPECT_EQ(c, 1);
    EXPECT_EQ(app.profile.gamesFinished, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, ZarnBotGame,
    ::testing::Values(Golden{2, true, "fd8097b4445c9a54fee006b386dcdbef", "6ad6a88ad984fb1f012286605f17faf2",
                             "7045c2b12057df5d8d0dd4624b5561c2"},
                      Golden{7, false, "be2d855a7f1509640aad1527dbe2badd", "302af541c401aeb8fa834798baa568eb",
                             "289962f47e186dd46f1c0b4f5a0fd5f2"}),
    [](const auto& info) {
        return "Seed" + std::to_string(info.param.seed) + (info.param.boosts ? "EveryBoost" : "NoBoost");
    });

} // namespace

} // namespace Sorvan::Test
