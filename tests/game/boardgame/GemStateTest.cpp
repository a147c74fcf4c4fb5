#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

// A curve of the kind a gem's slide and its shrinking run on.
const char kSlide[] = "b+0,1,0.033333,1,~zL>         %]Bt(|#:M@";

SwapAnim SwapOf(Piece* a, Piece* b) {
    SwapAnim swap;
    swap.pieceA = a;
    swap.pieceB = b;
    return swap;
}

// What one gem's state (or the board's) means to the rules: the gem at rest, the gem ready to match,
// the board quiet, the board settled, and the one move of SingleMovePicture, whose line runs through the
// gem.
struct StateCase {
    const char* name;
    void (*make)(LoneGame& game, Piece* gem);
    bool atRest, ready, quiet, settled, move;
};

const StateCase kStates[] = {
    {"AtRest", [](LoneGame&, Piece*) {}, true, true, true, true, true},
    {"Falling", [](LoneGame&, Piece* gem) { gem->fallSpeed = 1; }, false, true, false, false, true},
    {"AboveItsCell", [](LoneGame&, Piece* gem) { gem->y -= 10; }, false, true, false, false, true},
    {"Sliding",
     [](LoneGame&, Piece* gem) {
         gem->moveCurve.SetDefinition(kSlide);
         gem->moveCurve.Step();
     },
     false, false, false, false, false},
    {"Shrinking", [](LoneGame&, Piece* gem) { gem->scaleCurve.SetDefinition(kSlide); }, false, false, false,
     false, false},
    {"AboutToGoOff", [](LoneGame&, Piece* gem) { gem->destroyCountdown = 2; }, false, false, false, false,
     false},
    {"UnableToMatch", [](LoneGame&, Piece* gem) { gem->canMatch = false; }, false, false, false, false,
     false},
    {"AMysteryGem", [](LoneGame&, Piece* gem) { gem->kind |= KIND_MYSTERY; }, false, false, false, false,
     false},
    // A swap under way keeps the board settled: its gems are where the player put them.
    {"InASwapUnderWay",
     [](LoneGame& game, Piece* gem) { game.swapAnims.push_back(SwapOf(gem, game.GetPieceAt(4, 1))); }, false,
     false, false, true, false},
    {"InASwapBouncingBack",
     [](LoneGame& game, Piece* gem) {
         game.swapAnims.push_back(SwapOf(gem, game.GetPieceAt(4, 1)));
         game.swapAnims.back().forward = false;
     },
     false, true, false, true, true},
    {"InASwapWaitingForItsLine",
     [](LoneGame& game, Piece* gem) {
         game.swapAnims.push_back(SwapOf(gem, game.GetPieceAt(4, 1)));
         game.swapAnims.back().finished = true;
     },
     false, true, false, true, true},
    {"InASwapThatStandsExchanged",
     [](LoneGame& game, Piece* gem) {
         game.swapAnims.push_back(SwapOf(gem, game.GetPieceAt(4, 1)));
         game.swapAnims.back().exchanged = true;
     },
     true, true, true, true, true},
    {"GemsPending", [](LoneGame& game, Piece*) { game.pendingCount = 1; }, true, true, false, false, true},
    {"ALineOnTheBoard",
     [](LoneGame& game, Piece*) {
         for (int col = 5; col < 8; ++col)
             game.GetPieceAt(7, col)->colour = 3;
     },
     true, true, false, false, true},
};

class GemStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(GemStateTable, RestReadinessQuietSettledAndTheMove) {
    const StateCase& c = GetParam();
    LoneGame game;
    SetBoardPicture(game, SingleMovePicture());
    Piece* gem = game.GetPieceAt(3, 1);
    c.make(game, gem);
    EXPECT_EQ(game.IsPieceAtRest(gem), c.atRest);
    EXPECT_EQ(game.IsPieceReadyToMatch(gem), c.ready);
    EXPECT_EQ(game.IsBoardQuiet(), c.quiet);
    EXPECT_EQ(game.IsSettled(), c.settled);
    EXPECT_EQ(game.FindMove(nullptr, false, nullptr), c.move);
    EXPECT_EQ(game.FindMove(nullptr, true, nullptr), c.move);
}

INSTANTIATE_TEST_SUITE_P(States, GemStateTable, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

// Only a swap under way counts as active: one bouncing back, one waiting for its line and one whose
// gems stand exchanged do not, and an exchanged one holds neither gem.
TEST(GemState, WhichSwapsHoldTheirGems) {
    LoneGame game;
    SetBoardPicture(game, OneMovePicture());
    Piece* a = game.GetPieceAt(3, 3);
    Piece* b = game.GetPieceAt(3, 4);
    Piece* other = game.GetPieceAt(5, 5);
    struct Case {
        const char* what;
        bool forward, finished, exchanged;
        bool held, active;
    };
    const Case cases[] = {{"under way", true, false, false, true, true},
                          {"bouncing back", false, false, false, true, false},
                          {"waiting for its line", true, true, false, true, false},
                          {"bounced back and finished", false, true, false, true, false},
                          {"exchanged", true, false, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.swapAnims = {SwapOf(a, b)};
        game.swapAnims[0].forward = c.forward;
        game.swapAnims[0].finished = c.finished;
        game.swapAnims[0].exchanged = c.exchanged;
        for (Piece* gem : {a, b}) {
            EXPECT_EQ(game.IsPieceInSwap(gem, false), c.held);
            EXPECT_EQ(game.IsPieceInSwap(gem, true), c.active);
        }
        EXPECT_FALSE(game.IsPieceInSwap(other, false));
    }
    // A gem swapped into an empty cell is held alone.
    game.swapAnims = {SwapOf(other, nullptr)};
    EXPECT_TRUE(game.IsPieceInSwap(other, true));
    EXPECT_FALSE(game.IsPieceInSwap(a, false));
}

} // namespace

} // namespace Sorvan::Test
