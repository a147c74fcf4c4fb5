#include "game/online/FacebookWidget.h"

#include "framework/core/DebugOutput.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/FakeOnlineHost.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

class SocialOffline : public ::testing::Test {
protected:
    SocialOffline() {
        SetWebApiExportForTests(&WK_CreateWebApi);
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugLines.push_back(text); });
    }
    ~SocialOffline() override {
        SetDebugOutputSink(previousSink);
        SetWebApiExportForTests(nullptr);
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    MessageRecordingGameApp app;
    FakeWebEngine engine;
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

// Only an http or https root is a service; with any other the log-in says the network is unavailable
// and the records page fails, and nothing is loaded.
TEST_F(SocialOffline, WithoutAServiceRootTheLogInAndTheRecordsPageStayOffline) {
    struct Case {
        std::string root;
        bool service;
        bool logged;
    };
    const Case cases[] = {{"", false, false},
                          {"ftp://service.test", false, true},
                          {"file:///etc/passwd", false, true},
                          {"javascript:alert(1)", false, true},
                          {"http://", false, true},
                          {"http://service.test/a b", false, true},
                          {"http://service.test/\r\nX: 1", false, true},
                          {"http://service.test", true, false},
                          {"HTTPS://service.test:8443/game", true, false}};
    for (const Case& c : cases) {
        app.mWebRoot = c.root;
        app.messages.clear();
        debugLines.clear();
        FacebookWidget social;
        social.mLoginState = 2;
        EXPECT_EQ(FacebookWidget::ServiceRoot(), c.service ? c.root : std::string()) << c.root;
        EXPECT_EQ(debugLines.size(), c.logged ? 1u : 0u) << c.root;

        social.ShowLoginPage();
        social.ShowRecordsPage();
        EXPECT_FALSE(social.mLoggedIn);
        if (c.service) continue;
        // The views were made with their web views and page-call names; no page reached them.
        for (const std::string& entry : engine.log.With("view"))
            EXPECT_EQ(entry.find(" loadURL "), std::string::npos)
                << "nothing is loaded: " << c.root << ": " << entry;
        EXPECT_EQ(social.mLoginState, 0) << c.root;
        EXPECT_TRUE(social.mRecordsFailed) << c.root;
        ASSERT_EQ(app.messages.size(), 1u) << c.root;
        EXPECT_EQ(app.messages[0].id, 0);
        EXPECT_EQ(app.messages[0].header, L"Network Error");
        EXPECT_EQ(app.messages[0].lines, L"Unable to login to Facebook, the network is unavailable.");
        EXPECT_EQ(app.messages[0].footer, L"OK");
        EXPECT_EQ(app.messages[0].buttonMode, 3);
        EXPECT_EQ(debugLines.size(), c.logged ? 1u : 0u) << "a refused root is logged once: " << c.root;
    }
    app.mWebRoot.clear();
}

// The widget reaches the application only through the online host: one installed over the
// application's serves the root and takes the dialog.
TEST_F(SocialOffline, TheWidgetAsksTheApplicationThroughTheOnlineHost) {
    FakeOnlineHost host;
    FacebookWidget social;
    social.ShowLoginPage();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].id, 0);
    EXPECT_EQ(host.dialogs[0].header, L"Network Error");
    EXPECT_TRUE(app.messages.empty());

    host.webRoot = "https://service.test";
    EXPECT_EQ(FacebookWidget::ServiceRoot(), "https://service.test");
}

// The widget's update is all its own: the base widget's update (which counts updates) is not run.
TEST_F(SocialOffline, TheUpdateDoesNotRunTheBaseWidgetsUpdate) {
    FacebookWidget social;
    social.mLoginState = 3; // a logout page that failed
    social.mPageFinished = true;
    social.mHttpStatus = 404;
    social.Update();
    social.Update();
    EXPECT_EQ(social.mUpdateCnt, 0);
    EXPECT_EQ(social.mLoginState, 0);
    EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), "Logout call failed\r\n"), 1);
}

} // namespace

} // namespace Sorvan::Test
