#pragma once
#include "tests/support/game/StreamCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Sorvan::Test {

// A game of type G (the board's game alone, or a board) whose command stream the test reads from a
// tick of its choosing; no first-time tip holds its gems.
template <typename G> class StreamFixture : public ::testing::Test {
protected:
    StreamFixture() { board.tipsSeenMask = ~0u; }

    // The stream written since the board stood at tick `tick` with nothing recorded.
    void At(int tick) {
        board.tickCount = tick;
        board.lastCommandTick = tick;
        board.commandStream.Clear();
    }
    std::vector<uint8_t> Written() { return StreamBytes(board.commandStream); }

    G board;
};

} // namespace Sorvan::Test
