#include "game/boardgame/BoardGame.h"
#include "game/boardgame/ZarnGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// No line; every move lies in the top row.
const std::vector<std::string> kOneMove = {
    "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
};

// A timed game alone, its board laid out, before its first tick.
struct TimedAlone : ZarnGame {
    TimedAlone() {
        tipsSeenMask = ~0u;
        SetBoardPicture(*this, kOneMove);
    }
};

struct HoldCase {
    const char* name;
    bool timed; // the timed game allows the pause; the base game never pauses
    std::function<void(BoardGame&)> set;
    int ticksRun;    // of 100 ticks, those that reached the clock
    float pauseFade; // after them
};

} // namespace

// What the screen gathers before each tick (the focus, the dialogs, the player's pause) and the game's
// own holds (the start countdown, a tip's rewind, a first-time tip's gem growing) hold a game alone's
// clock just as they hold the board on the screen: the pause fades in for 22 ticks first.
TEST(ClockHold, TheGameAloneHoldsItsClockForTheInputsOfItsTick) {
    const HoldCase cases[] = {
        {"nothing", true, [](BoardGame&) {}, 100, 0},
        {"focus lost", true, [](BoardGame& g) { g.tickInputs.hasFocus = false; }, 21, 1},
        {"options open", true, [](BoardGame& g) { g.tickInputs.optionsOpen = true; }, 21, 1},
        {"reset question", true, [](BoardGame& g) { g.tickInputs.resetOpen = true; }, 21, 1},
        {"paused by the player", true, [](BoardGame& g) { g.tickInputs.inputPaused = true; }, 21, 1},
        {"focus lost, base game", false, [](BoardGame& g) { g.tickInputs.hasFocus = false; }, 100, 0},
        {"focus lost, zooming out", true,
         [](BoardGame& g) {
             g.tickInputs.hasFocus = false;
             g.tickInputs.boardAtFullSize = false;
         },
         21, 1},
        {"help open", true, [](BoardGame& g) { g.tickInputs.helpOpen = true; }, 0, 0},
        {"help open, base game", false, [](BoardGame& g) { g.tickInputs.helpOpen = true; }, 0, 0},
        {"start countdown", true, [](BoardGame& g) { g.startCountdown = 60; }, 40, 0},
        {"tip rewinding", false, [](BoardGame& g) { g.rewinding = true; }, 0, 0},
        {"tip gem growing", false,
         [](BoardGame& g) {
             Piece* gem = g.GetPieceAt(4, 4);
             gem->tipHold = true;
             gem->scaleCurve.SetDefinition("b+0,1,0.04,1,####         ~~###");
         },
         74, 0},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimedAlone timed;
        LoneGame lone;
        lone.tipsSeenMask = ~0u;
        SetBoardPicture(lone, kOneMove);
        BoardGame& game = c.timed ? static_cast<BoardGame&>(timed) : lone;
        c.set(game);
        for (int i = 0; i < 100; ++i)
            game.Tick();
        EXPECT_EQ(game.tickCount, c.ticksRun);
        EXPECT_FLOAT_EQ(game.pauseFade, c.pauseFade);
    }
}

// The pause fades out again once the focus is back, and the clock goes on from where it held.
TEST(ClockHold, ThePauseFadesOutAndTheClockGoesOn) {
    TimedAlone game;
    game.tickInputs.hasFocus = false;
    for (int i = 0; i < 50; ++i)
        game.Tick();
    EXPECT_EQ(game.tickCount, 21);
    EXPECT_FLOAT_EQ(game.pauseTextFade, 1);
    game.tickInputs.hasFocus = true;
    for (int i = 0; i < 50; ++i)
        game.Tick();
    EXPECT_EQ(game.tickCount, 71);
    EXPECT_FLOAT_EQ(game.pauseFade, 0);
    EXPECT_FLOAT_EQ(game.pauseTextFade, 0);
}

// The timed game's closing phase counts updates, not ticks: while the game runs slowly, or its clock
// is held, the count goes on once an update.
TEST(ClockHold, TheClosingPhaseCountsUpdatesAtAnyPace) {
    struct PaceCase {
        const char* name;
        double speed;
        bool helpOpen;
        int ticks;
    };
    const PaceCase cases[] = {
        {"normal pace", 1.0, false, 40},
        // The pace eases toward its target from the last update's slowed one: slow games run slower.
        {"half pace", 0.5, false, 2},
        {"a quarter pace", 0.25, false, 0},
        {"help open", 1.0, true, 0},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        playbackSpeed = 1.0f;
        TimedAlone game;
        game.ziroRareru = true;
        game.speedCurve.SetFixed(c.speed);
        game.tickInputs.helpOpen = c.helpOpen;
        for (int i = 0; i < 40; ++i)
            game.Advance();
        EXPECT_EQ(game.tickCount, c.ticks);
        EXPECT_EQ(game.endTicks, 40);
    }
    playbackSpeed = 1.0f;
}

} // namespace Sorvan::Test
