// The application with the shipped compat.cfg answering a starting 3-D device on a scripted adapter.
#include "framework/cfg/CfgAppBinding.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "tests/framework/app/SettingsTest.h"
#include "tests/framework/display/FakeDisplayBackend.h"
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
        SetConfigScriptCompilerFactory(nullptr);
        std::filesystem::current_path(previous);
        ResetD3DProcessValues();
    }
    std::unique_ptr<TestApp> Start() {
        auto app = MakeApp();
        app->mRegKey = "Tarnwick\\Quest";
        app->Initialize();
        return app;
    }
    std::string RuntimeError() {
        std::vector<uint8_t> raw = Raw("SOFTWARE\\Tarnwick\\Quest\\Test3D", "RuntimeError");
        std::string text;
        for (size_t i = 0; i + 1 < raw.size() && raw[i]; i += 2)
            text += static_cast<char>(raw[i]);
        return text;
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

} // namespace
} // namespace Sorvan::Test
