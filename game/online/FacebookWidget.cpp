#include "game/online/FacebookWidget.h"

#include "game/board/Board.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"
#include "game/player/Profile.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Sorvan {

namespace {

// The social network's own pages: its policy, terms and log-in help open outside the game, and the
// log-in help's cache page clears the browser's cache. The pages replace both lists.
constexpr const char* kSocialSite = "https://social.invalid";

bool DialogOpen() {
    return GetOnlineHost().HasOpenDialog();
}

void ShowMessage(int id, const std::wstring& header, const std::wstring& text, const std::wstring& button,
                 int mode) {
    GetOnlineHost().ShowDialog(id, header, text, button, mode);
}

} // namespace

// "http://" or "https://" (any case) followed by a host, with no control characters or spaces.
bool FacebookWidget::IsWebAddress(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    const std::string_view scheme = std::string_view(url).substr(0, colon);
    if (!EqualNoCase(scheme, "http") && !EqualNoCase(scheme, "https")) return false;
    if (url.size() == colon + 3 || url[colon + 3] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

FacebookWidget::FacebookWidget(const std::string& cookieFile, const std::string& webCacheFolder)
    : mCookieFile(cookieFile), mWebCacheFolder(webCacheFolder) {
    // mPostGameFade stays unset (0) until a page of the widget's own or the offline results screen sets it.
    mHasTransparencies = true;
    mClip = false;
    mMouseVisible = false;
    CreateBrowserWidgets();
    const std::string site = kSocialSite;
    mExternalUrls = site + "/policy.php\n" + site + "/terms.php\n" + site + "/help";
    mClearCacheUrls = site + "/help/?page=742";
}

FacebookWidget::~FacebookWidget() {
    // The replay renderer and its board belong to the video job (mVideo), which frees them.
    mReplayRenderer = nullptr;
    RemoveAllWidgets(true);
    mMainView = mSecondaryView = nullptr;
    if (GetSecondaryListener().view) GetSecondaryListener().view = nullptr;
}

std::string FacebookWidget::ServiceRoot() {
    const std::string webRoot = GetOnlineHost().GetWebRoot();
    if (webRoot.empty()) return std::string();
    if (IsWebAddress(webRoot)) return webRoot;
    static std::string refused;
    if (refused != webRoot) {
        refused = webRoot;
        DebugPrint("WebRoot \"%s\" is not an http or https address; the game plays offline\r\n",
                   refused.c_str());
    }
    return std::string();
}

void FacebookWidget::ShowFacebookError(const std::wstring& text) {
    if (mLastErrorText.empty()) {
        ShowMessage(kMessageDialog, L"Facebook Error", text, L"OK", Dialog::BUTTONS_FOOTER);
        mLastErrorText = text;
    }
    mLoginState = kLoginIdle;
}

void FacebookWidget::RunMainScript(const std::string& script) {
    if (mMainView && mMainView->view && GetWebApi()) mMainView->view->ExecuteJavascript(script, L"");
}

void FacebookWidget::Update() {
    OnlineHost& host = GetOnlineHost();
    CustomBrowserWidget* main = mMainView;
    const bool mainShown = main && main->mVisible && main->mShown;

    // 1. What the finished page means for the page state.
    if (mLoginState != kLoginIdle && mPageFinished) {
        if (mHttpStatus != 200 && mLoginState != kReportPage && mLoginState != kRecordsPage) {
            if (mLoginState == kLogoutPage) {
                DebugPrint("Logout call failed\r\n");
                OnLoggedOut();
            } else if (mLoggedIn) {
                ShowMessage(kGoOfflineDialog, L"Go Offline?",
                            L"There appears to be a problem with the network. Play in offline mode?", L"",
                            Dialog::BUTTONS_YES_NO);
            } else if (mLoginState == kLoginPage) {
                ShowMessage(kMessageDialog, L"Network Error",
                            L"Unable to login to Facebook, the network is unavailable.", L"OK",
                            Dialog::BUTTONS_FOOTER);
                ClearMainView();
                mPendingCommand.assign(1, '.');
                mPendingCommandDelay = 1;
            }
            mLoginState = kLoginIdle;
            return;
        }
        switch (mLoginState) {
        case kLoginPage: {
            const std::string data = TextToString(mPageData);
            if (data.empty()) break;
            if (data.size() < 30 && mPrecacheDelay == 0) mPrecacheDelay = 200;
            if (mSocialIdNumber != 0) break;
            static const std::string marker = "standard_error\">";
            const size_t at = data.find(marker);
            if (at == std::string::npos) {
                ShowFacebookError(L"Login failed");
            } else {
                const size_t start = at + marker.size();
                const size_t end = data.find('<', start);
                ShowFacebookError(
                    StringToWString(data.substr(start, end == std::string::npos ? end : end - start)));
            }
            break;
        }
        case kReportPage:
            if (!mainShown) break;
            if (mGot200) {
                DebugPrint("Calling PageDisplayed()\r\n");
                RunMainScript("PageDisplayed();");
                RunMainScript(FormatString("SetSoundVolume(%.3f);", host.GetSfxVolume()));
                mLoginState = kLoginIdle;
            } else {
                ShowReportError(true);
            }
            break;
        case kRecordsPage:
            if (!mGot200) mRecordsFailed = true;
            mLoginState = kLoginIdle;
            break;
        default:
            mLoginState = kLoginIdle;
            break;
        }
    }

    // 2. The answer to a report that never shows.
    if (mLoginState == kReportPage && mainShown && ++mReportWaitUpdates == TWEAK_INT(1, 30000))
        ShowReportError(true);

    // 3. Transparency asked by the page.
    if (!mTransparency.empty() && main) {
        const bool on = mTransparency == "on";
        main->transparent = on;
        main->mHasAlpha = on;
        if (main->view && GetWebApi()) main->view->SetTransparent(on);
        main->renderDirty = true;
        main->MarkDirty();
    }
    mTransparency.clear();

    // 4. Zoom asked by the page, in steps from the normal size.
    if (!mZoom.empty() && main && main->view && GetWebApi()) {
        main->view->ResetZoom();
        const int steps = std::atoi(mZoom.c_str());
        for (int i = 0; i < steps; ++i)
            main->view->ZoomIn();
        for (int i = 0; i > steps; --i)
            main->view->ZoomOut();
    }
    mZoom.clear();

    // 5. Placement asked by the page.
    if (mPosRect[2] > 0 && main) {
        main->Resize(mPosRect[0], mPosRect[1], mPosRect[2], mPosRect[3]);
        if (!mKeepViewHidden) main->SetVisible(true);
    }
    if (mPosRect[2] > 0) mPosRect[0] = mPosRect[1] = mPosRect[2] = mPosRect[3] = 0;

    // 6. The page asked for the report again.
    if (mRepostReport) {
        PostScoreReport();
        mRepostReport = false;
    }

    // 7-11. What the page asked of the game, while its page can be seen, the log-in runs or no page of
    // the widget's own is in the view (offline, a command must still run before anything was loaded,
    // and without a browser no page ever is).
    const bool gate = (main && main->mVisible && main->mShown) || !main || !main->view ||
                      mLoginState == kLoginPage || mRequestedUrl.empty() || mRequestedUrl == "about:blank";
    if (gate) {
        if (mAlerts.size() >= 3 && !DialogOpen()) {
            ShowMessage(kMessageDialog, mAlerts[0], mAlerts[1], mAlerts[2], Dialog::BUTTONS_FOOTER);
            mAlerts.erase(mAlerts.begin(), mAlerts.begin() + 3);
        }
        if (!mPostFailed.empty()) {
            const bool retry = mPostFailed == "1";
            mPostFailed.clear();
            ShowReportError(retry);
        }
        if (mLogoutRequested) OnLoggedOut();
        if (!mPendingCommand.empty() && !DialogOpen() && !mReplayRenderer) {
            if (mPendingCommandDelay > 0) {
                --mPendingCommandDelay;
            } else {
                RunPendingCommand();
            }
        }
    }

    // 12. The logout page's wait.
    if (mRequestedUrl.find("logout.php") != std::string::npos && mLogoutWait > 0) {
        if (mLogoutRequested)
            OnLoggedOut();
        else if (++mLogoutWait == TWEAK_INT(2, 1000))
            OnLoggedOut();
    }

    // 13. The replay video the page asked for.
    UpdateVideo();

    // 14. The player closed the view.
    main = mMainView;
    if (main && main->mCloseRequested) {
        mModalPage = false;
        if (mLoginState == kLoginPage) {
            mPendingCommand = ".";
            mPendingCommandDelay = 1;
        } else if (main->mVisible) {
            mStopVideo = true;
            main->SetVisible(false);
            mLoginState = kLoginIdle;
        }
        main->mCloseRequested = false;
    }

    // 15. The precache request, once per log-in, when the main view does not wait for a page.
    if (mPrecacheDelay > 1 && mLogoutWait == 0 &&
        (!main || !main->mVisible || (mPageFinished && main->mWaitWheelCurve.GetValue() == 0))) {
        if (--mPrecacheDelay == 1) {
            SecondaryListener& secondary = GetSecondaryListener();
            secondary.requestKind = 13;
            secondary.finished = false;
            const std::string root = ServiceRoot();
            if (mSecondaryView && !root.empty()) {
                mSecondaryView->EnsureView();
                mSecondaryView->LoadURL(root + "/precache.php", L"", "", "", "", "");
            }
        }
    }

    // 16. The background requests.
    UpdateRequestQueue();

    // 17. A modal page masks the game below it.
    main = mMainView;
    if (main) {
        const bool drawn = main->mShowFade.GetValue() > 0 && main->mPageCurve.GetValue() > 0;
        const bool takes = mModalPage && main->mVisible && main->mShown && drawn;
        mMouseVisible = takes;
        main->mMouseVisible = drawn;
        if (takes) {
            if (Dialog* connecting = host.GetGameDialog(kConnectingDialog)) host.BeginCloseDialog(connecting);
        }
    }

    // 18. The page hears the game's sound-effects volume.
    const double volume = host.GetSfxVolume();
    if (mSentVolume != volume) {
        RunMainScript(FormatString("SetSoundVolume(%.3f);", volume));
        mSentVolume = volume;
    }

    // 19. The page rests while a dialog dims the screen.
    if (main) main->mSkipBrowserUpdate = host.GetUnderDialogFade() > 0.75f;

    // 20. A navigation the page's lists caught.
    std::string navigation;
    {
        std::lock_guard<CriticalSection> lock(mLock);
        navigation.swap(mPendingNavigation);
    }
    if (navigation == "!clearcache") {
        DestroyBrowserWidgets();
        if (Profile* profile = host.GetProfile()) {
            const std::string cookies = GetDiskPath(GetUserFolder(profile->currentUser) + "\\cookies.dat");
            std::remove(cookies.c_str());
        }
        CreateBrowserWidgets();
        ShowLoginPage();
        ShowMessage(kMessageDialog, L"Cache Cleared", L"Your web browser cache has been cleared.", L"OK",
                    Dialog::BUTTONS_FOOTER);
    } else if (!navigation.empty()) {
        host.OpenURL(navigation);
    }
}

void FacebookWidget::RunPendingCommand() {
    const std::string command = mPendingCommand;
    bool closing = false, fade = false;
    OnlineHost& host = GetOnlineHost();
    Board* board = host.GetBoard();
    if (command == "MainMenu" && board) {
        RunMainScript("document.body.style.backgroundImage = 'none';");
        if (mMainView) mMainView->SetBackgroundImage("", "", false);
        board->BackToMenu();
        fade = true;
    } else if (command == "PlayAgain") {
        host.StartNewGame();
        closing = true;
    } else if (command == "Quit") {
        host.QuitWithGoodbye();
    } else if (command == "MoreStats") {
    } else if (command == "Login") {
        if (!mLoadingUrl.empty() && mLoadingUrl != "about:blank") {
            ShowLoginPage();
            mLoginFromPage = true;
        }
    } else if (command == ".") {
        OnLoggedOut();
    } else {
        closing = true;
    }
    if (closing) {
        ClearMainView();
        host.DropBoostShop();
        fade = true;
    }
    if (fade) mPostGameFade.SetDefinitionRef(nullptr, TWEAK_CURVE(3, "b;0,0.999,0.04,1,~###         ~####"));
    mPendingCommand.clear();
    mLoginState = kLoginIdle;
}

} // namespace Sorvan
