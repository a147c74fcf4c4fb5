#include "game/app/ConnectingDialog.h"

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3App.h"
#include "game/common/Tweak.h"
#include "game/online/FacebookWidget.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <string>

namespace Sorvan {

FacebookConnectingDialog::FacebookConnectingDialog()
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, kConnectingDialog, true, L"Connecting", L"",
                  L"CANCEL", Dialog::BUTTONS_FOOTER) {}

int FacebookConnectingDialog::TextBaseline() const {
    // At 150, its authored place, unless the header reaches below it: the toolkit keeps the header 24
    // pixels inside the sheet at every art, so at the smaller arts the header reaches past 150 and the line
    // there would run under it whatever the pictures.
    const int header = mHeaderFont ? mBackgroundInsets.mTop + mContentInsets.mTop -
                                         mHeaderFont->GetAscentPadding() + mHeaderFont->GetHeight()
                                   : 0;
    return std::max(ScaleForArtRes(TWEAK_INT(5, 150)), header + (mLinesFont ? mLinesFont->GetAscent() : 0));
}

int FacebookConnectingDialog::GetPreferredHeight(int width) {
    (void)width;
    // Room for the line between the header and the button.
    const int below = mLinesFont ? mLinesFont->GetHeight() - mLinesFont->GetAscent() : 0;
    return std::max(ScaleForArtRes(TWEAK_INT(1, 300)), TextBaseline() + below + ScaleForArtRes(10) +
                                                           mButtonHeight + mBackgroundInsets.mBottom +
                                                           mContentInsets.mBottom);
}

std::wstring FacebookConnectingDialog::TextAt(int updateCount) {
    const int period = std::max(TWEAK_INT(2, 80), 1), states = std::max(TWEAK_INT(3, 3), 1);
    return L"Connecting to Facebook" +
           std::wstring(static_cast<size_t>(updateCount / period % states + 1), L'.');
}

void FacebookConnectingDialog::Update() {
    Quor3Dialog::Update();
    if ((mYesButton && mYesButton->mDisabled) || mClosing || !gQuor3App) return;
    const FacebookWidget* social = gQuor3App->mSocialWidget;
    if (gQuor3App->mDialogList.size() > 1) {
        BeginClose();
    } else if (social && social->mLoginState == FacebookWidget::kLoginPage && !social->mLoggedIn) {
        mWaitUpdates = 1;
    } else if (mWaitUpdates > 0) {
        --mWaitUpdates;
    } else {
        BeginClose();
        if (gQuor3App->mMainMenu) gQuor3App->mMainMenu->ButtonDepress(2);
    }
}

void FacebookConnectingDialog::Draw(Graphics* g) {
    Dialog::Draw(g);
    if (mLinesFont) g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    g->DrawString(TextAt(mUpdateCnt), ScaleForArtRes(TWEAK_INT(4, 180)), TextBaseline());
}

} // namespace Sorvan
