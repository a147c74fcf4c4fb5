// The 3-D capability test over a scripted Direct3D 7 device: the stages' verdicts from the pixels read
// back, the set-up's checks (surface depth, texture formats, video memory, card lists), the stored
// results, demo playback, and the display's choice of 3-D from the outcome.
#include "framework/display/D3DTester.h"
#include "platform/ddraw/DDFaults.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/FakeD3D7.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "platform/d3d/D3DModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <csignal>
#include <unistd.h>

#include <utime.h>

using namespace Sorvan;
using namespace Sorvan::Test;
using Platform::RegHive;
using Platform::RegistryStore;

namespace {

constexpr const char* kTest3DKey = "SOFTWARE\\Tarnwick\\Quest\\Test3D";

// The scripted application with a registry key, demo playback and the stored "Is3D".
class TesterHost : public ScriptedHost {
public:
    DisplaySettings GetDisplaySettings() override { return settings; }
    std::string GetRegistryKeyName() override { return "Tarnwick\\Quest\\"; }
    bool IsPlayingDemo() override { return demoPlaying; }
    void DemoSyncString(std::string* text) override {
        if (demoRecording) recordedTexts.push_back(*text);
        if (demoPlaying && !demoTexts.empty()) {
            *text = demoTexts.front();
            demoTexts.erase(demoTexts.begin());
        }
    }
    void DemoSyncBool(bool* value) override {
        if (demoPlaying) *value = demoNew;
    }
    bool RegistryReadBoolean(const std::string& name, bool* value) override {
        if (name != "Is3D" || !storedIs3D) return false;
        *value = *storedIs3D;
        return true;
    }
    bool Is3DChosenAgainstAdvice() override { return chosenAgainstAdvice; }
    void D3DTestDone() override { ++testDone; }

    DisplaySettings settings;
    bool demoPlaying = false, demoRecording = false, demoNew = false, chosenAgainstAdvice = false;
    std::vector<std::string> demoTexts, recordedTexts;
    std::optional<bool> storedIs3D;
    int testDone = 0;
};

// A display over a fake desktop and a scripted Direct3D 7 device, with the registry and the current
// folder (where the card lists are looked for) in a scratch folder.
struct TesterFixture {
    Testing::ScratchFolder scratch;
    Testing::ScopedHive userHive{RegHive::CurrentUser, scratch / "user.reg"};
    std::filesystem::path oldFolder = std::filesystem::current_path();
    ScopedBackend screen;
    CallLog log;
    FakeD3D7 d3d7{log};
    CallLog log9;
    FakeD3D fake9{log9};
    TesterHost host;
    std::unique_ptr<DDInterface> display;

    TesterFixture() {
        ResetD3DProcessValues();
        std::filesystem::current_path(scratch.Path());
        // Direct3D 9 only: the adapter is named by DirectDraw, as on the OpenGL backend.
        fake9.InstallModules(true, false);
        host.answers["Is3DRecommended"] = true;
        screen.backend.mDesktopWidth = 1024;
        screen.backend.mDesktopHeight = 768;
        DirectDraw::SetAvailableVideoMemory(64u << 20);
        display = std::make_unique<DDInterface>(&host);
        d3d7.ScriptPassingStages();
    }
    ~TesterFixture() {
        display.reset();
        DDFaults::Clear();
        DirectDraw::SetAvailableVideoMemory(128u << 20);
        std::filesystem::current_path(oldFolder);
        ResetD3DProcessValues();
    }
    D3DTester& Run() {
        tester = std::make_unique<D3DTester>();
        tester->SetVideoMemoryRequirements(14, 6);
        tester->RunTest(nullptr, nullptr, display.get());
        return *tester;
    }
    static std::vector<uint8_t> Raw(const std::string& name) {
        RegistryStore& user = RegistryStore::Hive(RegHive::CurrentUser);
        uint32_t size = 0;
        if (user.QueryValue(kTest3DKey, name, nullptr, nullptr, &size) != Platform::RegResult::Ok) return {};
        std::vector<uint8_t> data(size);
        user.QueryValue(kTest3DKey, name, nullptr, data.data(), &size);
        return data;
    }
    std::unique_ptr<D3DTester> tester;
};

std::vector<uint8_t> Utf16(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

const Capture7 kPurple = FakeD3D7::Uniform(0xFF7F007F), kGrey = FakeD3D7::Uniform(0xFF808080);

} // namespace

TEST(D3DTester, EachStageJudgesThePixelsReadBack) {
    struct Case {
        const char* name;
        std::deque<Capture7> captures;
        const char* failure;
        const char* warning;
        int endScenes;
    };
    const Capture7 stripes = FakeD3D7::Stripes();
    const std::vector<Case> cases = {
        {"all pass", {kPurple, kGrey, kGrey, kPurple, stripes}, "", "", 5},
        // Within a distance of 768 a pixel is still right, but the square is not uniform.
        {"alpha not uniform",
         {FakeD3D7::WithPixel(kPurple, 9, 9, 0xFF8F008F), kGrey, kGrey, kPurple, stripes},
         "",
         "Alpha blend test not uniform.",
         5},
        {"alpha wrong", {FakeD3D7::WithPixel(kPurple, 9, 9, 0xFF0000FF)}, "Alpha blend Not Supported", "", 1},
        // A wrong pixel outside the judged 10 x 10 corner is not seen.
        {"outside the corner",
         {FakeD3D7::WithPixel(kPurple, 10, 0, 0xFF0000FF), kGrey, kGrey, kPurple, stripes},
         "",
         "",
         5},
        {"additive wrong", {kPurple, FakeD3D7::Uniform(0xFF404040)}, "Additive blend not supported.", "", 2},
        {"alpha-add not uniform",
         {kPurple, kGrey, FakeD3D7::WithPixel(kGrey, 0, 5, 0xFF908080), kPurple, stripes},
         "",
         "AlphaAdd blend test not uniform.",
         5},
        {"alpha-modulated wrong",
         {kPurple, kGrey, kGrey, FakeD3D7::Uniform(0xFFFF0000)},
         "AlphaModulated blend not supported.",
         "",
         4},
        {"clip problem",
         {kPurple, kGrey, kGrey, kPurple, FakeD3D7::WithPixel(stripes, 61, 61, 0xFF000000)},
         "",
         "Clip problem detected.",
         5},
        // The stripes are judged over 62 x 62 pixels only.
        {"clip beyond 62",
         {kPurple, kGrey, kGrey, kPurple, FakeD3D7::WithPixel(stripes, 62, 0, 0xFFFFFFFF)},
         "",
         "",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        f.d3d7.captures = c.captures;
        D3DTester& t = f.Run();
        EXPECT_EQ(t.mFailureReason, c.failure);
        EXPECT_EQ(t.mWarning, c.warning);
        EXPECT_EQ(f.log.Count("EndScene"), c.endScenes);
    }
}

TEST(D3DTester, TheBlendStagesDrawTheirSquaresWithTheirStates) {
    TesterFixture f;
    f.Run();
    const std::vector<std::string> alpha = {
        "BeginScene",
        "Clear FF000000",
        "SetRenderState 27 1",
        "SetRenderState 19 5",
        "SetRenderState 20 6",
        "SetRenderState 22 1",
        "SetTexture 0 32bit managed",
        "DrawPrimitive 4 fvf 000001C4 at -0.500000,-0.500000 colour FFFFFFFF",
        "SetTexture 0 null",
        "SetTexture 0 32bit managed",
        "DrawPrimitive 4 fvf 000001C4 at -0.500000,-0.500000 colour FFFFFFFF",
        "SetTexture 0 null",
        "EndScene"};
    std::vector<std::string> entries = f.log.Entries();
    auto first = std::find(entries.begin(), entries.end(), "BeginScene");
    ASSERT_GE(entries.end() - first, static_cast<long>(alpha.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(alpha.size())), alpha);
    // The alpha-modulated stage modulates the texture's alpha with the vertex colour's.
    EXPECT_EQ(f.log.Count("SetTextureStageState 0 4 4"), 1);
    EXPECT_EQ(f.log.Count("DrawPrimitive 4 fvf 000001C4 at -0.500000,-0.500000 colour 80FFFFFF"), 1);
    // The clipping stripes hang two pixels off the top-left corner.
    EXPECT_EQ(f.log.Count("DrawPrimitive 4 fvf 000001C4 at -2.500000,-2.500000 colour FFFFFFFF"), 1);
}

TEST(D3DTester, TheSetUpsChecks) {
    struct Case {
        const char* name;
        int desktopBits;
        std::vector<D3D7TextureFormat> formats;
        uint32_t videoBytes;
        const char* failure;
        const char* warning;
        bool drew;
    };
    const std::vector<Case> cases = {
        {"24-bit surface", 24, {FakeD3D7::kA8R8G8B8}, 64u << 20, "Can't test 24-bit mode.", "", true},
        {"16-bit textures only",
         32,
         {FakeD3D7::kA4R4G4B4, FakeD3D7::kR5G6B5},
         64u << 20,
         "",
         "A8R8G8B8 texture format not supported.",
         true},
        {"no alpha texture",
         32,
         {FakeD3D7::kR5G6B5},
         64u << 20,
         "A4R4G4B4 and A8R8G8B8 texture formats not supported.",
         "A8R8G8B8 texture format not supported.",
         false},
        // 2 MB of video memory and a 3 MB desktop: 5 MB, below the minimum of 6.
        {"5 MB", 32, {FakeD3D7::kA8R8G8B8}, 2u << 20, "Not enough video memory.", "", false},
        // Between the minimum and the recommended size the warning is not kept.
        {"10 MB", 32, {FakeD3D7::kA8R8G8B8}, 7u << 20, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        f.screen.backend.mDesktopBits = c.desktopBits;
        f.d3d7.formats = c.formats;
        DirectDraw::SetAvailableVideoMemory(c.videoBytes);
        D3DTester& t = f.Run();
        EXPECT_EQ(t.mFailureReason, c.failure);
        EXPECT_EQ(t.mWarning, c.warning);
        EXPECT_EQ(!f.log.With("DrawPrimitive").empty(), c.drew);
        EXPECT_TRUE(t.mNewResult);
    }
    {
        // Sixteen-bit test textures hold each channel's top four bits.
        TesterFixture f;
        f.d3d7.formats = {FakeD3D7::kA4R4G4B4};
        f.Run();
        EXPECT_FALSE(D3DTester::sUse32BitTextures);
        EXPECT_EQ(f.log.Count("SetTexture 0 16bit managed"), 9);
        EXPECT_EQ(f.log.Count("SetTexture 0 32bit"), 0);
    }
}

TEST(D3DTester, CopyPrimaryWidensSixteenBitPixels) {
    TesterFixture f;
    f.screen.backend.mDesktopBits = 16;
    f.d3d7.captures = {FakeD3D7::Uniform(0xFFFFFFFF)};
    D3DTester& t = f.Run();
    EXPECT_EQ(t.mFailureReason, "Alpha blend Not Supported");
    // Five and six bits land on the top of their bytes, the low bits left empty.
    EXPECT_EQ(t.mCapture.At(0, 0), 0xFFF8FCF8u);
    EXPECT_EQ(t.mCapture.mWidth, 100);
}

TEST(D3DTester, TheCardLists) {
    struct Case {
        const char* name;
        const char* good; // vhw.dat, or null for none
        const char* bad;  // vhwb.dat, or null for none
        const char* description;
        int year;
        bool supported;
    };
    const std::vector<Case> cases = {
        {"refused list wins", "radeon 9600\n", "  RADEON 9600  \n", "ATI Radeon 9600", 2008, false},
        {"accepted list", "\n  geforce 6800\n", nullptr, "NVIDIA GeForce 6800 GT", 1999, true},
        {"not on the accepted list", "geforce 6800\n", nullptr, "ATI Radeon 9600", 2008, false},
        {"no lists: radeon", nullptr, nullptr, "ATI Radeon 9600", 0, true},
        {"no lists: ati with a blank", nullptr, nullptr, "Ati Rage", 0, true},
        {"no lists: nvidia", nullptr, nullptr, "nVidia Vanta", 1998, true},
        {"no lists: old unknown driver", nullptr, nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", 2001, false},
        {"no lists: driver of 2002", nullptr, nullptr, "llvmpipe (LLVM 15.0.6, 256 bits)", 2002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::ScratchFolder folder;
        if (c.good) folder.WriteFile("vhw.dat", c.good);
        if (c.bad) folder.WriteFile("vhwb.dat", c.bad);
        auto old = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        EXPECT_EQ(D3DTester::IsCardSupported(c.description, c.year), c.supported);
        std::filesystem::current_path(old);
    }
}

TEST(D3DTester, AnOldDriverOfAnUnknownCardWarns) {
    TesterFixture f;
    f.scratch.WriteFile("driver/libgl.so", "x");
    const std::string driver = f.scratch / "driver/libgl.so";
    // 15 June 2001, noon.
    struct utimbuf times {};
    times.actime = times.modtime = 992606400;
    ASSERT_EQ(utime(driver.c_str(), &times), 0);
    f.d3d7.identity.driver = driver;
    f.d3d7.identity.description = "Unknown Adapter";
    D3DTester& t = f.Run();
    EXPECT_EQ(t.mDriverYear, 2001);
    EXPECT_EQ(t.mFailureReason, "");
    EXPECT_EQ(t.mWarning, "Unsupported video card: Unknown Adapter");

    // Direct3D 8, where it starts, names the adapter first.
    f.fake9.InstallModules(false, true);
    D3DTester& named = f.Run();
    EXPECT_EQ(named.mDescription, "Fake Adapter");
    EXPECT_EQ(named.mDriverName, "fakedrv.so");
    EXPECT_EQ(named.mDriverYear, 0); // a bare file name gives no year
}

TEST(D3DTester, TheStoredResultAndWhetherItIsNew) {
    TesterFixture f;
    f.d3d7.identity.deviceGuid[0] = 0xAB;
    f.d3d7.identity.deviceGuid[15] = 0xCD;
    D3DTester& t = f.Run();
    EXPECT_TRUE(t.mNewResult);
    EXPECT_EQ(TesterFixture::Raw("Version"), (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(TesterFixture::Raw("MinVidMemory"), (std::vector<uint8_t>{6, 0, 0, 0}));
    EXPECT_EQ(TesterFixture::Raw("RecVidMemory"), (std::vector<uint8_t>{14, 0, 0, 0}));
    std::vector<uint8_t> guid(16, 0);
    guid[0] = 0xAB;
    guid[15] = 0xCD;
    EXPECT_EQ(TesterFixture::Raw("DisplayGUID"), guid);
    EXPECT_EQ(TesterFixture::Raw("FailureReason"), Utf16(""));
    EXPECT_EQ(TesterFixture::Raw("Warning"), Utf16(""));

    // A failure before the set-up decides: new only when no earlier result is stored.
    DDFaults::Set("DirectDrawCreateEx", DDERR_INVALIDMODE);
    D3DTester& second = f.Run();
    EXPECT_EQ(second.mFailureReason, std::string("DXError - DirectDrawCreateEx: DDERR_INVALIDMODE"));
    EXPECT_FALSE(second.mNewResult);
    EXPECT_EQ(TesterFixture::Raw("FailureReason"), Utf16(second.mFailureReason));

    TesterFixture fresh;
    DDFaults::Set("DirectDrawCreateEx", DDERR_INVALIDMODE);
    EXPECT_TRUE(fresh.Run().mNewResult);
    DDFaults::Set("DirectDrawCreateEx", DDERR_INVALIDMODE); // the next start fails the same way
    EXPECT_FALSE(fresh.Run().mNewResult);
}

// Every start whose set-up gets as far as storing its result gives a new result, the same as the stored
// one or not. The stages run at every step.
TEST(D3DTester, EveryTestedStartGivesANewResult) {
    struct Step {
        const char* name;
        std::deque<Capture7> captures;
        unsigned minimum;
        uint8_t guid0;
        bool isNew;
    };
    const Capture7 stripes = FakeD3D7::Stripes();
    const std::deque<Capture7> passing = {kPurple, kGrey, kGrey, kPurple, stripes};
    const std::vector<Step> steps = {
        {"first start", passing, 6, 0, true},
        {"same result", passing, 6, 0, true},
        {"a stage now fails", {FakeD3D7::Uniform(0xFF000000)}, 6, 0, true},
        {"fails the same way", {FakeD3D7::Uniform(0xFF000000)}, 6, 0, true},
        {"passes again", passing, 6, 0, true},
        {"another minimum", passing, 8, 0, true},
        {"another adapter", passing, 8, 0x5A, true},
        {"unchanged", passing, 8, 0x5A, true},
    };
    TesterFixture f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int drawn = f.log.Count("EndScene");
        f.d3d7.captures = step.captures;
        f.d3d7.identity.deviceGuid[0] = step.guid0;
        f.tester = std::make_unique<D3DTester>();
        f.tester->SetVideoMemoryRequirements(14, step.minimum);
        f.tester->RunTest(nullptr, nullptr, f.display.get());
        EXPECT_GT(f.log.Count("EndScene"), drawn);
        EXPECT_EQ(f.tester->mNewResult, step.isNew);
    }
}

namespace {
// The separate-probe set-up as a plain function, so each case can give its own.
struct ProbeSetup : SeparateProbeHost {
    explicit ProbeSetup(bool (*setup)()) : mSetup(setup) {}
    bool SetUpSeparateProbe() override { return mSetup(); }
    bool (*mSetup)();
};
ProbeSetup probeApart([] { return true; });
} // namespace

// Run apart in a forked copy, a test whose driver kills the copy or hangs fails 3-D with its own reason
// and is stored like any result; a backend that cannot run apart has the test run here.
TEST(D3DTester, ATestRunApartThatDiesOrHangsFails) {
    // Only the hang meets its limit; every other run has one no load or sanitizer can reach.
    constexpr int kShort = 300, kNever = 240000;
    struct Case {
        const char* name;
        bool (*setup)();
        const char* failure;
        int limitMs;
    };
    const Case cases[] = {
        {"killed", [] { return raise(SIGKILL) == 0; }, "Direct3D test crashed.", kNever},
        {"exits", []() -> bool { _exit(3); }, "Direct3D test crashed.", kNever},
        {"hangs",
         []() -> bool {
             for (;;)
                 pause();
         },
         "Direct3D test did not finish.", kShort},
        {"cannot run apart", [] { return false; }, "", kNever},
        {"runs apart", [] { return true; }, "", kNever},
    };
    const int timeout = D3DTester::sApartLimitMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DTester::sApartLimitMs = c.limitMs;
        TesterFixture f;
        ProbeSetup probe(c.setup);
        SetSeparateProbeHost(&probe);
        D3DTester& t = f.Run();
        SetSeparateProbeHost(nullptr);
        EXPECT_EQ(t.mFailureReason, c.failure);
        EXPECT_EQ(t.mWarning, "");
        EXPECT_TRUE(t.mNewResult);
        EXPECT_EQ(TesterFixture::Raw("FailureReason"), Utf16(c.failure));
        // Only a test run here leaves its calls in this process's log.
        EXPECT_EQ(f.log.Count("EndScene"), std::string(c.name) == "cannot run apart" ? 5 : 0);
        if (std::string(c.name) == "runs apart") {
            EXPECT_EQ(t.mDescription, "NVIDIA Test Adapter");
        }
    }
    D3DTester::sApartLimitMs = timeout;
}

// What a forked run sends back, and garbled answers refused.
TEST(D3DTester, TheOutcomeRoundTrips) {
    D3DTester sent;
    sent.mFailureReason = "";
    sent.mWarning = "Unsupported video card: a:b 12:x";
    sent.mDriverName = "/usr/lib/dri/a_dri.so";
    sent.mDescription = "llvmpipe";
    for (int i = 0; i < 16; ++i)
        sent.mDeviceGuid[i] = static_cast<uint8_t>(i * 17);
    sent.mDriverYear = 2024;
    const std::string bytes = sent.EncodeOutcome();
    D3DTester got;
    ASSERT_TRUE(got.DecodeOutcome(bytes));
    EXPECT_EQ(got.mWarning, sent.mWarning);
    EXPECT_EQ(got.mDriverName, sent.mDriverName);
    EXPECT_EQ(got.mDescription, sent.mDescription);
    EXPECT_EQ(std::vector<uint8_t>(got.mDeviceGuid, got.mDeviceGuid + 16),
              std::vector<uint8_t>(sent.mDeviceGuid, sent.mDeviceGuid + 16));
    EXPECT_EQ(got.mDriverYear, 2024);
    for (const std::string& bad : {std::string(), bytes.substr(0, bytes.size() - 1), bytes + "0",
                                   std::string("99999999999:x"), std::string("0:0:0:0:16:") + "x"}) {
        D3DTester refused;
        EXPECT_FALSE(refused.DecodeOutcome(bad)) << bad;
        EXPECT_EQ(refused.mDescription, "");
    }
}

// Where Direct3D 8 names the adapter, its identifier becomes the stored "DisplayGUID".
TEST(D3DTester, DirectXEightsIdentifierIsTheDisplayGuid) {
    TesterFixture f;
    f.fake9.InstallModules(true, true);
    std::snprintf(f.fake9.identifier.Description, sizeof f.fake9.identifier.Description, "%s",
                  "Radeon Eight");
    std::vector<uint8_t> guid(16);
    for (int i = 0; i < 16; ++i)
        f.fake9.identifier.DeviceIdentifier[i] = guid[static_cast<size_t>(i)] =
            static_cast<uint8_t>(0xF0 - i);
    D3DTester& t = f.Run();
    EXPECT_EQ(t.mDescription, "Radeon Eight");
    EXPECT_EQ(TesterFixture::Raw("DisplayGUID"), guid);
}

TEST(D3DTester, TheDirect3DStageAsksTheDevices) {
    struct Case {
        const char* name;
        bool modules, recommended, chosen;
        std::optional<bool> stored;
        const char* failure;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"recommended", true, true, false, std::nullopt, "", ""},
        {"not recommended", true, false, false, std::nullopt, "", "Direct3D not recommended"},
        {"stored on", true, false, false, true, "", ""},
        {"stored off", true, false, false, false, "", "Direct3D not recommended"},
        {"chosen against advice", true, false, true, std::nullopt, "", ""},
        {"no device", false, true, false, std::nullopt, "Direct3D 8 and 9 unavailable", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        if (!c.modules) RegisterD3D9Module(nullptr);
        f.host.answers["Is3DRecommended"] = c.recommended;
        f.host.chosenAgainstAdvice = c.chosen;
        f.host.storedIs3D = c.stored;
        D3DTester& t = f.Run();
        EXPECT_EQ(t.mFailureReason, c.failure);
        EXPECT_EQ(t.mWarning, c.warning);
    }
}

TEST(D3DTester, ADemoPlaysTheRecordedResultBack) {
    TesterFixture f;
    f.host.demoPlaying = true;
    f.host.demoTexts = {"Alpha blend Not Supported", "Clip problem detected."};
    f.host.demoNew = true;
    D3DTester& t = f.Run();
    EXPECT_EQ(t.mFailureReason, "Alpha blend Not Supported");
    EXPECT_EQ(t.mWarning, "Clip problem detected.");
    EXPECT_TRUE(t.mNewResult);
    EXPECT_TRUE(f.log.Entries().empty());
    EXPECT_TRUE(f.log9.Entries().empty());
    EXPECT_FALSE(RegistryStore::Hive(RegHive::CurrentUser).KeyExists(kTest3DKey));
}

TEST(D3DTester, TheDisplayTurnsTheOutcomeIntoThreeDWanted) {
    struct Case {
        const char* name;
        bool autoFlag, testFlag;
        std::deque<Capture7> captures;
        bool stored; // an earlier result is stored: the result is not new
        bool ran, is3DBefore, is3DAfter;
    };
    const Capture7 stripes = FakeD3D7::Stripes();
    const Capture7 notUniform = FakeD3D7::WithPixel(kPurple, 1, 1, 0xFF8F008F);
    const std::vector<Case> cases = {
        {"not asked", false, false, {kPurple, kGrey, kGrey, kPurple, stripes}, false, false, false, false},
        {"auto and passing",
         true,
         false,
         {kPurple, kGrey, kGrey, kPurple, stripes},
         false,
         true,
         false,
         true},
        {"auto and failing", true, false, {FakeD3D7::Uniform(0xFF000000)}, false, true, true, false},
        {"auto, new warning",
         true,
         false,
         {notUniform, kGrey, kGrey, kPurple, stripes},
         false,
         true,
         true,
         false},
        {"test only keeps the choice", false, true, {FakeD3D7::Uniform(0xFF000000)}, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        f.host.settings.mAuto3D = c.autoFlag;
        f.host.settings.mTest3D = c.testFlag;
        f.d3d7.captures = c.captures;
        f.display->mIs3D = c.is3DBefore;
        EXPECT_EQ(f.display->RunD3DTest(nullptr), c.ran);
        EXPECT_EQ(f.display->mIs3D, c.is3DAfter);
        EXPECT_EQ(f.display->mTestD3D, c.ran);
        if (c.ran) {
            EXPECT_EQ(f.display->m3DTestFailed, !f.display->mD3DTester->mFailureReason.empty());
            EXPECT_EQ(f.display->m3DTestWarned, !f.display->mD3DTester->mWarning.empty());
        }
        EXPECT_FALSE(f.display->RunD3DTest(nullptr)); // once per display
    }
}

TEST(D3DTester, InitRunsTheTestAndTellsTheApplicationOfANewResult) {
    TesterFixture f;
    f.host.settings.mAuto3D = true;
    RegisterD3D9Module(nullptr); // no device: 3-D stays off and Init runs on DirectDraw
    ASSERT_EQ(f.display->Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(f.display->mD3DTester->mFailureReason, "Direct3D 8 and 9 unavailable");
    EXPECT_EQ(f.host.testDone, 1);
    EXPECT_FALSE(f.display->mIs3D);

    // Init again on the same display: the test ran once, and the application is not told again.
    ASSERT_EQ(f.display->Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(f.host.testDone, 1);
}

// Run apart in a forked copy, the test still runs at every start and the display waits for its answer,
// which decides that start: a first start that passes runs in 3-D at once, and an unchanged machine whose
// stages now fail finds out at that start, not at the next. Every start's result is new and told to the
// application before its display starts.
TEST(D3DTester, TheTestRunsAtEveryStartAndItsAnswerDecidesThatStart) {
    struct Start {
        const char* name;
        std::deque<Capture7> captures;
        const char* failure;
        bool isNew, is3D;
        int testDone;
    };
    const Capture7 stripes = FakeD3D7::Stripes();
    const std::deque<Capture7> passing = {kPurple, kGrey, kGrey, kPurple, stripes};
    const Start starts[] = {
        {"first start", passing, "", true, true, 1},
        {"same machine, same answer", passing, "", true, true, 2},
        {"same machine, the alpha stage now fails",
         {FakeD3D7::Uniform(0xFF000000)},
         "Alpha blend Not Supported",
         true,
         false,
         3},
        {"passes again", passing, "", true, true, 4},
    };
    TesterFixture f;
    f.host.settings.mAuto3D = true;
    SetSeparateProbeHost(&probeApart);
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        f.d3d7.captures = start.captures;
        f.display = std::make_unique<DDInterface>(&f.host);
        EXPECT_TRUE(f.display->RunD3DTest(nullptr));
        const D3DTester* t = f.display->mD3DTester;
        EXPECT_TRUE(f.display->mTestD3D);
        EXPECT_EQ(t->mFailureReason, start.failure);
        EXPECT_EQ(t->mDescription, "NVIDIA Test Adapter") << "answered by the forked copy";
        EXPECT_EQ(t->mNewResult, start.isNew);
        EXPECT_EQ(f.display->m3DTestFailed, *start.failure != '\0');
        EXPECT_EQ(f.display->mIs3D, start.is3D);
        EXPECT_EQ(TesterFixture::Raw("FailureReason"), Utf16(start.failure));
        // Init finds the test run and tells the application of a new result once.
        f.display->mIs3D = false; // no device here: Init runs on DirectDraw
        ASSERT_EQ(f.display->Init(nullptr, true), RESULT_OK);
        EXPECT_EQ(f.host.testDone, start.testDone);
    }
    SetSeparateProbeHost(nullptr);
    EXPECT_EQ(f.log.Count("EndScene"), 0) << "every start drew in its forked copy";
}

// Started ahead of its answer, the test is decided where the answer is taken: run apart, the forked copy
// tests the machine as it stood at the start; run here (no way apart) the stages run when the answer is
// taken; in a demo nothing is tested. Whatever the program does with the answer (the stored values, the
// demo's copy) waits until it is taken.
TEST(D3DTester, AStartedTestIsTestedAtItsStartAndConcludedWhenItsAnswerIsTaken) {
    struct Case {
        const char* name;
        bool apart, demo;
        const char* failure;
        bool drewHere;
    };
    const Case cases[] = {
        {"apart: the machine at the start", true, false, "", false},
        {"here: the machine at the answer", false, false, "Alpha blend Not Supported", true},
        {"demo: the recorded answer", true, true, "from the demo", false},
    };
    const std::deque<Capture7> passing = {kPurple, kGrey, kGrey, kPurple, FakeD3D7::Stripes()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        f.host.demoRecording = !c.demo;
        f.host.demoPlaying = c.demo;
        f.host.demoTexts = {"from the demo", ""};
        SetSeparateProbeHost(c.apart ? &probeApart : nullptr);
        f.d3d7.captures = passing;
        D3DTester t;
        t.SetVideoMemoryRequirements(14, 6);
        t.StartTest(nullptr, nullptr, f.display.get());
        EXPECT_TRUE(t.IsPending());
        // The machine changes between the start and the answer.
        f.d3d7.captures = {FakeD3D7::Uniform(0xFF000000)};
        EXPECT_EQ(f.log.Count("EndScene"), 0);
        EXPECT_TRUE(TesterFixture::Raw("FailureReason").empty());
        EXPECT_TRUE(f.host.recordedTexts.empty());
        EXPECT_EQ(f.host.demoTexts.size(), 2u);

        t.RunTest(nullptr, nullptr, f.display.get());
        SetSeparateProbeHost(nullptr);
        EXPECT_FALSE(t.IsPending());
        EXPECT_EQ(t.mFailureReason, c.failure);
        EXPECT_EQ(f.log.Count("EndScene") > 0, c.drewHere);
        if (c.demo) {
            EXPECT_TRUE(f.host.demoTexts.empty());
            EXPECT_FALSE(RegistryStore::Hive(RegHive::CurrentUser).KeyExists(kTest3DKey));
        } else {
            EXPECT_TRUE(t.mNewResult);
            EXPECT_EQ(TesterFixture::Raw("FailureReason"), Utf16(c.failure));
            EXPECT_EQ(f.host.recordedTexts, (std::vector<std::string>{c.failure, ""}));
        }
    }
}

// The display starts the test only when the application asks for one; its 3-D choice, and the
// application's hearing of a new result, wait for the answer, taken once.
TEST(D3DTester, TheDisplayStartsTheTestAheadAndDecidesWhenItTakesTheAnswer) {
    struct Case {
        const char* name;
        bool autoFlag, testFlag;
        bool started, is3DAfter;
    };
    const Case cases[] = {
        {"not asked", false, false, false, false},
        {"auto", true, false, true, true},
        {"test only keeps the choice", false, true, true, false},
    };
    const std::deque<Capture7> passing = {kPurple, kGrey, kGrey, kPurple, FakeD3D7::Stripes()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TesterFixture f;
        f.host.settings.mAuto3D = c.autoFlag;
        f.host.settings.mTest3D = c.testFlag;
        f.d3d7.captures = passing;
        SetSeparateProbeHost(&probeApart);
        f.display->StartD3DTest();
        EXPECT_EQ(f.display->IsD3DTestPending(), c.started);
        EXPECT_FALSE(f.display->mIs3D);
        EXPECT_FALSE(f.display->mTestD3D);
        f.display->StartD3DTest(); // once
        EXPECT_EQ(f.display->IsD3DTestPending(), c.started);

        EXPECT_EQ(f.display->RunD3DTest(nullptr), c.started);
        SetSeparateProbeHost(nullptr);
        EXPECT_FALSE(f.display->IsD3DTestPending());
        EXPECT_EQ(f.display->mTestD3D, c.started);
        EXPECT_EQ(f.display->mIs3D, c.is3DAfter);
        EXPECT_EQ(f.host.testDone, 0);
        EXPECT_FALSE(f.display->RunD3DTest(nullptr)); // once per display
        f.display->mIs3D = false;                     // no device here: Init runs on DirectDraw
        ASSERT_EQ(f.display->Init(nullptr, true), RESULT_OK);
        EXPECT_EQ(f.host.testDone, c.started ? 1 : 0);
        EXPECT_EQ(f.log.Count("EndScene"), 0);
    }
}
