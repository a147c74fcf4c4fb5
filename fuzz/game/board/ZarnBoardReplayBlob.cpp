// A web replay blob from outside watched on the timed board: refused with the board as it was, or
// played for a while.
#include "fuzz/game/board/FuzzBoard.h"
#include "game/board/ZarnBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    ZarnBoard board;
    board.watchingWebReplay = true;
    Buffer in = Fuzz::BufferOf(data, size);
    if (!board.LoadReplayBlob(in)) {
        Fuzz::Check(!board.streamPlayback);
        return 0;
    }
    Fuzz::Check(board.streamPlayback && board.replaying);
    for (int i = 0; i < 50; ++i)
        board.Update();
    return 0;
}
