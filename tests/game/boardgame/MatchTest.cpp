#include "game/boardgame/BoardGame.h"
#include "tests/game/boardgame/HeardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

constexpr int kTick = 50;

int Cell(int col, int row) {
    return row * 8 + col;
}

struct MatchCase {
    const char* name;
    std::vector<std::string> picture;
    int swapA = -1, swapB = -1; // cells of the dragged gem and its partner, after the exchange
    bool tipWanted = false;
    int result;
    int score;
    std::vector<std::pair<int, std::string>> after; // cells and their tokens after the call
    std::vector<std::vector<int>> matchSets;        // per command 2: flags, [depth], n, cell, special...
    std::vector<BoardSound> sounds;                 // played, in this order (others may come between)
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

// Each shape is matched once by the match finder: its result, its points, the gems it makes
// special and the command 2 records it writes.
TEST_P(MatchTable, FindMatches) {
    const MatchCase& c = GetParam();
    HeardGame board;
    board.tipsSeenMask = c.tipWanted ? 0 : ~0u;
    SetBoardPicture(board, c.picture);
    board.tickCount = kTick;
    board.lastCommandTick = kTick;
    Piece* a = c.swapA >= 0 ? board.grid[c.swapA] : nullptr;
    Piece* b = c.swapB >= 0 ? board.grid[c.swapB] : nullptr;
    if (a) {
        a->fallTick = kTick - 1;
        a->swapTick = kTick;
    }
    if (b) {
        b->fallTick = kTick - 2;
        b->swapTick = kTick;
    }
    EXPECT_EQ(board.FindMatches(a != nullptr, a, b), c.result);
    EXPECT_EQ(board.score, c.score);
    for (const auto& [cell, token] : c.after)
        EXPECT_EQ(PieceToken(board.grid[cell]), token) << "cell " << cell;
    std::vector<std::vector<int>> sets;
    for (const StreamCommand& cmd : CommandsOf(SplitCommandStream(board.commandStream), 2))
        sets.emplace_back(cmd.args.begin(), cmd.args.end());
    EXPECT_EQ(sets, c.matchSets);
    size_t at = 0;
    for (const HeardGame::Sound& s : board.sounds)
        if (at < c.sounds.size() && s.sound == c.sounds[at]) ++at;
    EXPECT_EQ(at, c.sounds.size()) << "sounds played out of order or missing";
}

const std::vector<std::string>& kChecker = CheckerPicture();

std::vector<std::string> With(std::vector<std::pair<int, const char*>> cells) {
    std::vector<std::string> rows = kChecker;
    for (auto [cell, token] : cells) {
        std::vector<std::string> tokens;
        std::string row = rows[cell / 8], t;
        for (char ch : row + " ") {
            if (ch == ' ') {
                tokens.push_back(t);
                t.clear();
            } else {
                t += ch;
            }
        }
        tokens[cell % 8] = token;
        std::string joined;
        for (size_t i = 0; i < tokens.size(); ++i)
            joined += (i ? " " : "") + tokens[i];
        rows[cell / 8] = joined;
    }
    return rows;
}

constexpr BoardSound kCombo2 = NthSound(BoardSound::Combo1, 1);
constexpr BoardSound kDoubleSet = BoardSound::DoubleSet;

const MatchCase kMatchCases[] = {
    {"ThreeInARow",
     With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     50,
     {{Cell(0, 7), "r"}, {Cell(2, 7), "r"}},
     {{0, 0, 3, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 0}},
     {kCombo2}},
    {"FourInARowBySwapMakesDivurAdazOnDraggedGem",
     With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}, {Cell(2, 6), "y"}}),
     Cell(2, 7),
     Cell(2, 6),
     false,
     1,
     100,
     {{Cell(2, 7), "r*"}},
     {{3, 4, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 1, Cell(3, 7), 0}},
     {kCombo2}},
    {"FiveInARowMakesVevoziziza",
     With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}, {Cell(4, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     500,
     {{Cell(2, 7), "V"}},
     {{0, 0, 5, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 3, Cell(3, 7), 0, Cell(4, 7), 0}},
     {kCombo2}},
    {"LShapeMakesVaroRadeOnSharedGem",
     With({{Cell(0, 5), "r"}, {Cell(0, 6), "r"}, {Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     100,
     {{Cell(0, 7), "r+"}},
     {{0, 0, 3, Cell(0, 5), 0, Cell(0, 6), 0, Cell(0, 7), 2},
      {0, 0, 3, Cell(0, 7), 2, Cell(1, 7), 0, Cell(2, 7), 0}},
     {kDoubleSet, kCombo2}},
    {"TShapeMakesVaroRadeOnSharedGem",
     With({{Cell(2, 5), "r"}, {Cell(2, 6), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     100,
     {{Cell(2, 7), "r+"}},
     {{0, 0, 3, Cell(2, 5), 0, Cell(2, 6), 0, Cell(2, 7), 2},
      {0, 0, 3, Cell(1, 7), 0, Cell(2, 7), 2, Cell(3, 7), 0}},
     {kDoubleSet, kCombo2}},
    {"VerticalFourCrossingHorizontalThree",
     With({{Cell(3, 4), "r"},
           {Cell(3, 5), "r"},
           {Cell(3, 6), "r"},
           {Cell(3, 7), "r"},
           {Cell(2, 7), "r"},
           {Cell(4, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     150,
     {{Cell(3, 7), "r+"}, {Cell(3, 6), "r*"}},
     {{0, 0, 4, Cell(3, 4), 0, Cell(3, 5), 0, Cell(3, 6), 1, Cell(3, 7), 2},
      {0, 0, 3, Cell(2, 7), 0, Cell(3, 7), 2, Cell(4, 7), 0}},
     {kDoubleSet, kCombo2}},
    {"CaughtDivurAdaz",
     With({{Cell(0, 7), "r*"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     50,
     {{Cell(0, 7), "r*"}},
     {{0, 0, 3, Cell(0, 7), 1, Cell(1, 7), 0, Cell(2, 7), 0}},
     {kCombo2}},
    {"VaroRadeInALineFires",
     With({{Cell(0, 7), "r+"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}),
     -1,
     -1,
     false,
     1,
     50,
     {{Cell(0, 7), "r+"}},
     {{8, 0, 3, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 0}},
     {kCombo2}},
    {"FourHeldForAFirstTip",
     With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}}),
     -1,
     -1,
     true,
     1,
     0,
     {{Cell(2, 7), "r"}},
     {{4, 0, 4, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 0, Cell(3, 7), 0}},
     {}},
    {"VevozizizasNeverLineUp",
     With({{Cell(0, 7), "V"}, {Cell(1, 7), "V"}, {Cell(2, 7), "V"}}),
     -1,
     -1,
     false,
     0,
     0,
     {},
     {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Shapes, MatchTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Matches : public ::testing::Test {
protected:
    Matches() {
        board.tipsSeenMask = ~0u;
        board.tickCount = kTick;
        board.lastCommandTick = kTick;
    }
    HeardGame board;
};

TEST_F(Matches, LineWaitingOnFallingGemIsDeferredAndTheSwapUndecided) {
    SetBoardPicture(board,
                    With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}}));
    Piece* falling = board.grid[Cell(3, 7)];
    falling->y -= 40;
    falling->fallSpeed = 3;
    Piece* a = board.grid[Cell(1, 7)];
    a->swapTick = kTick;
    a->moveId = 7;
    EXPECT_EQ(board.FindMatches(true, a, board.grid[Cell(1, 6)]), 2);
    for (int col = 0; col < 4; ++col) {
        Piece* g = board.grid[Cell(col, 7)];
        EXPECT_EQ(g->moveId, 7);
        EXPECT_NE(g->scaleCurve.mCurveType, CurvedVal::CURVE_DEFINITION);
    }
    EXPECT_EQ(board.score, 0);
    EXPECT_EQ(board.nextGroupId, 1); // the deferred line took a match id
}

TEST_F(Matches, CaughtDivurAdazExplodesNextTickAndTheLineSlidesIntoIt) {
    SetBoardPicture(board, With({{Cell(0, 7), "r*"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}));
    board.FindMatches(false, nullptr, nullptr);
    Piece* flame = board.grid[Cell(0, 7)];
    EXPECT_EQ(flame->destroyCountdown, 1);
    EXPECT_NE(flame->scaleCurve.mCurveType, CurvedVal::CURVE_DEFINITION);
    for (int col = 1; col < 3; ++col) {
        Piece* g = board.grid[Cell(col, 7)];
        EXPECT_EQ(g->destCol, 0);
        EXPECT_EQ(g->destRow, 7);
        EXPECT_TRUE(g->moveCurve.IsActive());
    }
}

TEST_F(Matches, VaroRadeInALineStartsItsZapAndFreezesTheLine) {
    SetBoardPicture(board, With({{Cell(0, 7), "r+"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}}));
    board.FindMatches(false, nullptr, nullptr);
    ASSERT_EQ(board.zaps.size(), 1u);
    EXPECT_EQ(board.zaps[0]->kind, 2);
    EXPECT_EQ(board.gameStats[Stat::VaroRadeDetonated], 1);
    for (int col = 0; col < 3; ++col) {
        EXPECT_FALSE(board.grid[Cell(col, 7)]->canMatch);
        EXPECT_EQ(board.grid[Cell(col, 7)]->scaleCurve.GetValue(), 1.0);
    }
    auto zaps = CommandsOf(SplitCommandStream(board.commandStream), 14);
    ASSERT_EQ(zaps.size(), 1u);
    EXPECT_EQ(zaps[0].args, std::vector<uint8_t>{static_cast<uint8_t>(Cell(0, 7))});
}

TEST_F(Matches, HeldLineQueuesTheTipAndFreezesItsGems) {
    board.tipsSeenMask = 0;
    SetBoardPicture(board,
                    With({{Cell(0, 7), "r"}, {Cell(1, 7), "r"}, {Cell(2, 7), "r"}, {Cell(3, 7), "r"}}));
    EXPECT_EQ(board.FindMatches(false, nullptr, nullptr), 1);
    ASSERT_EQ(board.tipQueue.size(), 1u);
    EXPECT_EQ(board.tipQueue[0].kind, 1);
    EXPECT_EQ(board.tipsSeenMask, 1u << 1);
    for (int col = 0; col < 4; ++col)
        EXPECT_TRUE(board.grid[Cell(col, 7)]->tipHold);
    EXPECT_EQ(board.gameStats[Stat::GemsCleared], 0);
}

// A line through a gem that an earlier line holds for a tip is held with it: the held gem becomes no
// Varo Rade while its tip waits, and neither line scores.
TEST_F(Matches, ALineThroughAHeldGemIsHeldWithIt) {
    board.tipsSeenMask = ~(1u << 1); // only the Divur Adaz tip is wanted
    const std::vector<int> cells = {Cell(1, 4), Cell(1, 5), Cell(1, 6), Cell(1, 7), Cell(0, 7), Cell(2, 7)};
    std::vector<std::pair<int, const char*>> tokens;
    for (int cell : cells)
        tokens.emplace_back(cell, "r");
    SetBoardPicture(board, With(tokens));
    Piece* crossing = board.grid[Cell(1, 7)];
    EXPECT_EQ(board.FindMatches(false, nullptr, nullptr), 1);
    ASSERT_EQ(board.tipQueue.size(), 1u);
    EXPECT_EQ(board.tipQueue[0].kind, 1);
    EXPECT_EQ(board.tipQueue[0].gemId, crossing->id);
    EXPECT_EQ(crossing->kind, 0u);
    EXPECT_EQ(board.gameStats[Stat::VaroRadeMade], 0);
    EXPECT_EQ(board.score, 0);
    for (int cell : cells)
        EXPECT_TRUE(board.grid[cell]->tipHold) << "cell " << cell;
    std::vector<std::vector<int>> sets;
    for (const StreamCommand& cmd : CommandsOf(SplitCommandStream(board.commandStream), 2))
        sets.emplace_back(cmd.args.begin(), cmd.args.end());
    const std::vector<std::vector<int>> held = {
        {4, 0, 4, Cell(1, 4), 0, Cell(1, 5), 0, Cell(1, 6), 0, Cell(1, 7), 0},
        {4, 0, 3, Cell(0, 7), 0, Cell(1, 7), 0, Cell(2, 7), 0}};
    EXPECT_EQ(sets, held);
}

TEST_F(Matches, RunTestsSeeLinesOfThreeAndNewMultiplierGems) {
    SetBoardPicture(board, kChecker);
    EXPECT_FALSE(board.HasMatch());
    SetBoardPicture(board, With({{Cell(5, 0), "r"}, {Cell(5, 1), "r"}, {Cell(5, 2), "r"}}));
    EXPECT_TRUE(board.HasMatch());
    EXPECT_FALSE(board.MatchesNewMultiplierGem());
    board.grid[Cell(5, 1)]->kind = KIND_MULTIPLIER;
    board.grid[Cell(5, 1)]->birthTick = kTick;
    EXPECT_TRUE(board.MatchesNewMultiplierGem());
    board.grid[Cell(5, 1)]->birthTick = kTick - 1;
    EXPECT_FALSE(board.MatchesNewMultiplierGem());
    // An empty cell and a gem of no colour break a run.
    SetBoardPicture(board,
                    With({{Cell(0, 0), "r"}, {Cell(1, 0), "."}, {Cell(2, 0), "r"}, {Cell(3, 0), "r"}}));
    EXPECT_FALSE(board.HasMatch());
}

} // namespace

} // namespace Sorvan::Test
