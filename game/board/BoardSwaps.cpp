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
    if (game->tickCount % TWEAK_INT(305, 4) != 0) return;
    if (game->scoreShown < game->score)
        game->scoreShown =
            static_cast<int>(static_cast<float>(game->scoreShown) +
                             TWEAK_FLOAT(306, 0.2f) * static_cast<float>(game->score - game->scoreShown) + 1);
    else if (game->scoreShown > game->score)
        game->scoreShown =
            static_cast<int>(static_cast<float>(game->scoreShown) +
                             TWEAK_FLOAT(307, 0.2f) * static_cast<float>(game->score - game->scoreShown) - 1);
    if (game->coinsShown < shownCoinTarget) {
        game->coinsShown = static_cast<int>(
            static_cast<float>(game->coinsShown) +
            TWEAK_FLOAT(308, 0.5f) * static_cast<float>(shownCoinTarget - game->coinsShown) + 1);
        if (game->coinsShown == shownCoinTarget) coinGlowRising = false;
    }
}

void Board::WriteMoveDebugFiles() {
    // A departure (an obvious fault mended): written on every move into the current folder, these files
    // would overwrite a player's own files of those names wherever the game was started and fail in a
    // read-only install folder; a developer asks for them (DebugMoveFiles) and finds them in the data folder.
    if (!game->replaying && writeDebugFiles) {
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug.sav", &game->stateAtMove);
        Buffer replay;
        game->WriteReplay(replay, game->wholeGame);
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug_wholegame.rpl", &replay);
    }
}

} // namespace Sorvan
