#include "framework/core/PathUtils.h"
#include "game/app/Profile.h"
#include "game/app/Quor3App.h"
#include "game/online/FacebookWidget.h"

namespace Sorvan {

void Quor3App::OnUserChanged() {
    if (!mSocialWidget) return;
    mSocialWidget->DestroyBrowserWidgets();
    if (!mSocialWidget->BrowserEngineExists() && mProfile) {
        std::string folder = GetUserFolder(mProfile->currentUser);
        mSocialWidget->mCookieFile = folder + "\\cookies.dat";
        mSocialWidget->mWebCacheFolder = GetFullPath(folder) + "\\webcache";
    }
    mSocialWidget->CreateBrowserWidgets();
    if (mBoard) mSocialWidget->mRequestedScreen = "MainMenu";
    if (mProfile && mProfile->socialLinked) mSocialWidget->ShowLoginPage();
}

void Quor3App::ShowWelcomeDialog() {}
void Quor3App::ShowNewUserDialog() {}
void Quor3App::ShowUserSelectionDialog() {}

bool Quor3App::AnswerUserDialog(int dialogId, int buttonId) {
    (void)dialogId, (void)buttonId;
    return false;
}

} // namespace Sorvan
