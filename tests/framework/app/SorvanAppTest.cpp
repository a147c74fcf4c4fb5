#include "tests/support/SettingsTest.h"

#include "framework/app/SorvanApp.h"
#include "platform/os/NotifyChannel.h"
#include "platform/window/MessageIds.h"

#include <ctime>
#include <sys/stat.h>
#include <thread>

namespace Sorvan::Test {
namespace {

class SorvanAppTest : public SettingsTest {};

struct TextApp : SorvanApp {
    void HandleCopyDataText(const std::wstring& text) override { mTexts.push_back(text); }
    bool KeepCurrentDirectory(const std::string&) override { return true; }
    std::vector<std::wstring> mTexts;
};

// The tests are built from a checkout, which stamps the build with its number of commits and the date of
// the last; the product version is the project's own.
TEST_F(SorvanAppTest, ConstructionAndTheBuildStamp) {
    SorvanApp app;
    EXPECT_EQ(app.mCompanyName, "Tarnwick");
    EXPECT_EQ(app.mFullCompanyName, "Tarnwick Games");
    EXPECT_EQ(app.mDemoPrefix, "tarnwick");
    EXPECT_EQ(app.mDemoFileName, "tarnwick.dmo");
    EXPECT_EQ(app.mProductVersion, "1.0.0");
    const std::string stamp = SorvanApp::BuildStamp();
    ASSERT_GE(stamp.size(), 18u);
    EXPECT_EQ(stamp.substr(0, 8).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_GT(app.mBuildNum, 0);
    EXPECT_EQ(app.mBuildNum, std::stoi(stamp.substr(0, 8)));
    EXPECT_EQ(app.mBuildDate.size(), 10u); // YYYY-MM-DD
    EXPECT_EQ(app.mBuildDate, stamp.substr(8));
    std::string crash = app.GetCrashInfoText();
    EXPECT_NE(crash.find("Build Num: " + std::to_string(app.mBuildNum) + "\r\nBuild Date: " + app.mBuildDate +
                         "\r\n"),
              std::string::npos);
    EXPECT_EQ(crash.find("ReferId"), std::string::npos);
    app.mReferId = "r1";
    EXPECT_NE(app.GetCrashInfoText().find("ReferId: r1\r\n"), std::string::npos);
}

TEST_F(SorvanAppTest, UpdateCheckIsDueWeekly) {
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    struct Case {
        bool dontUpdate;
        uint32_t last;
        bool graceful;
        bool due;
    } cases[] = {
        {true, 0, false, false},
        {false, 0, true, true},
        {false, now, false, true}, // the last run did not end cleanly
        {false, now - 604800 + 60, true, false},
        {false, now - 604801 - 60, true, true},
        {false, now, true, false},
    };
    for (const Case& c : cases) {
        SorvanApp app;
        app.mDontUpdate = c.dontUpdate;
        app.mLastVerCheckQueryTime = c.last;
        app.mLastShutdownWasGraceful = c.graceful;
        EXPECT_EQ(app.IsUpdateCheckDue(), c.due) << c.dontUpdate << " " << c.last << " " << c.graceful;
    }
}

TEST_F(SorvanAppTest, MachineValuesAndProperties) {
    {
        Sorvan::Platform::RegistryStore machine(machineHive, false);
        machine.SetString("SOFTWARE\\Gems", "ReferId", u"partner7");
        machine.SetString("SOFTWARE\\Gems", "PartnerName", u"Partner Co");
        machine.SetDword("SOFTWARE\\Gems", "DontUpdate", 1);
    }
    machineHiveFile.Point(machineHive); // read again, now that it holds the values
    uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    {
        SorvanApp app;
        app.mRegKey = "Gems";
        app.LoadPartnerProperties();
        app.LoadSettings();
        EXPECT_EQ(app.mReferId, "partner7");
        EXPECT_EQ(app.mFullCompanyName, "Partner Co");
        EXPECT_TRUE(app.mDontUpdate);
        EXPECT_GE(app.mLastVerCheckQueryTime, before) << "a first run counts as a check made now";
        app.mLastVerCheckQueryTime = 12345;
        app.SaveSettings();
    }
    SorvanApp app;
    app.mRegKey = "Gems";
    app.SetBoolean("DontUpdate", false); // the property wins over the machine value
    app.SetString("ReferId", L"prop");
    app.LoadSettings();
    EXPECT_FALSE(app.mDontUpdate);
    EXPECT_EQ(app.mReferId, "prop");
    EXPECT_EQ(app.mLastVerCheckQueryTime, 12345u);
}

// A last update check stored as made later than now would hold off the next until then; it counts as
// made now, so the next comes within a week.
TEST_F(SorvanAppTest, ALastUpdateCheckInTheFutureCountsAsMadeNow) {
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    struct Case {
        uint32_t stored;
        bool now; // else the stored time stands
    } cases[] = {
        {0, false}, {now - 604801, false}, {now + 86400, true}, {0x7FFFFFFFu, true}, {0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        User().SetDword("SOFTWARE\\Gems", "LastVerCheckQueryTime", c.stored);
        SorvanApp app;
        app.mRegKey = "Gems";
        app.LoadSettings();
        if (c.now) {
            EXPECT_GE(app.mLastVerCheckQueryTime, now) << c.stored;
            EXPECT_LE(app.mLastVerCheckQueryTime, static_cast<uint32_t>(std::time(nullptr))) << c.stored;
        } else {
            EXPECT_EQ(app.mLastVerCheckQueryTime, c.stored);
        }
    }
}

// A copy sent away (another copy runs on its data folder, which it cannot bring forward) writes no
// settings: the file the running copy saved last stays as it is, byte for byte, its "InProgress" mark
// included, also once the copy sent away is gone.
TEST_F(SorvanAppTest, ACopySentAwayLeavesTheSettingsAsTheRunningCopySavedThem) {
    struct SettingsApp : TestApp {
        using TestApp::TestApp;
        void LoadSettings() override { SorvanAppBase::LoadSettings(); }
    };
    Testing::ScopedEnvironment unusable{"XDG_RUNTIME_DIR", "/nonexistent"};
    SettingsApp first(log, product);
    first.mRegKey = "Gems";
    first.Initialize();
    ASSERT_TRUE(first.mInitialized);
    // As the running copy saves whenever a setting changes: the mark says 0 then.
    first.SorvanAppBase::SaveSettings();
    const std::string saved = scratch.Read("user.reg");
    ASSERT_FALSE(saved.empty());
    struct stat before {};
    ASSERT_EQ(::stat(userHive.c_str(), &before), 0);
    {
        SettingsApp second(log, product);
        second.mPrimaryThreadId = std::this_thread::get_id();
        second.mRegKey = "Gems";
        try {
            second.Initialize();
            ADD_FAILURE() << "the second copy must end";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_EQ(scratch.Read("user.reg"), saved);
        gSorvanAppBase = &first;
    }
    struct stat after {};
    ASSERT_EQ(::stat(userHive.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
    EXPECT_EQ(scratch.Read("user.reg"), saved);
    first.Shutdown();
}

TEST_F(SorvanAppTest, VersionSwitchAndCopyData) {
    SorvanApp app;
    app.mProdName = "Gems";
    app.mProductVersion = "1.0";
    EXPECT_THROW(app.ParseCommandLineText("-version"), ExitCalled);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Product: Gems\r\nVersion: 1.0\r\nBuild Num: " + std::to_string(app.mBuildNum) +
                                  "\r\nBuild Date: " + app.mBuildDate);
    EXPECT_EQ(boxes.captions[0], "Version Info");
    EXPECT_THROW(app.ParseCommandLineText("-Version"), ExitCalled);
    EXPECT_EQ(boxes.texts[1], "Invalid command line parameter: -Version");

    // Every copy-data message is answered 1; only one marked with the notify message carries text.
    TextApp t;
    t.mNotifyMessage = 0xC004;
    const uint8_t utf16[] = {'h', 0, 0xAC, 0x20};
    COPYDATASTRUCT marked{0xC004, sizeof utf16, utf16}, other{0xC005, sizeof utf16, utf16};
    int64_t result = 0;
    EXPECT_TRUE(t.HandleCopyData(nullptr, WM_COPYDATA, 0, reinterpret_cast<int64_t>(&marked), &result));
    EXPECT_EQ(result, 1);
    result = 0;
    EXPECT_TRUE(t.HandleCopyData(nullptr, WM_COPYDATA, 0, reinterpret_cast<int64_t>(&other), &result));
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(t.HandleCopyData(nullptr, WM_USER, 0, reinterpret_cast<int64_t>(&marked), &result));
    EXPECT_EQ(t.mTexts, std::vector<std::wstring>{L"h\x20AC"});
}

// A later process hands the running one a text through its notify socket; it reaches the text hook
// through the window procedure.
TEST_F(SorvanAppTest, CopyDataFromAnotherProcessReachesTheTextHook) {
    TextApp app;
    app.mProdName = product;
    app.mCmdLineParsed = true;
    app.mNoSoundNeeded = true;
    app.Initialize();
    ASSERT_NE(app.mNotifyMessage, 0u);
    const uint8_t hi[] = {'h', 0, 'i', 0};
    ASSERT_TRUE(Platform::SendNotifyData("Notify" + product, app.mNotifyMessage, hi, sizeof hi));
    ASSERT_TRUE(Platform::SendNotifyData("Notify" + product, app.mNotifyMessage + 1, hi, sizeof hi));
    bool updated = false;
    app.mUpdateAppState = 0;
    app.LoopStep(&updated);
    EXPECT_EQ(app.mTexts, std::vector<std::wstring>{L"hi"});
    app.Shutdown();
}

} // namespace
} // namespace Sorvan::Test
