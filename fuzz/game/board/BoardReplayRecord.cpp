// A replay record from outside: refused, or read into a record that writes back the same bytes.
#include "fuzz/game/board/FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    static Board* board = new Board();
    Buffer in = Fuzz::BufferOf(data, size);
    ReplayRecord record;
    if (!board->game->ReadReplay(in, record)) return 0;
    Buffer out;
    Fuzz::Check(board->game->WriteReplay(out, record));
    ReplayRecord again;
    Fuzz::Check(board->game->ReadReplay(out, again));
    Buffer twice;
    Fuzz::Check(board->game->WriteReplay(twice, again));
    Fuzz::Check(Fuzz::SameBytes(out, twice));
    return 0;
}
