// The application with the shipped compat.cfg answering a starting 3-D device on a scripted adapter, and
// the 3-D capability test of an application asking for 3-D by itself on the OpenGL backend.
#include "framework/cfg/CfgAppBinding.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/DDInterface.h"
#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/os/ForkedCall.h"
#include "tests/support/SettingsTest.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/FakeD3D.h"
#include "tests/support/ScopedEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace Sorvan::Test {
namespace {

class CompatDeviceAppTest : public SettingsTest {
protected:
    CompatDeviceAppTest() {
        previous = std::filesystem::current_path();
        const char* root = std::getenv("SORVAN_SOURCE_DIR");
        std::filesystem::copy_file(std::string(root ? root : ".") + "/content/compat.cfg",
                                   folder / "compat.cfg");
        std::filesystem::current_path(folder);
        InstallConfigScriptEngine();
        ResetD3DProcessValues();
        fakes.makeDisplay = [](SorvanAppBase* app) { return new DDInterface(app); };
    }
    ~CompatDeviceAppTest() override {
        SetConfigScriptHost(nullptr);
        std::filesystem::current_path(previous);
        ResetD3DProcessValues();
    }
    std::unique_ptr<TestApp> Start() {
        auto app = MakeApp();
        app->mRegKey = "Tarnwick\\Quest";
        app->Initialize();
        return app;
    }
    std::string Test3DText(const char* name) {
        std::vector<uint8_t> raw = Raw("SOFTWARE\\Tarnwick\\Quest\\Test3D", name);
        std::string text;
        for (size_t i = 0; i + 1 < raw.size() && raw[i]; i += 2)
            text += static_cast<char>(raw[i]);
        return text;
    }
    std::string RuntimeError() { return Test3DText("RuntimeError"); }

    // An application that asks for the capability test, as the game does.
    class AutoApp : public TestApp {
    public:
        using TestApp::TestApp;
        void D3DTestDone() override { ++testDone; }
        void AskForTheTest() { mAuto3D = true; }
        int testDone = 0;
    };
    std::unique_ptr<AutoApp> StartAuto() {
        auto app = std::make_unique<AutoApp>(log, product);
        app->mRegKey = "Tarnwick\\Quest";
        app->AskForTheTest();
        app->Initialize();
        return app;
    }

    std::filesystem::path previous;
    ScopedBackend screen;
    FakeD3D fake{log};
};

// Mesa's software renderer is refused by the script unless the environment allows it; refused, the
// program runs in 2-D. Neither run stores a choice.
TEST_F(CompatDeviceAppTest, TheScriptDecidesOnASoftwareRenderer) {
    std::snprintf(fake.identifier.Driver, sizeof fake.identifier.Driver, "%s", "llvmpipe");
    fake.InstallModules();
    struct Case {
        const char* software;
        bool threeD;
    };
    for (Case c : {Case{nullptr, false}, Case{"1", true}}) {
        SCOPED_TRACE(c.software ? c.software : "(unset)");
        Testing::ScopedEnvironment on("SORVAN_3D", "on");
        Testing::ScopedEnvironment software("SORVAN_SOFTWARE_3D", c.software);
        auto app = Start();
        ASSERT_NE(app->mDDInterface, nullptr);
        EXPECT_EQ(app->mDDInterface->Is3DMode(), c.threeD);
        EXPECT_EQ(app->mDDInterface->mIs3D, c.threeD);
        EXPECT_EQ(app->GetString("compat_D3DDriverName", L""), L"llvmpipe");
        EXPECT_EQ(app->GetInteger("compat_D3DInterface"), c.threeD ? 9 : 0);
        EXPECT_EQ(RuntimeError(), ""); // a refusal is an answer, not a device error
        app->Shutdown();
        app.reset();
        EXPECT_TRUE(Raw("SOFTWARE\\Tarnwick\\Quest", "Is3D").empty());
    }
}

// The device reads the desktop's depth from the application and the script's answers through it: a 16-bit
// desktop gets an R5G6B5 back buffer, and an Intel adapter a depth buffer matching 32 bits.
TEST_F(CompatDeviceAppTest, TheDesktopAndTheScriptShapeTheBackBuffer) {
    fake.InstallModules(true, false);
    struct Case {
        int desktopBits;
        uint32_t vendor;
        const char* created;
        uint32_t recorded;
    };
    for (Case c :
         {Case{16, 0x10DE, " f23 ", 23}, Case{32, 0x10DE, " f22 ", 22}, Case{16, 0x8086, " f23 ", 22}}) {
        SCOPED_TRACE(testing::Message() << c.desktopBits << " bits, vendor " << std::hex << c.vendor);
        screen.backend.mDesktopBits = c.desktopBits;
        fake.identifier.VendorId = c.vendor;
        log.Clear();
        Testing::ScopedEnvironment on("SORVAN_3D", "on");
        auto app = Start();
        ASSERT_TRUE(app->mDDInterface->Is3DMode());
        auto lines = log.With("CreateDevice9");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.created), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(c.vendor == 0x8086 ? "depth1:77" : "depth1:80"), std::string::npos);
        auto* device = app->mDDInterface->mD3DInterface;
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->mBackBufferFormat, c.recorded);
        app->Shutdown();
    }
}

// A failed device call is kept under "Test3D\RuntimeError" of the application's key; the program then runs
// in 2-D.
TEST_F(CompatDeviceAppTest, AFailedDeviceCallIsStoredForTheNextRun) {
    fake.InstallModules(true, false);
    fake.FailCall("GetBackBuffer", D3DERR_INVALIDCALL);
    Testing::ScopedEnvironment on("SORVAN_3D", "on");
    auto app = Start();
    EXPECT_FALSE(app->mDDInterface->Is3DMode());
    EXPECT_EQ(RuntimeError(), "GetBackBuffer: D3DERR_INVALIDCALL");
    app->Shutdown();
}

// On the OpenGL backend (EGL surfaceless, Mesa's llvmpipe) every drawing stage of the capability test
// passes with uniform pictures, so only the device stage decides: the script refuses the software
// renderer unless the environment allows it. The same holds with the test run apart in a forked copy.
// The test runs at every start and decides that start; a second start repeats the result, which is
// new again and told to the application again.
TEST_F(CompatDeviceAppTest, TheCapabilityTestOnOpenGL) {
    // The renderer is asked in a forked copy: a process that made a GL context cannot run the test apart.
    std::string renderer;
    Platform::RunForked(
        [] {
            auto context = Platform::CreateSurfacelessContext();
            return context && context->MakeCurrent() ? context->Renderer() : std::string();
        },
        std::chrono::seconds(60), &renderer);
    if (renderer.empty()) GTEST_SKIP() << "no EGL device for the OpenGL backend";
    if (renderer.find("llvmpipe") == std::string::npos)
        GTEST_SKIP() << "the script's refusal is of software renderers; this is " << renderer;
    Platform::RegisterSurfacelessGLBackend();
    // The answer is under test here, not the limit (the tester's own tests cover that): a sanitized
    // child spends far more processor time than the program would, much of it in the kernel for the
    // sanitizer's shadow memory, and more the busier the machine is.
    const int limit = D3DTester::sApartLimitMs;
    D3DTester::sApartLimitMs = 600000;
    struct Case {
        const char* software;
        bool apart;
        const char* failure;
    };
    // Apart first: once the test has run here, this process holds a driver and later ones run here too.
    const Case cases[] = {
        {nullptr, true, "Direct3D 8 and 9 unavailable"},
        {"1", true, ""},
        {nullptr, false, "Direct3D 8 and 9 unavailable"},
        {"1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.software ? "software allowed" : "software refused") +
                     (c.apart ? ", apart" : ", here"));
        std::filesystem::remove(userHive);
        userHiveFile.Point(userHive);
        SetSeparateProbeHost(c.apart ? Platform::SurfacelessGLProbe() : nullptr);
        Testing::ScopedEnvironment software("SORVAN_SOFTWARE_3D", c.software);
        const bool passes = std::string(c.failure).empty();
        for (bool first : {true, false}) {
            SCOPED_TRACE(first ? "first start" : "second start");
            auto app = StartAuto();
            ASSERT_NE(app->mDDInterface, nullptr);
            const D3DTester* tester = app->mDDInterface->mD3DTester;
            ASSERT_NE(tester, nullptr);
            EXPECT_EQ(app->Is3DAccelerationSupported(), passes);
            EXPECT_EQ(app->Is3DAccelerationRecommended(), passes);
            EXPECT_EQ(tester->mFailureReason, c.failure);
            EXPECT_EQ(tester->mWarning, "");
            EXPECT_EQ(tester->mDescription, "llvmpipe");
            EXPECT_TRUE(tester->mNewResult);
            EXPECT_EQ(app->testDone, 1);
            EXPECT_EQ(Test3DText("FailureReason"), c.failure);
            EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest\\Test3D", "Warning"), (std::vector<uint8_t>{0, 0}));
            EXPECT_EQ(app->mDDInterface->mIs3D, passes);
            EXPECT_EQ(app->mDDInterface->Is3DMode(), passes);
            app->Shutdown();
        }
    }
    SetSeparateProbeHost(nullptr);
    Platform::UnregisterGLBackend();
    D3DTester::sApartLimitMs = limit;
}

} // namespace
} // namespace Sorvan::Test
