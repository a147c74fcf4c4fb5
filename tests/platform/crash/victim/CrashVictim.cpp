// crash-victim MODE [-minidump] [-ultradump]: crashes in one of the ways a player's machine might, for the
// crash handler's death tests. The environment names the output folder (CRASH_VICTIM_FOLDER); "record" runs
// an application that records a demo and crashes after 50 updates.
#include "framework/app/SorvanAppBase.h"
#include "framework/core/WorkerThread.h"
#include "platform/crash/CrashHandler.h"
#include "platform/crash/windows/CrashWindows.h"
#include "tests/support/AppFakes.h"
#include "tests/support/CallLog.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

int* volatile gNowhere = nullptr;
volatile int gZero = 0;

__attribute__((noipa)) void CrashByNullWrite() {
    *gNowhere = 1;
}

__attribute__((noipa)) int CrashByDivision(int x) {
    return x / gZero;
}

__attribute__((noipa)) void CrashByAbort() {
    std::abort();
}

__attribute__((noipa)) void CrashByThrow() {
    throw std::runtime_error("nobody catches this");
}

volatile bool gKeepGoing = true;

__attribute__((noipa)) int CrashByRecursion(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return gKeepGoing ? CrashByRecursion(depth + 1) + frame[0] : 0;
}

void OverflowOnWorker(void*) {
    CrashByRecursion(0);
}

// Records a demo and writes through a null pointer at its 50th update.
class RecordingVictim : public Sorvan::SorvanAppBase {
public:
    RecordingVictim() { mProdName = "CrashVictim"; }
    bool KeepCurrentDirectory(const std::string&) override { return true; }
    void UpdateOnce() override {
        SorvanAppBase::UpdateOnce();
        if (mUpdateCount == 50) CrashByNullWrite();
    }
};

} // namespace

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    if (argc < 2) return 2;
    std::string mode = argv[1];
    if (mode == "record") {
        Sorvan::Test::CallLog log;
        Sorvan::Test::InstallAppFakes fakes(log);
        RecordingVictim app;
        app.mRecordingDemo = true;
        app.mCmdLineParsed = true;
        app.mDemoFileName = argc > 2 ? argv[2] : "victim.dmo";
        app.Initialize();
        app.Start();
        return 3;
    }
    if (const char* folder = std::getenv("CRASH_VICTIM_FOLDER"))
        Sorvan::Platform::CrashHandler::SetOutputFolder(folder);
    for (int i = 2; i < argc; ++i)
        Sorvan::Platform::CrashHandler::HandleSwitch(argv[i]);
    Sorvan::Platform::CrashReportInfo info;
    info.hasApplication = true;
    info.productName = "CrashVictim";
    info.productVersion = "1.0";
    info.appLines = "Victim Mode: " + mode + "\r\n";
    Sorvan::Platform::CrashHandler::SetApplicationInfo(info);
    if (mode == "null") CrashByNullWrite();
    if (mode == "divide") return CrashByDivision(argc);
    if (mode == "abort") CrashByAbort();
    if (mode == "throw") CrashByThrow();
    if (mode == "overflow") {
        Sorvan::WorkerThread worker;
        worker.DoTask(OverflowOnWorker, nullptr);
        worker.WaitForTask();
    }
    return 4;
}
