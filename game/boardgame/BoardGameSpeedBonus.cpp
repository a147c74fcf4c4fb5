#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cstdint>

namespace Sorvan {

void BoardGame::AwardSpeedBonus(SwapAnim* swap) {
    (void)swap;
    int a = idleTicks - lastMatchTick;
    if (!UsesSpeedBonus()) return;
    ++speedMatches;
    idleHintTicks = 0;
    if (speedLevel >= 9 && zurazod == 0) {
        int low = TWEAK_INT(234, 100);
        int span = TWEAK_INT(236, 180) - TWEAK_INT(235, 100);
        // The idle time above the quick limit is taken unsigned, so a quicker move aims highest.
        uint32_t over = static_cast<uint32_t>(a - low);
        float e = std::min(1 + static_cast<float>(over) / static_cast<float>(span), 1.5f);
        float f = e - speedBar;
        if (f > 0) speedBar = std::min(1.0f, speedBar + std::min(0.1f, TWEAK_FLOAT(237, 0.075f) * f));
        if (speedBar >= 1 && zurazod == 0) {
            zurazodGlow.SetDefinitionRef(nullptr, TWEAK_CURVE(238, "b+0,1,0.05,1,####         ~~###"));
            StartZurazodAduvo();
        }
    }
    bool link = true;
    if (speedLevel <= 0) {
        link = speedWindow >= 0 && speedWindow + a <= 300;
        if (link) zurazodGlow.SetDefinitionRef(nullptr, TWEAK_CURVE(239, "b+0,1,0.05,1,####         ~~###"));
    }
    if (link) {
        ++speedLevel;
        speedLevelMax = std::max(speedLevelMax, speedLevel);
        chainTextCurve.SetDefinitionRef(nullptr,
                                        TWEAK_CURVE(240, "b+0,1,0.033333,1,#### ;I-7l        f####"));
        chainScaleCurve.SetDefinitionRef(nullptr,
                                         TWEAK_CURVE(241, "b+1,2,0.033333,1,####  >4###       c####"));
        PointsText text;
        if (pointsTexts.TakeFresh(text)) {
            int bonus = std::min((speedLevel + 1) * 20, 200);
            speedMatchCount = static_cast<int>(static_cast<float>(speedMatchCount) +
                                               GetPointsFactor() * static_cast<float>(multiplier * bonus));
            AwardPoints(text.x, text.y, bonus, text.tint, text.group, false, true, text.tag);
        }
    }
    speedWindow = a;
    lastMatchTick = idleTicks;
    RecordSpeedState();
}

void BoardGame::UpdateSpeedBonus() {
    if (events->IsTipShowing() || events->InLevelTransition() || !zaps.empty()) lastMatchTick = idleTicks;
    uint32_t t = static_cast<uint32_t>(idleTicks - lastMatchTick);
    float threshold =
        TWEAK_FLOAT(249, 180.0f) + (TWEAK_FLOAT(250, 100.0f) - TWEAK_FLOAT(251, 180.0f)) * speedBar;
    if (threshold <= static_cast<float>(t) && speedBar > 0 && zurazod == 0) {
        speedBar *= TWEAK_FLOAT(252, 0.993f);
        if (tickCount % 10 == 0) RecordSpeedState();
        if (speedBar <= 0.005f) {
            speedBar = 0;
            RecordSpeedState();
        }
    }
    swapSpeed.SetFixed(GetSpeedBonusFactor() * (1 + TWEAK_FLOAT(253, 0.65f) * speedBar));
    if (speedLevel > 0 && TWEAK_FLOAT(256, 100.0f) + TWEAK_FLOAT(257, 13.75f) *
                                                         static_cast<float>(std::min(speedLevel + 1, 10)) <=
                              static_cast<float>(t))
        EndSpeedChain();
}

void BoardGame::UpdatePopups() {
    int g = SumMoveStat(Stat::GemsCleared);
    if (g >= TWEAK_INT(268, 10) && g > gemsPopupShown) {
        events->ShowGemsPopup(g);
        if (RecordCommand(BoardCommand::GemsPopup))
            commandStream.WriteByte(static_cast<uint8_t>(std::min(g, 255)));
    }
    if (g == 0)
        gemsPopupShown = 0;
    else if (g > gemsPopupShown)
        gemsPopupShown = g;
    else if (g < gemsPopupShown - 4)
        gemsPopupShown = g + 4;
    int c = MaxMoveStat(Stat::Cascades);
    if (c >= TWEAK_INT(269, 3) && c > cascadePopupShown) {
        events->ShowCascadePopup(c);
        if (RecordCommand(BoardCommand::CascadePopup))
            commandStream.WriteByte(static_cast<uint8_t>(std::min(c, 255)));
    }
    cascadePopupShown = c;
}

void BoardGame::StartZurazodAduvo() {
    RecordCommand(BoardCommand::ZurazodAduvo);
    events->PlayBoardSound(BoardSound::FlameBonus);
    events->PlayBoardVoice(BoardVoice::ZurazodAduvo, 1.0, -2);
    events->Announce(6);
    events->ZurazodFlames();
    zurazod = 1.0f;
    AddStat(Stat::ZurazodAduvoBonuses, 1, -1, true);
}

} // namespace Sorvan
