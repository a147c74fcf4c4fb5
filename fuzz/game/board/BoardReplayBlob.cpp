// A web replay blob from outside: refused with the board as it was, or loaded for playback.
#include "fuzz/game/board/FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Board board;
    Buffer in = Fuzz::BufferOf(data, size);
    if (!board.LoadReplayBlob(in)) {
        Fuzz::Check(!board.streamPlayback);
        return 0;
    }
    Fuzz::Check(board.streamPlayback && board.replaying);
    for (int i = 0; i < 50; ++i)
        board.TickOnce();
    return 0;
}
