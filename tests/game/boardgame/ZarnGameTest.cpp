#include "framework/resources/Buffer.h"
#include "game/boardgame/SaveStateIO.h"
#include "game/boardgame/ZarnGame.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Sorvan::Test {

namespace {

// A timed game with no screen, played by taking the first move found whenever the board is settled,
// until it ends: its stream, its score and its counters at the end.
struct TimedRun {
    std::vector<uint8_t> stream;
    int score = 0;
    int activeTicksAtTimeUp = -1;
    int scoreAtTimeUp = 0;
    int ziroRareruGems = 0;
    uint32_t boostsUsed = 0;
    int ticks = 0;
    int moves = 0;
    int coins = 0;
    int multiplierLeft = 0;
    bool ended = false;
    bool operator==(const TimedRun&) const = default;
};

TimedRun PlayTimed(ZarnGame& game, uint32_t seed, uint32_t boosts) {
    game.tipsSeenMask = ~0u;
    game.random.Seed(seed);
    game.boostsMask = static_cast<int32_t>(boosts);
    game.ResetGameState();
    game.NewGame();
    TimedRun run;
    for (; run.ticks < 12000 && game.gameOverTicks == 0; ++run.ticks) {
        int move[4];
        if (!game.ziroRareru && run.ticks % 40 == 0 && game.IsSettled() &&
            game.FindMove(move, false, nullptr))
            game.QueueSwap(game.GetPieceAt(move[1], move[0]), move[3], move[2]);
        game.Advance();
        if (game.ziroRareru && run.activeTicksAtTimeUp < 0) run.activeTicksAtTimeUp = game.activeTicks;
    }
    run.stream = StreamBytes(game.commandStream);
    run.score = game.score;
    run.scoreAtTimeUp = game.scoreAtTimeUp;
    run.ziroRareruGems = game.ziroRareruGems;
    run.boostsUsed = game.boostsUsed;
    run.moves = game.gameStats[Stat::Moves];
    run.coins = game.gameStats[Stat::Coins];
    run.multiplierLeft = game.multiplier;
    run.ended = game.gameOverTicks > 0;
    return run;
}

TimedRun PlayTimed(uint32_t seed, uint32_t boosts) {
    ZarnGame game;
    return PlayTimed(game, seed, boosts);
}

// A timed game alone that keeps the names of the sounds and voices it plays, with their arguments.
class ListeningGame : public ZarnGame, public BoardEvents {
public:
    ListeningGame() { events = this; }
    struct Sound {
        BoardSound sound;
        int pan;
        double volume, pitch;
    };
    struct Voice {
        BoardVoice voice;
        double volume;
        int interruptId;
        bool operator==(const Voice&) const = default;
    };
    void PlayBoardSound(BoardSound sound, int pan, double volume, double pitch) override {
        sounds.push_back({sound, pan, volume, pitch});
    }
    void PlayBoardVoice(BoardVoice voice, double volume, int interruptId) override {
        voices.push_back({voice, volume, interruptId});
    }
    int Count(BoardSound sound) const {
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                              [sound](const Sound& s) { return s.sound == sound; }));
    }
    std::vector<Sound> sounds;
    std::vector<Voice> voices;
};

} // namespace

TEST(ZarnGameAlone, AMinuteRunsOutTheBoostGemsGoOffAndTheGameEnds) {
    const uint32_t boosts = (1u << Boost::Detonator) | (1u << Boost::Scrambler);
    TimedRun run = PlayTimed(11, boosts);
    ASSERT_TRUE(run.ended);
    // The time runs out 60 seconds after the start's 2.5, once the board is quiet.
    EXPECT_GE(run.activeTicksAtTimeUp, 6250);
    EXPECT_LT(run.activeTicksAtTimeUp, 6750);
    EXPECT_GT(run.moves, 10);
    EXPECT_GT(run.scoreAtTimeUp, 0);
    // Both boost gems were placed when the board was first filled and went off once the time was up.
    EXPECT_EQ(run.boostsUsed, boosts);
    EXPECT_GE(run.ziroRareruGems, 2);
    EXPECT_GE(run.score, run.scoreAtTimeUp);
    // A game of 1,000 points or more is paid 100 coins for each step of its multiplier, all of them.
    ASSERT_GE(run.score, 1000);
    EXPECT_GE(run.coins, 100);
    EXPECT_EQ(run.multiplierLeft, 0);
    // The same seed plays the same game; another seed another.
    EXPECT_EQ(PlayTimed(11, boosts), run);
    EXPECT_NE(PlayTimed(12, boosts).stream, run.stream);
}

// The game alone names each sound and voice it plays; nothing in it knows a loaded sound. The voices of a
// minute with the bonus seconds, and the boost gems' sounds once the time is up.
TEST(ZarnGameAlone, ItsSoundsAndVoicesGoOutByName) {
    ListeningGame game;
    const uint32_t boosts = (1u << Boost::FiveSeconds) | (1u << Boost::Detonator) | (1u << Boost::Scrambler);
    ASSERT_TRUE(PlayTimed(game, 11, boosts).ended);
    using V = ListeningGame::Voice;
    EXPECT_EQ(game.voices, (std::vector<V>{{BoardVoice::Go, 1.0, -1},
                                           {BoardVoice::ThirtySeconds, 1.0, -1},
                                           {BoardVoice::ZurazodAduvo, 1.0, -2},
                                           {BoardVoice::BonusSeconds, 1.0, -1},
                                           {BoardVoice::ZurazodAduvo, 1.0, -2},
                                           {BoardVoice::TimeUp, 1.0, -2}}));
    // How often each sound played, by name.
    const std::pair<BoardSound, int> counts[] = {{BoardSound::CoinCreated, 5},
                                                 {BoardSound::CoinsCashed, 5},
                                                 {BoardSound::CountdownWarning, 24},
                                                 {BoardSound::DoubleSet, 1},
                                                 {BoardSound::ElectroExplode, 1},
                                                 {BoardSound::FlameBonus, 2},
                                                 {BoardSound::FlameSpeed1, 33},
                                                 {BoardSound::GemHit, 116},
                                                 {BoardSound::LaserGemCreated, 1},
                                                 {BoardSound::MultiplierAppears, 2},
                                                 {BoardSound::MultiplierRareru, 2},
                                                 {BoardSound::PowerGemCreated, 1},
                                                 {BoardSound::StartRotate, 46},
                                                 {BoardSound::SpeedMatch9, 3},
                                                 {BoardSound::Combo2, 3},
                                                 {BoardSound::Combo3, 11},
                                                 {BoardSound::Combo4, 2},
                                                 {BoardSound::BombExplode, 0},
                                                 {BoardSound::Scramble, 0}};
    size_t counted = 0;
    for (const auto& [sound, count] : counts) {
        EXPECT_EQ(game.Count(sound), count) << static_cast<int>(sound);
        counted += static_cast<size_t>(count);
    }
    // The speed levels two to eight once each.
    for (int n = 1; n < 8; ++n)
        EXPECT_EQ(game.Count(NthSound(BoardSound::SpeedMatch1, n)), 1) << n;
    EXPECT_EQ(game.sounds.size(), counted + 7);
}

TEST(ZarnGameAlone, TheModeRecordReadsBackAsWritten) {
    ZarnGame game;
    game.boostsMask = 0x15;
    game.boostsUsed = 0x5;
    game.multiplier = 3;
    game.multiplierTimes = {41, 17};
    game.multiplierColors = {2, 6};
    game.pointsBreakdown[4] = 1250;
    game.speedBonusBreakdown[4] = 3;
    game.timeUp = true;
    game.ziroRareru = true;
    game.endTicks = 77;
    game.scoreAtTimeUp = 31415;
    Buffer first;
    game.WriteModeState(first);
    ZarnGame copy;
    copy.multiplier = 3;
    first.SeekFront();
    copy.ReadModeState(first);
    EXPECT_EQ(BytesLeft(first), 0);
    Buffer second;
    copy.WriteModeState(second);
    EXPECT_EQ(StreamBytes(second), StreamBytes(first));
    EXPECT_TRUE(copy.ziroRareru);
    EXPECT_EQ(copy.multiplierTimes, game.multiplierTimes);
    // A record cut short reads zeros for what is missing, and the closing phase as not begun.
    std::vector<uint8_t> bytes = StreamBytes(first);
    Buffer cut = BufferOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
    ZarnGame older;
    older.ReadModeState(cut);
    EXPECT_EQ(older.boostsMask, 0x15);
    EXPECT_FALSE(older.ziroRareru);
    EXPECT_EQ(older.scoreAtTimeUp, 0);
}

// The timed game has no levels: alone, past the untimed board's 2,500 points of a level, no tick
// of its moves' cascades waits for a level to complete (which refuses moves and defers the time-up).
TEST(ZarnGameAlone, PointsPastALevelCompleteNoLevel) {
    ZarnGame game;
    game.tipsSeenMask = ~0u;
    game.random.Seed(5);
    game.ResetGameState();
    game.NewGame();
    game.score = game.levelPoints = 3000;
    bool pendingSeen = false;
    int ticks = 0;
    for (; ticks < 12000 && !game.ziroRareru; ++ticks) {
        int move[4];
        if (ticks % 40 == 0 && game.IsSettled() && game.FindMove(move, false, nullptr))
            game.QueueSwap(game.GetPieceAt(move[1], move[0]), move[3], move[2]);
        game.Advance();
        pendingSeen = pendingSeen || game.levelCompletePending;
    }
    EXPECT_FALSE(pendingSeen);
    EXPECT_GT(game.gameStats[Stat::Moves], 10);
    EXPECT_TRUE(game.ziroRareru);
}

} // namespace Sorvan::Test
