#include "framework/anim/PIEffect.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

void Board::ShowHint(bool withEffect) {
    if (streamPlayback) return;
    if (withEffect) buttonLockTicks = TWEAK_INT(227, 250);
    idleHintTicks = 0;
    int move[4];
    if (!FindMove(move, false, nullptr)) return;
    Piece* g = GetPieceAt(move[3], move[2]);
    Piece* source = GetPieceAt(move[1], move[0]);
    if (source && (source->kind & KIND_VEVOZIZIZA)) g = source;
    if (RecordCommand(BoardCommand::Hint)) WritePieceCell(g);
    if (!g) return;
    g->hintPulseCurve.SetDefinitionRef(nullptr,
                                       TWEAK_CURVE(228, "b+1,1.5,0.033333,1,#+Kx  >~###       c####"));
    g->hintArrowCurve.SetDefinitionRef(nullptr,
                                       TWEAK_CURVE(229, "b+0,1,0.006667,1,#### ;~###       O~### 9####"));
    g->hintDistanceCurve.SetDefinitionRef(
        nullptr, TWEAK_CURVE(230, "b+80,64,0.006667,1,####  &}### |####  #~### z####  &~###"));
    if (withEffect && PIEFFECT_HINTFLASH && effectsAbove) {
        auto* e = new ParticleEffect(PIEFFECT_HINTFLASH);
        e->pieceId = g->id;
        e->doubleUpdate = true;
        effectsAbove->AddEffect(e);
    }
}

} // namespace Sorvan
