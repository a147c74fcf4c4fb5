#pragma once
#include "game/boardgame/BoardGame.h"
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Sorvan::Test {

// A game of type G (the board's game alone, or a board) whose command stream the test reads from a
// tick of its choosing; no first-time tip holds its gems.
template <typename G> class StreamFixture : public ::testing::Test {
protected:
    StreamFixture() { Game().tipsSeenMask = ~0u; }

    // The stream written since the board stood at tick `tick` with nothing recorded.
    void At(int tick) {
        Game().tickCount = tick;
        Game().lastCommandTick = tick;
        Game().commandStream.Clear();
    }
    std::vector<uint8_t> Written() { return StreamBytes(Game().commandStream); }

    // The game itself, or a board's game.
    BoardGame& Game() {
        if constexpr (requires { board.game; })
            return *board.game;
        else
            return board;
    }

    G board;
};

} // namespace Sorvan::Test
