// A save state from outside read by the timed board: refused or read whole with its mode record, never
// half; what is read writes back the same.
#include "fuzz/game/board/FuzzBoard.h"
#include "game/board/ZarnBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Fuzz::TrimCurveTables<ZarnBoard>();
    ZarnBoard board;
    Buffer in = Fuzz::BufferOf(data, size);
    if (board.ReadSaveState(in, true)) {
        Fuzz::Check(board.multiplierTimes.size() <= 7 &&
                    board.multiplierTimes.size() == board.multiplierColors.size());
        Fuzz::CheckStateRoundTrip(board);
    }
    return 0;
}
