#include "game/online/OfflineEndGameStatsWidget.h"

#include "game/app/PersonalScoresWidget.h"
#include "game/app/Quor3App.h"
#include "game/board/Tweak.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

OfflineEndGameStatsWidget::OfflineEndGameStatsWidget(Board* finished) : board(finished) {
    mMouseVisible = false;
    personalScores = new PersonalScoresWidget();
    const Point at = IMAGE_RECORDS_PERSONAL_SCORES_BKG
                         ? GetImageLayoutPosition(IMAGE_RECORDS_PERSONAL_SCORES_BKG)
                         : Point{0, 0};
    personalScores->Move(ScaleForArtRes(at.mX) + ScaleForArtRes(TWEAK_INT(4, 10)),
                         ScaleForArtRes(at.mY) + ScaleForArtRes(TWEAK_INT(5, 75)));
    AddWidget(personalScores);
}

OfflineEndGameStatsWidget::~OfflineEndGameStatsWidget() {
    RemoveAllWidgets(true);
}

} // namespace Sorvan
