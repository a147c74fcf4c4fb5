// A save state from outside read by the timed board: refused or read whole with its mode record, never
// half; what is read writes back the same.
#include "fuzz/game/board/FuzzBoard.h"
#include "game/board/ZarnBoard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Fuzz::TrimCurveTables<ZarnBoard>();
    ZarnBoard board;
    Buffer in = Fuzz::BufferOf(data, size);
    if (board.game->ReadSaveState(in, true)) {
        Fuzz::Check(board.zarn->multiplierTimes.size() <= 7 &&
                    board.zarn->multiplierTimes.size() == board.zarn->multiplierColors.size());
        Fuzz::CheckStateRoundTrip(board);
    }
    return 0;
}
