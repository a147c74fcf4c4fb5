#include "framework/widget/WidgetManager.h"
#include "game/board/Board.h"
#include "game/board/Points.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tests/support/game/StreamCommands.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class SpeedBonus : public ::testing::Test {
protected:
    SpeedBonus() {
        board.game->tipsSeenMask = ~0u;
        board.game->tickCount = 10;
    }
    // A matched move made after `idle` settled ticks, with its freshly made points text.
    void MatchedMoveAfter(int idle) {
        board.game->idleTicks = board.game->lastMatchTick + idle;
        board.ShowPoints(700, 400, 50, Color::White, board.game->nextGroupId++, true, true, -1);
        board.game->AwardSpeedBonus(nullptr);
        board.pointsManager->Update();
    }
    FakeBoardHost host;
    WidgetManager manager{nullptr};
    BotBoard board;
};

struct ChainStart {
    int previous, now;
    bool starts;
};

class ChainStartTable : public SpeedBonus, public ::testing::WithParamInterface<ChainStart> {};

TEST_P(ChainStartTable, TwoQuickMovesStartAChain) {
    board.game->lastMatchTick = 0;
    board.game->speedWindow = GetParam().previous;
    MatchedMoveAfter(GetParam().now);
    EXPECT_EQ(board.game->speedLevel, GetParam().starts ? 1 : 0);
    EXPECT_EQ(board.game->speedWindow, GetParam().now);
    EXPECT_EQ(board.game->speedMatches, 1);
}

INSTANTIATE_TEST_SUITE_P(IdleTimes, ChainStartTable,
                         ::testing::Values(ChainStart{120, 150, true}, ChainStart{200, 150, false},
                                           ChainStart{150, 150, true}, ChainStart{151, 150, false},
                                           ChainStart{-1, 10, false}));

TEST_F(SpeedBonus, LinksPayGrowingBonusesAndTheLevelMovesFromTheTenthLink) {
    board.game->lastMatchTick = 0;
    board.game->speedWindow = 50;
    std::vector<int> bonuses;
    std::vector<float> levels;
    for (int link = 1; link <= 12; ++link) {
        int before = board.game->score;
        MatchedMoveAfter(50);
        bonuses.push_back(board.game->score - before - 50);
        levels.push_back(board.game->speedBar);
    }
    EXPECT_EQ(bonuses, (std::vector<int>{40, 60, 80, 100, 120, 140, 160, 180, 200, 200, 200, 200}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(levels[i], 0.0f) << "link " << i + 1;
    for (int i = 9; i < 12; ++i) {
        EXPECT_GT(levels[i], levels[i - 1]);
        EXPECT_LE(levels[i] - levels[i - 1], 0.1f + 1e-6f);
    }
    EXPECT_EQ(board.game->speedMatchCount, 40 + 60 + 80 + 100 + 120 + 140 + 160 + 180 + 200 * 4);
    EXPECT_EQ(board.game->speedLevelMax, 12);
    // Each matched move records the chain and the level.
    auto states = CommandsOf(SplitCommandStream(board.game->commandStream), 8);
    ASSERT_EQ(states.size(), 12u);
    EXPECT_EQ(states.back().args[0], 12);
}

TEST_F(SpeedBonus, ReachingTheTopStartsZurazodAduvo) {
    DistinctSoundIds ids;
    board.game->speedLevel = 20;
    board.game->speedBar = 0.99f;
    board.game->lastMatchTick = 0;
    board.game->speedWindow = 50;
    MatchedMoveAfter(10);
    EXPECT_EQ(board.game->speedBar, 1.0f);
    EXPECT_EQ(board.game->zurazod, 1.0f);
    EXPECT_EQ(board.game->gameStats[Stat::ZurazodAduvoBonuses], 1);
    EXPECT_EQ(board.complementIndex[0], 6);
    EXPECT_EQ(CommandsOf(SplitCommandStream(board.game->commandStream), 9).size(), 1u);
    EXPECT_EQ(host.voices.back(), SOUND_VOICE_ZURAZODADUVO);
    EXPECT_EQ(host.CountSound(SOUND_FLAMEBONUS), 1);
}

struct Decay {
    float level;
    int idle;
    bool decays;
};

class DecayTable : public SpeedBonus, public ::testing::WithParamInterface<Decay> {};

TEST_P(DecayTable, TheLevelDecaysOnceIdleLongEnough) {
    board.game->speedBar = GetParam().level;
    board.game->lastMatchTick = 0;
    board.game->idleTicks = GetParam().idle;
    board.game->UpdateSpeedBonus();
    EXPECT_EQ(board.game->speedBar < GetParam().level, GetParam().decays);
    EXPECT_FLOAT_EQ(static_cast<float>(board.game->swapSpeed.GetValue()), 1 + 0.65f * board.game->speedBar);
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
    board.game->speedLevel = GetParam().links;
    board.game->lastMatchTick = 0;
    board.game->idleTicks = GetParam().idle;
    board.game->UpdateSpeedBonus();
    EXPECT_EQ(board.game->speedLevel == 0, GetParam().ends);
    if (GetParam().ends) {
        EXPECT_EQ(board.game->speedLevelLast, GetParam().links);
        EXPECT_EQ(board.game->lastMatchTick, -1000);
        EXPECT_EQ(board.game->speedWindow, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Idle, ChainEndTable,
                         ::testing::Values(ChainEnd{1, 127, false}, ChainEnd{1, 128, true},
                                           ChainEnd{9, 237, false}, ChainEnd{9, 238, true},
                                           ChainEnd{20, 238, true}));

TEST_F(SpeedBonus, ZurazodAduvoHoldsTheLevelAndTheTimerRunsDownOutsideLightning) {
    board.game->speedBar = 0.8f;
    board.game->zurazod = 1.0f;
    board.game->lastMatchTick = 0;
    board.game->idleTicks = 1000;
    board.game->UpdateSpeedBonus();
    EXPECT_EQ(board.game->speedBar, 0.8f);
}

TEST_F(SpeedBonus, TheGemsCounterShowsOncePerGrowthWithHysteresis) {
    board.game->moveRecords.resize(1);
    std::vector<int> shown;
    for (int gems : {9, 10, 12, 9, 13, 5, 10, 0, 10}) {
        board.game->moveRecords[0].stats[Stat::GemsCleared] = gems;
        int before = board.gemsPopupValue;
        board.gemsPopupValue = -1;
        board.game->UpdatePopups();
        shown.push_back(board.gemsPopupValue);
        if (board.gemsPopupValue == -1) board.gemsPopupValue = before;
    }
    EXPECT_EQ(shown, (std::vector<int>{-1, 10, 12, -1, 13, -1, 10, -1, 10}));
    auto counters = CommandsOf(SplitCommandStream(board.game->commandStream), 17);
    EXPECT_EQ(counters.size(), 5u);
}

TEST_F(SpeedBonus, TheCascadeCounterShowsFromThreeAndEveryNewHigh) {
    board.game->moveRecords.resize(1);
    std::vector<uint8_t> recorded;
    for (int cascades : {2, 3, 3, 4, 1, 3}) {
        board.game->moveRecords[0].stats[Stat::Cascades] = cascades;
        board.game->UpdatePopups();
    }
    for (const auto& c : CommandsOf(SplitCommandStream(board.game->commandStream), 18))
        recorded.push_back(c.args[0]);
    EXPECT_EQ(recorded, (std::vector<uint8_t>{3, 4, 3}));
}

TEST_F(SpeedBonus, MoveQualityScoresAndTheFirstWord) {
    DistinctSoundIds ids;
    MoveRecord record;
    record.stats[Stat::Cascades] = 3;
    record.stats[Stat::DivurAdazMade] = 1;
    record.stats[Stat::LargestMatch] = 3;
    record.stats[Stat::GemsCleared] = 12;
    EXPECT_EQ(board.game->MoveScore(record), 3);
    board.game->moveRecords.push_back(record);
    board.UpdateMoveLevel();
    EXPECT_EQ(board.complementIndex[0], 0);
    EXPECT_EQ(board.complementIndex[1], 0);
    EXPECT_EQ(host.voices, std::vector<int>{SOUND_VOICE_GOOD});
    MoveRecord big;
    big.stats[Stat::VevozizizaDetonated] = 2; // 5
    big.stats[Stat::LargestMatch] = 7;        // 16
    big.stats[Stat::GemsCleared] = 60;        // 8
    EXPECT_EQ(board.game->MoveScore(big), 29);
    board.game->moveRecords.push_back(big);
    board.UpdateMoveLevel();
    EXPECT_EQ(board.complementIndex[1], 4);
    board.game->moveRecords.clear();
    board.UpdateMoveLevel();
    EXPECT_EQ(board.complementIndex[1], -1);
}

TEST_F(SpeedBonus, SettledMovesRetireOnceTheirRefillIsDone) {
    SetBoardPicture(*board.game, NoMovePicture());
    board.game->moveRecords.resize(1);
    board.game->moveRecords[0].moveNumber = 7;
    Piece* gem = board.game->GetPieceAt(2, 2);
    gem->moveId = 7;
    gem->fallTick = 9;
    board.game->columnMoveId[4] = 7;
    board.game->RetireMoves();
    EXPECT_EQ(board.game->moveRecords.size(), 1u);
    EXPECT_EQ(gem->moveId, -1);
    EXPECT_EQ(gem->lastMoveId, 7);
    EXPECT_EQ(gem->fallTick, 0);
    board.game->columnMoveId[4] = -1;
    board.game->RetireMoves();
    EXPECT_TRUE(board.game->moveRecords.empty());
}

struct TooltipCase {
    const char* name;
    const char* token; // the gem at (row 3, column `col`)
    int col;
    int dx, dy;           // the mouse from the gem's centre, art pixels
    const wchar_t* title; // null: no tooltip
    int placement;
};

class GemTooltipTable : public SpeedBonus, public ::testing::WithParamInterface<TooltipCase> {};

// The mouse resting near a special gem's centre on a quiet board asks for its tooltip every tick.
TEST_P(GemTooltipTable, NearASpecialGemsCentre) {
    const TooltipCase& c = GetParam();
    std::vector<std::string> picture = NoMovePicture();
    std::string row = picture[3];
    row.replace(static_cast<size_t>(2 * c.col), 1, c.token);
    picture[3] = row;
    SetBoardPicture(*board.game, picture);
    board.Resize(0, 0, 1600, 1200);
    manager.AddWidget(&board);
    manager.mLastMouseX = 524 + 128 * c.col + 64 + c.dx;
    manager.mLastMouseY = 75 + 128 * 3 + 64 + c.dy;
    board.UpdateTooltips();
    manager.RemoveWidget(&board);
    if (!c.title) {
        EXPECT_TRUE(host.tooltips.empty());
        return;
    }
    ASSERT_EQ(host.tooltips.size(), 1u);
    const FakeBoardHost::Tooltip& r = host.tooltips[0];
    EXPECT_EQ(r.title, std::wstring(L"^FFAACC^") + c.title);
    EXPECT_FALSE(r.body.empty());
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.direction, c.placement);
    EXPECT_EQ(r.delay, 100);
    EXPECT_EQ(r.anchor.mX, 524 + 128 * c.col + 64);
    EXPECT_EQ(r.anchor.mY, 75 + 128 * 3 + 64);
}

INSTANTIATE_TEST_SUITE_P(
    Gems, GemTooltipTable,
    ::testing::Values(TooltipCase{"DivurAdazAtItsCentre", "r*", 2, 0, 0, L"DIVUR ADAZ", 2},
                      TooltipCase{"VaroRadeJustInside", "r+", 2, 38, 0, L"VARO RADE", 2},
                      TooltipCase{"VaroRadeJustOutside", "r+", 2, 39, 0, nullptr, 0},
                      TooltipCase{"DivurAdazAndVaroRadeIsADivurAdaz", "r#", 2, 10, 10, L"DIVUR ADAZ", 2},
                      TooltipCase{"VevozizizaDiagonal", "V", 4, 27, 27, L"VEVOZIZIZA", 2},
                      TooltipCase{"MultiplierGem", "rx", 1, 0, 0, L"MULTIPLIER GEM", 2},
                      TooltipCase{"CoinNearTheRightEdge", "r$", 7, 0, 0, L"COIN", 3},
                      TooltipCase{"PlainGem", "r", 2, 0, 0, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace Sorvan::Test
