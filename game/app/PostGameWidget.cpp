#include "game/app/PostGameWidget.h"

#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/online/FacebookWidget.h"

namespace Sorvan {

PostGameWidget::PostGameWidget(Board* board, bool online) : mBoard(board), mOnline(online) {
    mMouseVisible = false;
    ButtonListener* listener = gQuor3App ? gQuor3App->mSocialWidget : nullptr;
    mMainMenuButton = MakeQuor3DialogButton(kMainMenuId, ScaleForArtRes(360), listener);
    mMainMenuButton->mLabel = L"MAIN MENU";
    mPlayAgainButton = MakeQuor3DialogButton(kPlayAgainId, ScaleForArtRes(360), listener);
    mPlayAgainButton->mLabel = L"PLAY AGAIN";
    AddWidget(mMainMenuButton);
    AddWidget(mPlayAgainButton);
}

PostGameWidget::~PostGameWidget() {
    RemoveAllWidgets(true);
}

void PostGameWidget::Resize(int x, int y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // Side by side below the board's centre.
    int gap = ScaleForArtRes(40);
    int y0 = height - ScaleForArtRes(260);
    int center = ScaleForArtRes(1036 - 160);
    mMainMenuButton->Move(center - gap / 2 - mMainMenuButton->mWidth, y0);
    mPlayAgainButton->Move(center + gap / 2, y0);
}

} // namespace Sorvan
