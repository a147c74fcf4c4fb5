#include "game/online/FacebookWidget.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/StringUtil.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/player/Profile.h"
#include "tests/game/online/SocialFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

using V = Webkin::Engine::JSValue;
V S(const std::string& text) {
    return V(text);
}

// The widget's, the profile's and the application's fields that page calls and titles may change,
// one "name=value" line each.
std::vector<std::string> Snapshot(SocialFixture& f) {
    std::vector<std::string> s;
    auto add = [&](const std::string& name, const std::string& value) { s.push_back(name + "=" + value); };
    auto rect = [](const int* r) {
        return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
               std::to_string(r[3]);
    };
    FacebookWidget& w = f.social;
    add("mCoins", std::to_string(w.mCoins));
    add("mBoostCounts", rect(w.mBoostCounts) + "," + std::to_string(w.mBoostCounts[4]));
    add("mHighScore", std::to_string(w.mHighScore));
    add("mPlayerName", WStringToUTF8(w.mPlayerName));
    add("mSocialId", WStringToUTF8(w.mSocialId));
    add("mSocialIdNumber", std::to_string(w.mSocialIdNumber));
    add("mPageData", WStringToUTF8(w.mPageData));
    add("mStartVideo", std::to_string(w.mStartVideo));
    add("mStopVideo", std::to_string(w.mStopVideo));
    add("mLogoutRequested", std::to_string(w.mLogoutRequested));
    add("mRecordsFailed", std::to_string(w.mRecordsFailed));
    add("mRepostReport", std::to_string(w.mRepostReport));
    add("mVideoFormData", WStringToUTF8(w.mVideoFormData));
    add("mPendingCommand", w.mPendingCommand + "/" + std::to_string(w.mPendingCommandDelay));
    add("mPostFailed", w.mPostFailed);
    add("mWantWaitWheel", std::to_string(w.mWantWaitWheel));
    add("mModalPage", std::to_string(w.mModalPage));
    add("mNeedsPageLoadedCallback", std::to_string(w.mNeedsPageLoadedCallback));
    add("mPosRect", rect(w.mPosRect));
    add("mTransparency", w.mTransparency);
    add("mZoom", w.mZoom);
    add("mTitle", w.mTitle);
    std::string alerts;
    for (const std::wstring& a : w.mAlerts)
        alerts += WStringToUTF8(a) + "|";
    add("mAlerts", alerts);
    add("mClearCacheUrls", w.mClearCacheUrls);
    add("mExternalUrls", w.mExternalUrls);
    add("mPendingNavigation", w.mPendingNavigation);
    add("mLoggedIn", std::to_string(w.mLoggedIn));
    add("mGoldCoins", std::to_string(w.mGoldCoins));
    add("mLoginState", std::to_string(w.mLoginState));
    CustomBrowserWidget& main = *w.mMainView;
    const int opaque[4] = {main.opaqueRect.mX, main.opaqueRect.mY, main.opaqueRect.mWidth,
                           main.opaqueRect.mHeight};
    add("opaqueRect", rect(opaque));
    add("background", main.imageName + " " + main.imageUrl);
    add("curves",
        std::to_string(main.mWaitWheelCurve.GetValue()) + " " + std::to_string(main.mPageCurve.GetValue()));
    Profile& p = f.app.profile;
    add("xp", std::to_string(p.onlineLifetimePoints) + " rank " + std::to_string(p.onlineRank));
    add("profileBest", std::to_string(p.stats[Stat::BestScore]));
    add("timeOffset", std::to_string(p.timeOffset));
    add("profileSocialId", WStringToUTF8(p.socialId) + " linked " + std::to_string(p.socialLinked));
    add("profileLastSocialId", WStringToUTF8(p.lastSocialId));
    std::string local;
    for (const auto& [key, value] : p.localData)
        local += WStringToUTF8(key) + ":" + WStringToUTF8(value) + ";";
    add("localData", local);
    const int* prices = f.app.mServerBoostPrices;
    add("prices", rect(prices) + "," + std::to_string(prices[4]));
    add("buyCoinsURL", f.app.mBuyCoinsURL);
    std::string stats;
    for (const std::string& call : f.app.statsCalls)
        stats += call + ";";
    add("statsCalls", stats);
    std::string dialogs;
    for (const ShownMessage& d : f.app.dialogs)
        dialogs += std::to_string(d.id) + ":" + WStringToUTF8(d.header) + ";";
    add("dialogs", dialogs);
    return s;
}

// The lines of `after` that differ from `before`, then the scripts the views ran meanwhile.
std::vector<std::string> Changes(SocialFixture& f, const std::vector<std::string>& before, size_t logMark) {
    std::vector<std::string> changed;
    const std::vector<std::string> after = Snapshot(f);
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed.push_back(after[i]);
    for (const std::string& script : f.ScriptsSince(logMark))
        changed.push_back(script);
    return changed;
}

struct CallCase {
    const char* name;
    std::vector<V> args;
    bool both; // also taken from the hidden view
    std::vector<std::string> changes;
};

// Every call with valid arguments, its effect from the main view, and whether the hidden view's pages
// may make it.
const std::vector<CallCase>& AllCalls() {
    static const std::vector<CallCase> cases = {
        {"SetPageData",
         {S("1234567890")},
         false,
         {"mSocialId=1234567890", "mSocialIdNumber=1234567890", "mPageData=1234567890",
          "profileSocialId=1234567890 linked 0"}},
        {"StartVideoEncoding", {}, false, {"mStartVideo=1"}},
        {"StopVideoEncoding", {}, false, {"mStopVideo=1"}},
        {"SubmitVideoData", {S("title=My game")}, false, {"mVideoFormData=title=My game"}},
        {"ShowReplay", {S("AAAA")}, false, {}},
        {"CloseBrowser", {S("PlayAgain")}, false, {"mStopVideo=1", "mPendingCommand=PlayAgain/0"}},
        {"RepostGameData", {}, false, {"mRepostReport=1"}},
        {"PageLoaded", {}, false, {"mNeedsPageLoadedCallback=0"}},
        {"SetCoins", {S("250")}, true, {"mCoins=250", "executeJavascript UpdateCoinBalance(250); frame="}},
        {"SetXP", {S("750000")}, true, {"xp=750000 rank 2"}},
        {"SetBoosts", {S("FreeMult:3,Scramble:1")}, true, {"mBoostCounts=0,3,0,0,1"}},
        {"SetBoostPrices", {S("5Sec:100,Detonate:200")}, true, {"prices=100,7500,5500,200,3500"}},
        {"SetName", {S("Zo\xC3\xAB")}, false, {"mPlayerName=Zo\xC3\xAB"}},
        {"SetHighScore", {S("99000")}, false, {"mHighScore=99000", "profileBest=99000"}},
        {"SetTime", {S("1000")}, false, {"timeOffset=" + std::to_string(0x1234ABCD5678EF01LL - 1000)}},
        {"PostFailed", {}, false, {"mPostFailed=1"}},
        {"Logout", {}, true, {"mLogoutRequested=1"}},
        {"FrameExecute",
         {S(""), S("go();")},
         false,
         {"executeJavascriptInOrigin go(); frame= origin=https://service.test ran"}},
        {"GetLocalData",
         {S("seen"), S("Page.onData")},
         true,
         {"executeJavascriptInOrigin Page.onData(\"yes\") frame= origin=https://service.test ran"}},
        {"SetLocalData", {S("k"), S("v")}, true, {"localData=k:v;seen:yes;"}},
        {"LoggingIn", {}, true, {}},
        {"ShowBoosts", {}, true, {}},
        {"SetOpaqueRect", {S("1"), S("2"), S("0"), S("4")}, false, {"opaqueRect=1,2,0,4"}},
        {"Alert", {S("Hello")}, true, {"mAlerts=WEB ALERT|Hello|OK|"}},
        {"Log", {S("hi")}, true, {}},
        {"QueueStatsCall", {S("stat=1")}, true, {"statsCalls=stat=1;"}},
        {"SetWantWaitWheel", {S("on")}, false, {"mWantWaitWheel=1"}},
        {"SetOptimizedBackground",
         {S("https://service.test/img/back.png")},
         false,
         {"background=back.png https://service.test/img/back.png"}},
        {"NeedUpdate", {}, false, {"dialogs=36:Version Error;"}},
        {"SetExternalURLList", {S("/terms.php\n/help")}, false, {"mExternalUrls=/terms.php\n/help"}},
        {"SetClearCacheURLList", {S("/help/?page=1")}, false, {"mClearCacheUrls=/help/?page=1"}},
        {"SetLoadAlpha", {S("0.25")}, false, {"curves=0.750000 0.250100"}},
        {"SetBuyCoinsURL", {S("https://shop.test/coins")}, false, {"buyCoinsURL=https://shop.test/coins"}},
        {"RecordsFailed", {}, false, {"mRecordsFailed=1"}},
        {"LoginComplete", {}, false, {}}, // no social id yet: nothing
    };
    return cases;
}

class PageBridgeTest : public SocialFixture {
protected:
    PageBridgeTest() {
        app.profile.localData[L"seen"] = L"yes";
        social.mNeedsPageLoadedCallback = true;
    }
    std::vector<std::string> Effect(FakeWebView& view, const std::string& name, const std::vector<V>& args,
                                    const std::string& origin) {
        const std::vector<std::string> before = Snapshot(*this);
        const size_t mark = engine.log.Entries().size();
        Call(view, name, args, origin);
        return Changes(*this, before, mark);
    }
};

TEST_F(PageBridgeTest, EveryCallFromTheMainViewAndThoseForBothFromTheHiddenView) {
    ASSERT_EQ(AllCalls().size(), 35u);
    for (const CallCase& c : AllCalls()) {
        EXPECT_EQ(Effect(*mainPage, c.name, c.args, kOrigin), c.changes) << "main view: " << c.name;
        Reset();
        app.profile.localData[L"seen"] = L"yes";
        social.mNeedsPageLoadedCallback = true;
        EXPECT_EQ(Effect(*hiddenPage, c.name, c.args, kOrigin),
                  c.both ? c.changes : std::vector<std::string>())
            << "hidden view: " << c.name;
        Reset();
        app.profile.localData[L"seen"] = L"yes";
        social.mNeedsPageLoadedCallback = true;
    }
}

// Too few arguments: the WEB PARAM ERROR dialog and nothing else. An argument of no kind is an argument
// (an empty text): no dialog.
TEST_F(PageBridgeTest, MissingArgumentsOpenTheParamErrorAndChangeNothing) {
    for (const CallCase& c : AllCalls()) {
        if (c.args.empty()) continue;
        std::vector<V> fewer(c.args.begin(), c.args.end() - 1), nulled = c.args;
        nulled.back() = V();
        // Their arguments beyond the first are optional.
        if (std::string(c.name) == "Alert" || std::string(c.name) == "CloseBrowser") continue;
        app.dialogs.clear();
        Effect(*mainPage, c.name, nulled, kOrigin);
        for (const auto& dialog : app.dialogs)
            EXPECT_NE(dialog.header, L"WEB PARAM ERROR") << c.name;
        Reset();
        app.profile.localData[L"seen"] = L"yes";
        social.mNeedsPageLoadedCallback = true;
        for (const std::vector<V>& args : {fewer}) {
            app.dialogs.clear();
            debugLines.clear();
            const std::vector<std::string> changes = Effect(*mainPage, c.name, args, kOrigin);
            EXPECT_EQ(changes, std::vector<std::string>{"dialogs=0:WEB PARAM ERROR;"}) << c.name;
            ASSERT_EQ(app.dialogs.size(), 1u);
            EXPECT_EQ(app.dialogs[0].lines, L"Not enough params specified in Web Client call.");
            EXPECT_EQ(app.dialogs[0].footer, L"OK");
            EXPECT_EQ(app.dialogs[0].buttonMode, 3);
            EXPECT_EQ(CountLines("ERROR: Not enough params!\r\n"), 1) << c.name;
        }
    }
    app.dialogs.clear();
    EXPECT_EQ(Effect(*mainPage, "Alert", {}, kOrigin),
              std::vector<std::string>{"dialogs=0:WEB PARAM ERROR;"});
}

TEST_F(PageBridgeTest, ArgumentReadingEdgeCases) {
    struct Case {
        const char* name;
        std::vector<V> args;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        // Every count is reset; unknown keys and items without ":" are skipped.
        {"SetBoosts", {S("5Sec:2,Mystery:1,Nothing:4,Detonate")}, {"mBoostCounts=2,0,1,0,0"}},
        {"SetBoostPrices", {S("")}, {}},
        {"Alert", {S("Text")}, {"mAlerts=WEB ALERT|Text|OK|"}},
        {"Alert", {S("Text"), S("Head")}, {"mAlerts=Head|Text|OK|"}},
        {"Alert", {S("Text"), S("Head"), S("Fine")}, {"mAlerts=Head|Text|Fine|"}},
        // Numbers read as the runtime library reads them; texts without digits are 0.
        {"SetCoins", {S("  42abc")}, {"mCoins=42", "executeJavascript UpdateCoinBalance(42); frame="}},
        {"SetCoins", {S("abc")}, {"executeJavascript UpdateCoinBalance(0); frame="}},
        {"SetCoins", {V(17)}, {"mCoins=17", "executeJavascript UpdateCoinBalance(17); frame="}},
        // The server's time is read in 64 bits.
        {"SetTime", {S("5000000000")}, {"timeOffset=" + std::to_string(0x1234ABCD5678EF01LL - 5000000000LL)}},
        {"PostFailed", {V(false)}, {"mPostFailed=0"}},
        {"PostFailed", {V(true)}, {"mPostFailed=1"}},
        {"CloseBrowser", {}, {"mStopVideo=1", "mPendingCommand=./1"}},
        {"CloseBrowser", {S("")}, {"mStopVideo=1", "mPendingCommand=./1"}},
        {"SetName", {S("  ")}, {}},
        {"SetLoadAlpha", {S("nan")}, {"curves=1.000000 0.000100"}},
        {"SetHighScore", {S("7")}, {"mHighScore=7"}}, // the profile keeps its larger best
        // An id must be short and free of control characters; the page data is still kept.
        {"SetPageData", {S("12\r\n34")}, {"mPageData=12\r\n34"}},
        {"SetPageData", {S(std::string(65, '1'))}, {"mPageData=" + std::string(65, '1')}},
        {"SetBuyCoinsURL", {S("javascript:alert(1)")}, {}},
        {"SetBuyCoinsURL", {S("https://shop.test/a b")}, {}},
    };
    for (const Case& c : cases) {
        app.profile.stats[Stat::BestScore] = 100;
        EXPECT_EQ(Effect(*mainPage, c.name, c.args, kOrigin), c.changes) << c.name;
        Reset();
    }
}

TEST_F(PageBridgeTest, LoginCompleteNeedsAnIdFirst) {
    social.mLoginState = 2;
    EXPECT_EQ(Effect(*mainPage, "LoginComplete", {}, kOrigin), std::vector<std::string>());
    Call(*mainPage, "SetPageData", {S("777")}, kOrigin);
    const std::vector<std::string> expected = {"mLoggedIn=1", "mGoldCoins=1", "mLoginState=0",
                                               "profileSocialId=777 linked 1", "profileLastSocialId=777"};
    EXPECT_EQ(Effect(*mainPage, "LoginComplete", {}, kOrigin), expected);
    // Once signed in, page data no longer replaces the id.
    EXPECT_EQ(Effect(*mainPage, "SetPageData", {S("888")}, kOrigin),
              std::vector<std::string>{"mPageData=888"});
}

// A player tied to one account keeps the tie when another account signs in: the menu asks about it.
TEST_F(PageBridgeTest, APlayerTiedToAnotherAccountKeepsItsTie) {
    app.profile.socialId = L"555";
    const std::vector<std::string> expected = {"mSocialId=777", "mSocialIdNumber=777", "mPageData=777"};
    EXPECT_EQ(Effect(*mainPage, "SetPageData", {S("777")}, kOrigin), expected);
    EXPECT_EQ(app.profile.socialId, L"555");
}

TEST_F(PageBridgeTest, GetLocalDataAnswersWithTheEscapedValueOrNotAtAll) {
    app.profile.localData[L"note"] = L"a\"b\n'c\\\x00e9";
    const size_t mark = LogMark();
    Call(*mainPage, "GetLocalData", {S("note"), S("cb")}, kOrigin);
    Call(*mainPage, "GetLocalData", {S("absent"), S("cb")}, kOrigin);
    Call(*mainPage, "GetLocalData", {S("note"), S("x);alert(1")}, kOrigin);
    Call(*mainPage, "GetLocalData", {S("note"), S("a..b")}, kOrigin);
    const std::vector<std::string> expected = {
        "executeJavascriptInOrigin cb(\"a\\\"b\\n\\'c\\\\\xC3\xA9\") frame= origin=https://service.test ran"};
    EXPECT_EQ(ScriptsSince(mark), expected);
    EXPECT_EQ(CountLines("Refused GetLocalData: the callback is not a script name\r\n"), 2);
    // The value itself is never written to the log.
    for (const std::string& line : debugLines)
        EXPECT_EQ(line.find("a\\\"b"), std::string::npos) << line;
}

TEST_F(PageBridgeTest, TitleCommands) {
    struct Case {
        std::wstring title;
        int loginState;
        bool modalBefore, callbackBefore;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {L"Pos:10,20,300,400 WantWaitWheel:on Modal",
         0,
         true,
         false,
         {"mWantWaitWheel=1", "mModalPage=0", "mPosRect=10,20,300,400",
          "mTitle=Pos:10,20,300,400 WantWaitWheel:on Modal"}},
        {L"Pos:10,20,300,400 WantWaitWheel:on Modal",
         2,
         false,
         false,
         {"mWantWaitWheel=1", "mModalPage=1", "mPosRect=10,20,300,400",
          "mTitle=Pos:10,20,300,400 WantWaitWheel:on Modal"}},
        {L"Pos:1,2,3", 0, false, false, {"mTitle=Pos:1,2,3"}},
        {L"Pos:1,2,3,4,5,6", 0, false, false, {"mPosRect=1,2,3,4", "mTitle=Pos:1,2,3,4,5,6"}},
        {L"OpaqueRect:1,2,0,4", 0, false, false, {"mTitle=OpaqueRect:1,2,0,4"}},
        {L"OpaqueRect:5,6,7,8", 0, false, false, {"mTitle=OpaqueRect:5,6,7,8", "opaqueRect=5,6,7,8"}},
        {L"x Transparency:on Zoom:-3",
         0,
         false,
         false,
         {"mTransparency=on", "mZoom=-3", "mTitle=x Transparency:on Zoom:-3"}},
        {L"LoadAlpha:0.5", 0, false, false, {"mTitle=LoadAlpha:0.5", "curves=0.500000 0.000100"}},
        {L"WantWaitWheel:off", 0, false, false, {"mTitle=WantWaitWheel:off"}},
        {L"PageLoadedCallback", 0, false, false, {"mNeedsPageLoadedCallback=1", "mTitle=PageLoadedCallback"}},
        {L"Plain", 0, false, true, {"mNeedsPageLoadedCallback=0", "mTitle=Plain"}},
        {L"pos:1,2,3,4 zoom:2", 0, false, false, {"mTitle=pos:1,2,3,4 zoom:2"}}, // case-sensitive
    };
    for (const Case& c : cases) {
        social.mModalPage = c.modalBefore;
        social.mNeedsPageLoadedCallback = c.callbackBefore;
        social.mLoginState = c.loginState;
        const std::vector<std::string> before = Snapshot(*this);
        const size_t mark = LogMark();
        mainPage->QueueTitle(c.title, L"", kOrigin);
        Pump();
        EXPECT_EQ(Changes(*this, before, mark), c.changes) << WStringToUTF8(c.title);
        Reset();
    }
    // Inner frames and pages the widget did not ask for are not read.
    const std::vector<std::string> before = Snapshot(*this);
    const size_t mark = LogMark();
    mainPage->QueueTitle(L"Pos:1,2,3,4", L"ad", kOrigin);
    Pump();
    social.mRightPage = false;
    mainPage->QueueTitle(L"Zoom:2", L"", kOrigin);
    Pump();
    EXPECT_EQ(Changes(*this, before, mark), std::vector<std::string>());
    EXPECT_EQ(CountLines("Inner frame, ignoring title: Pos:1,2,3,4\r\n"), 1);
    EXPECT_EQ(CountLines("Ignoring title: Zoom:2\r\n"), 1);
}

TEST_F(PageBridgeTest, NavigationFilter) {
    social.mClearCacheUrls = "  /help/?page=742 \n\n";
    social.mExternalUrls = "/policy.php\n/help\nfile:///etc/passwd\njavascript:x\nhttpx://a\n";
    struct Case {
        std::string url;
        bool allowed;
        std::string pending;
        const char* log;
    };
    const Case cases[] = {
        {"https://net.test/help/?page=742", false, "!clearcache", "denied: clearcache"}, // on both lists
        {"https://net.test/policy.php", false, "https://net.test/policy.php", "denied: external"},
        {"https://service.test/game/play.php", true, "", "accepted"},
        {"HTTPS://net.test/policy.php", true, "", "accepted"}, // only "http" opens the check
        {"http:/", true, "", "accepted"},                      // under 6 characters
        {"file:///etc/passwd", true, "", "accepted"},          // not a web page: never opened
        {"javascript:x", true, "", "accepted"},
        {"httpx://a", false, "", "denied: external"}, // on the list, but not an address to open
    };
    for (const Case& c : cases) {
        debugLines.clear();
        social.mPendingNavigation.clear();
        EXPECT_EQ(social.BrowserAllowNavigation(c.url, 0), c.allowed) << c.url;
        EXPECT_EQ(social.mPendingNavigation, c.pending) << c.url;
        EXPECT_EQ(CountLines(std::string("BrowserAllowNavigation (") + c.log + "): " + c.url + "\r\n"), 1)
            << c.url;
    }
    EXPECT_TRUE(UrlListMatches("https://a.test/x/help", " /help \n"));
    EXPECT_FALSE(UrlListMatches("https://a.test/x", " \n\t\n"));
}

// A page of any other origin, in either view, changes nothing and runs nothing; each refusal is one
// log line naming the origin.
TEST_F(PageBridgeTest, PagesOfOtherOriginsAreRefused) {
    const std::vector<std::string> before = Snapshot(*this);
    const size_t mark = engine.log.Entries().size();
    const std::string others[] = {"https://evil.test", "http://service.test", "https://service.test:444",
                                  "https://service.test.evil.test", ""};
    int expectedLines = 0;
    for (const std::string& origin : others) {
        for (FakeWebView* view : {mainPage, hiddenPage})
            for (const CallCase& c : AllCalls()) {
                view->QueuePageCall(c.name, c.args, origin);
                ++expectedLines;
            }
        mainPage->QueuePageCall("GetLocalData", {S("seen"), S("x);alert(1")}, origin);
        mainPage->QueueTitle(L"Pos:1,2,3,4 Transparency:on Zoom:3 LoadAlpha:0.5 Modal PageLoadedCallback "
                             L"WantWaitWheel:on OpaqueRect:1,2,3,4",
                             L"", origin);
        expectedLines += 2;
    }
    debugLines.clear();
    Pump();
    EXPECT_EQ(Changes(*this, before, mark), std::vector<std::string>());
    EXPECT_EQ(CountLinesStarting("Ignoring BrowserClientCallback (origin "), expectedLines);
    EXPECT_EQ(static_cast<int>(debugLines.size()), expectedLines);
    EXPECT_EQ(CountLines("Ignoring BrowserClientCallback (origin https://evil.test): SetCoins\r\n"), 2);
}

// The local page the widget loaded may talk to the game in the main view only.
TEST_F(PageBridgeTest, TheLocalPageIsAcceptedInTheMainViewOnly) {
    social.mLocalPageURL = "file:///data/offline/_endstats.html";
    EXPECT_EQ(Effect(*mainPage, "CloseBrowser", {}, social.mLocalPageURL),
              (std::vector<std::string>{"mStopVideo=1", "mPendingCommand=./1"}));
    Reset();
    EXPECT_EQ(Effect(*hiddenPage, "SetCoins", {S("5")}, social.mLocalPageURL), std::vector<std::string>());
    EXPECT_EQ(Effect(*mainPage, "CloseBrowser", {}, "file:///data/offline/other.html"),
              std::vector<std::string>());
}

// From a service page, a script for a frame that shows another origin does not run.
TEST_F(PageBridgeTest, FrameExecuteRunsOnlyInTheServicesFrames) {
    mainPage->frameOrigins[L"ad"] = "https://ads.test";
    mainPage->frameOrigins[L"game"] = kOrigin;
    const size_t mark = LogMark();
    Call(*mainPage, "FrameExecute", {S("ad"), S("steal();")}, kOrigin);
    Call(*mainPage, "FrameExecute", {S("game"), S("go();")}, kOrigin);
    const std::vector<std::string> expected = {
        "executeJavascriptInOrigin steal(); frame=ad origin=https://service.test refused",
        "executeJavascriptInOrigin go(); frame=game origin=https://service.test ran"};
    EXPECT_EQ(ScriptsSince(mark), expected);
}

// Each bound passes at its limit; one byte over is refused with a log line and changes nothing.
TEST_F(PageBridgeTest, BoundsPassAtTheLimitAndRefuseOneByteOver) {
    const std::string line512(512, 'a');
    std::string list64;
    for (int i = 0; i < 64; ++i)
        list64 += (i ? "\n" : "") + line512;
    struct Case {
        const char* name;
        std::vector<V> atLimit, over;
        const char* refusal;
    };
    const Case cases[] = {
        {"SetPageData", {S(std::string(65536, '7'))}, {S(std::string(65537, '7'))}, "Refused SetPageData"},
        {"SubmitVideoData",
         {S(std::string(65536, 'v'))},
         {S(std::string(65537, 'v'))},
         "Refused SubmitVideoData"},
        {"SetLocalData",
         {S(std::string(256, 'k')), S("v")},
         {S(std::string(257, 'k')), S("v")},
         "Refused SetLocalData"},
        {"SetLocalData",
         {S("key"), S(std::string(65536, 'v'))},
         {S("key"), S(std::string(65537, 'v'))},
         "Refused SetLocalData"},
        {"Alert",
         {S(std::string(4096, 'm')), S("h")},
         {S(std::string(4096, 'm')), S(std::string(4097, 'h'))},
         "Refused Alert"},
        {"SetExternalURLList", {S(list64)}, {S(list64 + "\nb")}, "Refused SetExternalURLList"},
        {"SetClearCacheURLList", {S(line512)}, {S(line512 + "b")}, "Refused SetClearCacheURLList"},
        {"ShowReplay",
         {S(std::string(2 << 20, 'A'))},
         {S(std::string((2 << 20) + 1, 'A'))},
         "Refused ShowReplay"},
    };
    for (const Case& c : cases) {
        debugLines.clear();
        const std::vector<std::string> start = Snapshot(*this);
        Call(*mainPage, c.name, c.atLimit, kOrigin);
        const std::vector<std::string> taken = Snapshot(*this);
        EXPECT_EQ(CountLinesStarting(c.refusal), 0) << c.name;
        EXPECT_TRUE(taken != start || std::string(c.name) == "ShowReplay") << c.name;
        Reset();
        const std::vector<std::string> before = Snapshot(*this);
        Call(*mainPage, c.name, c.over, kOrigin);
        EXPECT_EQ(Snapshot(*this), before) << c.name;
        EXPECT_EQ(CountLinesStarting(c.refusal), 1) << c.name;
        Reset();
    }

    // At most 256 keys, though a key already there may always be replaced; at most 16 alerts.
    for (int i = 0; i < 255; ++i)
        app.profile.localData[L"k" + std::to_wstring(i)] = L"x";
    app.profile.localData[L"seen"] = L"yes";
    Call(*mainPage, "SetLocalData", {S("new"), S("1")}, kOrigin);
    EXPECT_EQ(app.profile.localData.count(L"new"), 0u);
    Call(*mainPage, "SetLocalData", {S("k3"), S("replaced")}, kOrigin);
    EXPECT_EQ(app.profile.localData[L"k3"], L"replaced");
    for (int i = 0; i < 17; ++i)
        Call(*hiddenPage, "Alert", {S("m" + std::to_string(i))}, kOrigin);
    EXPECT_EQ(social.mAlerts.size(), 48u);
    EXPECT_EQ(social.mAlerts[46], L"m15");
    EXPECT_EQ(CountLinesStarting("Refused Alert"), 1);
}

TEST_F(PageBridgeTest, PrivateValuesAreLoggedByLengthAndLongLinesAreCut) {
    debugLines.clear();
    Call(*hiddenPage, "SetLocalData", {S("token"), S("s3cret-value")}, kOrigin);
    Call(*mainPage, "Log", {S(std::string(5000, 'L'))}, kOrigin);
    const std::vector<std::string> expected = {
        "HandleBrowserClientCallback: SetLocalData (5 bytes) (12 bytes)\r\n",
        "Log: " + std::string(1019, 'L') + "\r\n"};
    ASSERT_GE(debugLines.size(), 2u);
    EXPECT_EQ(debugLines[0], expected[0]);
    EXPECT_EQ(debugLines[1], expected[1]);
    for (const std::string& line : debugLines)
        EXPECT_LE(line.size(), 1026u);
}

TEST(ServiceOrigin, IsTheRootsSchemeHostAndPort) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://service.test/game", "https://service.test"},
        {"HTTP://Service.TEST:8080/a?b", "http://service.test:8080"},
        {"https://service.test:443/", "https://service.test"},
        {"http://service.test:80", "http://service.test"},
        {"http://user@service.test:8443#x", "http://service.test:8443"},
        {"ftp://service.test", ""},
    };
    TestGameApp app;
    for (const auto& [root, origin] : cases) {
        app.mWebRoot = root;
        EXPECT_EQ(FacebookWidget::ServiceOrigin(), origin) << root;
    }
}

TEST(EscapeJavaScriptString, EscapesQuotesBackslashesAndLineBreaks) {
    EXPECT_EQ(EscapeJavaScriptString(L"a\"b\n"), L"a\\\"b\\n");
    EXPECT_EQ(EscapeJavaScriptString(L"\t\r'\\x"), L"\\t\\r\\'\\\\x");
}

} // namespace

} // namespace Sorvan::Test
