#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Sorvan {

void BoardGame::FillBoard(bool allowMatches) {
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
    if (multiplierDrop) events->PlayBoardSound(BoardSound::MultiplierAppears);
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

void BoardGame::RecordMoveStart(Piece* piece, int row, int col) {
    MoveRecord record;
    record.tick = tickCount;
    record.pieceId = piece->id;
    record.row = row;
    record.col = col;
    record.snapshot = stateAtMove;
    record.moveNumber = nextGroupId++;
    moveRecords.push_back(record);
}

void BoardGame::RetireMoves() {
    if (!zaps.empty()) return;
    for (size_t i = 0; i < moveRecords.size();) {
        int key = moveRecords[i].moveNumber;
        bool pending = false;
        for (Piece* gem : grid) {
            if (!gem || gem->moveId != key) continue;
            if (IsPieceAtRest(gem)) {
                gem->lastMoveId = gem->moveId;
                gem->moveId = -1;
                gem->fallTick = 0;
            } else {
                pending = true;
            }
        }
        for (int id : columnMoveId)
            pending = pending || id == key;
        if (pending)
            ++i;
        else
            moveRecords.erase(moveRecords.begin() + static_cast<long>(i));
    }
}

void BoardGame::QueueTip(Piece* gem, int kind) {
    if (zurazod != 0) return;
    TipRecord tip;
    tip.kind = kind;
    tip.gemId = gem->id;
    BeginReplayRecord(tip.replayPoint);
    tipQueue.push_back(std::move(tip));
    if (!replaying) tipsQueuedAt.emplace_back(tickCount, kind);
    tipsSeenMask |= 1u << kind;
    if (!watchingWebReplay)
        if (Profile* profile = events->GetProfile()) profile->tipFlags |= 1u << kind;
}

bool BoardGame::BeginReplayRecord(ReplayRecord& out) const {
    if (moveRecords.empty() || moveRecords.front().snapshot.GetDataLen() == 0) return false;
    out.initialState = moveRecords.front().snapshot;
    out.queuedSwaps = swapQueue;
    uint32_t seen = tipsSeenMask;
    for (auto [tick, kind] : tipsQueuedAt)
        if (tick >= moveRecords.front().tick) seen &= ~(1u << kind);
    out.tipsMask = static_cast<int>(seen);
    out.reserved = 0;
    return true;
}

void BoardGame::EndSpeedChain() {
    speedBar = 0;
    lastMatchTick = -1000;
    speedWindow = 1000;
    speedLevelLast = speedLevel;
    speedLevel = 0;
    RecordSpeedState();
    zurazodGlow.SetDefinitionRef(nullptr, TWEAK_CURVE(260, "b+0,1,0.003333,1,~###       +~###  @####X####"));
    chainScaleCurve.SetDefinitionRef(nullptr,
                                     TWEAK_CURVE(261, "b+0,2,0.003333,1,P###  RF###  t`###    X####"));
}

void BoardGame::CheckLevelComplete() {
    if (GetTimeLimit() == 0) {
        if (scoreAnim >= 1 && levelPoints >= GetLevelPoints()) OnLevelComplete();
    } else if (GetLevelPoints() > 0 && levelPoints >= GetLevelPoints()) {
        OnLevelComplete();
    }
}

} // namespace Sorvan
