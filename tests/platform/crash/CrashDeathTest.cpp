// Processes that really crash: the victim program in each of its modes, an application recording a demo,
// and the sample program's deliberate crash. Each must die by its signal, leave crash.txt with a
// symbolised trace, and have run the report process with a scripted window.
#include "framework/app/SorvanAppBase.h"
#include "platform/crash/CrashHandler.h"
#include "tests/support/AppFakes.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace Sorvan::Platform {
namespace {

namespace fs = std::filesystem;

using Sorvan::Test::ReadText;

std::string BinaryDir() {
    const char* dir = std::getenv("SORVAN_BINARY_DIR");
    return dir ? dir : "";
}

struct Child {
    int status = 0;
    bool signalled() const { return WIFSIGNALED(status); }
    int signal() const { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }
};

class CrashDeathTest : public ::testing::Test {
protected:
    CrashDeathTest() : uiLog(folder / "ui.log") {}

    // Runs the program with the crash environment: the sanitizers keep out of the signals, the report
    // process takes its buttons from a script and notes its windows.
    Child Run(const std::vector<std::string>& args, const std::string& script = "Close Now") {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("SORVAN_CRASH_UI", 0) == 0 ||
                v.rfind("XDG_DATA_HOME=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back(
            "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
            "allow_user_segv_handler=1:detect_leaks=0");
        env.push_back("CRASH_VICTIM_FOLDER=" + folder.Path());
        env.push_back("SORVAN_CRASH_UI=" + script);
        env.push_back("SORVAN_CRASH_UI_LOG=" + uiLog);
        env.push_back("XDG_DATA_HOME=" + folder.Path() + "/data");
        env.push_back("XDG_RUNTIME_DIR=" + folder.Path());
        std::vector<char*> argv, envp;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The report process outlives the crashed one; as its orphan it comes to this process.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        Child child;
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return child;
        waitpid(pid, &child.status, 0);
        return child;
    }

    // The report process outlives the crashed one while its window is up, and it has put the final crash
    // text in place before it shows the window. A loaded machine can take longer than the crashed
    // process waits for that text, so the tests read it only once the report process has ended, however
    // long it took.
    std::string WaitForReportWindow() {
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        return ReadText(uiLog);
    }

    std::string Victim() { return BinaryDir() + "/bin/crash-victim"; }

    Testing::ScratchFolder folder;
    std::string uiLog;
};

struct VictimCase {
    const char* mode;
    int signal;
    const char* exceptionLine;
    const char* function; // the frame that must be named, with CrashVictim.cpp and its line
};

void PrintTo(const VictimCase& c, std::ostream* out) {
    *out << c.mode;
}

// One test per kind of crash, so that each has the whole time limit on a busy machine and ctest runs
// them side by side.
class EveryKindOfCrash : public CrashDeathTest, public ::testing::WithParamInterface<VictimCase> {};

TEST_P(EveryKindOfCrash, LeavesASymbolisedCrashText) {
    ASSERT_TRUE(fs::exists(Victim())) << Victim();
    const VictimCase& c = GetParam();
    Child child = Run({Victim(), c.mode});
    EXPECT_TRUE(child.signalled()) << "status " << child.status;
    EXPECT_EQ(child.signal(), c.signal);
    const std::string log = WaitForReportWindow();
    std::string text = ReadText(folder / "crash.txt");
    EXPECT_EQ(text.rfind(c.exceptionLine, 0), 0u) << text;
    EXPECT_NE(text.find(" in thread "), std::string::npos);
    if (std::string(c.mode) == "throw") {
        EXPECT_NE(text.find("\r\nUncaught exception: std::runtime_error\r\n"), std::string::npos) << text;
    }
    EXPECT_NE(text.find("Module: "), std::string::npos) << text;
    EXPECT_NE(text.find("Logical Address: "), std::string::npos);
    EXPECT_EQ(text.find("Logical Address: 0000:00000000"), std::string::npos) << text;
    // The crashing function's frame, with its source file and line (in the trace, after the logical
    // address that the program's map names).
    size_t frame = text.find(std::string(c.function) + "+", text.find("\r\n\r\n"));
    ASSERT_NE(frame, std::string::npos) << text;
    std::string frameLine = text.substr(frame, text.find("\r\n", frame) - frame);
    EXPECT_NE(frameLine.find("CrashVictim.cpp("), std::string::npos) << frameLine;
    EXPECT_EQ(frameLine.find("CrashVictim.cpp(0)"), std::string::npos) << frameLine;
    EXPECT_NE(text.find("RIP:"), std::string::npos);
    EXPECT_NE(text.find("RSP:"), std::string::npos);
    EXPECT_NE(text.find("Flags:"), std::string::npos);
    EXPECT_NE(text.find("Windows Ver: "), std::string::npos);
    EXPECT_NE(text.find("\r\nVictim Mode: " + std::string(c.mode) + "\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    // The dump held raw stack memory and is gone; the report process showed its window.
    EXPECT_FALSE(fs::exists(folder / "crash.dump"));
    EXPECT_NE(log.find("crash window: Close Now;"), std::string::npos) << log;
    EXPECT_NE(log.find("pressed: Close Now"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Victims, EveryKindOfCrash,
    ::testing::Values(
        VictimCase{"null", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ",
                   "CrashByNullWrite()"},
        VictimCase{"divide", SIGFPE, "Exception: Integer Divide by Zero (code 0xc0000094) at address ",
                   "CrashByDivision(int)"},
        VictimCase{"abort", SIGABRT, "Unknown exception: (code 0x6) at address ", "CrashByAbort()"},
        VictimCase{"throw", SIGABRT, "Unknown exception: (code 0x6) at address ", "CrashByThrow()"},
        VictimCase{"overflow", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ",
                   "CrashByRecursion(int)"}),
    [](const ::testing::TestParamInfo<VictimCase>& info) { return std::string(info.param.mode); });

// The link step leaves each program's map beside it; the crash text's logical address of a fault in the
// program is named from it, one in a library is left as it is.
TEST_F(CrashDeathTest, TheLinkersMapNamesTheFaultingFunction) {
    for (const char* program : {"crash-victim", "sorvan-sample"}) {
        const std::string map = ReadText(BinaryDir() + "/bin/" + program + ".map");
        EXPECT_NE(map.find("Publics by Value"), std::string::npos) << program;
        EXPECT_NE(map.find("       main "), std::string::npos) << program;
    }
    const struct {
        const char* mode;
        const char* logical; // what the logical address becomes; empty: it stays an address
    } cases[] = {{"null", "Logical Address: (anonymous namespace)::CrashByNullWrite()+0x"}, {"abort", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(folder / "crash.txt");
        fs::remove(uiLog);
        Run({Victim(), c.mode});
        WaitForReportWindow();
        const std::string text = ReadText(folder / "crash.txt");
        const size_t at = text.find("Logical Address: ");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string line = text.substr(at, text.find("\r\n", at) - at);
        if (*c.logical)
            EXPECT_EQ(line.rfind(c.logical, 0), 0u) << text;
        else
            EXPECT_EQ(line.size(), std::string("Logical Address: 0000:00000000").size()) << line;
    }
}

// "-minidump" and "-ultradump" are accepted and change nothing: a crash leaves the same files, and the
// same crash text but its addresses, with either or both as without them.
TEST_F(CrashDeathTest, TheDumpSwitchesAreAcceptedAndChangeNothing) {
    EXPECT_TRUE(CrashHandler::HandleSwitch("-minidump"));
    EXPECT_TRUE(CrashHandler::HandleSwitch("-ultradump"));
    EXPECT_FALSE(CrashHandler::HandleSwitch("-minidumps"));
    EXPECT_FALSE(CrashHandler::HandleSwitch("minidump"));
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-minidump"}, {"-ultradump"}, {"-ultradump", "-minidump"}};
    std::set<std::string> plainFiles;
    std::string plainLines;
    for (const auto& switches : cases) {
        std::string args;
        for (const std::string& s : switches)
            args += s + " ";
        SCOPED_TRACE(args);
        for (const auto& e : fs::directory_iterator(folder.Path()))
            if (e.is_regular_file()) fs::remove(e.path());
        std::vector<std::string> argv = {Victim(), "null"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        Child child = Run(argv);
        EXPECT_EQ(child.signal(), SIGSEGV);
        WaitForReportWindow();
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(folder.Path()))
            if (e.is_regular_file()) files.insert(e.path().filename().string());
        const std::string text = ReadText(folder / "crash.txt");
        EXPECT_NE(text.find("Exception: Access Violation (code 0xc0000005)"), std::string::npos) << text;
        // The lines that name no address: the exception's kind, the module and the application's lines.
        std::string lines;
        for (const char* key : {"Module: ", "Victim Mode: ", "Product: "}) {
            const size_t at = text.find(key);
            if (at != std::string::npos) lines += text.substr(at, text.find('\r', at) - at) + "\n";
        }
        if (switches.empty()) {
            plainFiles = files;
            plainLines = lines;
            EXPECT_EQ(files.count("crash.txt"), 1u);
            continue;
        }
        EXPECT_EQ(files, plainFiles);
        EXPECT_EQ(lines, plainLines);
    }
}

TEST_F(CrashDeathTest, ARecordingApplicationSavesItsDemoAndPlaybackAcceptsIt) {
    std::string demo = folder / "victim.dmo";
    Child child = Run({Victim(), "record", demo});
    EXPECT_EQ(child.signal(), SIGSEGV) << "status " << child.status;
    const std::string log = WaitForReportWindow();
    // The application's data folder holds the crash text with the application's lines.
    std::string text;
    for (auto& e : fs::recursive_directory_iterator(folder / "data"))
        if (e.path().filename() == "crash.txt") text = ReadText(e.path());
    EXPECT_NE(text.find("Exception: Access Violation (code 0xc0000005)"), std::string::npos) << text;
    EXPECT_NE(text.find("CrashByNullWrite()+"), std::string::npos) << text;
    EXPECT_NE(text.find("RecordingVictim::UpdateOnce()"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nProduct: CrashVictim\r\n"), std::string::npos) << text;
    // An application existed: the text went to the clipboard; no report address: only "Close Now".
    EXPECT_NE(log.find("clipboard: "), std::string::npos) << log;
    EXPECT_NE(log.find("crash window: Close Now;"), std::string::npos) << log;

    // The demo is complete up to the crash and plays back without a mismatch.
    ASSERT_TRUE(fs::exists(demo));
    Sorvan::Test::CallLog calls;
    Sorvan::Test::FakeClock clock;
    Sorvan::Test::InstallAppFakes fakes(calls);
    SorvanAppBase app;
    app.mProdName = "CrashVictim";
    app.mDemoFileName = demo;
    std::string error;
    ASSERT_TRUE(app.ReadDemoFile(error)) << error;
    EXPECT_EQ(app.mDemoLastUpdateNum, 50);
    app.mPlayingDemo = true;
    app.mLoadingThreadCompleted = true;
    for (int i = 0; i < 5000 && !app.mDemoBuffer.AtEnd() && !app.mDemoBroken; ++i) {
        clock.Advance(10);
        bool updated = false;
        app.LoopStep(&updated);
    }
    EXPECT_FALSE(app.mDemoBroken) << app.mDemoError;
    EXPECT_EQ(app.mUpdateCount, 50);
    EXPECT_TRUE(app.mDemoBuffer.AtEnd());
}

TEST_F(CrashDeathTest, TheSampleProgramsDeliberateCrash) {
    std::string sample = BinaryDir() + "/bin/sorvan-sample";
    ASSERT_TRUE(fs::exists(sample));
    Child child = Run({sample, "-crash"});
    EXPECT_EQ(child.signal(), SIGSEGV) << "status " << child.status;
    EXPECT_NE(WaitForReportWindow().find("pressed: Close Now"), std::string::npos);
    std::string text;
    for (auto& e : fs::recursive_directory_iterator(folder / "data"))
        if (e.path().filename() == "crash.txt") text = ReadText(e.path());
    EXPECT_EQ(text.rfind("Exception: Access Violation (code 0xc0000005)", 0), 0u) << text;
    EXPECT_NE(text.find("Product: SorvanSample"), std::string::npos) << text;
    EXPECT_NE(text.find("DDraw Ver: SDL "), std::string::npos) << text;
}

} // namespace
} // namespace Sorvan::Platform
