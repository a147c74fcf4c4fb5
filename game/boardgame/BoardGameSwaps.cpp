#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Sorvan {

bool BoardGame::CanSwap(Piece* piece, int row, int col) {
    if (!zaps.empty()) return false;
    Piece* target = GetPieceAt(row, col);
    if (!IsPieceAtRest(piece) || (piece->kind & KIND_LOCKED)) return false;
    if (target && (!IsPieceAtRest(target) || (target->kind & KIND_LOCKED))) return false;
    if (!tipQueue.empty()) return false;
    int d = std::abs(row - piece->row) + std::abs(col - piece->col);
    return piece->IsBoostButton() ? d == 0 : d == 1;
}

bool BoardGame::QueueSwap(Piece* piece, int row, int col) {
    // A replay plays its own swaps; the player's wait for the live game.
    if (!piece || replaying || !CanSwap(piece, row, col)) return false;
    QueuedSwap q{tickCount, piece->id, row, col, false, true};
    swapQueue.push_back(q);
    if (IsRecordingEnabled()) wholeGame.queuedSwaps.push_back(q);
    return true;
}

bool BoardGame::IsPieceInSwap(const Piece* gem, bool onlyActive) const {
    for (const SwapAnim& swap : swapAnims) {
        if (swap.exchanged) continue;
        if (onlyActive && ((swap.forward && swap.finished) || !swap.forward)) continue;
        if (swap.pieceA == gem || swap.pieceB == gem) return true;
    }
    return false;
}

bool BoardGame::IsPieceAtRest(const Piece* gem) {
    Piece* p = const_cast<Piece*>(gem);
    return p->fallSpeed == 0 && !p->moveCurve.IsActive() && p->moveCurve.GetValue() == 0 &&
           p->y == static_cast<float>(p->row * kCellSize + kBoardTop) &&
           p->scaleCurve.mCurveType != CurvedVal::CURVE_DEFINITION && !IsPieceInSwap(p, false) &&
           p->canMatch && p->destroyCountdown == 0 && !(p->kind & KIND_MYSTERY);
}

bool BoardGame::IsPieceReadyToMatch(const Piece* gem) {
    Piece* p = const_cast<Piece*>(gem);
    return p->scaleCurve.mCurveType != CurvedVal::CURVE_DEFINITION && !IsPieceInSwap(p, true) &&
           p->canMatch && p->destroyCountdown == 0 && p->moveCurve.GetValue() == 0 &&
           !(p->kind & KIND_MYSTERY);
}

bool BoardGame::IsPlainIdleGem(const Piece* gem) const {
    return !IsPieceInSwap(gem, false) && gem->spin == 0 &&
           !(gem->kind & (KIND_DIVUR_ADAZ | KIND_VARO_RADE | KIND_MULTIPLIER | KIND_BOOST_GEMS));
}

bool BoardGame::IsBoardQuiet() {
    if (pendingCount != 0 || !zaps.empty()) return false;
    for (Piece* gem : grid)
        if (gem && !IsPieceAtRest(gem)) return false;
    return !HasMatch();
}

bool BoardGame::IsSettled() {
    if (pendingCount != 0 || !zaps.empty()) return false;
    for (Piece* gem : grid)
        if (!gem || (!IsPieceAtRest(gem) && !IsPieceInSwap(gem, false))) return false;
    return !HasMatch();
}

void BoardGame::ErasePieceId(int id) {
    piecesById.erase(id);
}

void BoardGame::DeletePiece(Piece* gem) {
    ErasePieceId(gem->id);
    delete gem;
}

void BoardGame::ToggleWaitingSwaps() {
    for (SwapAnim& swap : swapAnims) {
        if (!swap.finished || !swap.pieceA || !swap.pieceB) continue;
        Piece* a = swap.pieceA;
        Piece* b = swap.pieceB;
        std::swap(a->col, b->col);
        std::swap(a->row, b->row);
        grid[a->row * 8 + a->col] = a;
        grid[b->row * 8 + b->col] = b;
        swap.dCol = -swap.dCol;
        swap.dRow = -swap.dRow;
    }
}

void BoardGame::PlaceSwapGems(SwapAnim& swap) {
    float v = static_cast<float>(swap.progress.GetValue());
    float bx = static_cast<float>(kBoardLeft + kCellSize * swap.pieceA->col + 64 * swap.dCol);
    float by = static_cast<float>(kBoardTop + kCellSize * swap.pieceA->row + 64 * swap.dRow);
    swap.pieceA->x = bx - v * 64 * static_cast<float>(swap.dCol);
    swap.pieceA->y = by - v * 64 * static_cast<float>(swap.dRow);
    if (swap.pieceB) {
        swap.pieceB->x = bx + v * 64 * static_cast<float>(swap.dCol);
        swap.pieceB->y = by + v * 64 * static_cast<float>(swap.dRow);
    }
}

// Exchanges the two gems of a swap in the grid (or moves the lone gem into the empty cell and back).
void BoardGame::ExchangeSwapGems(SwapAnim& swap, bool exchanged) {
    Piece* a = swap.pieceA;
    Piece* b = swap.pieceB;
    if (b) {
        std::swap(a->col, b->col);
        std::swap(a->row, b->row);
        grid[a->row * 8 + a->col] = a;
        grid[b->row * 8 + b->col] = b;
    } else {
        int sign = exchanged ? 1 : -1;
        grid[a->row * 8 + a->col] = nullptr;
        a->col += sign * swap.dCol;
        a->row += sign * swap.dRow;
        grid[a->row * 8 + a->col] = a;
    }
    swap.exchanged = exchanged;
    a->swapTick = tickCount;
    if (b) b->swapTick = tickCount;
}

bool BoardGame::HasMatch() const {
    return AnyRunOfThree(grid, [](int, int, int) { return true; });
}

bool BoardGame::FindMove(int* move, bool bottomUp, const Piece* involving) {
    static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 8; ++i) {
        int row = bottomUp ? 7 - i : i;
        for (int col = 0; col < 8; ++col) {
            Piece* s = grid[row * 8 + col];
            if (!s || !IsPieceReadyToMatch(s)) continue;
            for (const auto& d : dirs) {
                int toCol = col + d[0], toRow = row + d[1];
                if (toCol < 0 || toCol > 7 || toRow < 0 || toRow > 7) continue;
                bool ok = involving == nullptr;
                bool hyper = false;
                Piece* t = grid[toRow * 8 + toCol];
                if ((s->kind & KIND_VEVOZIZIZA) && t) {
                    hyper = true;
                    if (involving && involving->colour == s->colour) ok = true;
                }
                bool lineMove = false;
                if (t && t->colour != -1 && IsPieceReadyToMatch(t)) {
                    grid[row * 8 + col] = t;
                    grid[toRow * 8 + toCol] = s;
                    if (t == involving) ok = true;
                    int extent[2] = {1, 1};
                    for (const auto& w : dirs) {
                        for (int k = 1;; ++k) {
                            Piece* g = GetPieceAt(row + w[1] * k, col + w[0] * k);
                            if (!g || g->colour != t->colour || !IsPieceReadyToMatch(g)) break;
                            if (g == involving) ok = true;
                            ++extent[w[0] != 0 ? 0 : 1];
                        }
                    }
                    grid[row * 8 + col] = s;
                    grid[toRow * 8 + toCol] = t;
                    lineMove = extent[0] >= 3 || extent[1] >= 3;
                }
                if ((lineMove || hyper) && ok) {
                    if (move) {
                        move[0] = col;
                        move[1] = row;
                        move[2] = toCol;
                        move[3] = toRow;
                    }
                    return true;
                }
            }
        }
    }
    return false;
}

void BoardGame::UpdateFalling() {
    if (!CanUpdateBoard()) {
        if (fallCount > 0) --fallCount;
        for (Piece* gem : grid)
            if (gem && gem->fallSpeed != 0) gem->fallSpeed = 0.01f;
        for (float& speed : columnSpeed)
            speed = 0;
        return;
    }
    int landings = 0, landingSum = 0;
    float gravity = TWEAK_FLOAT(285, 0.275f) * GetFallSpeedFactor();
    float hardLanding = TWEAK_FLOAT(284, 2.0f);
    for (int c = 0; c < 8; ++c) {
        float floorY = 1200, floorSpeed = 0;
        for (int r = 7; r >= 0; --r) {
            Piece* gem = grid[r * 8 + c];
            if (!gem) continue;
            if ((IsPieceInSwap(gem, false) || gem->scaleCurve.mCurveType == CurvedVal::CURVE_DEFINITION) &&
                !(gem->fallSpeed < 0))
                continue;
            gem->y += gem->fallSpeed;
            float rest = static_cast<float>(kBoardTop + kCellSize * gem->row);
            if (gem->y >= rest) {
                gem->y = rest;
                if (gem->fallSpeed >= hardLanding) {
                    ++landings;
                    landingSum += static_cast<int>(gem->x) + 64;
                }
                if (gem->fallSpeed > 0) gem->fallSpeed = 0;
            } else if (gem->y >= floorY - kCellSize) {
                gem->y = floorY - kCellSize;
                gem->fallSpeed = floorSpeed;
            } else {
                gem->fallSpeed += gravity;
            }
            if (gem->fallSpeed != 0) gem->fallTick = tickCount;
            floorY = gem->y;
            floorSpeed = gem->fallSpeed;
        }
    }
    if (landings > 0 && std::abs(lastLandingSoundTick - tickCount) >= TWEAK_INT(286, 8)) {
        lastLandingSoundTick = tickCount;
        int a = landingSum / landings;
        events->PlayBoardSound(BoardSound::GemHit,
                               static_cast<int>(static_cast<float>(a - 1036) / 1024 * 2 * 800));
    }
}

void BoardGame::SpinGems(float step) {
    for (Piece* gem : grid) {
        if (!gem) continue;
        gem->selectCurve.Step();
        if (gem->spin != 0 || gem->selected) {
            gem->spin += step;
            if (gem->spin >= 1) gem->spin = 0;
        }
    }
}

void BoardGame::StepGemMotionCurves() {
    for (Piece* gem : grid) {
        if (!gem) continue;
        gem->moveCurve.Step();
        gem->alphaCurve.Step();
        gem->hintArrowCurve.Step();
        gem->hintDistanceCurve.Step();
        gem->hintPulseCurve.Step();
        gem->streakCurve.Step();
    }
}

void BoardGame::DropPiece(Piece* gem) {
    for (size_t i = 0; i < swapAnims.size();) {
        if (swapAnims[i].pieceA == gem || swapAnims[i].pieceB == gem)
            swapAnims.erase(swapAnims.begin() + static_cast<long>(i));
        else
            ++i;
    }
    if (grid[gem->row * 8 + gem->col] == gem) grid[gem->row * 8 + gem->col] = nullptr;
    gem->removalCounted = true;
    DeletePiece(gem);
}

bool BoardGame::RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer) {
    if (!piece || static_cast<unsigned>(row) >= 8 || static_cast<unsigned>(col) >= 8 ||
        !CanSwap(piece, row, col))
        return false;
    if (byPlayer) lastSwapColour = piece->colour;
    stateAtMove.Clear();
    WriteSaveState(stateAtMove);
    events->WriteMoveDebugFiles();
    if (byPlayer) {
        piece->selected = false;
        piece->selectCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(600, "b+0,1,0.066667,1,~###         ~#@yd"));
    }
    int m = nextGroupId;
    RecordMoveStart(piece, row, col);
    Piece* target = GetPieceAt(row, col);
    piece->moveId = m;
    if (target) target->moveId = m;
    if (((piece->kind & KIND_VEVOZIZIZA) && target) || (target && (target->kind & KIND_VEVOZIZIZA))) {
        Piece* vevoziziza =
            (target->kind & KIND_VEVOZIZIZA) && !(piece->kind & KIND_VEVOZIZIZA) ? target : piece;
        Piece* other = vevoziziza == piece ? target : piece;
        if (!other->canSwap) return false;
        idleHintTicks = 0;
        StartZap(vevoziziza, other);
        return true;
    }
    if (byPlayer) events->PlayBoardSound(BoardSound::StartRotate);
    if (RecordCommand(BoardCommand::Swap)) {
        commandStream.WriteByte(0);
        WritePieceCell(piece);
        WritePieceCell(target);
    }
    piece->fallTick = tickCount;
    if (target) target->fallTick = tickCount - 1;
    SwapAnim swap;
    swap.pieceA = piece;
    swap.pieceB = target;
    swap.dCol = col - piece->col;
    swap.dRow = row - piece->row;
    swap.progress.SetDefinitionRef(nullptr, TWEAK_CURVE(601, "b+-1,1,0.033333,1,~x:*    }Ppt+     $#LPR"));
    if (tickInputs.threeD)
        swap.wobble.SetDefinitionRef(nullptr,
                                     TWEAK_CURVE(602, "b+-0.075,0.075,0.033333,1,P&X%     '~###    zPL=I"));
    float pace = GetSwapSpeedFactor();
    swap.progress.mStep *= pace;
    swap.wobble.mStep *= pace;
    swap.forward = true;
    swap.forced = forced;
    swapAnims.push_back(swap);
    return true;
}

void BoardGame::UpdateSwaps() {
    for (size_t i = 0; i < swapAnims.size();) {
        SwapAnim& swap = swapAnims[i];
        swap.wobble.Step();
        bool ended = !swap.progress.Step();
        PlaceSwapGems(swap);
        if (!ended) {
            ++i;
            continue;
        }
        // A swap that waits for its legality decision records its slide's end once.
        if (!(swap.forward && swap.finished) && RecordCommand(BoardCommand::Swap)) {
            commandStream.WriteByte(swap.forward ? 2 : 3);
            WritePieceCell(swap.pieceA);
            WritePieceCell(swap.pieceB);
        }
        bool keep = false;
        if (swap.forward && !streamPlayback) {
            ExchangeSwapGems(swap, true);
            Piece* a = swap.pieceA;
            Piece* b = swap.pieceB;
            int r = FindMatches(true, a, b);
            SwapAnim& s = swapAnims[i];
            if (r == 0 && !s.forced && !KeepsUnmatchedSwaps()) {
                if (RecordCommand(BoardCommand::Swap)) {
                    commandStream.WriteByte(1);
                    WritePieceCell(a);
                    WritePieceCell(b);
                }
                AddStat(Stat::Moves, 1, -1, true);
                OnBadMove(&s);
                events->PlayBoardSound(BoardSound::BadMove);
                s.forward = false;
                s.finished = false;
                s.progress.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(282, "b+-1,1,0.022222,1,#$)h B####    cObb4   z~LPQ"));
                if (tickInputs.threeD)
                    s.wobble.SetDefinitionRef(
                        nullptr, TWEAK_CURVE(283, "b+-0.075,0.075,0.022222,1,P#FJ FP###    C~###    :PL=H"));
                ExchangeSwapGems(s, false);
                keep = true;
            } else if (r == 2) {
                s.finished = true;
                ExchangeSwapGems(s, false);
                keep = true;
            } else {
                s.finished = false;
                if (r != 0) AwardSpeedBonus(&s);
                AddStat(Stat::Moves, 1, -1, true);
                AddStat(Stat::GoodMoves, 1, -1, true);
                OnSwapKept(&s);
            }
        }
        if (!keep && !streamPlayback) {
            swapAnims.erase(swapAnims.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
}

} // namespace Sorvan
