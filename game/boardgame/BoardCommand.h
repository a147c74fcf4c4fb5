#pragma once
#include <cstdint>

namespace Sorvan {

// The commands of the board's command stream; the values are the stream's bytes and never change,
// since stored blobs and the online service carry them.
enum class BoardCommand : uint8_t {
    NewGem = 0,            // cell, kind code, colour, screen y
    Swap = 1,              // phase (0 started, 1 back, 2 forward finished, 3 back finished), cell A, cell B
    MatchSet = 2,          // flags, cascade count, count, then a cell and a made kind per gem
    Points = 3,            // screen x, screen y, points, colour, group, multiplied
    RemoveGem = 4,         // cell
    ColumnShift = 5,       // column, row, count
    StateBits = 6,         // the state bits
    TicksLeft = 7,         // ticks left
    SpeedState = 8,        // speed level, bar x 255
    ZurazodAduvo = 9,      // no arguments
    FlameDetonation = 10,  // screen x, screen y
    DestroyGem = 11,       // cell
    FallSpeedCap = 12,     // cell, velocity
    MultiplierRaised = 13, // cell
    Zap = 14,              // cell of the Vevoziziza
    Lightning = 15,        // cell, colour
    Hint = 16,             // cell
    GemsPopup = 17,        // value
    CascadePopup = 18,     // value
    RevealMystery = 19,    // cell, kind
    Detonator = 20,        // cell
    Scramble = 21,         // cell, pair count, pairs of cells
};

// The command byte: the command in its low six bits, and which tick delta follows.
constexpr uint8_t kCommandMask = 0x3F;
constexpr uint8_t kDeltaShortFlag = 0x40; // an int16 delta follows
constexpr uint8_t kDeltaByteFlag = 0x80;  // a uint8 delta follows

} // namespace Sorvan
