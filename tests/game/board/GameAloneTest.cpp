#include "framework/core/MersenneTwister.h"
#include "framework/core/PathUtils.h"
#include "framework/curves/CurveHost.h"
#include "game/board/BadgeList.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/board/ZarnBoard.h"
#include "game/boardgame/ZarnGame.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan::Test {

namespace {

// A move of the chooser: queued just before the update of that index, the gem in (row, col) to (toRow,
// toCol).
struct ChosenSwap {
    int update = 0;
    int row = 0, col = 0, toRow = 0, toCol = 0;
    bool operator==(const ChosenSwap&) const = default;
};

// What one run of a game leaves to compare. The game's state is taken at the update its game ended (or the
// last update of a run that did not end); the coins once the multiplier's payout is done: a game alone pays
// it at once, the timed screen counts it up after the end.
struct PlayedGame {
    std::vector<uint8_t> stream;
    int score = 0;
    std::array<int32_t, Stat::Count> stats{};
    // The statistics of each move (by its number), as last seen before the move was retired.
    std::map<int, std::array<int, Stat::Count>> moveStats;
    // The replay's record: the swaps queued (tick, gem id, row, column) and the checks of every second (tick,
    // score, coins, next gem id, settled ticks).
    std::vector<std::array<int, 4>> queuedSwaps;
    std::vector<std::array<int, 5>> checks;
    // The game's tick after each update, up to the end: the game's pace.
    std::vector<int> ticks;
    // The update (and tick) at which the game ended, or the last one of a run that did not end.
    int endUpdate = 0, endTick = -1;
    int timeUpTick = -1, activeTicksAtTimeUp = -1, scoreAtTimeUp = 0;
    int level = 0, levelPoints = 0;
    int coins = 0, coinsCollected = 0, multiplierCoins = 0, multiplierLeft = 0;
    // The timed game's own counters.
    std::array<int32_t, 14> pointsBreakdown{}, speedBonusBreakdown{};
    std::vector<int32_t> multiplierTimes, multiplierColors;
    int boostsUsed = 0;
    int ziroRareruGems = 0;
    bool operator==(const PlayedGame&) const = default;
};

constexpr int kChooseEvery = 40;
// Long enough for the chooser's moves to complete the untimed game's first level.
constexpr int kUntimedUpdates = 8000;

// Drives one game update by update: before each update the move due then (the chooser's own, or the one
// the other run chose at that update), then the update itself; notes what a PlayedGame keeps as it goes.
class Driver {
public:
    Driver(BoardGame& game, std::vector<ChosenSwap>& swaps, bool choose)
        : game(game), swaps(swaps), choose(choose) {}

    // False when the swap the other run chose could not be queued here: the games already differ.
    bool Update(const std::function<void()>& advance) {
        bool queued = true;
        if (choose) {
            int move[4];
            if (updates % kChooseEvery == 0 && game.IsSettled() && game.CanAcceptMove() &&
                game.FindMove(move, false, nullptr)) {
                ChosenSwap s{updates, move[1], move[0], move[3], move[2]};
                if (game.QueueSwap(game.GetPieceAt(s.row, s.col), s.toRow, s.toCol)) swaps.push_back(s);
            }
        } else if (next < swaps.size() && swaps[next].update == updates) {
            const ChosenSwap& s = swaps[next++];
            queued = game.QueueSwap(game.GetPieceAt(s.row, s.col), s.toRow, s.toCol);
        }
        advance();
        ++updates;
        if (taken) return queued;
        run.ticks.push_back(game.tickCount);
        for (const MoveRecord& record : game.moveRecords)
            std::copy(std::begin(record.stats), std::end(record.stats),
                      run.moveStats[record.moveNumber].begin());
        if (auto* zarn = dynamic_cast<ZarnGame*>(&game); zarn && zarn->ziroRareru && run.timeUpTick < 0) {
            run.timeUpTick = game.tickCount;
            run.activeTicksAtTimeUp = game.activeTicks;
        }
        if (game.gameOverTicks > 0) TakeEnd();
        return queued;
    }
    bool Ended() const { return game.gameOverTicks > 0; }

    // The game's state now (its end, or where a run without an end stops).
    void TakeEnd() {
        taken = true;
        run.endUpdate = updates;
        run.endTick = game.gameOverTicks > 0 ? game.tickCount : -1;
        run.stream = StreamBytes(game.commandStream);
        run.score = game.score;
        std::copy(std::begin(game.gameStats), std::end(game.gameStats), run.stats.begin());
        for (const QueuedSwap& q : game.wholeGame.queuedSwaps)
            run.queuedSwaps.push_back({q.tick, q.pieceId, q.row, q.col});
        for (const SyncRecord& c : game.wholeGame.checks)
            run.checks.push_back({c.tick, c.score, c.coins, c.nextPieceId, c.idleTicks});
        run.level = game.level;
        run.levelPoints = game.levelPoints;
        if (auto* zarn = dynamic_cast<ZarnGame*>(&game)) {
            run.scoreAtTimeUp = zarn->scoreAtTimeUp;
            std::copy(std::begin(zarn->pointsBreakdown), std::end(zarn->pointsBreakdown),
                      run.pointsBreakdown.begin());
            std::copy(std::begin(zarn->speedBonusBreakdown), std::end(zarn->speedBonusBreakdown),
                      run.speedBonusBreakdown.begin());
            run.multiplierTimes = zarn->multiplierTimes;
            run.multiplierColors = zarn->multiplierColors;
            run.boostsUsed = static_cast<int>(zarn->boostsUsed);
            run.ziroRareruGems = zarn->ziroRareruGems;
        }
    }
    // The coins once paid; the statistics keep the coins of the whole game.
    PlayedGame TakeCoins() {
        if (!taken) TakeEnd();
        run.coins = run.stats[Stat::Coins] = game.gameStats[Stat::Coins];
        run.coinsCollected = game.coinsCollected;
        run.multiplierLeft = game.multiplier;
        if (auto* zarn = dynamic_cast<ZarnGame*>(&game)) run.multiplierCoins = zarn->multiplierCoins;
        return run;
    }

    BoardGame& game;
    std::vector<ChosenSwap>& swaps;
    bool choose;
    size_t next = 0;
    int updates = 0;
    bool taken = false;
    PlayedGame run;
};

const char* const kCommandNames[] = {
    "NewGem",          "Swap",       "MatchSet",     "Points",           "RemoveGem",
    "ColumnShift",     "StateBits",  "TicksLeft",    "SpeedState",       "ZurazodAduvo",
    "FlameDetonation", "DestroyGem", "FallSpeedCap", "MultiplierRaised", "Zap",
    "Lightning",       "Hint",       "GemsPopup",    "CascadePopup",     "RevealMystery",
    "Detonator",       "Scramble"};

std::string Describe(const StreamCommand& c) {
    std::ostringstream out;
    out << (c.code < 22 ? kCommandNames[c.code] : "?") << " (" << c.code << ") at tick " << c.tick << " [";
    for (uint8_t b : c.args) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", b);
        out << hex;
    }
    out << " ]";
    return out.str();
}

// Where two command streams part: the byte offset, and the first command that differs on each side.
std::string StreamDifference(const std::vector<uint8_t>& alone, const std::vector<uint8_t>& screen) {
    if (alone == screen) return "same streams";
    auto [a, s] = std::mismatch(alone.begin(), alone.end(), screen.begin(), screen.end());
    std::ostringstream out;
    out << "streams of " << alone.size() << " (alone) and " << screen.size()
        << " (screen) bytes part at byte " << (a - alone.begin());
    std::vector<StreamCommand> ca = SplitCommandStream(BufferOf(alone));
    std::vector<StreamCommand> cs = SplitCommandStream(BufferOf(screen));
    for (size_t i = 0; i < std::max(ca.size(), cs.size()); ++i) {
        bool same = i < ca.size() && i < cs.size() && ca[i].code == cs[i].code && ca[i].tick == cs[i].tick &&
                    ca[i].args == cs[i].args;
        if (same) continue;
        out << ", command " << i << ": alone " << (i < ca.size() ? Describe(ca[i]) : "(none)") << ", screen "
            << (i < cs.size() ? Describe(cs[i]) : "(none)");
        break;
    }
    return out.str();
}

// The first second whose replay check differs.
std::string ChecksDifference(const PlayedGame& alone, const PlayedGame& screen) {
    auto [a, s] =
        std::mismatch(alone.checks.begin(), alone.checks.end(), screen.checks.begin(), screen.checks.end());
    if (a == alone.checks.end() && s == screen.checks.end()) return "same checks";
    auto show = [](const auto& it, const auto& end) {
        if (it == end) return std::string("(none)");
        const std::array<int, 5>& c = *it;
        return "tick " + std::to_string(c[0]) + " score " + std::to_string(c[1]) + " coins " +
               std::to_string(c[2]) + " next gem " + std::to_string(c[3]) + " settled " +
               std::to_string(c[4]);
    };
    return "first differing check: alone " + show(a, alone.checks.end()) + ", screen " +
           show(s, screen.checks.end());
}

std::string StatsText(const std::array<int32_t, Stat::Count>& stats) {
    std::string text;
    for (int32_t v : stats)
        text += std::to_string(v) + " ";
    return text;
}

// Every difference between two runs, one per line, the stream's first.
std::string Differences(const PlayedGame& alone, const PlayedGame& screen) {
    std::ostringstream out;
    out << StreamDifference(alone.stream, screen.stream) << "\n" << ChecksDifference(alone, screen) << "\n";
    const std::pair<const char*, int PlayedGame::*> counts[] = {
        {"score", &PlayedGame::score},
        {"end tick", &PlayedGame::endTick},
        {"end update", &PlayedGame::endUpdate},
        {"time-up tick", &PlayedGame::timeUpTick},
        {"active ticks at time-up", &PlayedGame::activeTicksAtTimeUp},
        {"score at time-up", &PlayedGame::scoreAtTimeUp},
        {"level", &PlayedGame::level},
        {"level points", &PlayedGame::levelPoints},
        {"coins", &PlayedGame::coins},
        {"coins collected", &PlayedGame::coinsCollected},
        {"multiplier coins", &PlayedGame::multiplierCoins},
        {"multiplier left", &PlayedGame::multiplierLeft},
        {"boosts used", &PlayedGame::boostsUsed},
        {"closing-phase gems", &PlayedGame::ziroRareruGems}};
    for (const auto& [name, member] : counts)
        if (alone.*member != screen.*member)
            out << name << ": alone " << alone.*member << ", screen " << screen.*member << "\n";
    auto [ta, ts] =
        std::mismatch(alone.ticks.begin(), alone.ticks.end(), screen.ticks.begin(), screen.ticks.end());
    if (ta != alone.ticks.end() && ts != screen.ticks.end())
        out << "the pace parts after update " << (ta - alone.ticks.begin()) << ": tick " << *ta << " alone, "
            << *ts << " on the screen\n";
    if (alone.stats != screen.stats)
        out << "statistics: alone " << StatsText(alone.stats) << ", screen " << StatsText(screen.stats)
            << "\n";
    if (alone.moveStats.size() != screen.moveStats.size())
        out << "moves with statistics: alone " << alone.moveStats.size() << ", screen "
            << screen.moveStats.size() << "\n";
    if (alone.moveStats != screen.moveStats) out << "the statistics of a move differ\n";
    if (alone.queuedSwaps != screen.queuedSwaps) out << "the replay's swaps differ\n";
    if (alone.pointsBreakdown != screen.pointsBreakdown ||
        alone.speedBonusBreakdown != screen.speedBonusBreakdown)
        out << "the points of the five-second slices differ\n";
    if (alone.multiplierTimes != screen.multiplierTimes || alone.multiplierColors != screen.multiplierColors)
        out << "the multiplier's rises differ\n";
    return out.str();
}

// The questions a game asks of its screen that change a rule's result, answered as the application's screen
// answers them: the player (a copy of the profile the screen's game starts with: the Speedy chains count
// only for a player, and toward the level the player works on), whether the player is signed in (the coin
// gems' colour, where the points and coins go) with the account's coins, and the Speedy badge's table. The
// others keep a game's own answers: the sounds change no rule, no tip shows (the player has seen them all),
// the multiplier's coins are compared once paid, and the tick inputs the screen gathers are a board's
// defaults in these games up to a level's end.
class ScreenAnswers : public BoardEvents {
public:
    Profile* GetProfile() const override { return &player; }
    bool SignedIn() const override { return GetBoardHost().SignedIn(); }
    // No board of the application is playing while the game alone plays: the account's coins alone.
    bool AccountCoinsAtStart(int& coins) override {
        if (!SignedIn()) return false;
        coins = GetBoardHost().GetAccountCoins();
        return true;
    }
    int SpeedyChainsOfLevel(int level) const override { return Badge::Threshold(Badge::Speedy, level); }
    int SpeedyChainLength(int level) const override { return Badge::SecondValue(Badge::Speedy, level); }

    // The game changes its player's statistics as it plays.
    mutable Profile player;
};

// The application's update counter as a game alone sees it, installed for the clock's life (the
// application's host is back when it goes, whatever the test found): time-driven curves (the closing
// phase's slow-down, the lightning's flash) follow it. The application counts an update before its widgets
// update: Step() goes just before the game's Advance().
class CurveClock : public CurveHost {
public:
    CurveClock() : previous(GetCurveHost()), count(GetCurveUpdateCount()) { SetCurveHost(this); }
    ~CurveClock() override { SetCurveHost(previous); }
    CurveClock(const CurveClock&) = delete;
    CurveClock& operator=(const CurveClock&) = delete;
    int GetUpdateCount() override { return count; }
    void Step() { ++count; }

private:
    CurveHost* previous;
    std::atomic<int> count;
};

// The test's own application-data folder and settings for its lifetime: the end of a timed game writes the
// high scores' replay and the settings.
struct OwnDataFolder {
    OwnDataFolder() { SetAppDataFolder(folder.Path()); }
    ~OwnDataFolder() { SetAppDataFolder(""); }
    Testing::ScratchFolder folder;
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, folder / "user.reg"};
};

// One game played twice: alone, and on the application's screen. The player has seen every tip, so no
// first-time tip pauses the screen's game.
class GameAlone : public ::testing::Test {
protected:
    GameAlone() { app.profile.tipFlags = ~0u; }

    // The seeds are made equal: a board draws its game's seed from the process-wide generator as it is made
    // (the first number after SeedRand(seed)); the game alone is seeded with that same number, and the
    // screen's run checks that its game's generator starts in the same state.
    static uint32_t GameSeed(uint32_t seed) {
        SeedRand(seed);
        return static_cast<uint32_t>(Rand());
    }

    // The player owns the boosts (for one game each): the screen's game takes them from the player.
    void GiveBoosts(uint32_t boosts) {
        for (int i = 0; i < Boost::Count; ++i)
            app.profile.offlineBoostGames[i] = (boosts >> i) & 1;
    }

    // The game alone, its moves chosen as it goes: until its end (timed) or maxUpdates. Its player is a
    // copy of the one the screen's game starts with, its clock its own.
    PlayedGame PlayAlone(BoardGame& game, uint32_t seed, uint32_t boosts, int maxUpdates,
                         std::vector<ChosenSwap>& swaps) {
        GiveBoosts(boosts);
        answers.player = app.profile;
        game.events = &answers;
        CurveClock clock;
        playbackSpeed = 1.0f;
        game.tipsSeenMask = ~0u;
        game.random.Seed(GameSeed(seed));
        game.boostsMask = static_cast<int32_t>(boosts);
        game.ResetGameState();
        game.NewGame();
        Driver driver(game, swaps, true);
        while (!driver.Ended() && driver.updates < maxUpdates)
            driver.Update([&] {
                clock.Step();
                game.Advance();
            });
        return driver.TakeCoins();
    }

    // The same seed and moves on the application's screen, built as a game starts: made (it draws its
    // game's seed), added to the widget manager, reset and started; updated by the application. A timed
    // screen runs on after the end until its post-game screen is made, which waits for the count-up of the
    // multiplier's coins.
    template <class B>
    PlayedGame PlayOnScreen(uint32_t seed, uint32_t boosts, int maxUpdates, std::vector<ChosenSwap>& swaps,
                            int& refusedAt) {
        GiveBoosts(boosts);
        MersenneTwister alone;
        alone.Seed(GameSeed(seed));
        SeedRand(seed);
        auto* board = AddBoard<B>(app);
        EXPECT_EQ(board->game->random.SaveState(), alone.SaveState()) << "the screen's game has another seed";
        EXPECT_EQ(static_cast<uint32_t>(board->game->boostsMask), boosts);
        board->game->ResetGameState();
        board->NewGame();
        Driver driver(*board->game, swaps, false);
        auto* zarn = dynamic_cast<ZarnBoard*>(board);
        while (driver.updates < maxUpdates && !(zarn ? zarn->postGameCreated : driver.Ended()))
            if (!driver.Update([this] { app.UpdateOnce(); }) && refusedAt < 0) refusedAt = driver.updates - 1;
        PlayedGame run = driver.TakeCoins();
        RemoveBoard(app, board);
        return run;
    }

    OwnDataFolder data;
    TestGameApp app;
    // The game alone's events: they outlive the game, which a test makes after its fixture.
    ScreenAnswers answers;
};

struct TimedCase {
    uint32_t seed;
    // The boosts owned: the game alone is given them, the screen takes them from the player's boost games.
    uint32_t boosts;
};

class TimedGameAlone : public GameAlone, public ::testing::WithParamInterface<TimedCase> {};

// A one-minute game alone and on the application's timed screen, from one seed with one list of moves,
// through the time-up and the closing phase to the end: the same stream, score, statistics, clock and
// coins.
TEST_P(TimedGameAlone, PlaysAsOnTheTimedScreen) {
    const TimedCase& c = GetParam();
    std::vector<ChosenSwap> swaps;
    ZarnGame game;
    PlayedGame alone = PlayAlone(game, c.seed, c.boosts, 12000, swaps);
    ASSERT_GE(alone.endTick, 0) << "the game alone did not end";
    EXPECT_GT(swaps.size(), 20u);
    int refusedAt = -1;
    PlayedGame screen = PlayOnScreen<ZarnBoard>(c.seed, c.boosts, 20000, swaps, refusedAt);
    EXPECT_EQ(refusedAt, -1) << "the screen refused the move queued before update " << refusedAt;
    EXPECT_TRUE(alone == screen) << "seed " << c.seed << ":\n" << Differences(alone, screen);
}

// Twenty seeds; every other one with every boost, whose gems go off in the closing phase.
std::vector<TimedCase> TimedCases() {
    std::vector<TimedCase> cases;
    for (uint32_t seed = 1; seed <= 20; ++seed)
        cases.push_back({seed, seed % 2 == 0 ? (1u << Boost::Count) - 1 : 0u});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Seeds, TimedGameAlone, ::testing::ValuesIn(TimedCases()),
                         [](const ::testing::TestParamInfo<TimedCase>& info) {
                             return "seed" + std::to_string(info.param.seed) +
                                    (info.param.boosts ? "_boosts" : "");
                         });

class UntimedGameAlone : public GameAlone, public ::testing::WithParamInterface<uint32_t> {};

// The untimed game alone and on the untimed screen, from the new game past the first level's end (or to
// the game's end).
TEST_P(UntimedGameAlone, PlaysAsOnTheUntimedScreen) {
    std::vector<ChosenSwap> swaps;
    BoardGame game;
    PlayedGame alone = PlayAlone(game, GetParam(), 0, kUntimedUpdates, swaps);
    EXPECT_GT(swaps.size(), 20u);
    int refusedAt = -1;
    PlayedGame screen = PlayOnScreen<Board>(GetParam(), 0, alone.endUpdate, swaps, refusedAt);
    EXPECT_EQ(refusedAt, -1) << "the screen refused the move queued before update " << refusedAt;
    EXPECT_TRUE(alone == screen) << "seed " << GetParam() << ":\n" << Differences(alone, screen);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UntimedGameAlone, ::testing::Range(1u, 21u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "seed" + std::to_string(info.param);
                         });

} // namespace

} // namespace Sorvan::Test
