#include "tests/support/SettingsTest.h"

#include "framework/app/DemoJumpDialogs.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

namespace Sorvan::Test {
namespace {

TEST(DemoJumpTexts, MarkersAndTypedTimes) {
    // 60000 updates at 10 ms; a marker at 30000 has five minutes left.
    EXPECT_EQ(DemoMarkerText({"Boss", 30000}, 60000, 10), "Boss (00:05:00)");
    EXPECT_EQ(DemoMarkerText({"Start", 0}, 400000, 10), "Start (01:06:40)");
    struct Case {
        const char* text;
        int target;
    } cases[] = {
        {"1:30", 60000 - 9100},        // 91 seconds before the end
        {"", 60000 - 100},             // one second before the end
        {"45", 60000 - 4600},          // seconds alone
        {"1:0:0", 60000 - 360100},     // hours, minutes and seconds: behind the start
        {"1:2:3:4", 60000 - 22338500}, // four parts fold: ((1 x 60 + 2) x 60 + 3) x 60 + 4
        {"x:5", 60000 - 600},          // what atoi cannot read counts as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemoJumpTarget(c.text, 60000, 10), c.target) << c.text;
}

class DemoJumpDialogTest : public SettingsTest {
protected:
    std::unique_ptr<TestApp> PlayingApp() {
        auto app = MakeApp();
        app->mRegKey = "Tarnwick\\Test";
        app->Initialize();
        app->mPlayingDemo = true;
        app->mDemoLastUpdateNum = 60000;
        app->mUpdateCount = 1000;
        app->mDemoMarkerList = {{"Passed", 500}, {"Middle", 30000}, {"Late", 59000}};
        return app;
    }
    static void Post(SorvanAppBase& app, uint32_t message, uint64_t wParam, int64_t lParam = 0) {
        WindowSystem::PostMessage(app.mHWnd, message, wParam, lParam);
    }
};

TEST_F(DemoJumpDialogTest, TheMarkerListTakesLiveInputDuringPlayback) {
    auto app = PlayingApp();
    // The viewer presses L, moves down to the second marker still ahead and chooses it.
    Post(*app, WM_CHAR, 'l');
    Post(*app, WM_KEYDOWN, VK_DOWN);
    Post(*app, WM_KEYDOWN, VK_RETURN);
    bool updated = false;
    app->LoopStep(&updated);
    EXPECT_EQ(app->mDemoJumpDialog, nullptr);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 59000);
    // None of the dialog's keys reached the widgets or the demo.
    EXPECT_EQ(log.Count("KeyDown 40"), 0);
    EXPECT_EQ(log.Count("KeyDown 13"), 0);
    app->Shutdown();
}

TEST_F(DemoJumpDialogTest, APassedMarkerIsNotListedAndNotTaken) {
    auto app = PlayingApp();
    DemoJumpDialog dialog(app.get(), DemoJumpDialog::kMarkerList);
    EXPECT_EQ(dialog.mItems, (std::vector<std::string>{"Middle (00:05:00)", "Late (00:00:10)"}));
    // The run moved past the first one while the list was up: choosing it does nothing, the list stays.
    app->mUpdateCount = 40000;
    dialog.HandleMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(dialog.Done());
    EXPECT_EQ(app->mFastForwardToUpdateNum, 0);
    dialog.HandleMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(dialog.Done());
    app->Shutdown();
}

TEST_F(DemoJumpDialogTest, TheJumpDialogKeepsItsTextOutsideTheDemo) {
    auto app = PlayingApp();
    ASSERT_TRUE(app->WriteLiveSetting("DemoJumpTime", "2:00"));
    Post(*app, WM_CHAR, 'J');
    for (char c : std::string("1:30\r"))
        Post(*app, WM_CHAR, static_cast<uint64_t>(static_cast<unsigned char>(c)));
    bool updated = false;
    app->LoopStep(&updated);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 60000 - 9100);
    // The typed text replaced the stored one, which the next dialog offers selected.
    std::string stored;
    ASSERT_TRUE(app->ReadLiveSetting("DemoJumpTime", &stored));
    EXPECT_EQ(stored, "1:30");
    DemoJumpDialog again(app.get(), DemoJumpDialog::kJumpToTime);
    EXPECT_EQ(again.mText, "1:30");
    EXPECT_TRUE(again.mTextSelected);
    again.HandleMessage(WM_CHAR, '5', 0); // typing replaces the selection
    EXPECT_EQ(again.mText, "5");
    again.HandleMessage(WM_CHAR, 27, 0); // Escape: cancelled, nothing stored
    EXPECT_TRUE(again.Done());
    ASSERT_TRUE(app->ReadLiveSetting("DemoJumpTime", &stored));
    EXPECT_EQ(stored, "1:30");
    // An empty text jumps to one second before the end.
    DemoJumpDialog empty(app.get(), DemoJumpDialog::kJumpToTime);
    empty.HandleMessage(WM_CHAR, 8, 0);
    empty.HandleMessage(WM_CHAR, '\r', 0);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 60000 - 100);
    // Neither the reads nor the writes left a record in the demo being played.
    EXPECT_FALSE(app->mDemoBroken);
    app->Shutdown();
}

} // namespace
} // namespace Sorvan::Test
