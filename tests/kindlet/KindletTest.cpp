#include "kindlet/Installer.h"
#include "kindlet/Kindlet.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Utf16.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace Kindlet;
namespace fs = std::filesystem;

TEST(Kindlet, ParseFlashVersionTable) {
    struct Case {
        const wchar_t* text;
        int32_t a, b, c, d;
    } cases[] = {
        {L"1.2.3.4.5", 1, 2, 3, 4},
        {L"10.1", 10, 1, 0, 0},
        {L"10.1.53.64", 10, 1, 53, 64},
        {L"", 0, 0, 0, 0},
        {L"abc", 0, 0, 0, 0},
        {L" 7.-3.+4.x", 7, -3, 4, 0},
        {L"1..2", 1, 0, 2, 0},
        {L"3r4.5", 3, 5, 0, 0},
        {L"\t12 .9", 12, 9, 0, 0},
        {L"99999999999", INT_MAX, 0, 0, 0},
        {L"-99999999999.1", INT_MIN, 1, 0, 0},
        {L"1.2.3.", 1, 2, 3, 0},
    };
    for (const Case& k : cases) {
        FlashVersion v = ParseFlashVersion(k.text);
        EXPECT_EQ(v.major, k.a) << k.text;
        EXPECT_EQ(v.minor, k.b) << k.text;
        EXPECT_EQ(v.build, k.c) << k.text;
        EXPECT_EQ(v.revision, k.d) << k.text;
    }
}

TEST(Kindlet, CompareFlashVersionsTable) {
    struct Case {
        const wchar_t *installed, *required;
        int expected;
    } cases[] = {
        {L"10.1.53.64", L"10.1.2.3", 1}, {L"10.1.2.3", L"10.1.2.3", 0}, {L"0", L"10", -1},
        {L"10.0.99.99", L"10.1", -1},    {L"9.-1", L"9", -1},           {L"10.1.2.4", L"10.1.2.3", 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CompareFlashVersions(ParseFlashVersion(k.installed), ParseFlashVersion(k.required)),
                  k.expected)
            << k.installed << " vs " << k.required;
}

namespace {

class ScriptedBoxes : public MessageBoxes {
public:
    std::deque<BoxAnswer> answers;
    std::vector<std::pair<std::wstring, BoxKind>> shown;
    BoxAnswer Show(const std::wstring&, const std::wstring& caption, BoxKind kind) override {
        shown.push_back({caption, kind});
        if (answers.empty()) return BoxAnswer::Closed;
        BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

class KindletRun : public ::testing::Test {
protected:
    Sorvan::Testing::ScratchFolder scratch;
    fs::path dir{scratch.Path()};
    Sorvan::Testing::ScopedHive machineHive{Sorvan::Platform::RegHive::LocalMachine, ""};
    fs::path marker;
    fs::path installer;

    void SetUp() override {
        marker = dir / "installer-ran";
        installer = dir / "installer.sh";
        std::ofstream(installer) << "#!/bin/sh\necho ran > '" << marker.string() << "'\nexit 3\n";
        fs::permissions(installer, fs::perms::owner_all);
        UseMachineValues({});
    }

    // Writes a machine hive with the given plug-in values and points the tool at it.
    void UseMachineValues(const std::vector<std::pair<std::string, std::u16string>>& values) {
        std::string file = (dir / ("machine" + std::to_string(counter++) + ".reg")).string();
        {
            Sorvan::Platform::RegistryStore s(file, false);
            s.CreateKey("SOFTWARE");
            for (const auto& [name, text] : values)
                s.SetString(PluginKeyPath(), name, text);
        }
        machineHive.Point(file);
    }
    void UsePluginVersion(const std::u16string& version) {
        UseMachineValues({{"Path", u"/x/plugin.so"}, {"XPTPath", u"/x/plugin.xpt"}, {"Version", version}});
    }

    int Run(ScriptedBoxes& boxes, const std::wstring& required, std::wstring path = L"",
            std::string sha = "") {
        if (path.empty()) path = Sorvan::Platform::Utf8ToUtf16(installer.string());
        SpawnInstallerRunner runner(sha);
        return wWinMain({L"kindlet", path, required, L"Install?", L"Setup", L"Really cancel?", L"Setup"},
                        boxes, runner);
    }
    bool Ran() const { return fs::exists(marker); }
    int counter = 0;
};

} // namespace

TEST_F(KindletRun, NewerOrEqualPluginNeedsNothing) {
    for (const char16_t* v : {u"10.1.53.64", u"10.1.2.3"}) {
        UsePluginVersion(v);
        ScriptedBoxes boxes;
        EXPECT_EQ(Run(boxes, L"10.1.2.3"), 0);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(Ran());
    }
}

TEST_F(KindletRun, DialogueDecidesWhetherTheInstallerRuns) {
    struct Case {
        std::vector<BoxAnswer> answers;
        int exitCode;
        bool ran;
        size_t boxes;
    } cases[] = {
        {{BoxAnswer::Ok}, 0, true, 1},
        {{BoxAnswer::Cancel, BoxAnswer::No}, 0, true, 2},
        {{BoxAnswer::Cancel, BoxAnswer::Yes}, 1, false, 2},
        {{BoxAnswer::Closed, BoxAnswer::No}, 0, true, 2},
        {{}, 1, false, 2}, // boxes that cannot be shown never count as consent
    };
    UsePluginVersion(u"9.0.1");
    for (const Case& c : cases) {
        fs::remove(marker);
        ScriptedBoxes boxes;
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(Run(boxes, L"10.1"), c.exitCode);
        EXPECT_EQ(Ran(), c.ran);
        ASSERT_EQ(boxes.shown.size(), c.boxes);
        EXPECT_EQ(boxes.shown[0].second, BoxKind::OkCancel);
        if (c.boxes == 2) {
            EXPECT_EQ(boxes.shown[1].second, BoxKind::ErrorYesNoDefaultNo);
        }
    }
}

TEST_F(KindletRun, IncompleteOrUnreadablePluginCountsAsNotInstalled) {
    std::u16string tooLong(600, u'9'); // 1,202 bytes: more than the 1,022-byte buffer
    std::vector<std::vector<std::pair<std::string, std::u16string>>> setups = {
        {{"Path", u"/x"}, {"Version", u"99.0"}}, // no XPTPath
        {{"XPTPath", u"/x"}, {"Version", u"99.0"}},
        {{"Path", u"/x"}, {"XPTPath", u"/x"}},
        {{"Path", u"/x"}, {"XPTPath", u"/x"}, {"Version", tooLong}},
    };
    for (const auto& values : setups) {
        UseMachineValues(values);
        ScriptedBoxes boxes;
        boxes.answers = {BoxAnswer::Cancel, BoxAnswer::Yes};
        EXPECT_EQ(Run(boxes, L"0.0.0.1"), 1);
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
}

TEST_F(KindletRun, VersionOfAnotherTypeOrWithoutTerminatorIsReadSafely) {
    std::string file = (dir / "typed.reg").string();
    {
        Sorvan::Platform::RegistryStore s(file, false);
        s.SetString(PluginKeyPath(), "Path", u"/x");
        s.SetString(PluginKeyPath(), "XPTPath", u"/x");
        const uint8_t unterminated[] = {'1', 0, '1', 0, '.', 0, '2', 0};
        s.SetValue(PluginKeyPath(), "Version", Sorvan::Platform::REG_SZ, unterminated, sizeof unterminated);
    }
    machineHive.Point(file);
    ScriptedBoxes boxes;
    EXPECT_EQ(Run(boxes, L"11.2"), 0);
    EXPECT_TRUE(boxes.shown.empty());

    {
        Sorvan::Platform::RegistryStore s(file, false);
        s.SetDword(PluginKeyPath(), "Version", 99);
    }
    machineHive.Point(file);
    boxes.answers = {BoxAnswer::Ok};
    EXPECT_EQ(Run(boxes, L"1"), 0);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(Ran());
}

TEST_F(KindletRun, ArgumentRules) {
    SpawnInstallerRunner runner("");
    ScriptedBoxes boxes;
    EXPECT_EQ(wWinMain({}, boxes, runner), 0);
    EXPECT_EQ(wWinMain({L"kindlet"}, boxes, runner), 0);
    EXPECT_EQ(wWinMain({L"kindlet", L"HELP"}, boxes, runner), 0);
    EXPECT_EQ(wWinMain({L"kindlet", L"/x", L"1", L"a", L"b", L"c"}, boxes, runner), 0);
    EXPECT_TRUE(boxes.shown.empty());
    // "help" is looked at before the count, and shows the help alone.
    EXPECT_EQ(wWinMain({L"kindlet", L"help"}, boxes, runner), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, L"Kindlet Help");
    EXPECT_EQ(boxes.shown[0].second, BoxKind::Ok);
    EXPECT_FALSE(Ran());
}

TEST_F(KindletRun, InstallerThatCannotOrMustNotRunExitsOne) {
    UsePluginVersion(u"1.0");
    std::string good = Sha256HexOfFile(installer.string());
    ASSERT_EQ(good.size(), 64u);
    struct Case {
        std::wstring path;
        std::string sha;
        int exitCode;
        bool ran;
    } cases[] = {
        {Sorvan::Platform::Utf8ToUtf16((dir / "missing.exe").string()), "", 1, false},
        {L"installer.sh", "", 1, false}, // relative: could be planted in the current folder
        {Sorvan::Platform::Utf8ToUtf16(dir.string()), "", 1, false}, // a folder
        {L"", std::string(64, '0'), 1, false},
        {L"", good, 0, true},
    };
    for (const Case& c : cases) {
        fs::remove(marker);
        ScriptedBoxes boxes;
        boxes.answers = {BoxAnswer::Ok};
        EXPECT_EQ(Run(boxes, L"2.0", c.path, c.sha), c.exitCode);
        EXPECT_EQ(Ran(), c.ran);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
}

TEST(KindletProgram, QuietExitsWithoutADisplay) {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    std::string exe = std::string(bin) + "/bin/kindlet";
    for (const char* args : {"", " HELP", " /nonexistent 1 a b c"}) {
        int status = std::system((exe + args + " 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 0) << args;
    }
}

// The program as an installer starts it, with its first box answered OK: an installer that cannot or
// must not run ends the tool with 1 and nothing written.
TEST(KindletProgram, AnInstallerThatCannotRunFailsQuietly) {
    if (!Sorvan::Test::OnPath("xvfb-run") || !Sorvan::Test::OnPath("xdotool"))
        GTEST_SKIP() << "xvfb-run and xdotool are needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    Sorvan::Test::XvfbRunFolder folder;
    const std::string exe = std::string(bin) + "/bin/kindlet";
    // A missing installer named in full, and one named relative to the current folder.
    const std::string installers[] = {folder / "missing-installer", "installer.sh"};
    std::string script = "export XDG_RUNTIME_DIR='" + (folder / "run") + "' XDG_CONFIG_HOME='" +
                         folder.Path() + "' HOME='" + folder.Path() + "'; cd '" + folder.Path() + "'; ";
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        // The box is found by its caption among the windows, then answered with Return.
        script += "'" + exe + "' '" + installers[i] + "' 2.0 'Install it?' KindletAsks" + n +
                  " 'Really?' KindletSure" + n + " > out" + n + " 2> err" + n + " & K=$!; W=; t=0; " +
                  "while [ -z \"$W\" ] && [ $t -lt 300 ]; do for w in $(xdotool search --class ''); do " +
                  "[ \"$(xdotool getwindowname $w 2>/dev/null)\" = KindletAsks" + n + " ] && W=$w; done; " +
                  "[ -z \"$W\" ] && sleep 0.1; t=$((t+1)); done; " +
                  "[ -n \"$W\" ] && xdotool windowfocus --sync $W key Return; wait $K; echo $? > status" + n +
                  "; ";
    }
    ASSERT_EQ(Sorvan::Test::RunUnderXvfb(script, folder / "log", 120), 0)
        << Sorvan::Test::ReadText(folder / "log");
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(Sorvan::Test::ReadText(folder / ("status" + n)), "1\n") << installers[i];
        EXPECT_EQ(Sorvan::Test::ReadText(folder / ("err" + n)), "") << installers[i];
        EXPECT_EQ(Sorvan::Test::ReadText(folder / ("out" + n)), "") << installers[i];
    }
}
