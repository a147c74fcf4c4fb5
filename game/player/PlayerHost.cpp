#include "game/player/PlayerHost.h"

namespace Sorvan {

namespace {
PlayerHost* gPlayerHost = nullptr;
} // namespace

void SetPlayerHost(PlayerHost* host) {
    gPlayerHost = host;
}

PlayerHost* GetPlayerHost() {
    return gPlayerHost;
}

} // namespace Sorvan
