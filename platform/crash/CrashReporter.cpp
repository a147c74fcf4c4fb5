#include "platform/crash/CrashReporter.h"

#include "platform/crash/CrashReport.h"
#include "platform/crash/CrashStack.h"
#include "platform/crash/MapFile.h"
#include "platform/os/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

constexpr size_t kMaxDemoBytes = 64u << 20;

bool ReadFile(const std::string& path, size_t limit, std::string& out) {
    return ReadWholeFile(path, out) && out.size() <= limit;
}

// The whole text under a temporary name, then renamed over the old file.
bool WriteTextFile(const std::string& path, const std::string& text) {
    std::string temp = path + "~";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == text.size();
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::string ComposeCrashText(const CrashDump& dump, const std::string& trace, const std::string& mapFile) {
    std::string text = dump.exceptionLine;
    if (!dump.uncaughtType.empty()) text += "Uncaught exception: " + Demangle(dump.uncaughtType) + "\r\n";
    text += dump.moduleLines + trace + "\r\n" + dump.tail;
    return mapFile.empty() ? text : ResolveMapAddresses(text, mapFile, BaseName(dump.programPath));
}

int RunCrashReporter(const std::string& dumpPath, CrashUi* ui) {
    std::string bytes;
    CrashDump dump;
    std::string error;
    if (!ReadFile(dumpPath, kMaxCrashDumpBytes, bytes) ||
        !ReadCrashDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, error)) {
        std::fprintf(stderr, "crash report: %s: %s\n", dumpPath.c_str(),
                     error.empty() ? "unreadable" : error.c_str());
        return 1;
    }
    // The dump holds raw stack memory; it is not kept once read.
    unlink(dumpPath.c_str());
    if (dump.notifyFd >= 0) fcntl(dump.notifyFd, F_SETFD, FD_CLOEXEC);
    // Symbols come from the files on this machine, never from a server.
    unsetenv("DEBUGINFOD_URLS");

    std::vector<CrashFrame> frames = WalkCrashStack(dump);
    bool symbols = !frames.empty();
    if (!symbols) frames = WalkCrashFramePointers(dump);
    std::string mapPath = FindMapFile({".", FolderOf(dump.programPath)}, BaseName(dump.programPath));
    std::string mapFile;
    if (!mapPath.empty()) ReadFile(mapPath, kMaxCrashDumpBytes, mapFile);
    std::string text =
        ComposeCrashText(dump, FormatCrashFrames(frames, symbols), symbols ? mapFile : std::string());
    if (!dump.crashTextPath.empty()) WriteTextFile(dump.crashTextPath, text + "\n");
    if (dump.notifyFd >= 0) {
        ssize_t n = write(dump.notifyFd, "1", 1);
        (void)n;
        close(dump.notifyFd);
    }

    std::string demoPath = !dump.demoPath.empty() ? dump.demoPath : dump.info.crashDemoFile;
    std::string demo;
    if (!demoPath.empty() && !ReadFile(demoPath, kMaxDemoBytes, demo)) demo.clear();
    std::unique_ptr<CrashUi> own;
    if (!ui) {
        own = MakeCrashUi();
        ui = own.get();
    }
    HttpReportSender sender;
    CrashReportFlow flow(*ui, sender);
    flow.Run(dump, text, demo);
    return 0;
}

} // namespace Sorvan::Platform
