#include "framework/anim/PIEffect.h"
#include "framework/core/FormatString.h"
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
    if (game->replaying) return;
    WriteDataFile("debug.sav", game->stateAtMove);
    Buffer replay;
    game->WriteReplay(replay, game->wholeGame);
    WriteDataFile("debug_wholegame.rpl", replay);
}

// A departure (an obvious fault mended): the developer's files go into the data folder, not the
// current folder, where they would overwrite a player's own files of those names wherever the game
// was started and fail in a read-only install. A write that fails is logged and the game goes on.
void Board::WriteDataFile(const std::string& name, const Buffer& data) {
    if (GetAppDataFolder().empty()) return;
    std::string path = GetAppDataFolder() + name;
    if (!GetBoardHost().WriteFile(path, &data)) DebugPrint("File not written: %s\r\n", path.c_str());
}

} // namespace Sorvan
