#pragma once

namespace Sorvan {

// The one byte by which the command stream and the save state name a cell: row x 8 + col, 0 to 63,
// and kNoCell for no gem.
constexpr int kNoCell = 255;

struct CellPos {
    int row = 0;
    int col = 0;
};

constexpr int EncodeCell(int row, int col) {
    return row * 8 + col;
}

constexpr CellPos DecodeCell(int cell) {
    return {cell / 8, cell % 8};
}

} // namespace Sorvan
