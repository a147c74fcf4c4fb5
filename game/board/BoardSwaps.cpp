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
