// A save state from outside: refused or read whole, never half; what is read writes back the same.
#include "fuzz/game/board/FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Fuzz::TrimCurveTables<Board>();
    Board board;
    Buffer in = Fuzz::BufferOf(data, size);
    if (board.game->ReadSaveState(in, true)) Fuzz::CheckStateRoundTrip(board);
    return 0;
}
