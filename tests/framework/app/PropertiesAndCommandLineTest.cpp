#include "tests/support/SettingsTest.h"

#include "framework/app/CommandLine.h"
#include "framework/core/AppLocale.h"
#include "framework/core/StringUtil.h"
#include "framework/display/DDInterface.h"
#include "platform/window/MessageIds.h"

#include <fstream>

namespace Sorvan::Test {
namespace {

class PropertiesTest : public SettingsTest {};

TEST_F(PropertiesTest, NumberedStringsAndDefaults) {
    SorvanAppBase app;
    app.SetString("12", L"first");
    app.SetString("12", L"second");
    EXPECT_EQ(app.GetString("12", L""), L"second");
    EXPECT_EQ(app.mNumberedStrings.at(12), L"first");
    app.SetString("0x10", L"hex");
    EXPECT_EQ(app.mNumberedStrings.at(16), L"hex");
    app.SetString("3a", L"not a number");
    EXPECT_EQ(app.mNumberedStrings.size(), 2u);

    EXPECT_EQ(app.GetInteger("absent"), 0);
    EXPECT_TRUE(app.GetBoolean("absent", true));
    EXPECT_DOUBLE_EQ(app.GetDouble("absent", 2.5), 2.5);
    EXPECT_EQ(app.GetString("absent", L"dflt"), L"dflt");
    app.SetBoolean("compat_IsVista", true);
    EXPECT_FALSE(app.GetBoolean("compat_isvista", false)) << "names are case-sensitive";
    app.SetInteger("n", 5);
    app.SetInteger("n", 6);
    EXPECT_EQ(app.GetInteger("n"), 6);
}

TEST_F(PropertiesTest, TheUpdateCheckTextsAreThereFromTheStart) {
    SorvanAppBase app;
    const std::pair<const char*, const wchar_t*> texts[] = {
        {"UPDATE_CHECK_TITLE", L"Update Check"},
        {"UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ..."},
        {"UP_TO_DATE_TITLE", L"Up to Date"},
        {"UP_TO_DATE_BODY", L"There are no updates available for this product at this time."},
        {"NEW_VERSION_TITLE", L"New Version"},
        {"NEW_VERSION_BODY", L"There is an update available for this product.  Would you like to visit the "
                             L"web site to download it?"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(app.GetString(name, L"absent"), text) << name;
}

// The texts of the boxes come from properties; the built-in texts are their defaults.
TEST_F(PropertiesTest, BoxTextsComeFromProperties) {
    {
        auto app = MakeApp();
        app->ShowFatalError("x");
        app->SetString("FATAL_ERROR", L"Fehler");
        app->ShowFatalError("y");
    }
    EXPECT_EQ(boxes.captions, (std::vector<std::string>{"FATAL ERROR", "Fehler"}));

    struct Case {
        int result;
        bool forceWindowed;
        const char* property;
        const wchar_t* text;
        std::string shown;
    } cases[] = {
        {1, false, "FAILED_INIT_DIRECTDRAW", L"Anzeige: ", "Anzeige: RESULT_FAIL "},
        {6, true, "PLEASE_SET_COLOR_DEPTH", L"Farbtiefe!", "Farbtiefe!"},
    };
    for (const Case& c : cases) {
        boxes.texts.clear();
        fakes.displayInitResults = {c.result};
        auto failing = MakeApp();
        failing->mForceWindowed = c.forceWindowed;
        failing->SetString(c.property, c.text);
        EXPECT_THROW(failing->Initialize(), ExitCalled);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.shown}) << c.property;
    }
}

TEST_F(PropertiesTest, TheThreeDQuestionsComeFromProperties) {
    gD3DSwitchedOn = true;
    gD3DTrouble = true;
    boxes.answers = {IDNO};
    {
        auto app = MakeApp();
        app->Initialize();
        app->mCompanyName = "Acme";
        app->mDDInterface->mIs3D = true;
        app->SetString("HARDWARE_ACCEL_CONFIRMATION", L"3D?");
        app->SetString("HARDWARE_ACCEL_SWITCHED_ON", L"Keep it on?");
        app->SetString("HARDWARE_ACCEL_NOT_WORKING", L"Trouble: keep it on?");
    }
    EXPECT_EQ(boxes.captions, (std::vector<std::string>{"Acme 3D?"}));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Keep it on?"}));
    EXPECT_FALSE(gD3DSwitchedOn);
    // Trouble without a switch-on: the second question.
    {
        auto app = MakeApp();
        app->Initialize();
        app->SetString("HARDWARE_ACCEL_NOT_WORKING", L"Trouble: keep it on?");
    }
    gD3DTrouble = false;
    EXPECT_EQ(boxes.texts.back(), "Trouble: keep it on?");
}

TEST_F(PropertiesTest, TheProgramLocaleComesFromItsProperty) {
    struct Restore {
        ~Restore() { SetAppLocale(L"English_United States"); }
    } restore;
    {
        auto app = MakeApp();
        app->SetString("LOCALE", L"German_Germany");
        app->Initialize();
        EXPECT_EQ(FormatThousands(1234567), L"1.234.567");
        app->Shutdown();
    }
    auto plain = MakeApp();
    plain->Initialize();
    EXPECT_EQ(FormatThousands(1234567), L"1,234,567");
    plain->Shutdown();
}

// Accepts exactly the files whose text it was told.
class SigningApp : public SorvanAppBase {
public:
    bool VerifyDataFileSignature(const Buffer& data, const std::string&) override {
        return std::string(reinterpret_cast<const char*>(data.GetDataPtr()), data.GetDataLen()) == mAccepted;
    }
    std::string mAccepted;
};

TEST_F(PropertiesTest, LoadPropertiesFiles) {
    std::string good =
        "<Properties>\n <String id=\"Title\">Gems</String>\n <Boolean id=\"Music\">yes</Boolean>\n"
        " <Integer id=\"Count\">42</Integer>\n <Double id=\"Speed\">1.5</Double>\n"
        " <StringArray id=\"Names\"><String>a</String><String>b</String></StringArray>\n"
        "</Properties>\n";
    std::string path = (folder / "p.xml").string();
    std::ofstream(path) << good;

    SigningApp app;
    EXPECT_TRUE(app.LoadProperties((folder / "missing.xml").string(), true)) << "a missing file is no error";
    EXPECT_TRUE(boxes.texts.empty());

    EXPECT_FALSE(app.LoadProperties(path, true));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Signature check failed on " + path + "'");
    EXPECT_EQ(app.GetString("Title", L"none"), L"none") << "nothing is loaded";

    app.mAccepted = good;
    ASSERT_TRUE(app.LoadProperties(path, true));
    EXPECT_EQ(app.GetString("Title", L""), L"Gems");
    EXPECT_TRUE(app.GetBoolean("Music", false));
    EXPECT_EQ(app.GetInteger("Count"), 42);
    EXPECT_DOUBLE_EQ(app.GetDouble("Speed", 0), 1.5);
    EXPECT_EQ(app.mStringVectorProperties.at("Names"), (std::vector<std::wstring>{L"a", L"b"}));

    std::ofstream(path) << "<Properties><Bogus id=\"x\">1</Bogus></Properties>";
    EXPECT_FALSE(app.LoadProperties(path, false));
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_NE(boxes.texts[1].find("Bogus"), std::string::npos) << boxes.texts[1];
}

// Records the switches it is handed and hands them on to the base.
class SwitchApp : public SorvanAppBase {
public:
    void HandleSwitch(const std::string& name, const std::string& value) override {
        mSwitches.push_back(name + "|" + value);
        SorvanAppBase::HandleSwitch(name, value);
    }
    std::vector<std::string> mSwitches;
};

class CommandLineTest : public SettingsTest {
protected:
    CommandLineTest() {
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(folder / "cwd");
        std::filesystem::current_path(folder / "cwd");
    }
    ~CommandLineTest() override { std::filesystem::current_path(previous); }
    static void Touch(const std::string& name) { std::ofstream(name) << "x"; }
    std::filesystem::path previous;
};

TEST_F(CommandLineTest, SplittingTable) {
    struct Case {
        const char* text;
        std::vector<std::string> switches;
    } cases[] = {
        {"-record", {"-record|"}},
        {"-demofile=\"/tmp/my demos/a.dmo\" -play", {"-demofile|/tmp/my demos/a.dmo", "-play|"}},
        {"-changedir=a=b  -nod3d9", {"-changedir|ab", "-nod3d9|"}},
        {"-record -record", {"-record|", "-record|"}},
        {"\"-screensaver\"-nod3d9", {"-screensaver|", "-nod3d9|"}},
        {"", {}},
        {" = ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SwitchApp app;
        app.ParseCommandLineText(c.text);
        EXPECT_EQ(app.mSwitches, c.switches);
    }

    SwitchApp app;
    app.ParseCommandLineText("-demofile=\"/tmp/my demos/a.dmo\" -play");
    EXPECT_EQ(app.mDemoFileName, "/tmp/my demos/a.dmo");
    EXPECT_TRUE(app.mPlayingDemo);
    app.ParseCommandLineText("-nod3d9 -screensaver -changedir=/x");
    EXPECT_TRUE(app.mNoD3D9);
    EXPECT_TRUE(app.mIsScreenSaver);
    EXPECT_EQ(app.mChangeDir, "/x");
    app.mPlayingDemo = false;
}

TEST_F(CommandLineTest, ProgramNameAndSwitchText) {
    struct Case {
        const char* line;
        std::vector<std::string> switches;
    } cases[] = {
        {"\"/opt/my game/q\" -record", {"-record|"}},
        {"\"/opt/my game/q -record", {}}, // no closing quote: no switches
        {"/opt/q -nod3d9", {"-nod3d9|"}},
        {"/opt/q", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetProcessCommandLine(c.line);
        SwitchApp app;
        app.ParseCommandLine();
        EXPECT_TRUE(app.mCmdLineParsed);
        EXPECT_EQ(app.mSwitches, c.switches);
        app.mRecordingDemo = false;
    }
}

TEST_F(CommandLineTest, UnknownSwitchEndsTheProgram) {
    SorvanAppBase app;
    app.ParseCommandLineText("-record");
    EXPECT_TRUE(app.mRecordingDemo);
    app.mRecordingDemo = false;
    try {
        app.ParseCommandLineText("-Play");
        FAIL() << "the program should have ended";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 1) << "a failure status";
    }
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Invalid command line parameter: -Play");
    EXPECT_EQ(boxes.captions[0], "FATAL ERROR");
    app.SetString("INVALID_COMMANDLINE_PARAM", L"Unknown: ");
    EXPECT_THROW(app.ParseCommandLineText("-x=1"), ExitCalled);
    EXPECT_EQ(boxes.texts[1], "Unknown: -x");
}

// The numbered demos are counted, and the oldest deleted when the recording starts, in the data folder
// where "-recnum" records them; files of the same names in the working folder are not the program's.
TEST_F(CommandLineTest, NumberedDemoFiles) {
    const std::string data = (folder / "data").string() + "/";
    std::filesystem::create_directories(data);
    EXPECT_EQ(GetDemoFileNumber(data + "sorvanapp", 5, true), 0);
    for (int n = 3; n <= 9; ++n)
        Touch("sorvanapp" + std::to_string(n) + ".dmo"); // the working folder's
    {
        SorvanAppBase app;
        app.mAppDataFolder = data;
        app.ParseCommandLineText("-recnum");
        EXPECT_EQ(app.mDemoFileName, data + "sorvanapp1.dmo") << "no numbered file in the data folder";
        app.mRecordingDemo = false;
    }
    for (int n = 3; n <= 9; ++n)
        Touch(data + "sorvanapp" + std::to_string(n) + ".dmo");
    Touch(data + "sorvanappX.dmo");
    Touch(data + "other4.dmo");
    {
        SorvanAppBase app;
        app.mAppDataFolder = data;
        app.ParseCommandLineText("-recnum=5");
        EXPECT_EQ(app.mDemoFileName, data + "sorvanapp10.dmo");
        EXPECT_TRUE(app.mRecordingDemo);
        // Read, the switch deletes nothing (a copy sent away goes before its recording starts); the start
        // of the recording deletes the oldest.
        EXPECT_TRUE(std::filesystem::exists(data + "sorvanapp3.dmo"));
        app.StartDemo();
        EXPECT_FALSE(std::filesystem::exists(data + "sorvanapp3.dmo"));
        EXPECT_TRUE(std::filesystem::exists(data + "sorvanapp4.dmo"));
        EXPECT_TRUE(std::filesystem::exists("sorvanapp3.dmo")) << "the working folder's stay";
        Touch(app.mDemoFileName);
        app.mRecordingDemo = false;
    }
    // Each run records to a number of its own.
    for (int run = 11; run <= 12; ++run) {
        SorvanAppBase app;
        app.mAppDataFolder = data;
        app.ParseCommandLineText("-recnum=5");
        EXPECT_EQ(app.mDemoFileName, data + "sorvanapp" + std::to_string(run) + ".dmo");
        Touch(app.mDemoFileName);
        app.mRecordingDemo = false;
    }
    struct Play {
        const char* value;
        const char* file;
    } plays[] = {{"1", "sorvanapp12.dmo"},
                 {"2", "sorvanapp11.dmo"},
                 {"", "sorvanapp12.dmo"},
                 {"junk", "sorvanapp12.dmo"}};
    for (const Play& p : plays) {
        SCOPED_TRACE(p.value);
        SorvanAppBase app;
        app.mAppDataFolder = data;
        app.ParseCommandLineText(std::string("-playnum=") + p.value);
        EXPECT_EQ(app.mDemoFileName, data + p.file) << "played from where it was recorded";
        EXPECT_TRUE(app.mPlayingDemo);
        app.mPlayingDemo = false;
    }
    // Keeping many deletes nothing; the deleted lowest still counted before.
    EXPECT_EQ(GetDemoFileNumber(data + "sorvanapp", 100, true), 12);
    EXPECT_TRUE(std::filesystem::exists(data + "sorvanapp6.dmo"));

    SorvanAppBase app;
    app.mAppDataFolder = "/data/";
    app.ParseCommandLineText("-demofile=rel.dmo");
    EXPECT_EQ(app.mDemoFileName, "/data/rel.dmo");
    app.ParseCommandLineText("-demofile=C:\\x.dmo");
    EXPECT_EQ(app.mDemoFileName, "C:\\x.dmo");
}

} // namespace
} // namespace Sorvan::Test
