#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/Points.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorvan::Test {

namespace {

class FactorFiveGame : public BotGame {
public:
    float GetPointsFactor() override { return 5.0f; }
};

class FactorFive : public BotBoard {
public:
    FactorFive() : BotBoard(std::make_unique<FactorFiveGame>()) {}
};

const std::vector<std::string>& kCalm = NoMovePicture();

class Scoring : public ::testing::Test {
protected:
    Scoring() {
        board.game->tipsSeenMask = ~0u;
        board.game->tickCount = 10;
        SetBoardPicture(*board.game, kCalm);
    }
    FakeBoardHost host;
    BotBoard board;
};

TEST_F(Scoring, MultiplierAndPointsFactorScaleAnAwardCountedInStepsOfTenUnits) {
    FactorFive five;
    five.game->multiplier = 3;
    five.game->moveRecords.push_back(MoveRecord());
    five.game->moveRecords.back().moveNumber = 4;
    Points* text = five.AddPoints(600, 300, 50, Color::White, 2, true, true, 4);
    EXPECT_EQ(five.game->score, 750);
    EXPECT_EQ(five.game->gameStats[Stat::Points], 750);
    EXPECT_EQ(five.game->moveRecords[0].stats[Stat::Points], 750);
    EXPECT_EQ(host.profile.stats[Stat::Points], 750);
    // The level points grow step by step, each step of ten units (50 points) on the move's running total.
    int level = 0;
    for (int cur = 0; cur < 150; cur += 10)
        level += static_cast<int>((std::pow(cur + 10, 0.8) - std::pow(cur, 0.8)) * 3);
    EXPECT_EQ(five.game->levelPoints, level);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, 750);
    EXPECT_EQ(text->raw, 50);
    EXPECT_EQ(text->text, L"750");
}

TEST_F(Scoring, NothingForNoPointsAndNoTextOffTheScreen) {
    EXPECT_EQ(board.AddPoints(600, 300, 0, Color::White, -1, true, true, -1), nullptr);
    EXPECT_EQ(board.game->score, 0);
    EXPECT_EQ(board.game->gameStats[Stat::Points], 0);
    EXPECT_EQ(board.AddPoints(-1, 300, 20, Color::White, -1, true, true, -1), nullptr);
    EXPECT_EQ(board.game->score, 20);
    EXPECT_EQ(board.game->gameStats[Stat::Points], 20);
    EXPECT_TRUE(board.pointsManager->texts.empty());
}

TEST_F(Scoring, AwardsOfOneGroupMergeIntoOneGrowingText) {
    Points* first = board.AddPoints(600, 300, 100, Color::White, 9, true, true, -1);
    float scale = first->targetScale;
    board.pointsManager->Update();
    Points* second = board.AddPoints(900, 500, 40, Color::White, 9, true, true, -1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(board.pointsManager->texts.size(), 1u);
    EXPECT_EQ(first->value, 140);
    EXPECT_EQ(first->text, L"140");
    EXPECT_EQ(first->raw, 140);
    EXPECT_FLOAT_EQ(first->targetScale, scale + 0.05f);
    EXPECT_EQ(first->x, 600); // a merged text stays where it was
    EXPECT_EQ(first->fade, 1.0f);
    EXPECT_EQ(first->life, 1.0f);
    board.AddPoints(600, 300, 10, Color::White, 10, true, true, -1);
    EXPECT_EQ(board.pointsManager->texts.size(), 2u);
}

// The screen draws the texts the game counts: the same values, gone at the same update.
TEST_F(Scoring, TheScreensTextsAreTheGamesForTheirWholeLife) {
    board.AddPoints(600, 300, 100, Color::White, 4, true, true, -1);
    board.AddPoints(900, 500, 40, Color::White, 4, true, true, -1);
    board.AddPoints(700, 400, 10, Color::White, -1, true, true, -1);
    const std::vector<PointsText>& counted = board.game->pointsTexts.All();
    for (int update = 0; update < 200; ++update) {
        ASSERT_EQ(board.pointsManager->texts.size(), counted.size()) << "update " << update;
        for (size_t i = 0; i < counted.size(); ++i) {
            const Points& shown = *board.pointsManager->texts[i];
            EXPECT_EQ(shown.value, counted[i].value);
            EXPECT_EQ(shown.groupId, counted[i].group);
            EXPECT_EQ(shown.scale, counted[i].life.scale);
            EXPECT_EQ(shown.fade, counted[i].life.fade);
        }
        if (update == 50) board.AddPoints(600, 300, 20, Color::White, 4, true, true, -1);
        board.game->pointsTexts.Age();
        board.pointsManager->Update();
    }
    EXPECT_TRUE(counted.empty());
}

TEST_F(Scoring, TextsStartLowEnoughAndScaleWithTheirPoints) {
    Points* small = board.AddPoints(600, 30, 50, Color::White, -1, true, true, -1);
    EXPECT_EQ(small->y, 120);
    EXPECT_FLOAT_EQ(small->targetScale, 0.6f);
    Points* big = board.AddPoints(600, 300, 550, Color::White, -1, true, true, -1);
    EXPECT_FLOAT_EQ(big->targetScale, 1.0f);
    EXPECT_FLOAT_EQ(big->vy, std::min(0.962f, 0.46f + 0.0015f * 550));
}

TEST_F(Scoring, AMultiplierGemGivesThousandsBeyondTheMultiplier) {
    DistinctSoundIds ids;
    board.game->multiplier = 2;
    Piece* gem = board.game->GetPieceAt(3, 3);
    gem->kind = KIND_MULTIPLIER;
    gem->matchId = 5;
    board.game->PieceMatched(gem);
    EXPECT_EQ(board.game->multiplier, 3);
    EXPECT_EQ(board.game->score, 3000);
    EXPECT_EQ(board.soundQueue, std::vector<int>{SOUND_MULTIPLIER_UP2_2});
    EXPECT_EQ(board.multiplierSource[0], static_cast<int>(gem->x) + 64);
    board.game->timeUp = true;
    Piece* late = board.game->GetPieceAt(4, 4);
    late->kind = KIND_MULTIPLIER;
    board.game->PieceMatched(late);
    EXPECT_EQ(board.game->multiplier, 3);
    EXPECT_EQ(board.game->score, 3000 + 4000);
}

TEST_F(Scoring, ACoinPaysItsValueOnceAndPointsUnlessItWasFired) {
    DistinctSoundIds ids;
    Piece* coin = board.game->GetPieceAt(2, 2);
    coin->kind = KIND_COIN;
    coin->coinValue = 3;
    board.game->PieceMatched(coin);
    board.game->PieceMatched(coin);
    EXPECT_EQ(board.game->score, 250);
    EXPECT_EQ(board.game->gameStats[Stat::Coins], 100);
    EXPECT_EQ(board.game->coinsCollected, 100);
    EXPECT_EQ(host.profile.stats[Stat::Coins], 100);
    EXPECT_EQ(board.game->coinsInFlight, 1);
    EXPECT_EQ(board.game->gameStats[Stat::GemsCleared], 1);
    EXPECT_EQ(board.effectsAbove->CountEffects(FX_COIN_FLY), 1);
    EXPECT_EQ(host.CountSound(SOUND_COINS_CASHED), 1);
    Piece* fired = board.game->GetPieceAt(5, 5);
    fired->kind = KIND_COIN;
    fired->coinValue = 0;
    fired->fired = true;
    board.game->CollectCoin(fired);
    EXPECT_EQ(board.game->score, 250);
    EXPECT_EQ(board.game->gameStats[Stat::Coins], 110);
    // Signed in, the coins stay with the account rather than the profile.
    host.signedIn = true;
    board.game->CollectCoin(fired);
    EXPECT_EQ(host.profile.stats[Stat::Coins], 110);
    EXPECT_EQ(board.game->coinsCollected, 120);
}

TEST_F(Scoring, ACoinArrivingAtTheCounterShowsAHundred) {
    board.game->coinsInFlight = 1;
    board.OnCoinArrived();
    EXPECT_EQ(board.game->coinsShown, 100);
    EXPECT_EQ(board.game->coinsInFlight, 0);
    auto* fly = new CoinFlyEffect(&board, nullptr);
    EXPECT_EQ(fly->startX, 240);
    EXPECT_EQ(fly->startY, 260);
    board.game->coinsInFlight = 1;
    board.effectsAbove->AddEffect(fly);
    for (int i = 0; i < 150 && board.game->coinsInFlight; ++i)
        board.effectsAbove->Update();
    EXPECT_EQ(board.game->coinsInFlight, 0);
    EXPECT_EQ(board.game->coinsShown, 200);
    EXPECT_EQ(board.effectsAbove->CountEffects(FX_COIN_FLY), 0);
}

// A coin flies off its gem turned as it was on the gem, and goes on turning from there.
TEST_F(Scoring, ACoinFliesOffItsGemTurnedAsItWas) {
    Piece* gem = board.game->GetPieceAt(2, 3);
    gem->spin = 0.45f;
    CoinFlyEffect fly(&board, gem);
    EXPECT_FLOAT_EQ(fly.coinPhase, 0.45f);
    fly.Update();
    EXPECT_FLOAT_EQ(fly.coinPhase, 0.49f);
}

TEST_F(Scoring, StatisticsReachTheMoveTheGameAndTheProfile) {
    board.game->moveRecords.resize(2);
    board.game->moveRecords[0].moveNumber = 1;
    board.game->moveRecords[1].moveNumber = 2;
    board.game->AddStat(Stat::Matches, 2, 1, true);
    board.game->AddStat(Stat::Matches, 5, 2, false);
    board.game->MaxStat(Stat::LargestMatch, 4, 2);
    board.game->MaxStat(Stat::LargestMatch, 3, 2);
    EXPECT_EQ(board.game->gameStats[Stat::Matches], 7);
    EXPECT_EQ(host.profile.stats[Stat::Matches], 2);
    EXPECT_EQ(board.game->GetMoveStat(2, Stat::Matches), 5);
    EXPECT_EQ(board.game->GetMoveStat(3, Stat::Matches), 0);
    EXPECT_EQ(board.game->SumMoveStat(Stat::Matches), 7);
    EXPECT_EQ(board.game->MaxMoveStat(Stat::Matches), 5);
    EXPECT_EQ(board.game->GetMoveStat(2, Stat::LargestMatch), 4);
    board.game->replaying = true;
    board.game->AddStat(Stat::Matches, 1, -1, true);
    EXPECT_EQ(host.profile.stats[Stat::Matches], 2);
    board.game->moveRecords.clear();
    EXPECT_EQ(board.game->MaxMoveStat(Stat::Matches), 0);
}

TEST_F(Scoring, LevelPointsGrowWithTheLevel) {
    EXPECT_EQ(board.game->GetLevelPoints(), 2500);
    board.game->level = 2;
    EXPECT_EQ(board.game->GetLevelPoints(), 4000);
}

} // namespace

} // namespace Sorvan::Test
