// A web replay blob from outside: refused with the board as it was, or loaded for playback.
#include "fuzz/game/board/FuzzBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::Fuzz::PlayReplayBlob<Sorvan::Board>(data, size, false);
    return 0;
}
