#pragma once
#include "framework/app/SorvanAppBase.h"
#include "framework/core/PathUtils.h"
#include "tests/support/AppFakes.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace Sorvan::Test {

// An application whose hooks write into the shared call log.
class TestApp : public SorvanAppBase {
public:
    explicit TestApp(CallLog& log, const std::string& product) : mLog(log) { mProdName = product; }
    bool KeepCurrentDirectory(const std::string&) override { return true; }
    void LoadSettings() override { mLog.Add("LoadSettings"); }
    void SaveSettings() override { mLog.Add("SaveSettings"); }
    void ParseCommandLine() override {
        mLog.Add("ParseCommandLine");
        mCmdLineParsed = true;
    }
    void CreateAppWindow() override {
        mLog.Add("CreateAppWindow");
        SorvanAppBase::CreateAppWindow();
    }
    MusicInterface* CreateMusicInterface(Window*) override {
        mLog.Add("CreateMusicInterface");
        return new RecordingMusic(mLog);
    }
    void InitHook() override { mLog.Add("InitHook"); }
    void PreShutdown() override { mLog.Add("PreShutdown"); }
    void AfterMainLoop() override { mLog.Add("AfterMainLoop"); }
    void LoadingThreadCompleted() override { mLog.Add("LoadingThreadCompleted"); }
    void BringToFront(uint64_t wParam, int64_t lParam) override {
        mLog.Add("BringToFront " + std::to_string(wParam));
        SorvanAppBase::BringToFront(wParam, lParam);
    }
    bool InterceptKeyDown(int key, bool ctrl, bool alt) override {
        mLog.Add("InterceptKeyDown " + std::to_string(key) + (ctrl ? " ctrl" : "") + (alt ? " alt" : ""));
        return key == mInterceptKey;
    }
    void CloseRequested() override { mLog.Add("CloseRequested"); }
    void AppGotFocus() override { mLog.Add("AppGotFocus"); }
    void AppLostFocus() override { mLog.Add("AppLostFocus"); }

    CallLog& mLog;
    int mInterceptKey = -1;
};

// Fakes, a private runtime and data folder, scripted boxes and a trapped exit.
class AppTest : public ::testing::Test {
protected:
    AppTest() : fakes(log) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        product = "SorvanTest" + std::to_string(getpid()) + name;
    }

    std::unique_ptr<TestApp> MakeApp() { return std::make_unique<TestApp>(log, product); }

    // Runs loop steps until `count` presents happened (or `limit` steps).
    static void RunUntilPresents(SorvanAppBase& app, CallLog& log, int count, int limit = 2000) {
        for (int i = 0; i < limit && log.Count("Present") < count; ++i) {
            bool updated = false;
            app.LoopStep(&updated);
        }
    }
    static void Steps(SorvanAppBase& app, int n) {
        for (int i = 0; i < n; ++i) {
            bool updated = false;
            app.LoopStep(&updated);
        }
    }
    std::string Sequence() { return log.Letters({{"UpdateFrame", 'U'}, {"Present", 'D'}}); }

    // The application sets the process's data folder from its product name: put back when the test ends,
    // so that no later test writes into this test's removed folder.
    struct KeptDataFolder {
        std::string old = GetAppDataFolder();
        ~KeptDataFolder() { SetAppDataFolder(old); }
    } keptDataFolder;
    // The runtime folder (the scratch folder itself) holds the notify socket, whose whole path must fit a
    // socket address (108 bytes): the scratch folder's short name still leaves room under a long TMPDIR.
    Testing::ScratchFolder scratch;
    std::filesystem::path folder{scratch.Path()};
    Testing::ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", folder.c_str()};
    Testing::ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder / "data").c_str()};
    CallLog log;
    FakeClock clock;
    InstallAppFakes fakes;
    ScriptedBoxes boxes;
    ExitTrap trap;
    std::string product;
};

} // namespace Sorvan::Test
