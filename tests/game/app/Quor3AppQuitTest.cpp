// The end of the application: the social widget's requests and video are given their passes before the
// statistics call is given up and the widget goes.
#include "framework/widget/WidgetManager.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/Background.h"
#include "game/app/Quor3App.h"
#include "game/app/StatsTransport.h"
#include "game/online/FacebookWidget.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

Webkin::IWebApi* NoBrowser(const Webkin::WebApiConfig*) {
    return nullptr;
}

// What happened at the end, in order: the widget's updates, the clock's sleeps, the statistics call
// dropped, the widget deleted.
struct EndLog {
    std::vector<std::string> events;
    int updates = 0;
};

// A social widget whose update delivers `perUpdate` requests and ends the video's post after
// `videoUpdates` updates; its views are updated with it, as the widget manager updates children.
class FinishingSocialWidget : public FacebookWidget {
public:
    explicit FinishingSocialWidget(EndLog& log) : mLog(log) {}
    ~FinishingSocialWidget() override { mLog.events.push_back("deleted"); }
    void Update() override {
        ++mLog.updates;
        mLog.events.push_back("update");
        for (int i = 0; i < perUpdate && !mRequests.empty(); ++i)
            mRequests.erase(mRequests.begin());
        if (videoUpdates > 0 && --videoUpdates == 0) mPageFinished = true;
    }
    int perUpdate = 1;
    int videoUpdates = 0;

private:
    EndLog& mLog;
};

class RecordingStatsTransport : public StatsTransport {
public:
    explicit RecordingStatsTransport(EndLog& log) : mLog(log) {}
    int Start(const std::string&) override { return 7; }
    State GetState(int) override { return Pending; }
    void Drop(int handle) override { mLog.events.push_back("drop " + std::to_string(handle)); }

private:
    EndLog& mLog;
};

class Quit : public ::testing::Test {
protected:
    Quit() { SetWebApiExportForTests(&NoBrowser); }
    ~Quit() override { SetWebApiExportForTests(nullptr); }

    // The game application with a statistics call on its way and the widget in its widget tree, ended as
    // the program ends it.
    void Run(FinishingSocialWidget* social, const std::vector<ServerRequest>& requests) {
        auto app = std::make_unique<Quor3App>();
        app->mStatsTransport = &transport;
        app->mStatsCallHandle = 7;
        social->mRequests = requests;
        app->mSocialWidget = social;
        app->mWidgetManager->AddWidget(social);
        clock.ClearSleeps();
        app->Shutdown();
        app.reset();
    }
    std::vector<std::string> Sleeps() {
        std::vector<std::string> sleeps;
        for (uint32_t ms : clock.Sleeps())
            sleeps.push_back("sleep " + std::to_string(ms));
        return sleeps;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    FakeClock clock;
    EndLog log;
    RecordingStatsTransport transport{log};
};

std::vector<ServerRequest> Requests(int n) {
    std::vector<ServerRequest> requests(n);
    for (int i = 0; i < n; ++i)
        requests[i].mType = i % 5;
    return requests;
}

} // namespace

// Three requests delivered one an update: three passes of an update and a 20 ms sleep, then the call
// is dropped and the widget deleted.
TEST_F(Quit, QueuedRequestsGetTheirPassesBeforeTheStatsCallIsDroppedAndTheWidgetGoes) {
    auto* social = new FinishingSocialWidget(log);
    Run(social, Requests(3));
    const std::vector<std::string> expected = {"update", "update", "update", "drop 7", "deleted"};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(Sleeps(), std::vector<std::string>(3, "sleep 20"));
}

// Nothing to finish: no pass at all.
TEST_F(Quit, AnIdleWidgetGoesAtOnce) {
    auto* social = new FinishingSocialWidget(log);
    Run(social, {});
    EXPECT_EQ(log.events, (std::vector<std::string>{"drop 7", "deleted"}));
    EXPECT_TRUE(clock.Sleeps().empty());
}

// A service that never takes the requests holds the end for 200 passes, no more.
TEST_F(Quit, AQueueThatNeverEmptiesHoldsTheEndFor200Passes) {
    auto* social = new FinishingSocialWidget(log);
    social->perUpdate = 0;
    Run(social, Requests(2));
    EXPECT_EQ(log.updates, 200);
    EXPECT_EQ(Sleeps(), std::vector<std::string>(200, "sleep 20"));
    EXPECT_EQ(log.events.back(), "deleted");
}

// A video's post still loading, and a form waiting for a finished video, are waited for like requests.
TEST_F(Quit, AVideoOnItsWayIsWaitedFor) {
    auto* social = new FinishingSocialWidget(log);
    social->mRequestedUrl = "http://127.0.0.1:1/game/postvid.php";
    social->mPageFinished = false;
    social->videoUpdates = 4;
    Run(social, {});
    EXPECT_EQ(log.updates, 4);

    FinishingSocialWidget widget(log);
    EXPECT_FALSE(widget.IsVideoTransferUnderWay());
    widget.mVideoFormData = L"--form\r\n";
    EXPECT_FALSE(widget.IsVideoTransferUnderWay()) << "no video made or being made: the form is dropped";
    widget.mVideo.finished = true;
    EXPECT_TRUE(widget.IsVideoTransferUnderWay());
    widget.mVideo.finished = false;
    widget.mRequestedUrl = "http://127.0.0.1:1/game/postvid.php";
    widget.mPageFinished = false;
    EXPECT_TRUE(widget.IsVideoTransferUnderWay());
    widget.mRequestedUrl = "http://127.0.0.1:1/game/report_score.php";
    EXPECT_FALSE(widget.IsVideoTransferUnderWay()) << "another page loading is no video";
}

namespace {

// What the application deletes at its end, each noting its deletion before its own saves run.
template <class Base> class NotedEnd : public Base {
public:
    template <class... Args>
    NotedEnd(std::vector<std::string>& log, std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), mLog(log), mName(std::move(name)) {}
    ~NotedEnd() override { mLog.push_back(mName); }

private:
    std::vector<std::string>& mLog;
    std::string mName;
};

} // namespace

// The application's destructor deletes its own objects in this order: the pre-rendered gems, the profile,
// the backdrops and last the high scores.
TEST_F(Quit, TheProfileGoesBeforeTheBackdropsAndTheHighScoresLast) {
    std::vector<std::string> order;
    {
        auto app = std::make_unique<Quor3App>();
        app->mHighScores = new NotedEnd<HighScores>(order, "high scores");
        app->mBackgrounds[0] = new NotedEnd<Background>(order, "backdrop", "images\\none.qan");
        app->mProfile = new NotedEnd<Profile>(order, "profile");
        app->mPrerenderedGems[3][7] = new NotedEnd<MemoryImage>(order, "gem");
        Background::WaitForAllLoads();
        app.reset(); // without the shutdown, which hands the backdrops to deferred deletion first
    }
    EXPECT_EQ(order, (std::vector<std::string>{"gem", "profile", "backdrop", "high scores"}));
}

} // namespace Sorvan::Test
