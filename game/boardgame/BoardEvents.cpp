#include "game/boardgame/BoardEvents.h"

#include "game/boardgame/Zap.h"

namespace Sorvan {

BoardEvents& BoardEvents::Quiet() {
    static BoardEvents quiet;
    return quiet;
}

Zap* BoardEvents::NewZap(BoardGame& game, Piece* gem, int kind) {
    return new Zap(&game, gem, kind);
}

} // namespace Sorvan
