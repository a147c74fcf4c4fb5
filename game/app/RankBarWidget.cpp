#include "game/app/RankBarWidget.h"

#include "framework/widget/ButtonWidget.h"

namespace Sorvan {

RankBarWidget::RankBarWidget(int mode, int score, ButtonListener* okListener)
    : Dialog(nullptr, nullptr, kDialogId, false, L"", L"", L"", BUTTONS_NONE), mMode(mode), mScore(score) {
    mOkButton = new ButtonWidget(kOkButtonId, okListener);
    mOkButton->SetLabel(L"OK");
    AddWidget(mOkButton);
}

} // namespace Sorvan
