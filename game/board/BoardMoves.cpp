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

void Board::FillBoard(bool allowMatches) {
    for (Piece* gem : grid)
        if (gem && gem->destroyCountdown > 0) return;
    const int tick = tickCount;
    std::vector<Piece*> newPieces;
    float gravity = TWEAK_FLOAT(233, 0.265f) * GetFallSpeedFactor();
    bool changed = true;
    while (changed) {
        changed = false;
        for (int c = 0; c < 8; ++c) {
            float carried = columnSpeed[c];
            int newMoveId = columnMoveId[c];
            int minY = 0;
            bool gap = false;
            int moved = 0, gapRow = 0;
            auto recordShift = [&]() {
                if (moved > 0 && RecordCommand(BoardCommand::ColumnShift)) {
                    commandStream.WriteByte(static_cast<uint8_t>(c));
                    commandStream.WriteByte(static_cast<uint8_t>(gapRow));
                    commandStream.WriteByte(static_cast<uint8_t>(moved));
                }
            };
            for (int r = 7; r >= 0; --r) {
                Piece* p = grid[r * 8 + c];
                if (!p) {
                    if (gap) {
                        ++moved;
                    } else {
                        gapRow = r;
                        gap = true;
                        moved = 0;
                    }
                    continue;
                }
                p->canMatch = true;
                minY = std::min(minY, static_cast<int>(p->y));
                if (!gap) continue;
                if (IsPieceInSwap(p, false) || p->moveCurve.IsActive() ||
                    p->scaleCurve.mCurveType == CurvedVal::CURVE_DEFINITION) {
                    recordShift();
                    gap = false;
                    moved = 0;
                    continue;
                }
                changed = true;
                if (p->fallSpeed == 0) {
                    p->fallSpeed = columnSpeed[c] + 1.0f;
                    p->fallTick = tick;
                }
                carried = p->fallSpeed;
                ++moved;
                p->row += 1;
                grid[(r + 1) * 8 + c] = p;
                grid[r * 8 + c] = nullptr;
                newMoveId = p->moveId;
            }
            recordShift();
            if (gap) {
                changed = true;
                auto* p = new Piece(*this);
                p->fallSpeed = carried - 0.55f;
                p->birthTick = p->fallTick = tick;
                p->col = c;
                p->row = 0;
                p->moveId = newMoveId;
                p->x = static_cast<float>(kBoardLeft + kCellSize * c);
                float y = static_cast<float>(minY - kCellSize) -
                          static_cast<float>(random.Next() % TWEAK_INT(231, 15)) - TWEAK_FLOAT(232, 10.0f);
                p->y = std::min(y, static_cast<float>(-kCellSize));
                grid[c] = p;
                newPieces.push_back(p);
                float acc = 0;
                for (int r = 7; r >= 0; --r) {
                    Piece* q = grid[r * 8 + c];
                    if (!q) continue;
                    float yy = q->y;
                    if (q->y < 0) {
                        acc -= 256;
                        yy = acc;
                    }
                    // A gem already below its cell (half-way through a swap) has no fall left.
                    float drop = std::max(0.0f, static_cast<float>(kBoardTop + kCellSize * q->row) - yy);
                    int t = static_cast<int>(std::sqrt(2 * drop / gravity));
                    pendingCount = std::max(pendingCount, t);
                }
            }
            columnMoveId[c] = -1;
        }
    }
    if (newPieces.empty()) return;
    static const int colours[14] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    bool multiplierDrop = WantsMultiplierGem(newPieces);
    bool force = false;
    for (int retries = 0;; ++retries) {
        for (Piece* p : newPieces) {
            p->kind = 0;
            p->colour = -1;
            p->canSwap = true;
            p->canMatch = true;
            p->coinValue = 0;
        }
        if (multiplierDrop) MakeMultiplierGem(newPieces);
        for (Piece* p : newPieces)
            if (p->kind == 0) p->colour = colours[random.NextBelow(14)];
        if (retries >= 150) force = true;
        bool ok = (force || FindMove(nullptr, false, nullptr)) && (allowMatches || !HasMatch()) &&
                  !MatchesNewMultiplierGem();
        if (ok) ok = PrepareNewPieces(newPieces);
        force = ok;
        if (ok) break;
    }
    if (multiplierDrop) PlayBoardSound(SOUND_MULTIPLIER_APPEARS);
    for (Piece* p : newPieces) {
        if (RecordNewGem(p)) {
            if (p->fallSpeed < 0 && RecordCommand(BoardCommand::FallSpeedCap)) {
                WritePieceCell(p);
                commandStream.WriteShort(
                    static_cast<int16_t>(static_cast<int>(p->fallSpeed / kCellSize * 256 * 100)));
            }
        }
        StartPieceEffects(p);
    }
}

} // namespace Sorvan
