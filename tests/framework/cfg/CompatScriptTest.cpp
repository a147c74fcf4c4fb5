#include "framework/cfg/CfgCompiler.h"
#include "framework/cfg/CfgPropertyMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace Sorvan;

namespace {

std::string CompatPath() {
    const char* root = std::getenv("SORVAN_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/content/compat.cfg";
}

// The shipped script, compiled from its file, with its top level run once as the
// application does.
struct Compat : testing::Test {
    CfgPropertyMap host;
    std::unique_ptr<ICfgCompiler> compiler{CfgCompiler::Create(&host)};
    std::unique_ptr<ICfgMachine> machine;

    void SetUp() override {
        std::string error;
        machine.reset(compiler->CompilerCreateMachineFromFile(CompatPath(), error));
        ASSERT_TRUE(machine) << CompatPath() << ": " << error;
        ASSERT_TRUE(machine->MachineCallFunction(nullptr, nullptr));
    }

    // A desktop with a 1080-line screen, 8 GB and a card that reports 2 GB.
    void Desktop() {
        host.mInts["compat_AppVidMemory"] = 2048;
        host.mInts["compat_AppSysMemFreeMB"] = 4000;
        host.mInts["compat_AppSysMemTotalMB"] = 8192;
        host.mInts["compat_AppOrigScreenWidth"] = 1920;
        host.mInts["compat_AppOrigScreenHeight"] = 1080;
    }
    void Device(int iface, int vendor, double ps, double vs, const std::wstring& driver = L"radeonsi") {
        host.mInts["compat_D3DInterface"] = iface;
        host.mInts["compat_D3DVendorID"] = vendor;
        host.mDoubles["compat_D3DPSVersion"] = ps;
        host.mDoubles["compat_D3DVSVersion"] = vs;
        host.mStrings["compat_D3DDriverName"] = driver;
        host.mStrings["compat_D3DDeviceDescription"] = L"AMD Radeon";
    }
    CfgValue Call(const char* name) {
        CfgValue result;
        EXPECT_TRUE(machine->MachineCallFunction(name, &result)) << name;
        return result;
    }
};

TEST_F(Compat, DefinesEveryFunctionTheProgramCalls) {
    for (const char* name :
         {"GetAppDefaultArtRes", "DDInterfaceReady", "Is3DSupported", "NeedMatchDepthBufferBits",
          "Is3DRecommended", "IsHighResSupported", "IsUltraResSupported"}) {
        CfgValue r;
        EXPECT_TRUE(machine->MachineCallFunction(name, &r)) << name;
    }
}

struct ArtCase {
    int vidMemory, totalMB, height, expected;
};

TEST_F(Compat, ArtResolutionFollowsScreenAndMemory) {
    const ArtCase cases[] = {
        {2048, 8192, 1440, 1200}, {2048, 8192, 1200, 1200}, {2048, 8192, 1080, 768}, {2048, 8192, 768, 768},
        {2048, 8192, 720, 600},   {128, 8192, 1440, 768},   {48, 8192, 1440, 600},   {32, 8192, 1440, 1200},
        {32, 1536, 1440, 768},    {32, 512, 1440, 600},     {2048, 0, 1440, 1200},   {2048, 8192, 0, 0},
    };
    for (const ArtCase& c : cases) {
        host.mInts["compat_AppVidMemory"] = c.vidMemory;
        host.mInts["compat_AppSysMemTotalMB"] = c.totalMB;
        host.mInts["compat_AppOrigScreenHeight"] = c.height;
        EXPECT_EQ(Call("GetAppDefaultArtRes").ToInt(), c.expected)
            << c.vidMemory << " MB video, " << c.totalMB << " MB, " << c.height << " lines";
    }
}

TEST_F(Compat, HighAndUltraResolutionNeedMemory) {
    struct Case {
        int vidMemory, totalMB, height;
        bool high, ultra;
    };
    const Case cases[] = {
        {2048, 8192, 1080, true, true}, {32, 8192, 1080, true, true},    {64, 8192, 1080, true, false},
        {48, 8192, 1080, false, false}, {2048, 1024, 1080, true, false}, {2048, 512, 1080, false, false},
        {2048, 8192, 800, true, false}, {2048, 0, 0, true, true},
    };
    for (const Case& c : cases) {
        host.mInts["compat_AppVidMemory"] = c.vidMemory;
        host.mInts["compat_AppSysMemTotalMB"] = c.totalMB;
        host.mInts["compat_AppOrigScreenHeight"] = c.height;
        EXPECT_EQ(Call("IsHighResSupported").ToBool(), c.high)
            << c.vidMemory << "/" << c.totalMB << "/" << c.height;
        EXPECT_EQ(Call("IsUltraResSupported").ToBool(), c.ultra)
            << c.vidMemory << "/" << c.totalMB << "/" << c.height;
    }
}

TEST_F(Compat, ThreeDimensionalDeviceRules) {
    struct Case {
        int iface, vendor;
        double ps, vs;
        const wchar_t* driver;
        int vidMemory;
        bool supported, recommended, matchDepth;
    };
    const Case cases[] = {
        {9, 0x1002, 3.0, 3.0, L"radeonsi", 2048, true, true, false},
        {8, 0x10DE, 1.4, 1.1, L"nouveau", 2048, true, false, false},
        {9, 0x8086, 2.0, 2.0, L"iris", 32, true, true, true},
        {9, 0x8086, 2.0, 2.0, L"iris", 96, true, false, true},
        {9, 0x1002, 1.0, 1.0, L"r300", 2048, false, false, false},
        {9, 0x1002, 1.1, 1.1, L"r300", 2048, true, false, false},
        {9, 0x1002, 3.0, 3.0, L"radeonsi", 48, false, false, false},
        {9, 0x10005, 3.0, 3.0, L"llvmpipe", 2048, false, false, false},
        {9, 0x10005, 3.0, 3.0, L"LLVMpipe", 2048, false, false, false},
        {9, 0x10005, 3.0, 3.0, L"softpipe", 2048, false, false, false},
        {0, 0x1002, 3.0, 3.0, L"radeonsi", 2048, false, false, false},
        {10, 0x1002, 3.0, 3.0, L"radeonsi", 2048, false, false, false},
    };
    Desktop();
    for (const Case& c : cases) {
        Device(c.iface, c.vendor, c.ps, c.vs, c.driver);
        host.mInts["compat_AppVidMemory"] = c.vidMemory;
        SCOPED_TRACE(testing::Message() << c.iface << " " << std::hex << c.vendor << " ps " << c.ps);
        EXPECT_EQ(Call("Is3DSupported").ToBool(), c.supported);
        EXPECT_EQ(Call("Is3DRecommended").ToBool(), c.recommended);
        EXPECT_EQ(Call("NeedMatchDepthBufferBits").ToBool(), c.matchDepth);
    }
}

// A machine without a GPU may be let through: only the software-renderer rule gives way.
TEST_F(Compat, SoftwareRenderersPassWhenAllowed) {
    Desktop();
    host.mBools["compat_AllowSoftware3D"] = true;
    Device(9, 0x10005, 2.0, 2.0, L"llvmpipe");
    EXPECT_TRUE(Call("Is3DSupported").ToBool());
    Device(9, 0x10005, 1.0, 1.0, L"llvmpipe");
    EXPECT_FALSE(Call("Is3DSupported").ToBool());
    host.mBools["compat_AllowSoftware3D"] = false;
    Device(9, 0x10005, 2.0, 2.0, L"llvmpipe");
    EXPECT_FALSE(Call("Is3DSupported").ToBool());
}

TEST_F(Compat, DisplayReadyIsRecorded) {
    host.mInts["compat_D3DInterface"] = 0;
    EXPECT_FALSE(host.mBools.count("compat_DisplayReady"));
    EXPECT_TRUE(machine->MachineCallFunction("DDInterfaceReady", nullptr));
    EXPECT_TRUE(host.mBools.at("compat_DisplayReady"));
}

TEST_F(Compat, NothingMeasuredLeavesTheProgramsDefaults) {
    EXPECT_EQ(Call("GetAppDefaultArtRes").ToInt(), 0);
    EXPECT_FALSE(Call("Is3DSupported").ToBool());
}

} // namespace
