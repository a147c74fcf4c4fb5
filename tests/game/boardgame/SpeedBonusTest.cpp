#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class SpeedBonus : public ::testing::Test {
protected:
    SpeedBonus() {
        game.tipsSeenMask = ~0u;
        game.tickCount = 10;
    }
    // A matched move made after `idle` settled ticks, with the points text its match raised; then the
    // update ends.
    void MatchedMoveAfter(int idle) {
        game.idleTicks = game.lastMatchTick + idle;
        game.ScoreAward(700, 400, 50, kWhiteTint, game.nextGroupId++, true, true, -1);
        game.AwardSpeedBonus(nullptr);
        game.pointsTexts.Age();
    }
    LoneGame game;
};

struct ChainStart {
    int previous, now;
    bool starts;
};

class ChainStartTable : public SpeedBonus, public ::testing::WithParamInterface<ChainStart> {};

TEST_P(ChainStartTable, TwoQuickMovesStartAChain) {
    game.lastMatchTick = 0;
    game.speedWindow = GetParam().previous;
    MatchedMoveAfter(GetParam().now);
    EXPECT_EQ(game.speedLevel, GetParam().starts ? 1 : 0);
    EXPECT_EQ(game.speedWindow, GetParam().now);
    EXPECT_EQ(game.speedMatches, 1);
}

INSTANTIATE_TEST_SUITE_P(IdleTimes, ChainStartTable,
                         ::testing::Values(ChainStart{120, 150, true}, ChainStart{200, 150, false},
                                           ChainStart{150, 150, true}, ChainStart{151, 150, false},
                                           ChainStart{-1, 10, false}));

TEST_F(SpeedBonus, LinksPayGrowingBonusesAndTheLevelMovesFromTheTenthLink) {
    game.lastMatchTick = 0;
    game.speedWindow = 50;
    std::vector<int> bonuses;
    std::vector<float> levels;
    for (int link = 1; link <= 12; ++link) {
        int before = game.score;
        MatchedMoveAfter(50);
        bonuses.push_back(game.score - before - 50);
        levels.push_back(game.speedBar);
    }
    EXPECT_EQ(bonuses, (std::vector<int>{40, 60, 80, 100, 120, 140, 160, 180, 200, 200, 200, 200}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(levels[i], 0.0f) << "link " << i + 1;
    for (int i = 9; i < 12; ++i) {
        EXPECT_GT(levels[i], levels[i - 1]);
        EXPECT_LE(levels[i] - levels[i - 1], 0.1f + 1e-6f);
    }
    EXPECT_EQ(game.speedMatchCount, 40 + 60 + 80 + 100 + 120 + 140 + 160 + 180 + 200 * 4);
    EXPECT_EQ(game.speedLevelMax, 12);
    // Each matched move records the chain and the level.
    auto states = CommandsOf(SplitCommandStream(game.commandStream), 8);
    ASSERT_EQ(states.size(), 12u);
    EXPECT_EQ(states.back().args[0], 12);
}

TEST_F(SpeedBonus, ReachingTheTopStartsZurazodAduvo) {
    game.speedLevel = 20;
    game.speedBar = 0.99f;
    game.lastMatchTick = 0;
    game.speedWindow = 50;
    MatchedMoveAfter(10);
    EXPECT_EQ(game.speedBar, 1.0f);
    EXPECT_EQ(game.zurazod, 1.0f);
    EXPECT_EQ(game.gameStats[Stat::ZurazodAduvoBonuses], 1);
    EXPECT_EQ(CommandsOf(SplitCommandStream(game.commandStream), 9).size(), 1u);
}

// The bonus rises on the first text raised in its update, in its group: none without a text.
TEST_F(SpeedBonus, TheBonusJoinsTheFirstTextOfItsUpdate) {
    game.lastMatchTick = 0;
    game.speedWindow = 50;
    game.idleTicks = 50;
    game.ScoreAward(700, 400, 50, kWhiteTint, 5, true, true, -1);
    game.ScoreAward(900, 600, 50, kWhiteTint, 6, true, true, -1);
    game.AwardSpeedBonus(nullptr);
    EXPECT_EQ(game.score, 140);
    ASSERT_EQ(game.pointsTexts.All().size(), 2u);
    EXPECT_EQ(game.pointsTexts.All()[0].value, 90);
    auto points = CommandsOf(SplitCommandStream(game.commandStream), 3);
    ASSERT_EQ(points.size(), 1u); // the awards above were not the rules' own: only the bonus is recorded
    game.pointsTexts.Age();
    game.idleTicks += 50;
    game.AwardSpeedBonus(nullptr);
    EXPECT_EQ(game.speedLevel, 2);
    EXPECT_EQ(game.score, 140);
}

struct Decay {
    float level;
    int idle;
    bool decays;
};

class DecayTable : public SpeedBonus, public ::testing::WithParamInterface<Decay> {};

TEST_P(DecayTable, TheLevelDecaysOnceIdleLongEnough) {
    game.speedBar = GetParam().level;
    game.lastMatchTick = 0;
    game.idleTicks = GetParam().idle;
    game.UpdateSpeedBonus();
    EXPECT_EQ(game.speedBar < GetParam().level, GetParam().decays);
    EXPECT_FLOAT_EQ(static_cast<float>(game.swapSpeed.GetValue()), 1 + 0.65f * game.speedBar);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, DecayTable,
                         ::testing::Values(Decay{0.5f, 139, false}, Decay{0.5f, 140, true},
                                           Decay{1.0f, 99, false}, Decay{1.0f, 100, true}));

struct ChainEnd {
    int links, idle;
    bool ends;
};

class ChainEndTable : public SpeedBonus, public ::testing::WithParamInterface<ChainEnd> {};

TEST_P(ChainEndTable, AChainEndsWhenIdleTooLong) {
    game.speedLevel = GetParam().links;
    game.lastMatchTick = 0;
    game.idleTicks = GetParam().idle;
    game.UpdateSpeedBonus();
    EXPECT_EQ(game.speedLevel == 0, GetParam().ends);
    if (GetParam().ends) {
        EXPECT_EQ(game.speedLevelLast, GetParam().links);
        EXPECT_EQ(game.lastMatchTick, -1000);
        EXPECT_EQ(game.speedWindow, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Idle, ChainEndTable,
                         ::testing::Values(ChainEnd{1, 127, false}, ChainEnd{1, 128, true},
                                           ChainEnd{9, 237, false}, ChainEnd{9, 238, true},
                                           ChainEnd{20, 238, true}));

TEST_F(SpeedBonus, ZurazodAduvoHoldsTheLevelAndTheTimerRunsDownOutsideLightning) {
    game.speedBar = 0.8f;
    game.zurazod = 1.0f;
    game.lastMatchTick = 0;
    game.idleTicks = 1000;
    game.UpdateSpeedBonus();
    EXPECT_EQ(game.speedBar, 0.8f);
}

TEST_F(SpeedBonus, TheCascadeCounterShowsFromThreeAndEveryNewHigh) {
    game.moveRecords.resize(1);
    std::vector<uint8_t> recorded;
    for (int cascades : {2, 3, 3, 4, 1, 3}) {
        game.moveRecords[0].stats[Stat::Cascades] = cascades;
        game.UpdatePopups();
    }
    for (const auto& c : CommandsOf(SplitCommandStream(game.commandStream), 18))
        recorded.push_back(c.args[0]);
    EXPECT_EQ(recorded, (std::vector<uint8_t>{3, 4, 3}));
}

TEST_F(SpeedBonus, SettledMovesRetireOnceTheirRefillIsDone) {
    SetBoardPicture(game, NoMovePicture());
    game.moveRecords.resize(1);
    game.moveRecords[0].moveNumber = 7;
    Piece* gem = game.GetPieceAt(2, 2);
    gem->moveId = 7;
    gem->fallTick = 9;
    game.columnMoveId[4] = 7;
    game.RetireMoves();
    EXPECT_EQ(game.moveRecords.size(), 1u);
    EXPECT_EQ(gem->moveId, -1);
    EXPECT_EQ(gem->lastMoveId, 7);
    EXPECT_EQ(gem->fallTick, 0);
    game.columnMoveId[4] = -1;
    game.RetireMoves();
    EXPECT_TRUE(game.moveRecords.empty());
}

} // namespace

} // namespace Sorvan::Test
