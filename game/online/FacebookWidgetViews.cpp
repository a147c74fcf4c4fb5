// The social widget's browser views: making and dropping them, the page state before a page of the
// widget's own, loading, the log-in, the logout, going offline and the report's post.
#include "game/online/FacebookWidget.h"

#include "framework/core/FormatString.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"

namespace Sorvan {

namespace {

// A view covering the whole art, hidden. Placing it through the browser widget binds the library and
// makes its web view (the browser itself starts with the first page).
void PlaceNewView(FacebookWidget* owner, CustomBrowserWidget* view) {
    owner->AddWidget(view);
    view->mVisible = false;
    view->WebBrowserWidget::Resize(0, 0, ScaleForArtRes(1600), ScaleForArtRes(1200));
}

// A place given in screen pixels at art 768 and 600, and in art pixels otherwise.
void PlaceByArtRes(CustomBrowserWidget* view, const Rect& at768, const Rect& at600, const Rect& art) {
    const int artRes = GetArtRes();
    const Rect r = artRes == 768   ? at768
                   : artRes == 600 ? at600
                                   : Rect(ScaleForArtRes(art.mX), ScaleForArtRes(art.mY),
                                          ScaleForArtRes(art.mWidth), ScaleForArtRes(art.mHeight));
    view->Resize(r.mX, r.mY, r.mWidth, r.mHeight);
}

} // namespace

void FacebookWidget::CreateBrowserWidgets() {
    mMainView = new CustomBrowserWidget(this);
    PlaceNewView(this, mMainView);
    mSecondaryView = new CustomBrowserWidget(&GetSecondaryListener());
    GetSecondaryListener().BindView(mSecondaryView);
    PlaceNewView(this, mSecondaryView);
    // Both views first, then their page calls, view by view.
    mMainView->RegisterPageCalls();
    mSecondaryView->RegisterPageCalls();
}

void FacebookWidget::DestroyBrowserWidgets() {
    for (CustomBrowserWidget** view : {&mMainView, &mSecondaryView}) {
        if (!*view) continue;
        if ((*view)->mParent) (*view)->mParent->RemoveWidget(*view);
        delete *view;
        *view = nullptr;
    }
    // The listener would otherwise point at a deleted view, and tell of its load, until the next creation.
    GetSecondaryListener().BindView(nullptr);
}

void FacebookWidget::ResetBrowserState() {
    mLogoutWait = 0;
    mNeedsPageLoadedCallback = mPageLoadedWhileWaiting = mKeepViewHidden = false;
    mTitle.clear();
    mPageData.clear();
    mRequestedUrl.clear();
    mLoadingUrl.clear();
    mTransparency.clear();
    mPostFailed.clear();
    mPendingCommand.clear();
    mHttpStatus = 0;
    mRightPage = mPageFinished = mGot200 = false;
    mWantWaitWheel = true;
    mAlerts.clear();
    mModalPage = false;
    mPosRect[0] = mPosRect[1] = mPosRect[2] = mPosRect[3] = 0;
    if (CustomBrowserWidget* main = mMainView) {
        main->mMouseVisible = true;
        main->mDimUnderWheel = false;
        main->transparent = main->mHasAlpha = false;
        if (main->view && GetWebApi()) {
            main->view->SetTransparent(false);
            main->view->ResetZoom();
        }
        main->renderDirty = true;
        main->MarkDirty();
        main->mBackButton->SetDisabled(false);
        main->mBackButton->SetVisible(false);
        main->mBorderColor = Color(TWEAK_INT(1, 0), TWEAK_INT(2, 0), TWEAK_INT(3, 0), TWEAK_INT(4, 0));
        main->SetOpaqueRect(Rect(0, 0, 0, 0));
        main->SetBackgroundImage("", "", false);
    }
    mPostGameFade.SetFixed(1.0);
}

void FacebookWidget::LoadURL(const std::string& url, const std::wstring& frameName,
                             const std::string& engineArg3, const std::string& engineArg4,
                             const std::string& postData, const std::string& boundary) {
    DebugPrint("LoadURL: %s\r\n", url.c_str());
    mRequestedUrl = url;
    // Only into the web view the main view already has: it gets one when it is made (or, when the library
    // could not be bound then, when it is next placed); without one there is nothing to load into.
    if (mMainView)
        mMainView->WebBrowserWidget::LoadURL(url, frameName, engineArg3, engineArg4, postData, boundary);
}

void FacebookWidget::ShowLoginPage() {
    // Without a service root (the implementer's, none by default) there is nothing to log in to.
    const std::string root = ServiceRoot();
    if (root.empty()) {
        GetOnlineHost().ShowDialog(kMessageDialog, L"Network Error",
                                   L"Unable to login to Facebook, the network is unavailable.", L"OK",
                                   Dialog::BUTTONS_FOOTER);
        mLoginState = kLoginIdle;
        return;
    }
    mLoginFromPage = false;
    mLoginState = kLoginPage;
    ResetBrowserState();
    CustomBrowserWidget* main = mMainView;
    if (!main) return;
    // The larger place is tweakable art pixels; the two smaller arts have places of their own.
    PlaceByArtRes(main, Rect(162, 120, 700, 550), Rect(100, 80, 600, 460),
                  Rect(TWEAK_INT(5, 400), TWEAK_INT(6, 400), TWEAK_INT(7, 800), TWEAK_INT(8, 670)));
    main->mShowFade.SetFixed(1.0);
    main->mWaitWheelCurve.SetFixed(1.0);
    main->mPageCurve.SetFixed(0);
    main->SetVisible(!mLoggedIn);
    const int width = GetOnlineHost().GetWidth(), height = GetOnlineHost().GetHeight();
    const std::string version = GetOnlineHost().GetProductVersion();
    LoadURL(root + FormatString("/login.php?width=%d&height=%d&version=%s", width, height, version.c_str()),
            L"", "", "", "", "");
    if (mWidgetManager) mWidgetManager->SetFocus(main);
}

void FacebookWidget::Logout() {
    // Without a service root there is no logout page: going offline is all there is to do.
    const std::string root = ServiceRoot();
    if (!mLoggedIn || mLogoutWait != 0 || root.empty()) {
        OnLoggedOut();
        return;
    }
    mLogoutWait = 1;
    LoadURL(root + "/logout.php", L"", "", "", "", "");
    mPageFinished = false;
    mLoginState = kLogoutPage;
}

void FacebookWidget::OnLoggedOut() {
    mLogoutWait = 0;
    mLogoutRequested = mLoggedIn = false;
    mPlayerName.clear();
    mSocialId.clear();
    mSocialIdNumber = 0;
    mRequests.clear();
    mCoins = 0;
    for (int& count : mBoostCounts)
        count = 0;
    if (mRequestedUrl.find("logout.php") == std::string::npos) ClearMainView();
    if (mMainView) mMainView->SetVisible(false);
    mNeedsPageLoadedCallback = false;
    mLoginState = kLoginIdle;
    mPageFinished = true;
    mGoldCoins = false;
    GetOnlineHost().UpdateCoinImage();
    if (GetOnlineHost().GetBoard()) mPendingCommand = "MainMenu";
}

void FacebookWidget::PostScoreReport() {
    // Without a service root there is no address to post to.
    const std::string root = ServiceRoot();
    if (mReportBody.empty() || root.empty()) return;
    ResetBrowserState();
    mReportWaitUpdates = 0;
    mKeepViewHidden = true;
    CustomBrowserWidget* main = mMainView;
    if (main) {
        if (TWEAK_INT(9, 0) != 0)
            main->SetBackgroundImage("static_bkg_", root + "/images/static_bkg_1306x790.gif", false);
        if (TWEAK_INT(10, 0) != 0)
            main->SetBackgroundImage("static_bkg_",
                                     "http://dev.social.invalid/images/static_bkg_1306x790.gif", true);
    }
    mLoginState = kReportPage;
    if (main) {
        PlaceByArtRes(main, Rect(94, 125, 836, 586), Rect(74, 20, 653, 535),
                      Rect(TWEAK_INT(11, 147), TWEAK_INT(12, 320), TWEAK_INT(13, 1306), TWEAK_INT(14, 790)));
        main->mDimUnderWheel = false;
    }
    LoadURL(root + "/report_score.php", L"", "", "", mReportBody, "---------------------------7d3e1f30eec");
    if (main) {
        main->mWaitWheelCurve.SetFixed(1.0);
        main->mPageCurve.SetFixed(main->mVisible ? 0.001 : 0);
    }
}

} // namespace Sorvan
