#include "platform/crash/CrashHandler.h"

#include "platform/crash/CrashReporter.h"
#include "platform/crash/CrashState.h"
#include "platform/os/SystemInfo.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <typeinfo>
#include <unistd.h>

namespace Sorvan::Platform {

constinit CrashPrepared gCrashPrepared{};

namespace {

std::mutex gPrepareLock;
std::string gMediaLayerVersion; // under gPrepareLock once set
bool gInstalled = false;
// Set by "-minidump" and "-ultradump"; the switches are accepted and nothing reads the flags.
std::atomic<bool> gMiniDumpSwitch{false};
std::atomic<bool> gUltraDumpSwitch{false};

void CopyText(char* to, size_t capacity, const std::string& text) {
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

size_t CopyBytes(char* to, size_t capacity, const std::string& bytes) {
    size_t n = std::min(bytes.size(), capacity);
    std::memcpy(to, bytes.data(), n);
    return n;
}

std::string SystemText(bool withApplication) {
    std::string s = "Windows Ver: " + OperatingSystemText() + "\r\n";
    if (withApplication) {
        // The display and sound layers sit on one media layer, which the program named at its start.
        const std::string version = gMediaLayerVersion.empty() ? "unknown" : gMediaLayerVersion;
        s += "DDraw Ver: " + version + "\r\n";
        s += "DSound Ver: " + version + "\r\n";
    }
    return s;
}

[[noreturn]] void TerminateHandler() {
    CrashPrepared& p = Prepared();
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        CopyText(p.uncaughtType, sizeof p.uncaughtType, type->name());
    std::abort();
}

// The alternate signal stack of a thread, freed when the thread ends.
class AltStack {
public:
    ~AltStack() {
        if (!mMemory) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == mMemory) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(mMemory, kBytes);
    }
    void Set() {
        stack_t current{};
        // A stack set earlier (the sanitizers keep one per thread) serves as well.
        if (mMemory || (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))) return;
        void* memory = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        stack_t s{};
        s.ss_sp = memory;
        s.ss_size = kBytes;
        if (sigaltstack(&s, nullptr) != 0) {
            munmap(memory, kBytes);
            return;
        }
        mMemory = memory;
    }

private:
    static constexpr size_t kBytes = 128 * 1024;
    void* mMemory = nullptr;
};

thread_local AltStack tAltStack;

struct AutoInstall {
    AutoInstall() { CrashHandler::Install(); }
};
AutoInstall gAutoInstall;

} // namespace

void CrashHandler::Install() {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    CrashPrepared& p = Prepared();
    if (gInstalled) return;
    gInstalled = true;
    p.activeHalf = -1;
    ssize_t n = readlink("/proc/self/exe", p.programPath, sizeof p.programPath - 1);
    p.programPath[n > 0 ? n : 0] = '\0';
    std::string system = SystemText(false);
    p.systemLinesBytes = CopyBytes(p.systemLines, sizeof p.systemLines, system);
    for (int signo : kCrashSignals) {
        struct sigaction action {};
        action.sa_sigaction = CrashSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        p.havePrevious[signo] = sigaction(signo, &action, &p.previous[signo]) == 0;
    }
    std::set_terminate(TerminateHandler);
    tAltStack.Set();
}

void CrashHandler::Uninstall() {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    CrashPrepared& p = Prepared();
    if (!gInstalled) return;
    gInstalled = false;
    for (int signo : kCrashSignals)
        if (p.havePrevious[signo]) sigaction(signo, &p.previous[signo], nullptr);
}

bool CrashHandler::HandleSwitch(const std::string& name) {
    if (name == "-minidump") {
        gMiniDumpSwitch = true;
        return true;
    }
    if (name == "-ultradump") {
        gUltraDumpSwitch = true;
        return true;
    }
    return false;
}

void CrashHandler::PrepareThread() {
    tAltStack.Set();
}

void CrashHandler::SetOutputFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    CrashPrepared& p = Prepared();
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base.empty() || base.size() + 32 > CrashPrepared::kPath) {
        p.crashText[0] = p.crashTextTemp[0] = p.dumpPath[0] = '\0';
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    CopyText(p.crashTextTemp, sizeof p.crashTextTemp, base + "/crash.txt~");
    CopyText(p.dumpPath, sizeof p.dumpPath, base + "/crash.dump");
    CopyText(p.crashText, sizeof p.crashText, base + "/crash.txt");
}

void CrashHandler::SetApplicationInfo(const CrashReportInfo& info) {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    CrashPrepared& p = Prepared();
    if (gCrashingThread.load() != 0) return;
    int next = p.activeHalf.load() == 0 ? 1 : 0;
    CrashPrepared::Half& h = p.halves[next];
    std::string encoded = EncodeCrashReportInfo(info);
    if (encoded.size() > sizeof h.info) {
        // Too much to carry: the report goes without the fields rather than cut off mid-record.
        CrashReportInfo smaller = info;
        smaller.fields.clear();
        smaller.demoHeader.clear();
        smaller.demoPath.clear();
        encoded = EncodeCrashReportInfo(smaller);
    }
    h.infoBytes = CopyBytes(h.info, sizeof h.info, encoded);
    h.appLinesBytes = CopyBytes(h.appLines, sizeof h.appLines, info.appLines);
    bool demo = !info.demoPath.empty() && info.demoHeader.size() <= sizeof h.demoHeader;
    CopyText(h.demoPath, sizeof h.demoPath, demo ? info.demoPath : std::string());
    h.demoHeaderBytes = demo ? CopyBytes(h.demoHeader, sizeof h.demoHeader, info.demoHeader) : 0;
    h.systemLinesBytes = CopyBytes(h.systemLines, sizeof h.systemLines, SystemText(true));
    p.activeHalf.store(next, std::memory_order_release);
}

void CrashHandler::ClearApplication() {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    Prepared().activeHalf = -1;
    Prepared().host = nullptr;
}

void CrashHandler::SetHost(CrashHost* host) {
    Prepared().host = host;
}

void CrashHandler::SetMediaLayerVersion(const std::string& version) {
    std::lock_guard<std::mutex> hold(gPrepareLock);
    gMediaLayerVersion = version;
}

void CrashHandler::RunReporterIfAsked(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "-crashreport") == 0) {
        // A crash of the report process itself ends it plainly.
        Uninstall();
        std::exit(RunCrashReporter(argv[2], nullptr));
    }
    Prepared().reporterAvailable = true;
}

} // namespace Sorvan::Platform
