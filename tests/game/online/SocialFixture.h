#pragma once
#include "framework/core/DebugOutput.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

inline const std::string kOrigin = "https://service.test";

// The headless game application with every dialog and stats call noted instead of shown or sent.
class BridgeApp : public TestGameApp {
public:
    ~BridgeApp() override { Background::WaitForAllLoads(); }
    AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                          const std::wstring& footer, int buttonMode) override {
        (void)modal;
        dialogs.push_back({id, header, lines, footer, buttonMode});
        return nullptr;
    }
    void QueueStatsCall(const std::string& call) override { statsCalls.push_back(call); }
    std::vector<ShownMessage> dialogs;
    std::vector<std::string> statsCalls;
};

// The hidden view's listener, handing its pages' calls to the application's social widget.
class ForwardingSecondary : public SecondaryListener {
public:
    void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) override {
        if (gQuor3App && gQuor3App->mSocialWidget)
            gQuor3App->mSocialWidget->HandleBrowserClientCallback(1, name, args);
    }
};

// A social widget with the service root "https://service.test/game", its two views bound to the
// scripted engine through the real wrapper, the main view's main frame showing the service, and the
// page the widget asked for in the main view.
class SocialFixture : public ::testing::Test {
public:
    SocialFixture() {
        SetWebApiExportForTests(&WK_CreateWebApi);
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugLines.push_back(text); });
        app.mWebRoot = kOrigin + "/game";
        app.mSocialWidget = &social;
        social.mCookieFile = scratch.Path() + "/players/cookies.dat";
        social.mWebCacheFolder = scratch.Path() + "/webcache";
        if (!social.mMainView) {
            ownedMain = std::make_unique<CustomBrowserWidget>(&social);
            social.mMainView = ownedMain.get();
        }
        if (!social.mSecondaryView) {
            ownedSecondary = std::make_unique<CustomBrowserWidget>(&forwarding);
            social.mSecondaryView = ownedSecondary.get();
        }
        social.mMainView->Resize(0, 0, 800, 600);
        social.mSecondaryView->Resize(0, 0, 800, 600);
        social.mMainView->mVisible = true;
        mainPage = FakeOf(social.mMainView, 901);
        hiddenPage = FakeOf(social.mSecondaryView, 902);
        mainPage->frameOrigins[L""] = kOrigin;
        social.mRightPage = true;
        Reset();
    }
    ~SocialFixture() override {
        if (ownedMain) social.mMainView = nullptr;
        if (ownedSecondary) social.mSecondaryView = nullptr;
        ownedMain.reset();
        ownedSecondary.reset();
        app.mSocialWidget = &app.social;
        SetDebugOutputSink(previousSink);
        SetWebApiExportForTests(nullptr);
    }

    // The scripted view behind a widget, told apart by a size no other view has.
    FakeWebView* FakeOf(WebBrowserWidget* widget, int tag) {
        if (!widget->view) return nullptr;
        widget->view->Resize(tag, 7);
        FakeWebView* found = nullptr;
        for (FakeWebView* v : engine.views)
            if (v->width == tag && v->height == 7) found = v;
        widget->view->Resize(widget->mWidth, widget->mHeight);
        return found;
    }
    void Pump() {
        if (Webkin::IWebApi* api = GetWebApi()) api->Update();
    }
    void Call(FakeWebView& view, const std::string& name, const std::vector<Webkin::Engine::JSValue>& args,
              const std::string& origin) {
        view.QueuePageCall(name, args, origin);
        Pump();
    }
    size_t LogMark() { return engine.log.Entries().size(); }
    // The scripts any view was given after the mark, without the view's name.
    std::vector<std::string> ScriptsSince(size_t mark) {
        std::vector<std::string> scripts;
        const std::vector<std::string> entries = engine.log.Entries();
        for (size_t i = mark; i < entries.size(); ++i) {
            const size_t space = entries[i].find(' ');
            const std::string entry = space == std::string::npos ? entries[i] : entries[i].substr(space + 1);
            if (entry.compare(0, 17, "executeJavascript") == 0) scripts.push_back(entry);
        }
        return scripts;
    }
    int CountLines(const std::string& line) const {
        int n = 0;
        for (const std::string& l : debugLines)
            n += l == line;
        return n;
    }
    int CountLinesStarting(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : debugLines)
            n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The page state that calls and titles change, back to a fixed start.
    void Reset() {
        FacebookWidget& w = social;
        w.mCoins = 0;
        std::fill(std::begin(w.mBoostCounts), std::end(w.mBoostCounts), 0);
        w.mHighScore = -1;
        w.mPlayerName.clear();
        w.mSocialId.clear();
        w.mSocialIdNumber = 0;
        w.mPageData.clear();
        w.mStartVideo = w.mStopVideo = w.mLogoutRequested = w.mRecordsFailed = w.mRepostReport = false;
        w.mVideoFormData.clear();
        w.mPendingCommand.clear();
        w.mPendingCommandDelay = 0;
        w.mPostFailed.clear();
        w.mWantWaitWheel = w.mModalPage = w.mNeedsPageLoadedCallback = false;
        std::fill(std::begin(w.mPosRect), std::end(w.mPosRect), 0);
        w.mTransparency.clear();
        w.mZoom.clear();
        w.mTitle.clear();
        w.mAlerts.clear();
        w.mClearCacheUrls.clear();
        w.mExternalUrls.clear();
        w.mPendingNavigation.clear();
        w.mLoggedIn = w.mGoldCoins = false;
        w.mLoginState = 0;
        CustomBrowserWidget& main = *w.mMainView;
        main.SetOpaqueRect(Rect(0, 0, 0, 0));
        main.SetBackgroundImage("", "", false);
        main.mWaitWheelCurve.SetFixed(0);
        main.mPageCurve.SetFixed(1);
        Profile& p = app.profile;
        p.onlineLifetimePoints = 0;
        p.onlineRank = 0;
        p.stats[Stat::BestScore] = 0;
        p.timeOffset = 0;
        p.socialId.clear();
        p.socialLinked = false;
        p.localData.clear();
        const int prices[] = {5000, 7500, 5500, 2500, 3500};
        std::copy(std::begin(prices), std::end(prices), app.mServerBoostPrices);
        app.mBuyCoinsURL.clear();
        app.statsCalls.clear();
        app.dialogs.clear();
        debugLines.clear();
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    BridgeApp app;
    FakeWebEngine engine;
    FacebookWidget social;
    ForwardingSecondary forwarding;
    std::unique_ptr<CustomBrowserWidget> ownedMain, ownedSecondary;
    FakeWebView* mainPage = nullptr;
    FakeWebView* hiddenPage = nullptr;
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

} // namespace Sorvan::Test
