// Arbitrary bytes as a playback board's command stream, played for a few thousand ticks: whatever
// they say, the board stays whole, and a rejected command ends the playback.
#include "fuzz/game/board/FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Board board;
    board.commandStream.SetData(data, static_cast<int>(size));
    board.streamVersion = 3;
    board.streamPlayback = board.replaying = true;
    int after = 0;
    for (int tick = 0; tick < 3000 && after < 300; ++tick) {
        board.TickOnce();
        if (board.commandStream.AtEnd()) ++after;
    }
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = board.grid[cell];
        if (!gem) continue;
        Fuzz::Check(board.FindPieceById(gem->id) == gem);
        Fuzz::Check(gem->row * 8 + gem->col == cell);
    }
    for (const SwapAnim& swap : board.swapAnims)
        Fuzz::Check(swap.pieceA && board.FindPieceById(swap.pieceA->id) == swap.pieceA);
    return 0;
}
