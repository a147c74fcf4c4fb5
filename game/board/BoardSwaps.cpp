#include "framework/anim/PIEffect.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Sorvan {

void Board::UpdateCounters() {
    if (tickCount % TWEAK_INT(305, 4) != 0) return;
    if (scoreShown < score)
        scoreShown = static_cast<int>(static_cast<float>(scoreShown) +
                                      TWEAK_FLOAT(306, 0.2f) * static_cast<float>(score - scoreShown) + 1);
    else if (scoreShown > score)
        scoreShown = static_cast<int>(static_cast<float>(scoreShown) +
                                      TWEAK_FLOAT(307, 0.2f) * static_cast<float>(score - scoreShown) - 1);
    if (coinsShown < shownCoinTarget) {
        coinsShown =
            static_cast<int>(static_cast<float>(coinsShown) +
                             TWEAK_FLOAT(308, 0.5f) * static_cast<float>(shownCoinTarget - coinsShown) + 1);
        if (coinsShown == shownCoinTarget) coinGlowRising = false;
    }
}

void Board::WriteMoveDebugFiles() {
    // The developer's snapshots of the last move, only when asked for and never in the current folder.
    if (!replaying && writeDebugFiles) {
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug.sav", &stateAtMove);
        Buffer replay;
        WriteReplay(replay, wholeGame);
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug_wholegame.rpl", &replay);
    }
}

} // namespace Sorvan
