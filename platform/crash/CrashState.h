#pragma once
// The crash handler's prepared state: filled by CrashHandler's calls in normal context, read by the
// signal handler, which allocates nothing and takes no lock.

#include "platform/crash/CrashHandler.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace Sorvan::Platform {

struct CrashPrepared {
    static constexpr size_t kPath = 4096;
    static constexpr size_t kInfo = 256 * 1024;
    static constexpr size_t kLines = 4096;

    // One half of the application's double buffer: the encoded report information and the pieces the
    // handler itself needs of it.
    struct Half {
        char info[kInfo];
        size_t infoBytes;
        char appLines[kInfo / 4];
        size_t appLinesBytes;
        char demoPath[kPath];
        char demoHeader[kInfo / 4];
        size_t demoHeaderBytes;
        char systemLines[kLines]; // with an application: the version lines
        size_t systemLinesBytes;
    };

    char programPath[kPath];
    char crashText[kPath]; // <folder>/crash.txt, or empty: standard error
    char crashTextTemp[kPath];
    char dumpPath[kPath];
    char systemLines[kLines]; // without an application
    size_t systemLinesBytes;
    Half halves[2];
    std::atomic<int> activeHalf{-1}; // -1: no application
    std::atomic<CrashHost*> host;
    std::atomic<bool> reporterAvailable;
    // The uncaught exception's type, copied by the terminate handler before it aborts.
    char uncaughtType[512];
    struct sigaction previous[NSIG];
    bool havePrevious[NSIG];
};

// Constant-initialised: the handler reads it without any guard.
extern constinit CrashPrepared gCrashPrepared;
inline CrashPrepared& Prepared() {
    return gCrashPrepared;
}

// The process-wide flag that the handler sets on entry (the crashing thread's id).
extern std::atomic<int> gCrashingThread;

// The signals the handler takes.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// Of `elapsedNs` since a process was started, the time it was running or blocked, not waiting for a
// processor: how long the handler has waited on the report process by that process's own progress.
int64_t ChargedWaitNs(pid_t pid, int64_t elapsedNs);

// The signal handler itself (CrashSignal.cpp).
void CrashSignalHandler(int signo, siginfo_t* info, void* context);

} // namespace Sorvan::Platform
