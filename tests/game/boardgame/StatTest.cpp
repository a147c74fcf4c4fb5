#include "game/boardgame/BoardGame.h"
#include "game/player/Profile.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

#include <climits>

namespace Sorvan::Test {

namespace {

// The game's counters stop at the int32 ends instead of wrapping.
TEST(Statistics, GameCountersSaturateAtTheInt32Ends) {
    struct Case {
        int32_t start;
        int amount;
        int32_t after;
    };
    const Case cases[] = {{INT32_MAX - 1, 5, INT32_MAX},
                          {INT32_MAX, 1, INT32_MAX},
                          {100, INT32_MAX, INT32_MAX},
                          {INT32_MAX, -1, INT32_MAX - 1},
                          {INT32_MIN + 1, -5, INT32_MIN},
                          {INT32_MIN, INT32_MIN, INT32_MIN},
                          {-7, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
        LoneGame game;
        game.gameStats[Stat::GemsCleared] = c.start;
        game.AddStat(Stat::GemsCleared, c.amount, -1, false);
        EXPECT_EQ(game.gameStats[Stat::GemsCleared], c.after);
        EXPECT_EQ(game.gameStats[Stat::Points], 0);
    }
}

// The player's own statistics take what the game adds unless the game is a replay, and the best
// values unless it is someone else's game being watched.
TEST(Statistics, TheProfileSkipsReplaysAndWatchedGames) {
    struct Case {
        const char* what;
        bool replaying, watching;
        int added, best;
    };
    const Case cases[] = {{"live", false, false, 3, 9},
                          {"replay", true, false, 0, 9},
                          {"watched", false, true, 0, 0},
                          {"watched replay", true, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile profile;
        LoneGame game;
        game.profile = &profile;
        game.replaying = c.replaying;
        game.watchingWebReplay = c.watching;
        game.AddStat(Stat::Matches, 3, -1, true);
        game.MaxStat(Stat::LargestMatch, 9, -1);
        EXPECT_EQ(profile.stats[Stat::Matches], c.added);
        EXPECT_EQ(profile.stats[Stat::LargestMatch], c.best);
        EXPECT_EQ(game.gameStats[Stat::Matches], 3);
        EXPECT_EQ(game.gameStats[Stat::LargestMatch], 9);
    }
}

// Every record of the move's number takes the step; the largest of the moves is the largest, also
// when every move's value is below zero.
TEST(Statistics, PerMoveSumsAndMaxima) {
    LoneGame game;
    game.moveRecords.resize(3);
    game.moveRecords[0].moveNumber = 4;
    game.moveRecords[1].moveNumber = 4;
    game.moveRecords[2].moveNumber = 5;
    game.AddStat(Stat::Coins, -3, 4, false);
    game.AddStat(Stat::Coins, -1, 5, false);
    game.AddStat(Stat::Coins, 100, 6, false);
    EXPECT_EQ(game.moveRecords[0].stats[Stat::Coins], -3);
    EXPECT_EQ(game.moveRecords[1].stats[Stat::Coins], -3);
    EXPECT_EQ(game.GetMoveStat(4, Stat::Coins), -3);
    EXPECT_EQ(game.SumMoveStat(Stat::Coins), -7);
    EXPECT_EQ(game.MaxMoveStat(Stat::Coins), -1);
    EXPECT_EQ(game.gameStats[Stat::Coins], 96);
    game.MaxStat(Stat::MostGemsInOneMove, 12, 5);
    game.MaxStat(Stat::MostGemsInOneMove, 8, 5);
    EXPECT_EQ(game.GetMoveStat(5, Stat::MostGemsInOneMove), 12);
    EXPECT_EQ(game.GetMoveStat(4, Stat::MostGemsInOneMove), 0);
    EXPECT_EQ(game.gameStats[Stat::MostGemsInOneMove], 12);
}

// A move's quality, term by term: cascades beyond the first to the power 1.5, detonations, special
// gems made, the largest match beyond five, and the cleared gems in fifteens to the power 1.5, each
// cut to a whole number.
TEST(Statistics, MoveScoreGoldenValues) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stats;
        int score;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one cascade", {{Stat::Cascades, 1}}, 0},
        {"five cascades", {{Stat::Cascades, 5}}, 8},
        {"ten cascades", {{Stat::Cascades, 10}}, 27},
        {"one Divur Adaz went off", {{Stat::DivurAdazDetonated, 1}}, 1},
        {"three Divur Adaz went off", {{Stat::DivurAdazDetonated, 3}}, 5},
        {"one Varo Rade went off", {{Stat::VaroRadeDetonated, 1}}, 1},
        {"three Varo Rade went off", {{Stat::VaroRadeDetonated, 3}}, 6},
        {"one Vevoziziza went off", {{Stat::VevozizizaDetonated, 1}}, 2},
        {"one of each made",
         {{Stat::DivurAdazMade, 1}, {Stat::VaroRadeMade, 1}, {Stat::VevozizizaMade, 1}},
         4},
        {"a match of five", {{Stat::LargestMatch, 5}}, 0},
        {"a match of six", {{Stat::LargestMatch, 6}}, 8},
        {"fourteen gems", {{Stat::GemsCleared, 14}}, 0},
        {"fifteen gems", {{Stat::GemsCleared, 15}}, 1},
        {"a hundred and thirty-five gems", {{Stat::GemsCleared, 135}}, 27},
        {"the terms add",
         {{Stat::Cascades, 5},
          {Stat::VaroRadeDetonated, 3},
          {Stat::LargestMatch, 6},
          {Stat::GemsCleared, 135}},
         8 + 6 + 8 + 27},
    };
    LoneGame game;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoveRecord record;
        for (auto [index, value] : c.stats)
            record.stats[index] = value;
        EXPECT_EQ(game.MoveScore(record), c.score);
    }
}

} // namespace

} // namespace Sorvan::Test
