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

bool Board::RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer) {
    if (!piece || static_cast<unsigned>(row) >= 8 || static_cast<unsigned>(col) >= 8 ||
        !CanSwap(piece, row, col))
        return false;
    if (byPlayer) lastSwapColour = piece->colour;
    stateAtMove.Clear();
    WriteSaveState(stateAtMove);
    // The developer's snapshots of the last move, only when asked for and never in the current folder.
    if (!replaying && writeDebugFiles) {
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug.sav", &stateAtMove);
        Buffer replay;
        WriteReplay(replay, wholeGame);
        GetBoardHost().WriteFile(GetAppDataFolder() + "debug_wholegame.rpl", &replay);
    }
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
    if (byPlayer) PlayBoardSound(SOUND_START_ROTATE);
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

void Board::UpdateSwaps() {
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
                PlayBoardSound(SOUND_BADMOVE);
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

float Board::GetTimeBarTarget() {
    return GetProgress();
}

void Board::UpdateTimeBar() {
    float t = GetTimeBarTarget();
    if (t > scoreAnim) {
        float v = scoreAnim + TWEAK_FLOAT(287, 0.025f) * (t - scoreAnim) + TWEAK_FLOAT(288, 0.0005f);
        scoreAnim = std::min(v, t);
    } else {
        float v = scoreAnim + TWEAK_FLOAT(289, 0.05f) * (t - scoreAnim) - TWEAK_FLOAT(290, 0.0001f);
        scoreAnim = std::max(v, t);
    }
    if (PIEFFECT_LEVELBAR && IMAGE_INGAMEUI_BOTTOM_FRAME_BACK) {
        int w = IMAGE_INGAMEUI_BOTTOM_FRAME_BACK->GetCelWidth();
        int h = IMAGE_INGAMEUI_BOTTOM_FRAME_BACK->GetCelHeight();
        PILayer* layer = PIEFFECT_LEVELBAR->GetLayer(0);
        for (int e = 0; e < 2 && layer; ++e) {
            PIEmitter* emitter = layer->GetEmitter(e);
            if (!emitter || !emitter->def) continue;
            auto& points = const_cast<PIEmitterDef*>(emitter->def)->points;
            if (points.size() >= 2 && !points[0].mKeys.empty() && !points[1].mKeys.empty()) {
                points[0].mKeys[0].x = 0;
                points[0].mKeys[0].y = h / 2;
                points[1].mKeys[0].x = static_cast<double>(w) * scoreAnim;
                points[1].mKeys[0].y = h / 2;
                points[0].ResetCache();
                points[1].ResetCache();
            }
        }
    }
    CheckLevelComplete();
    if (GetTicksLeft() < 1000 && !timeBarPulse.IsSet()) {
        timeBarPulse.SetDefinitionRef(nullptr, TWEAK_CURVE(291, "b;0,1,0.02,1,####    {~###     &####"));
        timeBarPulse.SetRepeat();
    }
}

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

} // namespace Sorvan
