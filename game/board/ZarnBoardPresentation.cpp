#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/common/Tweak.h"
#include "game/board/ZarnBoard.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

const int kScoreMilestones[15] = {25000,  50000,  75000,  100000, 125000, 150000, 175000, 200000,
                                  225000, 250000, 300000, 350000, 400000, 450000, 500000};

// The voice of a milestone, -1 when its name names no sound.
int MilestoneVoice(int index) {
    if (index < 0 || index >= 15) return -1;
    return GetSoundIdByName(FormatString("SOUND_VOICE_%dK", kScoreMilestones[index] / 1000));
}

} // namespace

int ZarnBoard::GetMilestoneIndex(int score) {
    int n = 0;
    while (n < 15 && kScoreMilestones[n] <= score)
        ++n;
    return n;
}

int ZarnBoard::GetMilestoneScore(int index) {
    return index >= 0 && index < 15 ? kScoreMilestones[index] : 0;
}

Point ZarnBoard::BoostIconPosition(int slot) {
    static const int centres[3][2] = {{TWEAK_INT(62, 140), TWEAK_INT(63, 330)},
                                      {TWEAK_INT(64, 240), TWEAK_INT(65, 350)},
                                      {TWEAK_INT(66, 340), TWEAK_INT(67, 330)}};
    slot = std::clamp(slot, 0, 2);
    return Point{centres[slot][0] - 55, centres[slot][1] - 55};
}

void ZarnBoard::UpdateMusicAndMilestones(int oldMilestone) {
    GetBoardHost().SetMusicLayerPosition(
        std::min(TWEAK_DOUBLE(96, 0.99), static_cast<double>(game->score) / (250000.0 * GetArtRes() / 1200)));
    int newMilestone = GetMilestoneIndex(game->scoreShown);
    int left = game->GetTicksLeft();
    if (!(left > 600 || left <= 1) || newMilestone <= oldMilestone || game->watchingWebReplay) return;
    if (game->scoreShown > bestScoreAtStart / 2)
        PlayBoardVoice(MilestoneVoice(oldMilestone), 1.0,
                       oldMilestone == 0 ? -1 : MilestoneVoice(oldMilestone - 1));
    lastMilestone = oldMilestone;
    milestoneCurve.SetDefinition("b;-1,1,0.003333,1,#### OU###QP###     }P###  $####");
}

void ZarnBoard::UpdateTooltips() {
    Board::UpdateTooltips();
    if (!mWidgetManager || !GetBoardHost().CanShowTooltips()) return;
    int art = GetArtRes();
    int mx = mWidgetManager->mLastMouseX * 1200 / art;
    int my = mWidgetManager->mLastMouseY * 1200 / art;
    MemoryImage* icon = IMAGE_BOOST_ICON_UI_5_SECONDS;
    int w = icon ? icon->GetCelWidth() : 110;
    int h = icon ? icon->GetCelHeight() : 110;
    int slot = 0;
    for (int i = 0; i < Boost::Count && slot < 3; ++i) {
        if (!zarn->OwnsBoost(i)) continue;
        Point at = BoostIconPosition(slot++);
        if (mx < at.mX || my < at.mY || mx >= at.mX + w || my >= at.mY + h) continue;
        Point anchor{ScaleForArtRes(at.mX + w - TWEAK_INT(86, 32)), ScaleForArtRes(at.mY + h / 2)};
        GetBoardHost().RequestTooltip(this, StringToWString(BoostName(i)),
                                      L"^FFAACC^" + StringToWString(BoostDescription(i)),
                                      ScaleForArtRes(TWEAK_INT(85, 280)), 2, 10, anchor);
    }
}

} // namespace Sorvan
