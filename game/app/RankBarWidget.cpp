#include "game/app/RankBarWidget.h"

#include "framework/widget/ButtonWidget.h"

namespace Sorvan {

int GetRankFromXP(int64_t xp) {
    // Level n costs 250,000 x n: the total for rank r is 125,000 x r x (r + 1).
    int rank = 0;
    while (xp >= 125000LL * (rank + 1) * (rank + 2))
        ++rank;
    return rank;
}

RankBarWidget::RankBarWidget(int mode, int score, ButtonListener* okListener)
    : Dialog(nullptr, nullptr, kDialogId, false, L"", L"", L"", BUTTONS_NONE), mMode(mode), mScore(score) {
    mOkButton = new ButtonWidget(kOkButtonId, okListener);
    mOkButton->SetLabel(L"OK");
    AddWidget(mOkButton);
}

} // namespace Sorvan
