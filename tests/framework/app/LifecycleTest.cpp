#include "tests/support/TestApp.h"

#include "framework/app/CommandLine.h"
#include "framework/app/ConfigScript.h"
#include "framework/app/SorvanApp.h"
#include "framework/app/SubsystemFactory.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SharedImage.h"
#include "platform/os/Clock.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/NotifyChannel.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/SystemCallFilter.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace Sorvan::Test {
namespace {

class LifecycleTest : public AppTest {};

// A shared image that says when it is deleted.
class LoggedImage : public MemoryImage {
public:
    explicit LoggedImage(CallLog& log) : mLog(log) {}
    ~LoggedImage() override { mLog.Add("~SharedImage"); }
    CallLog& mLog;
};

TEST_F(LifecycleTest, ConstructionInitializeAndDestructionOrder) {
    {
        auto app = MakeApp();
        app->Initialize();
        EXPECT_TRUE(app->mInitialized);
        EXPECT_NE(app->mHWnd, nullptr);
        EXPECT_NE(app->mInvisHWnd, nullptr);
        // Let go of but not yet swept: the registry still holds it when the application goes.
        app->mSharedImageStore.SetSharedImage("SHARED", "", new LoggedImage(log));
        app->Shutdown();
    }
    const std::vector<std::string> expected = {
        "WidgetManager",        "ResourceManager", // constructor
        "LoadSettings",         "ParseCommandLine",     "CreateAppWindow", "Display",
        "DisplayInit windowed", "CreateMusicInterface", "InitHook", // Initialize
        "PreShutdown",          "StopAllMusic",                     // Shutdown
        "~WidgetManager",       "~ResourceManager",     "~SharedImage",    "~Display",
        "~MusicInterface",      "~SoundManager"};
    std::vector<std::string> seen;
    for (const auto& e : log.Entries())
        for (const auto& x : expected)
            if (e == x) seen.push_back(e);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(gSorvanAppBase, nullptr);
}

TEST_F(LifecycleTest, VolumesAreAppliedAtInitialize) {
    auto app = MakeApp();
    app->Initialize();
    EXPECT_EQ(log.Count("SfxVolume 85"), 1);
    EXPECT_EQ(log.Count("MusicVolume 85"), 1);
    app->Mute(false);
    app->Mute(true);
    app->Unmute(true);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(log.With("MusicVolume").back(), "MusicVolume 0");
    app->Unmute(false);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_EQ(log.With("MusicVolume").back(), "MusicVolume 85");
}

TEST_F(LifecycleTest, ToggleSoundAndMasterVolume) {
    auto app = MakeApp();
    app->Initialize();
    app->mMusicVolume = 0.5;
    app->mSfxVolume = 0.25;
    app->ToggleSound();
    EXPECT_EQ(app->GetMusicVolume(), 0.0);
    EXPECT_EQ(app->GetSfxVolume(), 0.0);
    app->ToggleSound();
    EXPECT_EQ(app->GetMusicVolume(), 0.5);
    EXPECT_EQ(app->GetSfxVolume(), 0.25);
    app->SetMasterVolume(0.5);
    EXPECT_EQ(app->GetMasterVolume(), 0.5);
    EXPECT_EQ(app->GetSfxVolume(), 0.25);
}

TEST_F(LifecycleTest, ShutdownRunsOnceAndStartThenReturnsAtOnce) {
    auto app = MakeApp();
    app->Initialize();
    app->Shutdown();
    app->Shutdown();
    EXPECT_EQ(log.Count("PreShutdown"), 1);
    app->Start();
    EXPECT_EQ(log.Count("AfterMainLoop"), 0);
    EXPECT_FALSE(app->mHWnd->IsVisible());
}

TEST_F(LifecycleTest, RestartBuildsASecondObjectInOneProcess) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto app = MakeApp();
        app->Initialize();
        ASSERT_TRUE(app->mInitialized);
        ASSERT_NE(app->mMutex, nullptr);
        EXPECT_TRUE(app->mMutex->Held()) << "the mutex of the first object must be gone";
        app->Shutdown();
    }
}

// A close box click ends a full run through the deferred queue.
TEST_F(LifecycleTest, StartRunsUntilTheCloseBoxAndHandsLoadingOver) {
    struct LoadingApp : TestApp {
        using TestApp::TestApp;
        void LoadingThreadProc() override {
            mNumLoadingThreadTasks = 2;
            mCompletedLoadingThreadTasks = 2;
        }
        void UpdateOnce() override {
            TestApp::UpdateOnce();
            if (mUpdateCount >= 30 && mLoaded && !mPosted) {
                mPosted = true;
                WindowSystem::PostMessage(mHWnd, WM_CLOSE, 0, 0);
            }
            Sorvan::Sleep(1); // lets time pass for the loop
        }
        bool mPosted = false;
    };
    auto app = std::make_unique<LoadingApp>(log, product);
    app->Initialize();
    app->Start();
    EXPECT_TRUE(app->mClosedByUser);
    EXPECT_TRUE(app->mShutdown);
    EXPECT_EQ(log.Count("CloseRequested"), 1);
    EXPECT_EQ(log.Count("LoadingThreadCompleted"), 1);
    EXPECT_EQ(app->GetLoadingProgress(), 1.0);
    EXPECT_GE(app->mUpdateCount, 30);
    EXPECT_EQ(log.Count("AfterMainLoop"), 1);
    EXPECT_FALSE(app->mCursorThreadRunning);
}

TEST_F(LifecycleTest, WithoutAutoStartOnlyTheCursorThreadRuns) {
    struct App : TestApp {
        using TestApp::TestApp;
        void UpdateOnce() override {
            TestApp::UpdateOnce();
            EXPECT_EQ(GetLoadingProgress(), 0.0);
            if (mUpdateCount == 5) Shutdown();
        }
    };
    auto app = std::make_unique<App>(log, product);
    app->mAutoStartLoadingThread = false;
    app->Initialize();
    app->Start();
    EXPECT_FALSE(app->mLoadingThreadStarted);
    EXPECT_EQ(app->mUpdateCount, 5);
}

TEST_F(LifecycleTest, SecondInstanceNotifiesTheFirstAndExitsWithZero) {
    auto first = MakeApp();
    first->Initialize();
    first->mHWnd->Show(SW_SHOW);
    {
        TestApp second(log, product);
        second.mPrimaryThreadId = std::this_thread::get_id();
        try {
            second.Initialize();
            FAIL() << "a second instance must end";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 0);
        }
        gSorvanAppBase = first.get();
    }
    // The first instance hears the notify message at its next pump.
    bool updated = false;
    first->mUpdateAppState = 0;
    first->LoopStep(&updated);
    EXPECT_EQ(log.Count("BringToFront 0"), 1);
    first->Shutdown();
}

// A second copy on the same data folder whose runtime folder cannot find the first (none usable, as
// after su; or another one, as in a second session) is refused: a fatal box naming the folder, then the
// exit status 1, and the first runs on. Once the first has ended, the next copy starts.
TEST_F(LifecycleTest, ASecondCopyOnTheSameDataFolderIsRefusedWhereTheFirstCannotBeFound) {
    const std::string here = folder.string(), other = (folder / "other").string();
    std::filesystem::create_directories(other);
    const struct {
        const char* what;
        std::string firstRuntime, secondRuntime;
    } cases[] = {{"no usable runtime folder", "/nonexistent", "/nonexistent"},
                 {"two runtime folders", here, other}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TestApp> first;
        {
            Testing::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", c.firstRuntime.c_str()};
            first = MakeApp();
            first->Initialize();
        }
        ASSERT_TRUE(first->mInitialized);
        std::string data = first->mAppDataFolder;
        data.pop_back();
        boxes.texts.clear();
        boxes.captions.clear();
        {
            Testing::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", c.secondRuntime.c_str()};
            TestApp second(log, product);
            second.mPrimaryThreadId = std::this_thread::get_id();
            try {
                second.Initialize();
                ADD_FAILURE() << "a second copy on the data folder must end";
            } catch (const ExitCalled& e) {
                EXPECT_EQ(e.code, 1);
            }
            EXPECT_FALSE(second.mInitialized);
            gSorvanAppBase = first.get();
        }
        EXPECT_EQ(boxes.captions, std::vector<std::string>{"FATAL ERROR"});
        EXPECT_EQ(boxes.texts,
                  std::vector<std::string>{
                      "Another copy of this program is already running with the data folder " + data +
                      " (in another session, or on another computer that shares the folder).\nOnly one copy "
                      "at a time can use it, so that neither saves over what the other saved. End the other "
                      "copy, then start this one again."});
        EXPECT_TRUE(first->mDataFolderLock->Held());
        first->Shutdown();
        first.reset();

        Testing::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", c.secondRuntime.c_str()};
        auto next = MakeApp();
        EXPECT_NO_THROW(next->Initialize());
        EXPECT_TRUE(next->mDataFolderLock->Held());
        next->Shutdown();
    }
}

// Whatever stands at the lock file's name keeps no copy from guarding its data folder: a lock file that
// another user made with mode 0600 (one start under sudo), a folder, a link that leads nowhere. A second
// copy that cannot find the first is sent away all the same, and what stands there is left as it is.
TEST_F(LifecycleTest, WhateverStandsAtTheLockFilesNameTheSecondCopyIsRefused) {
    Testing::ScopedEnvironment unusable{"XDG_RUNTIME_DIR", "/nonexistent"};
    // Settings the ordinary user may read.
    Testing::ScopedHive settings{Platform::RegHive::CurrentUser, (folder / "user.reg").string()};
    const std::filesystem::path data = folder / "data" / product, lock = data / "instance.lock";
    const struct {
        const char* what;
        mode_t type;
        bool asOrdinaryUser;
    } cases[] = {{"another user's file of mode 0600", S_IFREG, true},
                 {"a folder", S_IFDIR, false},
                 {"a link that leads nowhere", S_IFLNK, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        if (c.type == S_IFREG) {
            ASSERT_EQ(::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
            ASSERT_EQ(::chown(lock.c_str(), 12345, 12345), 0);
        } else if (c.type == S_IFDIR) {
            std::filesystem::create_directory(lock);
        } else {
            std::filesystem::create_symlink(folder / "nowhere", lock);
        }
        boxes.texts.clear();
        boxes.captions.clear();
        auto twoCopies = [&] {
            auto first = MakeApp();
            first->Initialize();
            int secondEnded = -1;
            {
                TestApp second(log, product);
                second.mPrimaryThreadId = std::this_thread::get_id();
                try {
                    second.Initialize();
                } catch (const ExitCalled& e) {
                    secondEnded = e.code;
                }
                gSorvanAppBase = first.get();
            }
            const bool firstHolds = first->mInitialized && first->mDataFolderLock->Held();
            first->Shutdown();
            return firstHolds && secondEnded == 1 &&
                   boxes.captions == std::vector<std::string>{"FATAL ERROR"} &&
                   boxes.texts[0].starts_with("Another copy of this program is already running with the data "
                                              "folder " +
                                              data.string() + " ");
        };
        EXPECT_TRUE(c.asOrdinaryUser ? Testing::AsOrdinaryUser(folder.string(), twoCopies, {lock.string()})
                                     : twoCopies());
        struct stat st {};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        if (c.type == S_IFREG) EXPECT_EQ(st.st_uid, 12345u);
    }
}

// Where no lock of any kind can be taken on the data folder (a file system without locks), a copy that
// may write there does not start, with a box that says why: it would run unguarded. On a folder it may
// only read (a read-only disk) it saves nothing, and goes on.
TEST_F(LifecycleTest, ADataFolderThatCanBeLockedInNoWayIsUsedOnlyWhereItCannotBeWritten) {
    Testing::ScopedEnvironment unusable{"XDG_RUNTIME_DIR", "/nonexistent"};
    Testing::ScopedHive settings{Platform::RegHive::CurrentUser, (folder / "user.reg").string()};
    const std::filesystem::path data = folder / "data" / product;
    std::filesystem::create_directories(data);
    const std::string text = "The data folder " + data.string() +
                             " cannot be locked (the folder: No locks available; the lock file " +
                             data.string() +
                             "/instance.lock: No locks available).\nWithout its lock another copy of this "
                             "program could use the folder at the same time and save over what this one "
                             "saved, so this copy does not start.";
    const struct {
        const char* what;
        std::filesystem::perms mode;
        bool starts;
    } cases[] = {{"a folder it may write to", std::filesystem::perms::owner_all, false},
                 {"a folder it may only read",
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A lock file left by an earlier start, so that the read-only folder needs none made.
        ASSERT_EQ(::close(::open((data / "instance.lock").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
        std::filesystem::permissions(data, c.mode);
        EXPECT_TRUE(Testing::InChildProcess([&] {
            return Testing::AsOrdinaryUser(folder.string(), [&] {
                if (!Testing::InstallSystemCallFilter({SYS_flock}, SECCOMP_RET_ERRNO | ENOLCK)) return false;
                auto app = MakeApp();
                try {
                    app->Initialize();
                } catch (const ExitCalled& e) {
                    return !c.starts && e.code == 1 && !app->mInitialized &&
                           boxes.captions == std::vector<std::string>{"FATAL ERROR"} &&
                           boxes.texts == std::vector<std::string>{text};
                }
                const bool started = app->mInitialized;
                app->Shutdown();
                return c.starts && started;
            });
        }));
        std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    }
}

TEST_F(LifecycleTest, ScreensaverModeAllowsASecondInstance) {
    auto first = MakeApp();
    first->Initialize();
    {
        TestApp second(log, product);
        second.mIsScreenSaver = true;
        EXPECT_NO_THROW(second.Initialize());
        EXPECT_TRUE(second.mInitialized);
        EXPECT_FALSE(second.mMutex->Held());
        EXPECT_FALSE(second.mDataFolderLock->Held());
        second.Shutdown();
        gSorvanAppBase = first.get();
    }
    first->Shutdown();
}

// The configuration script: a syntax error shows one box and construction completes.
class FailingCompiler : public ConfigScriptCompiler {
public:
    ConfigScript* CompileFile(const std::string& file, std::string& error) override {
        error = "line 3: unexpected '}' in " + file;
        return nullptr;
    }
};
int gRuns = 0;
class CountingMachine : public ConfigScript {
public:
    void Run() override { ++gRuns; }
};
class GoodCompiler : public ConfigScriptCompiler {
public:
    ConfigScript* CompileFile(const std::string&, std::string& error) override {
        error.clear();
        return new CountingMachine();
    }
};

template <class Compiler> struct CompilerHost : ConfigScriptHost {
    ConfigScriptCompiler* CreateCompiler() override { return new Compiler(); }
};

TEST_F(LifecycleTest, ConfigurationScriptIsCompiledAndRunAtConstruction) {
    CompilerHost<FailingCompiler> failing;
    CompilerHost<GoodCompiler> good;
    ConfigScriptHost* previous = SetConfigScriptHost(&failing);
    {
        auto app = MakeApp();
        EXPECT_EQ(app->mCfgMachine, nullptr);
        EXPECT_NE(app->mCfgCompiler, nullptr);
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Configuration file parse error: line 3: unexpected '}' in compat.cfg");
    EXPECT_EQ(boxes.captions[0], "FATAL ERROR");

    SetConfigScriptHost(&good);
    gRuns = 0;
    {
        auto app = MakeApp();
        EXPECT_NE(app->mCfgMachine, nullptr);
    }
    EXPECT_EQ(gRuns, 1); // the top level runs once
    EXPECT_EQ(boxes.texts.size(), 1u);
    SetConfigScriptHost(previous);
}

TEST_F(LifecycleTest, DisplayFailuresEndWithExitCodeOne) {
    struct Case {
        std::deque<int> results;
        bool forceWindowed;
        std::string text;
    } cases[] = {
        {{1}, false, "Failed to initialize DirectDraw: RESULT_FAIL "},
        {{6}, true, "Please set your desktop color depth to 16 bit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.texts.clear();
        fakes.displayInitResults = c.results;
        auto app = MakeApp();
        app->mForceWindowed = c.forceWindowed;
        try {
            app->Initialize();
            ADD_FAILURE() << "display failure must end the program";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.text);
    }
}

TEST_F(LifecycleTest, DisplayFallbacks) {
    // Unsupported depth in a window: full screen is tried.
    fakes.displayInitResults = {6};
    {
        auto app = MakeApp();
        app->Initialize();
        EXPECT_TRUE(app->mForceFullscreen);
        EXPECT_FALSE(app->mIsWindowed);
        EXPECT_FALSE(app->mIsPhysWindowed);
        app->Shutdown();
    }
    // Full screen refused: the program stays in a window and does not try again.
    fakes.displayInitResults = {4};
    {
        auto app = MakeApp();
        app->mIsWindowed = false;
        app->Initialize();
        EXPECT_TRUE(app->mForceWindowed);
        EXPECT_TRUE(app->mIsWindowed);
        EXPECT_TRUE(app->mIsPhysWindowed);
        app->Shutdown();
    }
    // A failing 3-D display is retried without 3-D.
    fakes.displayInitResults = {1, 0};
    {
        struct App : TestApp {
            using TestApp::TestApp;
        };
        auto app = MakeApp();
        fakes.makeDisplay = [this](SorvanAppBase* a) {
            auto* d = new FakeDisplay(a, log);
            d->mIs3D = true;
            d->mInitResults = {1, 0};
            return d;
        };
        app->Initialize();
        EXPECT_FALSE(app->mDDInterface->mIs3D);
        EXPECT_TRUE(boxes.texts.empty());
        app->Shutdown();
    }
}

// A present that fails starts the display again; until one succeeds the loop only retries presenting.
TEST_F(LifecycleTest, FailedPresentRecoversTheDisplay) {
    struct Case {
        const char* what;
        bool active, minimized, threeD;
        std::deque<int> initResults; // of the re-initialisations
        std::vector<std::string> calls;
        bool recovering; // after the failed frame
    } cases[] = {
        {"restarted", true, false, false, {0}, {"Present failed", "DisplayInit windowed"}, true},
        {"3-D off",
         true,
         false,
         true,
         {7, 0},
         {"Present failed", "DisplayInit windowed", "DisplayInit windowed"},
         true},
        {"other failure: later", true, false, false, {3}, {"Present failed", "DisplayInit windowed"}, true},
        {"inactive, just tried: later", false, false, false, {}, {"Present failed"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = MakeApp();
        app->Initialize();
        FakeDisplay* d = fakes.display;
        d->mIs3D = c.threeD;
        d->mInitResults = c.initResults;
        d->mPresentResults = {false};
        app->mActive = c.active;
        app->mMinimized = c.minimized;
        app->mLastRecoveryAttempt = timeGetTime();
        gD3DTrouble = true;
        log.Clear();
        app->DrawDebugOverlay(nullptr);
        std::vector<std::string> calls;
        for (const std::string& e : log.Entries())
            if (e.rfind("Present", 0) == 0 || e.rfind("DisplayInit", 0) == 0) calls.push_back(e);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(gD3DTrouble);
        EXPECT_EQ(gDisplayRecovering, c.recovering);
        if (c.threeD) {
            EXPECT_FALSE(d->mIs3D);
        }
        if (c.calls.size() > 1 && c.initResults.front() == 0) {
            EXPECT_EQ(fakes.widgetManager->mImage, d->GetScreenImage());
        }
        // The next good present ends the recovery.
        app->mMinimized = false;
        app->DrawDebugOverlay(nullptr);
        EXPECT_FALSE(gDisplayRecovering);
        app->Shutdown();
    }
    // An inactive window tries again once a second has passed.
    auto app = MakeApp();
    app->Initialize();
    app->mActive = false;
    app->mLastRecoveryAttempt = timeGetTime();
    fakes.display->mPresentResults = {false, false};
    log.Clear();
    app->DrawDebugOverlay(nullptr);
    clock.Advance(1001);
    app->DrawDebugOverlay(nullptr);
    EXPECT_EQ(log.Count("DisplayInit windowed"), 1);
    gDisplayRecovering = false;
    app->Shutdown();
}

// While the application is minimised the overlay returns at once: nothing is presented and no recovery
// starts. The flag of the last size message alone does not stop it.
TEST_F(LifecycleTest, AMinimisedApplicationPresentsNothing) {
    auto app = MakeApp();
    app->Initialize();
    fakes.display->mPresentResults = {false};
    app->mMinimized = true;
    gD3DTrouble = true;
    log.Clear();
    const int presents = app->mPresentCount;
    app->DrawDebugOverlay(nullptr);
    EXPECT_EQ(log.Count("Present"), 0);
    EXPECT_EQ(log.Count("Present failed"), 0);
    EXPECT_EQ(app->mPresentCount, presents);
    EXPECT_TRUE(gD3DTrouble);
    EXPECT_FALSE(gDisplayRecovering);

    app->mMinimized = false;
    app->mPhysMinimized = true;
    fakes.display->mPresentResults = {true};
    app->DrawDebugOverlay(nullptr);
    EXPECT_EQ(log.Count("Present"), 1);
    EXPECT_EQ(app->mPresentCount, presents + 1);
    gD3DTrouble = false;
    app->Shutdown();
}

TEST_F(LifecycleTest, ThreeDConfirmationAtDestruction) {
    struct App : TestApp {
        using TestApp::TestApp;
        std::map<std::string, bool>* store = nullptr;
        ~App() override { Shutdown(); }
    };
    gD3DSwitchedOn = true;
    boxes.answers = {IDNO};
    {
        auto app = MakeApp();
        app->Initialize();
        app->mCompanyName = "Acme";
        app->mDDInterface->mIs3D = true;
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "Acme 3D Acceleration Confirmation");
    EXPECT_NE(boxes.texts[0].find("switched on during this session"), std::string::npos);
    EXPECT_FALSE(gD3DSwitchedOn);

    // Trouble during the run: the second question.
    boxes.texts.clear();
    gD3DTrouble = true;
    {
        auto app = MakeApp();
        app->Initialize();
    }
    gD3DTrouble = false;
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("may not have been working correctly"), std::string::npos);
}

TEST_F(LifecycleTest, DemoFileNameGetsTheDataFolderUnlessAbsolute) {
    const std::string data = (folder / "data").string() + "/" + product + "/";
    const struct {
        std::string name, expected;
    } cases[] = {
        {"sorvanapp.dmo", data + "sorvanapp.dmo"}, {"x", data + "x"},
        {"C:\\demos\\a.dmo", "C:\\demos\\a.dmo"},  {"ab\\c.dmo", "ab\\c.dmo"},
        {"/var/tmp/a.dmo", "/var/tmp/a.dmo"},
    };
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->mDemoFileName = c.name;
        app->Initialize();
        EXPECT_EQ(app->mDemoFileName, c.expected) << c.name;
        EXPECT_EQ(app->mAppDataFolder, data);
        app->Shutdown();
    }
}

TEST_F(LifecycleTest, WindowThatDoesNotFitTheWorkAreaGoesFullScreen) {
    WindowSystem::Init();
    WinRect work = WindowSystem::WorkArea();
    const struct {
        int width, height;
        bool full;
    } cases[] = {{640, 480, false}, {work.Width(), 480, true}, {640, work.Height(), true}};
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->mWidth = c.width;
        app->mHeight = c.height;
        app->Initialize();
        EXPECT_EQ(app->mForceFullscreen, c.full) << c.width << "x" << c.height;
        EXPECT_EQ(app->mIsWindowed, !c.full);
        EXPECT_EQ(app->mIsPhysWindowed, !c.full);
        if (!c.full) {
            // Centred with 38.2 % of the free height above.
            WinRect r = app->mHWnd->WindowRect();
            EXPECT_EQ(r.left, work.left + (work.Width() - r.Width()) / 2);
            EXPECT_EQ(r.top, work.top + static_cast<int>((work.Height() - r.Height()) * 0.382));
            EXPECT_EQ(app->mHWnd->ClientRect().Width(), 640);
        }
        app->Shutdown();
    }
}

// Without a display the program says so on standard error and ends with a failure status before it takes
// its one-instance lock or touches its settings and data. A request that needs no window is answered all
// the same: the version on standard output with 0, a switch not known on standard error with 1. Each start
// runs in a process of its own (the video system starts once per process), in folders the test's program
// folder names for both.
TEST(NoDisplay, TheProgramSaysSoAndEndsBeforeItTakesAnything) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* programFolder = std::getenv("SORVAN_TEST_PROGRAM_FOLDER");
    ASSERT_NE(programFolder, nullptr);
    const std::filesystem::path folder = std::filesystem::path(programFolder) / "no-display";
    std::filesystem::remove_all(folder);
    const struct {
        const char* variable;
        const char* sub;
    } homes[] = {{"XDG_RUNTIME_DIR", "run"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}};
    for (const auto& h : homes)
        std::filesystem::create_directories(folder / h.sub);
    const std::filesystem::path output = folder / "output";
    auto start = [&](const char* commandLine) {
        for (const auto& h : homes)
            ::setenv(h.variable, (folder / h.sub).c_str(), 1);
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
            ::unsetenv(variable);
        if (!std::freopen(output.c_str(), "w", stdout)) std::exit(3);
        SetProcessCommandLine(commandLine);
        SorvanApp app;
        app.mProdName = "LonelyGame";
        app.mTitle = L"Lonely Game v1.0";
        app.Initialize();
        std::exit(2);
    };
    const struct {
        const char* commandLine;
        int code;
        const char* error;
        bool version; // else nothing on standard output
    } starts[] = {
        {"lonely", 1,
         "^Lonely Game v1\\.0 cannot start: there is no display to show its window on \\(DISPLAY is "
         "not set\\)\\.\n$",
         false},
        {"lonely -version", 0, "^$", true},
        {"lonely -sound", 1, "Invalid command line parameter: -sound\n$", false}};
    std::vector<std::string> outputs;
    for (const auto& s : starts) {
        SCOPED_TRACE(s.commandLine);
        EXPECT_EXIT(start(s.commandLine), ::testing::ExitedWithCode(s.code), s.error);
        std::ifstream in(output);
        outputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(output);
        for (const auto& h : homes)
            EXPECT_TRUE(std::filesystem::is_empty(folder / h.sub)) << h.sub;
    }
    std::filesystem::remove_all(folder);
    // Made only now: the video system starts with the application, and each start above runs this test
    // again in its own process up to its own start.
    SorvanApp app;
    const std::string version = "Product: LonelyGame\nVersion: " + app.mProductVersion +
                                "\nBuild Num: " + std::to_string(app.mBuildNum) +
                                "\nBuild Date: " + app.mBuildDate + "\n";
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i], starts[i].version ? version : "") << starts[i].commandLine;
}

} // namespace
} // namespace Sorvan::Test
