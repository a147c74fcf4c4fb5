#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/core/CriticalSection.h"
#include "framework/graphics/Rect.h"
#include "framework/resources/Buffer.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/DialogListener.h"
#include "framework/widget/Widget.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/WebBrowserWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class Board;
class CustomBrowserWidget;
class MemoryImage;
class PageVideoJob;
class ReplayRenderer;
class SecondaryListener;

// One background request waiting in the widget's queue; only the front one is ever sent.
struct ServerRequest {
    enum Type { BuyBoost = 0, SellBoost = 1, BoostsUsed = 2, GameAborted = 3, UpdateData = 4 };
    int mType = UpdateData;
    std::string mData;
    bool mSent = false;
    int mQueuedAt = 0; // the application's update counter when queued
};

// The game's client of the online service: it owns the two browser views, follows the player's
// log-in, turns what the pages' events recorded into dialogs, commands and page loads once per update,
// and draws nothing itself. With no service root it stays offline: never signed in, no coins, the
// silver coin, and the main view kept for local pages.
class FacebookWidget : public Widget,
                       public ButtonListener,
                       public DialogListener,
                       public WebBrowserListener {
public:
    // Makes both views, which bind the browser library with the player's cookie file and page cache
    // folder given here; the screen fade is fixed at 1.
    explicit FacebookWidget(const std::string& cookieFile = std::string(),
                            const std::string& webCacheFolder = std::string());
    ~FacebookWidget() override;

    // The per-update step: page completion, the page's requests, the pending command, the logout
    // wait, the video, the close request, the precache, the queue, modal blocking, the volume, the
    // browser pause and the pending navigation.
    void Update() override;
    void Draw(Graphics* g) override { (void)g; }
    // 100-103 ask for the main menu, another game, quitting, the badges; any other shows the log-in
    // page.
    void ButtonDepress(int id) override;
    // Logged in: the logout page, finished by the update; otherwise offline at once.
    virtual void Logout();
    // Hides the main view, blanks it and keeps it hidden from the page's placement.
    virtual void ClearMainView();

    // Counts one use of an owned boost and queues a boosts-used request.
    virtual void QueueBoostUsed(int boost);
    // Queues a game-aborted request carrying the board's report.
    virtual void QueueGameAborted(Board* board);
    // Builds and posts the score report of a finished board.
    virtual void ReportGameEnd(Board* board);
    // The log-in page stands over the screen: the page state 2, which the board's game-over wait
    // reads as the widget's mode.
    bool CoversScreen() const { return mLoginState == kLoginPage; }
    // A page has asked to stand over the game below it.
    bool PageOnTop() const { return mModalPage; }
    // The application's web root when it is an http or https address, else empty: no service page is
    // ever loaded from anything else. A refused root is logged once.
    static std::string ServiceRoot();
    // "http://" or "https://" (any case) followed by a host, with no control characters or spaces.
    static bool IsWebAddress(const std::string& url);

    bool mLoggedIn = false;
    int mCoins = 0;
    bool mGoldCoins = false;
    // What the main view's page is doing. An int with these fixed numbers, which tests set directly.
    enum LoginState : int {
        kLoginIdle = 0,      // no page in progress
        kLoginPage = 2,      // the log-in page requested or showing
        kLogoutPage = 3,     // the log-out page requested
        kReportPage = 11,    // a score report posted; its answer pending or showing
        kVideoFinished = 12, // a replay video just ended and the game's own sound is back
        kRecordsPage = 14,   // the records page requested
    };
    int mLoginState = kLoginIdle;
    CurvedVal mPostGameFade;
    int mBoostCounts[5] = {};
    int mHighScore = -1; // -1: the account has none

    // Player profiles: what a change of player asks of the social widget: fresh views (and with them
    // fresh web views once the last one went), and the end of the sign-in.
    virtual void DestroyBrowserWidgets();
    virtual void CreateBrowserWidgets();
    virtual bool BrowserEngineExists() const { return GetWebApi() != nullptr; }
    // Going offline: the account's fields and the queue are dropped, the main view is cleared and the
    // silver coin comes back; with a board present the main menu is asked for.
    virtual void OnLoggedOut();
    // Places the main view and loads the service's log-in page. Without a service root the player is
    // told the network is unavailable ("Network Error", dialog 0) and stays offline.
    virtual void ShowLoginPage();
    std::string mCookieFile;     // handed to the browser engine when it is first made
    std::string mWebCacheFolder; // likewise

    // Services: what the game's dialog answers and focus ask of the social widget.
    // Posts the stored score report in the main view; nothing without one.
    virtual void PostScoreReport();
    virtual void QueueUpdateData();
    // Runs "UpdateCoinBalance(coins);" in the main page, after the running board shows its coins.
    virtual void SendCoinBalance();

    // Players' records: the records screen's tournament view. Without a service root there is no page
    // to load, so the page counts as failed.
    virtual void ShowRecordsPage();
    bool mRecordsFailed = false; // the records page did not load; the records screen clears it
    bool mLoggingOut = false;

    // Shows a local file in the main view at rect (screen pixels): its "file://" address is kept as the
    // one local origin the page bridge accepts, and the page loads when the view exists.
    virtual void ShowLocalPage(const std::string& path, const Rect& rect);
    // The "file://" address of a path, from its disk path, every byte outside the characters a URL
    // path may hold percent-encoded.
    static std::string LocalPageURL(const std::string& path);
    // Every byte but the unreserved ones and those of alsoKept as %XX.
    static std::string PercentEncode(const std::string& text, const char* alsoKept);
    std::string mLocalPageURL;
    std::string mRequestedUrl;

    // The views' page state before every new page of the widget's own.
    void ResetBrowserState();
    // Loads a page in the main view and remembers it as the page asked for.
    virtual void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                         const std::string& engineArg4, const std::string& postData,
                         const std::string& boundary);
    // "Facebook Error" once per run; the log-in state goes back to 0 in every case.
    void ShowFacebookError(const std::wstring& text);
    // The main view's page events: whether the page is the one asked for, its status, its fades.
    void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) override;
    void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                             intptr_t engineData) override;
    void BrowserFinishLoading() override;
    void BrowserChangeCursor(const Webkin::HCURSOR& cursor) override;
    // Runs a script in the main view's page; nothing without a web view.
    void RunMainScript(const std::string& script);
    // Filled by the request and video work: the failed report's dialog, the queue's step of the update
    // and the video steps of the update.
    virtual void ShowReportError(bool retry);
    // Carries out mPendingCommand (step 11 of the update).
    void RunPendingCommand();
    void UpdateRequestQueue();

    // Dialogs the widget opened answer here (the game application answers the others).
    void DialogButtonPress(int dialogId, int buttonId) override { (void)dialogId, (void)buttonId; }
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // The page calls of both views (source 0 main, 1 secondary) that the widget does not handle
    // itself.
    virtual void HandleBrowserClientCallback(int source, const std::string& name,
                                             const std::vector<Webkin::JSArg>& args);

    // The online state: what the service's pages report and ask for, and the views that show them.
    CriticalSection mLock; // guards mClearCacheUrls, mExternalUrls and mPendingNavigation
    int64_t mSocialIdNumber = 0;
    std::wstring mSocialId;
    std::wstring mPlayerName;
    std::wstring mLastErrorText;
    CustomBrowserWidget* mMainView = nullptr;      // the visible view; a child widget
    CustomBrowserWidget* mSecondaryView = nullptr; // the hidden view for background requests
    ReplayRenderer* mReplayRenderer = nullptr;     // mVideo.job's renderer while one renders
    // The video a page asked for (FacebookWidgetVideo.cpp): the job owns the renderer and its board;
    // a video that finished without a stop request is kept for the page's upload or a desktop copy.
    struct PageVideo {
        PageVideo();
        ~PageVideo();
        std::unique_ptr<PageVideoJob> job;
        bool finished = false; // the fields below hold a finished video
        Buffer file;
        std::unique_ptr<MemoryImage> shot;
        int age = 0; // updates it has been kept; freed at kKeepFinishedVideoUpdates
        void Discard();
    };
    PageVideo mVideo;
    static constexpr int kKeepFinishedVideoUpdates = 6000;
    static constexpr size_t kMaxReplayText = 2 * 1024 * 1024;
    // The update's video step: start, progress, stop and upload, in that order.
    void UpdateVideo();
    void VideoStartStep();
    void VideoProgressStep();
    void VideoStopStep();
    void VideoUploadStep();
    // The progress line of a video length updates long whose board has run updatesRun of them.
    static std::string VideoStatusText(int length, int updatesRun);
    // A page's Client.ShowReplay: the base64 text of a web replay blob, decoded into mReplayBlob.
    // Text over kMaxReplayText or not base64 is ignored with a log line; false then.
    bool ShowReplay(const std::wstring& text);
    // Strict base64 (standard alphabet, "=" padding optional, ASCII white space skipped); false,
    // with out emptied, for anything else.
    static bool DecodeBase64(const std::string& text, std::string& out);
    // The "/postvid.php" form: the page's parts, the video and, when there is one, the JPEG picture.
    static std::string VideoUploadBody(const std::string& formParts, const std::string& socialId,
                                       const Buffer& video, const std::string* jpeg);
    static constexpr const char* kVideoBoundary = "SoMeTeXtWeWiLlNeVeRsEe";
    // Dialog 9 open: the kept video is copied to the desktop, the outcome shown, dialog 9 closed.
    void SaveVideoToDesktop();
    // A video is on its way to the service: its form waits for the video being made or made, or its
    // post is still loading.
    bool IsVideoTransferUnderWay() const;
    bool mStopVideo = false;
    bool mStartVideo = false;
    bool mKeepViewHidden = false;
    bool mNeedsPageLoadedCallback = false;
    bool mPageLoadedWhileWaiting = false;
    bool mLogoutRequested = false;
    int mLogoutWait = 0;
    std::string mReportBody;
    int mReportWaitUpdates = 0;
    Buffer mReplayBlob;
    std::string mLoadingUrl;
    std::string mTitle;
    std::wstring mPageData;
    std::wstring mVideoFormData;
    std::string mPendingCommand; // "MainMenu", "PlayAgain", "Quit", "MoreStats", "Login", "." or other
    int mPendingCommandDelay = 0;
    std::string mPostFailed;
    bool mRightPage = false;
    bool mPageFinished = true;
    bool mGot200 = false;
    int mHttpStatus = 0;
    bool mWantWaitWheel = false;
    bool mModalPage = false;
    double mSentVolume = 1.0;
    bool mLoginFromPage = false;
    std::vector<std::wstring> mAlerts; // header, text, button label per alert
    int mPrecacheDelay = 0;
    int mPosRect[4] = {}; // x, y, width, height asked by the page's "Pos:" title
    std::string mTransparency;
    std::string mZoom;
    bool mRepostReport = false;
    std::vector<ServerRequest> mRequests;
    int mRetryDelay = 0;
    std::string mClearCacheUrls;
    std::string mExternalUrls;
    std::string mPendingNavigation;

    // Players' records: the boost shop's settlement, queued for the service (nothing without one).
    virtual void QueueBuyBoost(int boost);
    virtual void QueueSellBoost(int boost);
    // The post-game screen after an online game: the main view in front with the keyboard focus.
    virtual void ShowMainBrowser();
    // The page bridge (FacebookWidgetBridge.cpp). Page calls, titles and PageLoaded count only from the
    // service's origin, or in the main view from the local page the widget loaded itself.
    void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) override;
    void BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName) override;
    bool BrowserAllowNavigation(const std::string& url, intptr_t engineData) override;
    // The "WEB PARAM ERROR" dialog for a call with too few arguments; always false.
    bool ShowWebParamError();
    // "scheme://host[:port]" of the service root, lower-case scheme and host; empty offline.
    static std::string ServiceOrigin();
    // Whether the event being delivered by the view (0 main, 1 secondary) comes from a page allowed
    // to talk to the game; refusals are logged with what was asked.
    bool AcceptsPageEvent(int source, const std::string& what);
    // The origin the view (0 main, 1 secondary) reports for the event it is delivering.
    virtual std::string PageEventOrigin(int source);
    // Runs a script in the main view's main frame; nothing without a web view.
    void RunPageScript(const std::string& script);

    // The server request queue (FacebookWidgetRequests.cpp); the update runs its step once.
    int GetOldestRequestAge();
    // The unsent buy request's text, or null.
    std::string* FindPendingBuyRequest();
    bool AppendToPendingRequest(int type, const std::string& text);
    // The request's address after the service root, ids and texts percent-encoded.
    std::string RequestURL(const ServerRequest& request);
    // The hidden view's listener, which keeps the record of its load in flight; null without the view.
    SecondaryListener* SecondaryRecord();

    // The score report (ScoreReport.cpp).
    std::string BuildScoreReport(Board* board);
};

// True when some line of the list, white space trimmed from both ends and not empty, occurs in url.
bool UrlListMatches(const std::string& url, const std::string& list);

} // namespace Sorvan
