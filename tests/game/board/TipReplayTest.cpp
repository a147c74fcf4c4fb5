#include "framework/core/MersenneTwister.h"
#include "game/board/Board.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace Sorvan::Test {

namespace {

bool SameBytes(const Buffer& a, const Buffer& b) {
    return a.GetDataLen() == b.GetDataLen() &&
           (a.GetDataLen() == 0 ||
            std::memcmp(a.GetDataPtr(), b.GetDataPtr(), static_cast<size_t>(a.GetDataLen())) == 0);
}

// Everything of the game that a tip replay must leave as it found it, the player's coins and boosts
// included.
struct GameRecord {
    Buffer state, mode, stream, wholeGame;
    uint32_t tipsMask = 0;
    size_t tips = 0;
    int coins = 0;
    std::array<int, 5> boosts{};

    void Take(Board& board) {
        state.Clear();
        mode.Clear();
        wholeGame.Clear();
        EXPECT_TRUE(board.game->WriteSaveState(state));
        board.game->WriteModeState(mode);
        stream = board.game->commandStream;
        EXPECT_TRUE(board.game->WriteReplay(wholeGame, board.game->wholeGame));
        tipsMask = board.game->tipsSeenMask;
        tips = board.game->tipQueue.size();
        if (Profile* profile = board.GetProfile()) {
            coins = profile->stats[Stat::Coins];
            std::copy(std::begin(profile->offlineBoostGames), std::end(profile->offlineBoostGames),
                      boosts.begin());
        }
    }
};

void ExpectSame(const GameRecord& now, const GameRecord& before) {
    EXPECT_TRUE(SameBytes(now.state, before.state)) << "save state";
    EXPECT_TRUE(SameBytes(now.mode, before.mode)) << "mode record";
    EXPECT_TRUE(SameBytes(now.stream, before.stream)) << "stream";
    EXPECT_TRUE(SameBytes(now.wholeGame, before.wholeGame)) << "whole-game record";
    EXPECT_EQ(now.tipsMask, before.tipsMask);
    EXPECT_EQ(now.tips, before.tips);
    EXPECT_EQ(now.coins, before.coins);
    EXPECT_EQ(now.boosts, before.boosts);
}

// Notes what the board holds at the moment the tip replay hands the game back.
template <class Base> class TipBoard : public Base {
public:
    void SetButtonsDisabled(bool on) override {
        Base::SetButtonsDisabled(on);
        if (on || !watching) return;
        watching = false;
        returned = true;
        onReturn.Take(*this);
    }

    bool watching = false;
    bool returned = false;
    GameRecord onReturn;
};

// The base board with a one-minute clock and one level.
struct BaseBoardGame {
    static constexpr const char* kName = "BaseBoard";
    using Played = TipBoard<BotBoard>;
    using Watched = BotBoard;
    static constexpr uint32_t kSeeds[] = {2, 5};
    static constexpr bool kThreeD = false;
    static void Prepare(Played& board) { board.levels = false; }
    static bool Ended(const Played& board) { return board.gameOverWaitEnded; }
};

// The game's timed board with every boost, so that the replayed span may hold a boost gem's use.
struct TimedBoardGame {
    static constexpr const char* kName = "TimedBoard";
    using Played = TipBoard<ZarnBotBoard>;
    using Watched = ZarnBotBoard;
    static constexpr uint32_t kSeeds[] = {2, 7, 11};
    static constexpr bool kThreeD = false;
    static void Prepare(Played&) {}
    static bool Ended(const Played& board) { return board.returnsToMenu > 0; }
};

// The same game where the application draws in 3-D: the board's rules ask for it (spins, wobbles,
// effects), and the replay must still play back exactly what was played.
struct TimedBoardGame3D : TimedBoardGame {
    static constexpr const char* kName = "TimedBoard3D";
    static constexpr bool kThreeD = true;
};

template <class Game> class TipReplay : public ::testing::Test {};
using Games = ::testing::Types<BaseBoardGame, TimedBoardGame, TimedBoardGame3D>;
TYPED_TEST_SUITE(TipReplay, Games, NamedTypes);

// Plays one bot game in which every tip that comes with a saved move is watched again once: each
// replay shows the move tick for tick, on a board that fades in rather than out, and hands the game back
// exactly where it stood, leaving nothing of the replay in the game's record or the player's profile; the
// tip then comes back once and goes with one OK; the game's stream still plays back to where the game
// ended.
template <class Game> void PlayWatchingEveryTip(uint32_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DistinctSoundIds sounds;
    // Before the application: the pictures it deletes last still tell their host.
    Testing::FakeGraphicsHost host;
    host.mIs3D = Game::kThreeD;
    TestGameApp app;
    for (int& c : app.profile.offlineBoostGames)
        c = 1;
    SeedRand(seed);
    auto* board = AddBoard<typename Game::Played>(app);
    Game::Prepare(*board);
    board->game->ResetGameState();
    board->NewGame();
    BoardBot bot(seed ^ 0x5bd1e995u);

    std::map<int, std::string> hashes;
    std::set<int> watched, answeredBack; // tip kinds
    int pressedAt = -1, returns = 0;
    GameRecord before;
    int replayedTicks = 0, lastTick = -1, dimTicks = 0;
    bool differs = false, pictured = false;
    GridPicture final;
    for (int update = 0; update < 40000 && !Game::Ended(*board) && !differs; ++update) {
        bool offered = app.GetDialog(18) && !board->game->tipQueue.empty();
        const TipRecord* tip = offered ? &board->game->tipQueue.front() : nullptr;
        if (!board->game->replaying && tip && !watched.count(tip->kind) &&
            tip->replayPoint.initialState.GetDataLen() > 0) {
            watched.insert(tip->kind);
            pressedAt = board->game->tickCount;
            before.Take(*board);
            board->watching = true;
            board->DialogButtonDepress(18, 1001); // REPLAY
            EXPECT_EQ(app.GetDialog(18), nullptr);
            auto rewind = app.silence.InstancesOf(static_cast<unsigned>(SOUND_REWIND));
            ASSERT_EQ(rewind.size(), watched.size());
            EXPECT_EQ(rewind.back()->plays, 1);
            EXPECT_TRUE(rewind.back()->looping);
            EXPECT_FALSE(rewind.back()->released);
        } else if (board->game->replaying) {
            // The replay only shows the move: its tip is the live game's, offered once the game is back.
            if (offered) {
                ADD_FAILURE() << "a tip over the replay at tick " << board->game->tickCount;
                break;
            }
        } else if (tip && watched.count(tip->kind)) {
            // The watched tip back after its replay: one OK answers it, as any tip.
            EXPECT_FALSE(answeredBack.count(tip->kind)) << "tip " << tip->kind << " came back after its OK";
            answeredBack.insert(tip->kind);
            board->DialogButtonDepress(18, 1000);
        } else {
            bot.Act(*board);
        }
        app.UpdateOnce();
        if (board->returned) {
            board->returned = false;
            ++returns;
            ExpectSame(board->onReturn, before);
            // The rewind's sound went back to its manager when the rewind ended.
            EXPECT_EQ(board->rewindSound, nullptr);
            EXPECT_TRUE(app.silence.InstancesOf(static_cast<unsigned>(SOUND_REWIND)).back()->released);
        }
        if (board->game->gameOverTicks > 0 && !pictured) {
            final = PictureOf(*board);
            pictured = true;
        }
        if (board->game->tickCount == lastTick) continue;
        lastTick = board->game->tickCount;
        std::string hash = BoardHash(*board);
        if (board->game->replaying && board->game->tipReplayStarted) {
            // The move is shown: past the board's short fade-in it stands at full strength.
            if (board->GetBoardAlpha() < 1) ++dimTicks;
            if (board->game->tickCount <= pressedAt) {
                auto it = hashes.find(board->game->tickCount);
                differs = it == hashes.end() || it->second != hash;
                EXPECT_FALSE(differs) << "replayed tick " << board->game->tickCount;
                ++replayedTicks;
            }
        } else if (!board->game->replaying) {
            // The tick the game is handed back at is the one it was left at.
            auto [it, fresh] = hashes.emplace(board->game->tickCount, hash);
            differs = !fresh && it->second != hash;
            EXPECT_FALSE(differs) << "tick " << board->game->tickCount << " after a replay";
        }
    }
    ASSERT_FALSE(watched.empty()) << "no tip was offered";
    EXPECT_EQ(returns, static_cast<int>(watched.size()));
    EXPECT_GT(replayedTicks, 20 * returns);
    EXPECT_LE(dimTicks, 50 * returns) << "the replayed move is shown";
    EXPECT_EQ(answeredBack, watched) << "each watched tip was offered again after its replay";
    EXPECT_FALSE(board->game->replaying);
    EXPECT_TRUE(Game::Ended(*board));

    Buffer blob;
    ASSERT_TRUE(board->game->WriteReplayBlob(blob));
    RemoveBoard(app, board);
    auto* playback = AddBoard<typename Game::Watched>(app);
    playback->game->ResetGameState();
    playback->game->watchingWebReplay = true;
    ASSERT_TRUE(playback->game->LoadReplayBlob(blob));
    for (int i = 0; i < 20000 && playback->game->replaying; ++i)
        app.UpdateOnce();
    EXPECT_FALSE(playback->game->replaying);
    EXPECT_FALSE(playback->game->desync);
    EXPECT_TRUE(PictureOf(*playback) == final);
    RemoveBoard(app, playback);
}

TYPED_TEST(TipReplay, ShowsTheMoveAgainAndReturnsExactly) {
    for (uint32_t seed : TypeParam::kSeeds)
        PlayWatchingEveryTip<TypeParam>(seed);
}

} // namespace

} // namespace Sorvan::Test
