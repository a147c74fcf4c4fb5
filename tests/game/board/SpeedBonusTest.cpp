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
    }
    FakeBoardHost host;
    WidgetManager manager{nullptr};
    BotBoard board;
};

// Reaching the top of the bar, the screen shows and says Zurazod Aduvo (the rule's own part plays on the
// game alone).
TEST_F(SpeedBonus, ReachingTheTopAnnouncesZurazodAduvo) {
    DistinctSoundIds ids;
    board.game->speedLevel = 20;
    board.game->speedBar = 0.99f;
    board.game->lastMatchTick = 0;
    board.game->speedWindow = 50;
    MatchedMoveAfter(10);
    EXPECT_EQ(board.game->zurazod, 1.0f);
    EXPECT_EQ(board.complementIndex[0], 6);
    EXPECT_EQ(host.voices.back(), SOUND_VOICE_ZURAZODADUVO);
    EXPECT_EQ(host.CountSound(SOUND_FLAMEBONUS), 1);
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
