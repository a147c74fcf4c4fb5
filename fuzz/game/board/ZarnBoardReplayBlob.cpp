// A web replay blob from outside watched on the timed board: refused with the board as it was, or
// played for a while.
#include "fuzz/game/board/FuzzBoard.h"
#include "game/board/ZarnBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::Fuzz::PlayReplayBlob<Sorvan::ZarnBoard>(data, size, true);
    return 0;
}
