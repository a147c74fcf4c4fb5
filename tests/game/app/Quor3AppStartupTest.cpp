// The game's start-up: the choice of art, the switches, the property files, the 3-D answers and the
// pre-rendered gems, and the order of the music and the first groups.
#include "framework/app/CommandLine.h"
#include "framework/app/ConfigScript.h"
#include "framework/cfg/CfgValue.h"
#include "framework/cfg/ICfgMachine.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "game/app/PropertyLists.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/board/BoardArt.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/RecordingD3DInterface.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/InFolder.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace Sorvan::Test {

namespace {

// The compatibility script's answer to "GetAppDefaultArtRes": none (the call fails) or a number.
class ScriptedMachine : public ICfgMachine {
public:
    bool MachineCallFunction(const char* name, CfgValue* result) override {
        calls.push_back(name);
        if (!answer) return false;
        result->SetType(CfgType_Int);
        result->SetInt(*answer);
        return true;
    }
    bool MachineDumpCode(const std::string&) override { return false; }
    std::optional<int> answer;
    std::vector<std::string> calls;
};

class ScriptedConfig : public ConfigScript {
public:
    void Run() override {}
    ICfgMachine* Machine() override { return &machine; }
    ScriptedMachine machine;
};

// The headless game application with the archive's art sets, its fatal boxes, its 3-D state and its
// shutdown under the test's control.
class StartupApp : public TestGameApp {
public:
    StartupApp() : mOwnScript(mCfgMachine) { mCfgMachine = &script; }
    ~StartupApp() override {
        Background::WaitForAllLoads();
        mCfgMachine = mOwnScript;
    }
    std::vector<int> GetHeldArtResolutions() override { return held; }
    void ShowFatalError(const std::string& text) override { fatal.push_back(text); }
    bool Is3DAccelerated() override { return threeD; }
    void Shutdown() override { ++shutdowns; }
    void StartNewGame() override { ++newGames; }
    bool AsksForTheCapabilityTest() const { return mAuto3D; }
    // What a stored "Is3D" of true makes of the flags at window creation.
    void StoredThreeD() {
        mAuto3D = false;
        mTest3D = true;
    }

    // The constructor's choice again, from these measures and the held sets.
    int Choose(int totalMB, int screenHeight, int videoMB) {
        mTotalMemoryMB = totalMB;
        mScreenHeight = screenHeight;
        mVideoMemoryMB = videoMB;
        ChooseArtResolution();
        return mArtRes;
    }

    ConfigScript* mOwnScript;
    ScriptedConfig script;
    std::vector<int> held{600, 768, 1200};
    std::vector<std::string> fatal;
    bool threeD = false;
    int shutdowns = 0;
    int newGames = 0;
};

} // namespace

TEST(ArtResolution, AutomaticChoiceFollowsMemoryDesktopAndVideoMemory) {
    struct Case {
        int totalMB, screenHeight, videoMB, expected;
    } cases[] = {
        {512, 1024, 128, 768}, {1024, 1200, 92, 1200}, {1024, 1200, 91, 768},
        {255, 1024, 128, 600}, {0, 0, 32, 600},        {768, 1200, 92, 1200},
        {1024, 599, 128, 600}, {1024, 1024, 59, 600},  {1024, 1024, 60, 768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quor3App::AutomaticArtRes(c.totalMB, c.screenHeight, c.videoMB), c.expected)
            << c.totalMB << " MB, " << c.screenHeight << " px, " << c.videoMB << " MB video";
}

TEST(ArtResolution, TheLargestHeldSetNotAboveTheWantedOneElse600) {
    EXPECT_EQ(Quor3App::HeldArtResAtMost(1200, {600, 768}), 768);
    EXPECT_EQ(Quor3App::HeldArtResAtMost(768, {600, 1200}), 600);
    EXPECT_EQ(Quor3App::HeldArtResAtMost(1200, {600, 768, 1200}), 1200);
    EXPECT_EQ(Quor3App::HeldArtResAtMost(768, {}), 600);
    EXPECT_EQ(Quor3App::HeldArtResAtMost(600, {768, 1200}), 600);
}

TEST(ArtResolution, TheScriptDecidesOnlyWithAValidAnswer) {
    StartupApp app;
    // No answer, or 0: the machine's own measures decide.
    EXPECT_EQ(app.Choose(512, 1024, 128), 768);
    EXPECT_EQ(app.script.machine.calls, std::vector<std::string>{"GetAppDefaultArtRes"});
    app.script.machine.answer = 0;
    EXPECT_EQ(app.Choose(1024, 1200, 92), 1200);
    app.script.machine.answer = 768;
    EXPECT_EQ(app.Choose(1024, 1200, 92), 768);
    EXPECT_EQ(app.mWidth, 1024);
    EXPECT_EQ(app.mHeight, 768);
    EXPECT_TRUE(app.fatal.empty());
    // Any other answer is shown and not used.
    app.script.machine.answer = 1000;
    EXPECT_EQ(app.Choose(255, 1024, 128), 600);
    ASSERT_EQ(app.fatal.size(), 1u);
    EXPECT_EQ(app.fatal[0], "Default art resolution must be either 1200, 768, or 600");
}

TEST(ArtResolution, ASetTheArchiveLacksFallsBack) {
    StartupApp app;
    app.held = {600, 768};
    EXPECT_EQ(app.Choose(1024, 1200, 128), 768);
    app.script.machine.answer = 1200;
    EXPECT_EQ(app.Choose(1024, 1200, 128), 768);
    app.held = {};
    EXPECT_EQ(app.Choose(1024, 1200, 128), 600);
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.mHeight, 600);
}

TEST(ArtResolution, ScaleAt768) {
    StartupApp app;
    app.SetArtResolution(768);
    EXPECT_EQ(app.mArtRes, 768);
    EXPECT_EQ(app.mWidth, 1024);
    EXPECT_EQ(app.mHeight, 768);
    EXPECT_EQ(ScaleForArtRes(55), 35);
    EXPECT_EQ(ScaleForArtRes(-160), -102);
    EXPECT_EQ(ScaleForArtRes(1920), 1228);
    EXPECT_FLOAT_EQ(ScaleForArtResF(55.0f), 35.2f);
}

TEST(Switches, ArtSwitchesAreTakenBeforeTheSettings) {
    StartupApp app;
    SetProcessCommandLine("\"quorzarn\" -nod3d9 -768");
    app.ScanArtResSwitches();
    EXPECT_EQ(app.mArtRes, 768);
    EXPECT_EQ(app.mWidth, 1024);
    EXPECT_TRUE(app.mArtResFromCommandLine);
    // Only the art switches were taken; the whole line is parsed again in its turn.
    EXPECT_FALSE(app.mNoD3D9);
    EXPECT_FALSE(app.mCmdLineParsed);

    app.held = {600, 768};
    app.HandleSwitch("-1200", "");
    EXPECT_EQ(app.mArtRes, 768);
    app.HandleSwitch("-600", "");
    EXPECT_EQ(app.mArtRes, 600);
    EXPECT_EQ(app.mWidth, 800);
    SetProcessCommandLine("");
}

TEST(Switches, TheGameSwitchesAndTheRestReachTheFramework) {
    StartupApp app;
    app.HandleSwitch("-wide", "");
    EXPECT_TRUE(app.mIsWideWindow);
    EXPECT_EQ(app.mWidth, 1920);
    EXPECT_EQ(app.mHeight, 1200);
    EXPECT_EQ(app.mPreferredWidth, 1920);
    EXPECT_EQ(app.mPreferredHeight, 1200);
    app.HandleSwitch("-zarn", "");
    app.HandleSwitch("-zen", "");
    app.HandleSwitch("-classic", "");
    app.HandleSwitch("-testbkg", "images\\600\\backgrounds\\zarn\\zarn");
    app.HandleSwitch("-webroot", "http://127.0.0.1:1/");
    EXPECT_TRUE(app.mStartAtOnce);
    EXPECT_TRUE(app.mZenMode);
    EXPECT_TRUE(app.mClassicMode);
    EXPECT_EQ(app.mTestBackgroundName, "images\\600\\backgrounds\\zarn\\zarn");
    EXPECT_EQ(app.mWebRoot, "http://127.0.0.1:1/");
    EXPECT_TRUE(app.mWebRootFromCommandLine);
    EXPECT_FALSE(app.mNoD3D9);
    app.HandleSwitch("-nod3d9", "");
    EXPECT_TRUE(app.mNoD3D9);
}

TEST(PropertyFiles, LinesAreTrimmedAndEmptyOnesSkipped) {
    EXPECT_EQ(SplitPropertyLines(L"Match three.\r\n\r\n  Swap gems. \r\nLast"),
              (std::vector<std::wstring>{L"Match three.", L"Swap gems.", L"Last"}));
    EXPECT_EQ(SplitPropertyLines(L"a\rb\n\nc\r\n"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_TRUE(SplitPropertyLines(L"\r\n \t\r\n").empty());
}

TEST(PropertyFiles, BadgeGroupsGiveThresholdsAndValues) {
    std::vector<std::wstring> names;
    std::vector<std::vector<int>> thresholds, values;
    ParseBadgeLines({L"Gems:100/500,2/1000,3", L"no colon here", L"Speedy:1,5/1,10", L"Empty:"}, names,
                    thresholds, values);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Gems", L"Speedy", L"Empty"}));
    EXPECT_EQ(thresholds, (std::vector<std::vector<int>>{{100, 500, 1000}, {1, 1}, {}}));
    EXPECT_EQ(values, (std::vector<std::vector<int>>{{0, 2, 3}, {5, 10}, {}}));
    // A number too long for an int reads as 0 instead of overflowing.
    names.clear(), thresholds.clear(), values.clear();
    ParseBadgeLines({L"Big:99999999999,12x"}, names, thresholds, values);
    EXPECT_EQ(thresholds, (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(values, (std::vector<std::vector<int>>{{0}}));
}

TEST(PropertyFiles, AMissingFileShowsItsBoxAndTheOthersAreRead) {
    Testing::ScratchFolder folder;
    folder.WriteFile("properties/tips.txt", "Swap two gems.\r\nLine up three.\r\n");
    folder.WriteFile("properties/badges.txt", "Gems:100/500,2/1000,3\r\n");
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    StartupApp app;
    app.ReadPropertyFiles();
    std::filesystem::current_path(old);
    EXPECT_EQ(app.fatal, std::vector<std::string>{"Failed to open properties\\ranks.txt"});
    EXPECT_TRUE(app.mRankNames.empty());
    EXPECT_EQ(app.mTips, (std::vector<std::wstring>{L"Swap two gems.", L"Line up three."}));
    EXPECT_EQ(app.mBadgeNames, std::vector<std::wstring>{L"Gems"});
    EXPECT_EQ(app.mBadgeValues, (std::vector<std::vector<int>>{{0, 2, 3}}));
}

// A property file is measured before it is read: one larger than any list needs shows its box unread (a size
// an archive claims would otherwise become gigabytes of text), one at the limit is read whole.
TEST(PropertyFiles, AFileLargerThanTheListsNeedShowsItsBoxUnread) {
    Testing::ScratchFolder folder;
    folder.WriteFile("properties/ranks.txt", "Pebble I\r\n");
    folder.WriteFile("properties/tips.txt", std::string(kMaxPropertyTextBytes + 1, 'x'));
    const std::string badges = "Gems:100/500\r\n";
    folder.WriteFile("properties/badges.txt",
                     badges + std::string(kMaxPropertyTextBytes - badges.size(), ' '));
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    StartupApp app;
    app.ReadPropertyFiles();
    std::filesystem::current_path(old);
    EXPECT_EQ(app.fatal,
              std::vector<std::string>{"Failed to read properties\\tips.txt: its 1048577 bytes are "
                                       "more than the 1048576 a property file may hold"});
    EXPECT_TRUE(app.mTips.empty());
    EXPECT_EQ(app.mRankNames, std::vector<std::wstring>{L"Pebble I"});
    EXPECT_EQ(app.mBadgeNames, std::vector<std::wstring>{L"Gems"});
}

TEST(ThreeD, WithoutThreeDTheTestResultGivesArt600In16Bits) {
    StartupApp app;
    app.SetArtResolution(768);
    app.mColorDepth = 32;
    app.D3DTestDone();
    EXPECT_EQ(app.mArtRes, 600);
    EXPECT_EQ(app.mColorDepth, 16);
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.mHeight, 600);
}

// The result is told before any device starts (at every start): the display's 3-D flag, which the test has
// just set, keeps a 3-D start at its own art and size.
TEST(ThreeD, AThreeDStartKeepsItsArtAtTheTestResult) {
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D flag set" : "3-D flag clear");
        StartupApp app;
        auto* display = new DDInterface(&app);
        app.mDDInterface = display;
        display->mIs3D = threeD;
        ASSERT_FALSE(display->Is3DMode());
        app.SetArtResolution(768);
        app.mColorDepth = 32;
        app.D3DTestDone();
        EXPECT_EQ(app.mArtRes, threeD ? 768 : 600);
        EXPECT_EQ(app.mColorDepth, threeD ? 32 : 16);
        EXPECT_EQ(app.mWidth, threeD ? 1024 : 800);
        app.mDDInterface = nullptr;
        delete display;
    }
}

TEST(ThreeD, TheFallbackRestartsAtTheSmallerArtOrWithoutThreeD) {
    Testing::ScratchFolder folder;
    Testing::ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    {
        StartupApp app;
        app.m3DRequested = true;
        app.mHighestArtRes = 1200;
        app.Set3DAcceleration(false, true);
        EXPECT_EQ(app.mArtRes, 768);
        EXPECT_TRUE(app.mArtResChanged);
        EXPECT_TRUE(app.mRestart);
        EXPECT_EQ(app.shutdowns, 1);
        bool is3D = true;
        EXPECT_FALSE(app.RegistryReadBoolean("Is3D", &is3D));
    }
    {
        StartupApp app;
        app.m3DRequested = true;
        app.mHighestArtRes = 768;
        app.Set3DAcceleration(false, true);
        EXPECT_EQ(app.mArtRes, 600);
        EXPECT_EQ(app.mColorDepth, 16);
        EXPECT_FALSE(app.mArtResChanged);
        EXPECT_TRUE(app.mRestart);
        bool is3D = true;
        EXPECT_TRUE(app.RegistryReadBoolean("Is3D", &is3D));
        EXPECT_FALSE(is3D);
    }
    {
        // 3-D never asked for: the framework's own answer, no restart.
        StartupApp app;
        app.Set3DAcceleration(false, false);
        EXPECT_FALSE(app.mRestart);
        EXPECT_EQ(app.shutdowns, 0);
    }
}

// 3-D follows the capability test until the player stores a choice.
TEST(ThreeD, TheGameAsksForTheCapabilityTest) {
    StartupApp app;
    EXPECT_TRUE(app.AsksForTheCapabilityTest());
}

// The application base's settings as the game's constructor leaves them.
TEST(Construction, TheGameChangesTheBasesSettings) {
    StartupApp app;
    EXPECT_EQ(app.mMaxNonDrawnUpdates, 50);
    EXPECT_EQ(app.mMusicVolume, 0.5);
    EXPECT_EQ(app.mVoiceVolume, 0.85);
    EXPECT_EQ(app.mProdName, "VantrelZarn");
    EXPECT_EQ(app.mRegKey, "Tarnwick\\VantrelZarn");
    EXPECT_EQ(app.mTitle.rfind(L"Vantrel Zarn v", 0), 0u);
    EXPECT_TRUE(app.mEnableMaximizeButton) << "the window's maximize box";
    EXPECT_TRUE(app.mAllowResize) << "a sizing frame on desktops taller than 600 pixels";
    EXPECT_FALSE(app.mNoVSyncFlip) << "page flips wait for the vertical blank";
}

TEST(ThreeD, PreDisplayInitKeepsTheHighestArt) {
    StartupApp app;
    app.SetArtResolution(1200);
    app.PreDisplayInit();
    app.SetArtResolution(768);
    app.PreDisplayInit();
    EXPECT_EQ(app.mHighestArtRes, 1200);
    EXPECT_FALSE(app.m3DRequested);
}

// On a 3-D display the temple scene loads on the device with the game's texture listener; a failed load
// gives the "temple.p3d!" box captioned "Fail!", shuts down and stops start-up.
TEST(ThreeD, AFailedTempleLoadShowsItsBoxAndShutsDown) {
    Testing::ScratchFolder folder;
    Testing::ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    for (bool loads : {true, false}) {
        CallLog log;
        ScopedBackend screen;
        InstallRecordingD3D d3d{log};
        d3d.d3d9.loadOk = loads;
        ScriptedBoxes boxes;
        StartupApp app;
        app.threeD = true;
        app.StoredThreeD();
        auto* display = new DDInterface(&app);
        display->mWidth = 800;
        display->mHeight = 600;
        display->mIs3D = true;
        app.mDDInterface = display;
        ASSERT_EQ(display->Init(nullptr, true), RESULT_OK);
        ASSERT_TRUE(display->Is3DMode());

        EXPECT_EQ(app.LoadTempleScene(), loads);
        EXPECT_EQ(log.With("LoadObject"), std::vector<std::string>{"LoadObject temple.p3d"});
        if (loads) {
            ASSERT_NE(app.mTempleScene, nullptr);
            EXPECT_EQ(app.mTempleScene->mListener, app.GetD3DObjectListener());
            EXPECT_NE(app.GetD3DObjectListener(), nullptr);
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(app.shutdowns, 0);
        } else {
            EXPECT_EQ(app.mTempleScene, nullptr);
            EXPECT_EQ(boxes.texts, std::vector<std::string>{"temple.p3d!"});
            EXPECT_EQ(boxes.captions, std::vector<std::string>{"Fail!"});
            EXPECT_EQ(app.shutdowns, 1);
        }
    }
}

// The music definitions are read, on the starting thread, and the loading screen's song queued before any
// group loads: a broken file's box comes first. The first group fails here, which ends the program.
TEST(StartupOrder, TheMusicIsReadAndItsSongQueuedBeforeTheFirstGroup) {
    Testing::ScratchFolder folder;
    folder.WriteFile("properties/music.xml", "<Sound/>");
    InFolder in(folder.Path());
    ScriptedBoxes boxes;
    CustomBassMusicInterface music(nullptr);
    StartupApp app;
    app.mCustomMusicInterface = &music;
    app.mMusicInterface = &music;
    struct Load {
        std::string group;
        size_t boxesShown, eventsQueued;
    };
    std::vector<Load> loads;
    class RecordingManager : public ResourceManager {
    public:
        RecordingManager(ResourceManagerHost* host, std::function<void(const std::string&)> seen)
            : ResourceManager(host), mSeen(std::move(seen)) {}
        bool LoadResources(const std::string& group) override {
            mSeen(group);
            return false;
        }
        std::function<void(const std::string&)> mSeen;
    } manager(&app, [&](const std::string& group) {
        loads.push_back({group, boxes.texts.size(), music.mEventQueue.size()});
    });
    ResourceManager* own = app.mResourceManager;
    app.mResourceManager = &manager;
    {
        ExitTrap trap;
        EXPECT_THROW(app.LoadMusicAndStartupGroups(), ExitCalled);
    }
    app.mResourceManager = own;
    app.mCustomMusicInterface = nullptr;
    app.mMusicInterface = &app.recordingMusic;

    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].group, "Init");
    EXPECT_EQ(loads[0].boxesShown, 1u);
    EXPECT_EQ(loads[0].eventsQueued, 1u);
    ASSERT_EQ(boxes.captions.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "MUSIC ERROR");
    EXPECT_EQ(boxes.threads[0], std::this_thread::get_id());
    ASSERT_EQ(music.mEventQueue.size(), 1u);
    EXPECT_EQ(music.mEventQueue[0].mEventName, L"Play");
    EXPECT_EQ(music.mEventQueue[0].mSongName, L"LoadingScreen");
    EXPECT_FALSE(music.mEventQueue[0].mRestart);
}

TEST(ThreeD, ThreeDAskedByTheEnvironmentIsNotAStoredRequest) {
    StartupApp app;
    auto* display = new DDInterface(&app);
    app.mDDInterface = display;
    display->mIs3D = true;
    app.m3DSwitches.mForceOn = true;
    app.PreDisplayInit();
    EXPECT_FALSE(app.m3DRequested);
    app.m3DSwitches.mForceOn = false;
    app.PreDisplayInit();
    EXPECT_TRUE(app.m3DRequested);
    app.mDDInterface = nullptr;
    delete display;
}

class PrerenderedGems : public ::testing::Test {
protected:
    void SetUp() override {
        // Seven opaque cels of 128 x 128, one per colour.
        gems.Create(128 * 7, 128);
        gems.mNumCols = 7;
        for (int i = 0; i < gems.mWidth * gems.mHeight; ++i)
            gems.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i / 128 % 7 * 30);
        saved = IMAGE_GEMS_SHADOWED;
        IMAGE_GEMS_SHADOWED = &gems;
        app.SetArtResolution(768);
    }
    void TearDown() override { IMAGE_GEMS_SHADOWED = saved; }

    // The side of the opaque square drawn into the image, and whether it is centred.
    static int OpaqueSide(MemoryImage* image, bool* centred) {
        int first = -1, last = -1;
        int y = image->mHeight / 2;
        for (int x = 0; x < image->mWidth; ++x)
            if ((image->GetBits()[y * image->mWidth + x] >> 24) != 0) {
                if (first < 0) first = x;
                last = x;
            }
        *centred = first == image->mWidth - 1 - last;
        return first < 0 ? 0 : last - first + 1;
    }

    MemoryImage gems;
    MemoryImage* saved = nullptr;
    StartupApp app;
};

TEST_F(PrerenderedGems, FifteenStepsAt768) {
    app.PrerenderGems();
    bool centred = false;
    MemoryImage* step0 = app.mPrerenderedGems[3][0];
    ASSERT_NE(step0, nullptr);
    EXPECT_EQ(step0->mWidth, 121);
    EXPECT_EQ(step0->mHeight, 121);
    EXPECT_EQ(OpaqueSide(step0, &centred), 117);
    EXPECT_TRUE(centred);
    MemoryImage* step7 = app.mPrerenderedGems[3][7];
    ASSERT_NE(step7, nullptr);
    EXPECT_EQ(step7->mWidth, 81);
    EXPECT_EQ(OpaqueSide(step7, &centred), 81);
    MemoryImage* step14 = app.mPrerenderedGems[3][14];
    EXPECT_EQ(step14->mWidth, 81);
    EXPECT_EQ(OpaqueSide(step14, &centred), 11); // 81 x 0.125, made odd
    for (int c = 0; c < 7; ++c)
        for (int k = 0; k < 15; ++k) {
            ASSERT_NE(app.mPrerenderedGems[c][k], nullptr);
            EXPECT_EQ(app.mPrerenderedGems[c][k]->mFilePath, "!prog") << c << " " << k;
        }
    EXPECT_EQ(app.mCompletedLoadingThreadTasks, 7);
    EXPECT_EQ(GetBoardArt().Prerendered(3, 7), step7);
}

TEST_F(PrerenderedGems, WithThreeDOnlyTheNaturalSizeIsMade) {
    app.threeD = true;
    app.PrerenderGems();
    for (int c = 0; c < 7; ++c)
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(app.mPrerenderedGems[c][k] != nullptr, k == 7) << c << " " << k;
    EXPECT_EQ(app.mPrerenderedGems[0][7]->mFilePath, "!prog");
}

} // namespace Sorvan::Test

namespace Sorvan::Test {

namespace {

// Runs no window: the first application asks for a restart at a new art set and saves it; the next
// one reads what the first saved.
class RestartingApp : public TestGameApp {
public:
    ~RestartingApp() override { Background::WaitForAllLoads(); }
    static int sBuilt;
    static std::vector<int> sArtSeen;
    void Initialize() override {
        LoadSettings();
        sArtSeen.push_back(mArtRes);
    }
    void Start() override {
        if (sBuilt == 1) {
            SetArtResolution(768);
            mArtResChanged = true;
            mRestart = true;
            SaveSettings();
        }
    }
    void Shutdown() override {}
    std::vector<int> GetHeldArtResolutions() override { return {600, 768, 1200}; }
};
int RestartingApp::sBuilt = 0;
std::vector<int> RestartingApp::sArtSeen;

Quor3App* MakeRestartingApp() {
    ++RestartingApp::sBuilt;
    auto* app = new RestartingApp();
    app->mArtRes = 600;
    return app;
}

} // namespace

TEST(EntryPoint, ARestartBuildsANewApplicationThatReadsWhatTheFirstSaved) {
    Testing::ScratchFolder folder;
    Testing::ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    RestartingApp::sBuilt = 0;
    RestartingApp::sArtSeen.clear();
    EXPECT_EQ(RunQuor3App(&MakeRestartingApp), 0);
    EXPECT_EQ(RestartingApp::sBuilt, 2);
    EXPECT_EQ(RestartingApp::sArtSeen, (std::vector<int>{600, 768}));
    EXPECT_EQ(gQuor3App, nullptr);
}

} // namespace Sorvan::Test

namespace Sorvan::Test {

// The full-screen button that goes back to a window stands on the screen's top edge, 55 art pixels left
// of its right edge, the size of one cel of its picture; shown only in full screen.
TEST(WindowedButton, StandsOnTheTopEdge55FromTheRight) {
    StartupApp app;
    app.SetArtResolution(768);
    MemoryImage picture;
    picture.Create(33, 3 * 21);
    picture.mNumRows = 3;
    MemoryImage* saved = IMAGE_WINDOWED_BUTTON;
    IMAGE_WINDOWED_BUTTON = &picture;
    WindowedButtonWidget button(&app);
    app.mWindowedButton = &button;
    app.mScreenBounds = WinRect{-100, 0, 1128, 768}; // a screen image wider than the window
    app.mIsWindowed = false;
    app.PlaceWindowedButton();
    EXPECT_EQ(Rect(button.mX, button.mY, button.mWidth, button.mHeight), Rect(1128 - 35, 0, 33, 21));
    EXPECT_TRUE(button.mVisible);
    app.mIsWindowed = true;
    app.PlaceWindowedButton();
    EXPECT_FALSE(button.mVisible);
    app.mWindowedButton = nullptr;
    IMAGE_WINDOWED_BUTTON = saved;
}

} // namespace Sorvan::Test
