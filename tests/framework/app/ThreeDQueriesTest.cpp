// The application's 3-D questions, its test flags and its render-target pool.
#include "tests/support/SettingsTest.h"

#include "framework/display/DDInterface.h"
#include "framework/display/RTPool.h"
#include "framework/graphics/DDImage.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "tests/support/ScopedEnvironment.h"

#include <algorithm>

namespace Sorvan::Test {
namespace {

class ThreeDQueriesTest : public SettingsTest {};

// Notes whether 3-D was wanted when the application first started it (without a device it then retries
// without 3-D).
class WantedAtInit : public FakeDisplay {
public:
    using FakeDisplay::FakeDisplay;
    int Init(Window* window, bool windowed) override {
        if (inits++ == 0) wanted = mIs3D;
        return FakeDisplay::Init(window, windowed);
    }
    bool wanted = false;
    int inits = 0;
};

TEST_F(ThreeDQueriesTest, SupportedAndRecommendedFollowTheDisplaysTest) {
    auto app = MakeApp();
    EXPECT_FALSE(app->Is3DAccelerationSupported()); // no display yet
    EXPECT_FALSE(app->Is3DAccelerationRecommended());
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    struct Case {
        bool ran, failed, warned;
        bool supported, recommended;
    };
    for (Case c : {Case{false, false, false, false, false}, Case{true, false, false, true, true},
                   Case{true, false, true, true, false}, Case{true, true, false, false, false},
                   Case{true, true, true, false, false}}) {
        d->mTestD3D = c.ran;
        d->m3DTestFailed = c.failed;
        d->m3DTestWarned = c.warned;
        EXPECT_EQ(app->Is3DAccelerationSupported(), c.supported) << c.ran << c.failed << c.warned;
        EXPECT_EQ(app->Is3DAccelerationRecommended(), c.recommended) << c.ran << c.failed << c.warned;
    }
    EXPECT_FALSE(app->Is3DAccelerated());
    app->Shutdown();
}

// A stored "Is3D" is the player's choice: the automatic switch-on becomes a test only. SORVAN_3D decides
// for one run: "on" wants a device as a stored true would, "off" never does, even when 3-D is stored or
// switched on later; neither is stored, and any other value leaves the stored choice.
TEST_F(ThreeDQueriesTest, AStoredChoiceTurnsTheAutomaticSwitchIntoATest) {
    struct Case {
        const char* env; // SORVAN_3D; null unset
        int stored;      // -1 absent
        bool autoIn, testIn;
        bool autoOut, testOut, wanted;
    };
    for (Case c :
         {Case{nullptr, -1, true, false, true, false, false},
          Case{nullptr, 0, true, false, false, true, false},
          Case{nullptr, 1, false, false, false, true, true},
          Case{nullptr, 0, false, false, false, false, false},
          Case{nullptr, 0, false, true, false, true, false}, Case{"on", -1, false, false, false, true, true},
          Case{"on", -1, true, false, false, true, true}, Case{"on", 0, false, false, false, true, true},
          Case{"off", 1, false, false, false, false, false}, Case{"off", -1, true, true, false, false, false},
          Case{"yes", -1, false, false, false, false, false}, Case{"", 1, false, false, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << (c.env ? c.env : "(unset)") << " stored " << c.stored << " auto "
                                        << c.autoIn << " test " << c.testIn);
        Sorvan::Testing::ScopedEnvironment env("SORVAN_3D", c.env);
        auto app = MakeApp();
        app->mRegKey = "Tarnwick\\Quest";
        if (c.stored >= 0) {
            ASSERT_TRUE(app->RegistryWriteBoolean("Is3D", c.stored == 1));
        }
        WantedAtInit* display = nullptr;
        fakes.makeDisplay = [this, &display](SorvanAppBase* a) { return display = new WantedAtInit(a, log); };
        app->mAuto3D = c.autoIn;
        app->mTest3D = c.testIn;
        app->Initialize();
        EXPECT_EQ(app->mAuto3D, c.autoOut);
        EXPECT_EQ(app->mTest3D, c.testOut);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->wanted, c.wanted);
        if (c.env && std::string(c.env) == "off") {
            app->Set3DAcceleration(true, false);
            EXPECT_FALSE(app->mDDInterface->mIs3D);
        }
        app->Shutdown();
        app.reset();
        EXPECT_EQ(User().QueryValue("SOFTWARE\\Tarnwick\\Quest", "Is3D", nullptr, nullptr, nullptr) ==
                      Sorvan::Platform::RegResult::Ok,
                  c.stored >= 0);
        User().DeleteValue("SOFTWARE\\Tarnwick\\Quest", "Is3D");
    }
}

// A window made for OpenGL loads the GL driver, so the main window takes OpenGL only when a device may
// start on it (stored "Is3D", SORVAN_3D=on, or an automatic choice the capability test turned to 3-D),
// never with SORVAN_3D=off. The test runs before the window is made; here it finds no device, so an
// automatic choice stays in 2-D. Turning 3-D on later makes the window again, this time for OpenGL.
TEST_F(ThreeDQueriesTest, TheMainWindowIsMadeForOpenGLOnlyWhenADeviceMayStartOnIt) {
    if (!WindowSystem::Init()) GTEST_SKIP() << "no SDL video driver";
    WindowSystem::RequestOpenGLWindows(true);
    struct Restore {
        ~Restore() {
            WindowSystem::RequestOpenGLWindows(false);
            WindowSystem::WantOpenGLWindows(true);
        }
    } restore;
    // The probe stays for the process: the GL driver is unloaded with its last window, and what it keeps
    // would then be reported as leaks that no suppression can name.
    static Window* probe = Window::Create(L"probe", 0, WS_POPUP, 0, 0, 8, 8, &WindowSystem::DefWindowProc);
    if (!probe->IsMadeForOpenGL()) GTEST_SKIP() << "the SDL video driver makes no OpenGL windows";
    struct Case {
        const char* env; // SORVAN_3D; null unset
        int stored;      // -1 absent
        bool autoIn;
        bool openGL;
    };
    for (Case c : {Case{nullptr, -1, false, false}, Case{nullptr, 0, false, false},
                   Case{nullptr, 1, false, true}, Case{nullptr, -1, true, false},
                   Case{nullptr, 0, true, false}, Case{"on", -1, false, true}, Case{"off", 1, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << (c.env ? c.env : "(unset)") << " stored " << c.stored << " auto " << c.autoIn);
        Sorvan::Testing::ScopedEnvironment env("SORVAN_3D", c.env);
        auto app = MakeApp();
        app->mRegKey = "Tarnwick\\Quest";
        if (c.stored >= 0) {
            ASSERT_TRUE(app->RegistryWriteBoolean("Is3D", c.stored == 1));
        }
        app->mAuto3D = c.autoIn;
        app->Initialize();
        ASSERT_NE(app->mHWnd, nullptr);
        EXPECT_EQ(app->mHWnd->IsMadeForOpenGL(), c.openGL);

        // 3-D switched on: a window without OpenGL is made again with it, and the display starts again on
        // it (here without a device, so it goes on in 2-D).
        const uint64_t before = app->mHWnd->Id();
        const size_t inits = log.With("DisplayInit").size();
        app->Set3DAcceleration(true, true);
        const bool off = c.env && std::string(c.env) == "off";
        EXPECT_EQ(app->mHWnd->IsMadeForOpenGL(), !off);
        EXPECT_EQ(app->mHWnd->Id() != before, !off && !c.openGL);
        EXPECT_EQ(log.With("DisplayInit").size() > inits, !off);
        EXPECT_EQ(app->mWidgetManager->mMainWindow, app->mHWnd);
        app->Shutdown();
        app.reset();
        User().DeleteValue("SOFTWARE\\Tarnwick\\Quest", "Is3D");
    }
}

// The main window's creation makes the display and begins the capability test, and takes the answer
// before the display starts; an application that makes the display itself first (to work while the test
// runs) finds the test begun, and the answer is still taken there, once. Not asked for, no test is begun.
TEST_F(ThreeDQueriesTest, TheTestIsBegunWithTheDisplayAndAnsweredBeforeTheDisplayStarts) {
    struct OrderApp : TestApp {
        using TestApp::TestApp;
        void CreateAppWindow() override {
            if (!mDDInterface && prepareFirst) {
                PrepareDisplay();
                pendingBefore.push_back(mDDInterface->IsD3DTestPending());
            }
            TestApp::CreateAppWindow();
        }
        bool prepareFirst = false;
        std::vector<bool> pendingBefore;
    };
    struct AnswerAtInit : FakeDisplay {
        using FakeDisplay::FakeDisplay;
        int Init(Window* window, bool windowed) override {
            if (inits++ == 0) {
                pendingAtInit = IsD3DTestPending();
                testedAtInit = mTestD3D;
            }
            return FakeDisplay::Init(window, windowed);
        }
        int inits = 0;
        bool pendingAtInit = true, testedAtInit = false;
    };
    for (bool asked : {true, false})
        for (bool prepareFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << (asked ? "asked for" : "not asked for")
                                            << (prepareFirst ? ", display made first" : ""));
            log.Clear();
            OrderApp app(log, product);
            app.mRegKey = "Tarnwick\\Quest";
            app.prepareFirst = prepareFirst;
            AnswerAtInit* display = nullptr;
            fakes.makeDisplay = [this, &display](SorvanAppBase* a) {
                log.Add("MakeDisplay");
                return display = new AnswerAtInit(a, log);
            };
            app.mAuto3D = asked;
            app.Initialize();
            ASSERT_NE(display, nullptr);
            const std::vector<std::string> order = log.Entries();
            const auto at = [&order](const std::string& entry) {
                return std::find(order.begin(), order.end(), entry) - order.begin();
            };
            // Made by the override before it hands on, or by the base within the window's creation.
            if (!prepareFirst) EXPECT_LT(at("CreateAppWindow"), at("MakeDisplay"));
            EXPECT_EQ(log.Count("MakeDisplay"), 1);
            EXPECT_EQ(app.pendingBefore, prepareFirst ? std::vector<bool>{asked} : std::vector<bool>{});
            EXPECT_FALSE(display->pendingAtInit);
            EXPECT_EQ(display->testedAtInit, asked);
            EXPECT_EQ(display->mD3DTester != nullptr, asked);
            app.Shutdown();
        }
}

// SORVAN_SOFTWARE_3D=1 (and only "1") sets the property the compatibility script reads.
TEST_F(ThreeDQueriesTest, SoftwareThreeDIsAPropertyForTheScript) {
    for (const char* value : {"1", "0", "yes", static_cast<const char*>(nullptr)}) {
        Sorvan::Testing::ScopedEnvironment env("SORVAN_SOFTWARE_3D", value);
        auto app = MakeApp();
        const bool allowed = value && std::string(value) == "1";
        EXPECT_EQ(app->GetBoolean("compat_AllowSoftware3D", false), allowed) << (value ? value : "(unset)");
    }
}

TEST_F(ThreeDQueriesTest, ThePoolIsMadeOnFirstUseServesHoldersAndShowsInTheOverlay) {
    auto app = MakeApp();
    app->mWidth = 800;
    app->mHeight = 600;
    auto overlayLine = [&app]() {
        for (const DebugOverlayLine& l : app->DebugOverlayLines())
            if (l.mText.rfind("D3D RTPool: ", 0) == 0) return l.mText;
        return std::string();
    };
    EXPECT_EQ(overlayLine(), ""); // no pool was asked for
    EXPECT_EQ(app->mRTPool, nullptr);
    app->Initialize();
    RTPoolRef half;
    DDImage* image = half.Acquire(0, 400, 300, "Half");
    ASSERT_NE(image, nullptr);
    RTPool* pool = app->GetRTPool();
    EXPECT_EQ(pool, app->GetRTPool());
    EXPECT_EQ(pool->mEntries.size(), 1u);
    EXPECT_EQ(overlayLine(), "D3D RTPool: Total:1 (0 Full, 1 Half, 0 Quarter, 0 Other); Locked:1");
    half.Release();
    EXPECT_EQ(overlayLine(), "D3D RTPool: Total:1 (0 Full, 1 Half, 0 Quarter, 0 Other); Locked:0");
    // A holder still holding when the application goes is let go, not left pointing at the pool.
    RTPoolRef late;
    ASSERT_NE(late.Acquire(0, 800, 600, "Late"), nullptr);
    app->Shutdown();
    app.reset();
    EXPECT_EQ(late.mImage, nullptr);
    EXPECT_FALSE(late.Release());
}

// The pool's render targets are let go while their display still exists: it hears each one leave.
TEST_F(ThreeDQueriesTest, ThePoolGoesBeforeTheDisplay) {
    struct NotingDisplay : FakeDisplay {
        using FakeDisplay::FakeDisplay;
        void RemoveImage(DDImage* image) override {
            if (image == pooled) mLog.Add("RemoveImage pooled");
            FakeDisplay::RemoveImage(image);
        }
        DDImage* pooled = nullptr;
    };
    NotingDisplay* display = nullptr;
    fakes.makeDisplay = [this, &display](SorvanAppBase* a) { return display = new NotingDisplay(a, log); };
    auto app = MakeApp();
    app->Initialize();
    ASSERT_NE(display, nullptr);
    RTPoolRef ref;
    display->pooled = ref.Acquire(0, 64, 64, "Test");
    ASSERT_NE(display->pooled, nullptr);
    ref.Release();
    app->Shutdown();
    app.reset();
    const std::vector<std::string> entries = log.Entries();
    const auto removed = std::find(entries.begin(), entries.end(), "RemoveImage pooled");
    const auto gone = std::find(entries.begin(), entries.end(), "~Display");
    ASSERT_NE(removed, entries.end());
    EXPECT_LT(removed, gone);
}

} // namespace
} // namespace Sorvan::Test
