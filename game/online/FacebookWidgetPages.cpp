// The main view's pages: following each page's navigation, load and finish, the cursor it wants, the
// pages the widget brings up itself (the report's answer, the records, local files), and the buttons
// other screens hand to the widget.
#include "game/online/FacebookWidget.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"
#include "game/player/Profile.h"
#include "platform/window/Cursor.h"
#include "platform/window/MessageIds.h"

#include <cctype>
#include <cstring>

namespace Sorvan {

namespace {

bool HasPart(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The report's answer counts only from the service: a page elsewhere cannot start the report's state.
bool UnderServiceRoot(const std::string& url) {
    const std::string root = FacebookWidget::ServiceRoot();
    return !root.empty() && url.compare(0, root.size(), root) == 0 &&
           (url.size() == root.size() || root.back() == '/' || url[root.size()] == '/' ||
            url[root.size()] == '?');
}

double SfxVolume() {
    return GetOnlineHost().HasApplication() ? GetOnlineHost().GetSfxVolume() : 1.0;
}

} // namespace

void FacebookWidget::BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) {
    CustomBrowserWidget* main = mMainView;
    if (url == "about:close") {
        if (main) main->SetVisible(false);
        mLoginState = kLoginIdle;
    }
    if (frameName.empty() && EqualNoCase(url, mRequestedUrl)) {
        mPageFinished = false;
        mRightPage = true;
    }
    if (main && main->mVisible && mWantWaitWheel &&
        (main->mPageCurve.GetValue() >= 1.0 || main->mPageCurve.IsActive())) {
        main->mWaitWheelCurve.SetFixed(1.0);
        main->mPageCurve.SetFixed(TWEAK_DOUBLE(1, 0.5));
    }
    DebugPrint("BrowserBeginNavigation: %s %s\r\n", url.c_str(), WStringToString(frameName).c_str());
}

void FacebookWidget::BrowserBeginLoading(const std::string& url, const std::wstring& frameName,
                                         int statusCode, intptr_t engineData) {
    (void)engineData;
    mLoadingUrl = url;
    if (HasPart(url, "report_score.php") && UnderServiceRoot(url)) {
        mRequestedUrl = url;
        mLoginState = kReportPage;
        mPageFinished = false;
    }
    if (mRightPage && frameName.empty()) {
        if (statusCode != 0) mHttpStatus = statusCode;
        if (statusCode == 200) mGot200 = true;
    }
    DebugPrint("BrowserBeginLoading: %s %s %d\r\n", mLoadingUrl.c_str(), WStringToString(frameName).c_str(),
               statusCode);
}

void FacebookWidget::BrowserFinishLoading() {
    CustomBrowserWidget* main = mMainView;
    if (HasPart(mLoadingUrl, "main_menu.php") || HasPart(mLoadingUrl, "login.php"))
        RunMainScript(mLoginFromPage ? "if (document.title == \"\") Client.CloseBrowser();"
                                     : "if (document.title == \"\") Client.CloseBrowser(\"Login\");");
    if (HasPart(mLoadingUrl, "report_score.php"))
        RunMainScript("if (document.title == \"\") Client.PostFailed();");
    if (mNeedsPageLoadedCallback) {
        if (main && main->mPageCurve.GetValue() == 0) {
            if (mLoginState != kReportPage) main->mPageCurve.SetFixed(0.0001);
            if (!main->mVisible) {
                main->SetVisible(true);
                main->mShown = false;
            }
        }
        mPageLoadedWhileWaiting = true;
        DebugPrint("BrowserFinishLoading ignored (due to mNeedsPageLoadedCallback)\r\n");
        return;
    }
    if (!mRightPage) {
        DebugPrint("BrowserFinishLoading ignored (due to not being the right page)\r\n");
        return;
    }
    mPageFinished = true;
    if (main) {
        main->FadeWaitWheelOut();
        if (mHttpStatus != 0) main->FadePageIn();
    }
    RunMainScript(FormatString("SetSoundVolume(%.3f);", SfxVolume()));
    DebugPrint("BrowserFinishLoading\r\n");
}

void FacebookWidget::BrowserChangeCursor(const Webkin::HCURSOR& cursor) {
    int kind = 1;
    if (cursor == reinterpret_cast<Webkin::HCURSOR>(LoadSystemCursor(IDC_ARROW)))
        kind = 0;
    else if (cursor == reinterpret_cast<Webkin::HCURSOR>(LoadSystemCursor(IDC_IBEAM)))
        kind = 3;
    if (mMainView) mMainView->mCursorKind = kind;
    if (gSorvanAppBase) gSorvanAppBase->SetCursorKind(kind);
}

void FacebookWidget::ShowMainBrowser() {
    CustomBrowserWidget* main = mMainView;
    if (!main) return;
    main->SetVisible(true);
    if (main->mPageCurve.GetValue() == 0) main->mPageCurve.SetFixed(0.0001);
    if (mPageFinished && mHttpStatus != 0) {
        main->mWaitWheelCurve.SetFixed(0);
        main->mPageCurve.SetFixed(1.0);
    }
    if (mWidgetManager) mWidgetManager->SetFocus(main);
    if (!main->imageName.empty()) GetOnlineHost().PutBoostShopInfront(this, mWidgetManager);
}

std::string FacebookWidget::LocalPageURL(const std::string& path) {
    // RFC 3986's path characters: unreserved, sub-delimiters, ":", "@" and the separator.
    return "file://" + PercentEncode(GetDiskPath(GetFullPath(path)), "!$&'()*+,;=:@/");
}

void FacebookWidget::ShowLocalPage(const std::string& path, const Rect& rect) {
    ResetBrowserState();
    mLoginState = kLoginIdle;
    mHttpStatus = 200; // a file has no status; this lets the finish fade the page in
    const std::string url = LocalPageURL(path);
    mLocalPageURL = url;
    // Loaded first, then placed and shown: the view has had its web view since it was made.
    LoadURL(url, L"", "", "", "", "");
    CustomBrowserWidget* main = mMainView;
    if (main) main->Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
    // Without a browser there is no page to show: the view stays hidden and the caller draws the page's
    // values itself, so nothing waits on an empty view for ever (a departure of kind (b)).
    if (main && main->view) main->SetVisible(true);
}

void FacebookWidget::ShowRecordsPage() {
    const std::string root = ServiceRoot();
    // Without a service root there is no records page: the records screen hears it failed.
    if (root.empty()) {
        mRecordsFailed = true;
        mLoginState = kLoginIdle;
        return;
    }
    ResetBrowserState();
    CustomBrowserWidget* main = mMainView;
    if (main) {
        main->mWaitWheelCurve.SetFixed(1.0);
        main->mPageCurve.SetFixed(0);
        main->Resize(ScaleForArtRes(440), ScaleForArtRes(227), ScaleForArtRes(1047), ScaleForArtRes(670));
    }
    const int width = GetOnlineHost().GetWidth(), height = GetOnlineHost().GetHeight();
    const std::string version = GetOnlineHost().GetProductVersion();
    // The id comes from the service's pages: encoded as the request queue encodes it, so that no "&",
    // "#" or "=" it holds can add a field, cut the address or change what it asks for.
    const std::string fbId = PercentEncode(TextToString(mSocialId), "");
    LoadURL(root + FormatString("/records.php?fb_id=%s&width=%d&height=%d&sound_volume=%.3f&version=%s",
                                fbId.c_str(), width, height, SfxVolume(), version.c_str()),
            L"", "", "", "", "");
    if (main) main->SetVisible(true);
    mWantWaitWheel = false;
    mRecordsFailed = false;
    mLoginState = kRecordsPage;
}

void FacebookWidget::ClearMainView() {
    mKeepViewHidden = true;
    mLoadingUrl.clear();
    mModalPage = false;
    mLoginState = kLoginIdle;
    if (mMainView) mMainView->SetVisible(false);
    LoadURL("about:blank", L"", "", "", "", "");
}

void FacebookWidget::ButtonDepress(int id) {
    switch (id) {
    case 100:
        mPendingCommand = "MainMenu";
        break;
    case 101:
        mPendingCommand = "PlayAgain";
        break;
    case 102:
        mPendingCommand = "Quit";
        break;
    case 103:
        mPendingCommand = "Badges";
        break;
    default:
        GetOnlineHost().ClearConnectFromNewUser();
        ShowLoginPage();
        break;
    }
}

namespace {

// Dialog 20's answer into the profile: its first two controls' texts and its third control's state
// (the has-connected flag). Controls are the children other than the dialog's own buttons; a
// control of another kind, or one missing, leaves its field as it was.
void CopyDialogControls(Dialog& dialog, Profile& profile) {
    int index = 0;
    for (Widget* child : dialog.mWidgets) {
        if (child == dialog.mYesButton || child == dialog.mNoButton) continue;
        if (index < 2) {
            if (auto* edit = dynamic_cast<EditWidget*>(child)) profile.storedTexts[index] = edit->mString;
        } else if (auto* box = dynamic_cast<Checkbox*>(child)) {
            profile.socialLinked = box->IsChecked();
        }
        if (++index == 3) break;
    }
}

} // namespace

void FacebookWidget::DialogButtonDepress(int dialogId, int buttonId) {
    OnlineHost& host = GetOnlineHost();
    if (dialogId != kLoginDialog || !host.HasApplication()) return;
    Dialog* dialog = host.GetGameDialog(kLoginDialog);
    if (buttonId == Dialog::ID_YES) {
        Profile* profile = host.GetProfile();
        if (dialog && profile) CopyDialogControls(*dialog, *profile);
        ShowLoginPage();
    }
    if (dialog) host.BeginCloseDialog(dialog);
}

} // namespace Sorvan
