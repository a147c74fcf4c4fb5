// What the player is told of the settings file: once that it cannot be opened (and then it is never
// saved over), once for each run of failed saves; a file readable again reads as it was.
#include "tests/support/SettingsTest.h"

#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <filesystem>
#include <functional>

namespace Sorvan::Test {
namespace {

namespace fs = std::filesystem;

TEST_F(SettingsTest, AnUnreadableSettingsFileIsToldOnceAndNeverSavedOver) {
    {
        SorvanAppBase app;
        app.mRegKey = "Tarnwick\\Quest";
        ASSERT_TRUE(app.RegistryWriteInteger("Kept", 7));
    }
    fs::rename(userHive, userHive + ".real");
    fs::create_directories(userHive + "/inside"); // a folder in the file's place: no user can read it
    userHiveFile.Point(userHive);
    {
        SorvanAppBase app;
        app.mRegKey = "Tarnwick\\Quest";
        app.TellSettingsProblems();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.captions[0], "SETTINGS");
        EXPECT_EQ(boxes.texts[0],
                  "The settings file " + userHive +
                      " cannot be opened: it is not a regular file.\nIt is left as it is, and "
                      "settings changed now will not be saved.");
        EXPECT_FALSE(app.RegistryWriteInteger("New", 1));
        app.TellSettingsProblems();
        EXPECT_EQ(boxes.texts.size(), 1u) << "told once";
    }
    EXPECT_TRUE(fs::is_directory(userHive + "/inside"));

    // Readable again: the next start reads it as it was.
    fs::remove_all(userHive);
    fs::rename(userHive + ".real", userHive);
    userHiveFile.Point(userHive);
    SorvanAppBase app;
    app.mRegKey = "Tarnwick\\Quest";
    app.TellSettingsProblems();
    EXPECT_EQ(boxes.texts.size(), 1u);
    int kept = 0;
    EXPECT_TRUE(app.RegistryReadInteger("Kept", &kept));
    EXPECT_EQ(kept, 7);
}

TEST_F(SettingsTest, ARunOfFailedSavesIsToldOnce) {
    SorvanAppBase app;
    app.mRegKey = "Tarnwick\\Quest";
    ASSERT_TRUE(app.RegistryWriteInteger("Kept", 7));
    fs::remove(userHive);
    fs::create_directories(userHive + "/inside"); // the replacing rename fails for every user
    EXPECT_FALSE(app.RegistryWriteInteger("A", 1));
    EXPECT_FALSE(app.RegistryWriteString("B", "b"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "SETTINGS");
    EXPECT_EQ(boxes.texts[0],
              "The settings could not be saved to " + userHive +
                  ": Is a directory.\nThe settings file keeps what it held before; changes made "
                  "now are lost when the game ends.");
    fs::remove_all(userHive);
    EXPECT_TRUE(app.RegistryWriteInteger("C", 3));
    fs::remove(userHive);
    fs::create_directories(userHive + "/inside");
    EXPECT_FALSE(app.RegistryWriteInteger("D", 4));
    EXPECT_EQ(boxes.texts.size(), 2u) << "a save that worked ended the run";
}

// A box shown in a window leaves the window listening: the clicks, keys and close box that follow reach the
// game, whatever showed the box.
TEST_F(SettingsTest, AfterABoxInAWindowClicksKeysAndTheCloseBoxReachTheGame) {
    const struct {
        const char* what;
        std::function<void(TestApp&)> showBox;
    } cases[] = {
        {"a message box", [](TestApp& app) { app.ShowMessageBox("text", "caption", MB_OK); }},
        {"a fatal error", [](TestApp& app) { app.ShowFatalError("broken"); }},
        {"an unreadable settings file",
         [this](TestApp& app) {
             fs::remove(userHive);
             fs::create_directories(userHive + "/inside");
             userHiveFile.Point(userHive);
             app.TellSettingsProblems();
         }},
        {"a failed settings save",
         [this](TestApp& app) {
             fs::remove_all(userHive);
             ASSERT_TRUE(app.RegistryWriteInteger("Kept", 7));
             fs::remove(userHive);
             fs::create_directories(userHive + "/inside");
             EXPECT_FALSE(app.RegistryWriteInteger("Lost", 1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(userHive);
        userHiveFile.Point(userHive);
        std::unique_ptr<TestApp> app = MakeApp();
        app->mRegKey = "Tarnwick\\Quest";
        app->Initialize();
        app->mRunning = true;
        ASSERT_TRUE(app->mIsWindowed);
        const size_t before = boxes.texts.size();
        c.showBox(*app);
        ASSERT_EQ(boxes.texts.size(), before + 1);
        log.Clear();
        auto send = [&](uint32_t message, uint64_t wParam, int64_t lParam) {
            WindowSystem::SendMessage(app->mHWnd, message, wParam, lParam);
        };
        send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(30, 40));
        send(WM_LBUTTONUP, 0, MakeLParam(30, 40));
        send(WM_KEYDOWN, 'G', 0);
        send(WM_CHAR, 'g', 0);
        send(WM_CLOSE, 0, 0);
        while (app->ProcessDeferredMessage()) {
        }
        EXPECT_EQ(log.Count("MouseDown 30 40 1"), 1);
        EXPECT_EQ(log.Count("MouseUp 30 40 1"), 1);
        EXPECT_EQ(log.Count("KeyDown 71"), 1);
        EXPECT_EQ(log.Count("KeyChar 103"), 1);
        EXPECT_EQ(log.Count("CloseRequested"), 1);
        EXPECT_TRUE(app->mShutdown) << "the close box ends the run";
        app->Shutdown();
    }
}

} // namespace
} // namespace Sorvan::Test
