// The signal handler. Only async-signal-safe calls run here (write, read, open, close, lseek, rename,
// pipe, _Fork, execve, waitpid, poll, clock_gettime, sigaction, sigprocmask, raise, _exit, gettid) and
// plain copies into static buffers: the crashed process may hold any lock, and its heap may be broken.
#include "platform/crash/CrashCodes.h"
#include "platform/crash/CrashState.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/procfs.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace Sorvan::Platform {

std::atomic<int> gCrashingThread{0};

namespace {

constexpr size_t kMaxStackBytes = 256 * 1024;
constexpr uint64_t kStackGuardReach = 64 * 1024;

size_t Length(const char* s) {
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

void Copy(char* to, const char* from, size_t n) {
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// Text built into a fixed buffer; what does not fit is dropped.
struct Out {
    char* buf;
    size_t cap;
    size_t len = 0;

    void Chars(const char* s, size_t n) {
        if (n > cap - len) n = cap - len;
        Copy(buf + len, s, n);
        len += n;
    }
    void Str(const char* s) { Chars(s, Length(s)); }
    void Hex(uint64_t v, int minDigits, bool upper) {
        char t[16];
        int n = 0;
        do {
            int d = static_cast<int>(v & 15);
            t[n++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
            v >>= 4;
        } while (v != 0 && n < 16);
        while (n < minDigits && n < 16)
            t[n++] = '0';
        while (n > 0)
            Chars(&t[--n], 1);
    }
    void Reg(const char* name, uint64_t v) {
        Str(name);
        Str(":");
        Hex(v, 16, true);
    }
};

char gText[96 * 1024];
char gMaps[2 * 1024 * 1024];
size_t gMapsBytes = 0;
uint8_t gElf[64 * 1024];
uint8_t gDemoTail[256 * 1024];
char gPath[CrashPrepared::kPath + 16];
CrashPrepared::Half gApp; // the application's half, copied on entry
bool gHaveApp = false;

void WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void ReadMaps() {
    gMapsBytes = 0;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (gMapsBytes < sizeof gMaps) {
        ssize_t n = read(fd, gMaps + gMapsBytes, sizeof gMaps - gMapsBytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        gMapsBytes += static_cast<size_t>(n);
    }
    close(fd);
}

struct Mapping {
    uint64_t start = 0, end = 0, offset = 0;
    char perms[4] = {};
    const char* path = nullptr;
    size_t pathBytes = 0;
};

uint64_t ParseHex(const char*& p, const char* end) {
    uint64_t v = 0;
    while (p < end) {
        char c = *p;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) break;
        v = v << 4 | static_cast<uint64_t>(d);
        ++p;
    }
    return v;
}

// Each line: start-end perms offset dev inode [path].
template <typename Visit> void ForEachMapping(Visit visit) {
    const char* p = gMaps;
    const char* end = gMaps + gMapsBytes;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        Mapping m;
        m.start = ParseHex(p, lineEnd);
        if (p < lineEnd && *p == '-') ++p;
        m.end = ParseHex(p, lineEnd);
        if (p < lineEnd) ++p;
        for (int i = 0; i < 4 && p < lineEnd; ++i)
            m.perms[i] = *p++;
        if (p < lineEnd) ++p;
        m.offset = ParseHex(p, lineEnd);
        for (int field = 0; field < 2; ++field) { // device and inode
            while (p < lineEnd && *p == ' ')
                ++p;
            while (p < lineEnd && *p != ' ')
                ++p;
        }
        while (p < lineEnd && *p == ' ')
            ++p;
        m.path = p;
        m.pathBytes = static_cast<size_t>(lineEnd - p);
        if (visit(m)) return;
        p = lineEnd < end ? lineEnd + 1 : end;
    }
}

bool FindMapping(uint64_t address, Mapping& out) {
    bool found = false;
    ForEachMapping([&](const Mapping& m) {
        if (address >= m.start && address < m.end) {
            out = m;
            found = true;
        }
        return found;
    });
    return found;
}

bool Readable(const Mapping& m) {
    return m.perms[0] == 'r';
}

// The stack bytes worth saving: from the stack pointer up to 256 KB, inside the mapping that holds it;
// when the pointer has run into a guard, from the start of the stack above it.
void StackRange(uint64_t sp, uint64_t& from, size_t& bytes) {
    from = sp;
    bytes = 0;
    Mapping m;
    if (!FindMapping(sp, m) || !Readable(m)) {
        uint64_t best = 0;
        ForEachMapping([&](const Mapping& c) {
            if (Readable(c) && c.start > sp && c.start - sp <= kStackGuardReach &&
                (best == 0 || c.start < best)) {
                best = c.start;
                m = c;
            }
            return false;
        });
        if (best == 0) return;
        from = best;
    }
    uint64_t room = m.end - from;
    bytes = static_cast<size_t>(room < kMaxStackBytes ? room : kMaxStackBytes);
}

// A fault just below the stack pointer, outside any accessible mapping, is the stack overflowing its guard.
bool InStackGuard(uint64_t address, uint64_t sp) {
    Mapping m;
    if (FindMapping(address, m) && (m.perms[0] == 'r' || m.perms[1] == 'w')) return false;
    uint64_t distance = address > sp ? address - sp : sp - address;
    return distance <= kStackGuardReach;
}

bool ReadAt(int fd, uint64_t offset, void* to, size_t n) {
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
    size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, static_cast<char*>(to) + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// The section (numbered as the file numbers it) and the offset in it of a code address, read from the
// module's own ELF headers.
bool LogicalAddress(const Mapping& m, uint64_t address, uint32_t& section, uint64_t& offset) {
    if (m.pathBytes == 0 || m.path[0] != '/' || m.pathBytes >= CrashPrepared::kPath) return false;
    Copy(gPath, m.path, m.pathBytes);
    gPath[m.pathBytes] = '\0';
    int fd = open(gPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    Elf64_Ehdr eh;
    if (ReadAt(fd, 0, &eh, sizeof eh) && eh.e_ident[EI_MAG0] == ELFMAG0 && eh.e_ident[EI_MAG1] == ELFMAG1 &&
        eh.e_ident[EI_MAG2] == ELFMAG2 && eh.e_ident[EI_MAG3] == ELFMAG3 &&
        eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_phentsize == sizeof(Elf64_Phdr) &&
        eh.e_shentsize == sizeof(Elf64_Shdr)) {
        uint64_t fileOffset = address - m.start + m.offset;
        uint64_t vaddr = 0;
        bool mapped = false;
        size_t phBytes = static_cast<size_t>(eh.e_phnum) * sizeof(Elf64_Phdr);
        if (phBytes <= sizeof gElf && ReadAt(fd, eh.e_phoff, gElf, phBytes)) {
            for (int i = 0; i < eh.e_phnum && !mapped; ++i) {
                Elf64_Phdr ph;
                Copy(reinterpret_cast<char*>(&ph), reinterpret_cast<const char*>(gElf) + i * sizeof ph,
                     sizeof ph);
                if (ph.p_type == PT_LOAD && fileOffset >= ph.p_offset &&
                    fileOffset < ph.p_offset + ph.p_filesz) {
                    vaddr = ph.p_vaddr + (fileOffset - ph.p_offset);
                    mapped = true;
                }
            }
        }
        size_t shBytes = static_cast<size_t>(eh.e_shnum) * sizeof(Elf64_Shdr);
        if (mapped && shBytes <= sizeof gElf && ReadAt(fd, eh.e_shoff, gElf, shBytes)) {
            for (int i = 1; i < eh.e_shnum && !ok; ++i) {
                Elf64_Shdr sh;
                Copy(reinterpret_cast<char*>(&sh), reinterpret_cast<const char*>(gElf) + i * sizeof sh,
                     sizeof sh);
                if ((sh.sh_flags & SHF_ALLOC) && vaddr >= sh.sh_addr && vaddr < sh.sh_addr + sh.sh_size) {
                    section = static_cast<uint32_t>(i);
                    offset = vaddr - sh.sh_addr;
                    ok = true;
                }
            }
        }
    }
    close(fd);
    return ok;
}

void RecordHeader(int fd, uint32_t tag, size_t n) {
    uint8_t head[8];
    for (int i = 0; i < 4; ++i) {
        head[i] = static_cast<uint8_t>(tag >> (8 * i));
        head[4 + i] = static_cast<uint8_t>(static_cast<uint64_t>(n) >> (8 * i));
    }
    WriteAll(fd, head, sizeof head);
}

void Record(int fd, uint32_t tag, const void* data, size_t n) {
    RecordHeader(fd, tag, n);
    if (n > 0) WriteAll(fd, data, n);
}

void PutLE(uint8_t* to, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        to[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The stack goes through a buffer of our own, read word by word: a checked build's write would inspect
// the stack's guard zones and stop the process before the dump is complete.
uint64_t gStackCopy[8192];

void WriteStack(int fd, uint64_t from, size_t bytes) {
    const volatile uint64_t* p = reinterpret_cast<const volatile uint64_t*>(from);
    while (bytes > 0) {
        size_t chunk = bytes < sizeof gStackCopy ? bytes : sizeof gStackCopy;
        size_t words = (chunk + 7) / 8;
        for (size_t i = 0; i < words; ++i)
            gStackCopy[i] = p[i];
        WriteAll(fd, gStackCopy, chunk);
        p += words;
        bytes -= chunk;
    }
}

int OpenPrivate(const char* path) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Writes the demo being recorded beside the crash text: header, length, stream, closing tail.
bool SaveDemo() {
    CrashHost* host = Prepared().host.load();
    if (!gHaveApp || !host || gApp.demoPath[0] == '\0') return false;
    CrashDemoView view;
    view.tail = gDemoTail;
    view.tailCapacity = sizeof gDemoTail;
    if (!host->DescribeCrashDemo(view)) return false;
    size_t n = Length(gApp.demoPath);
    if (n + 8 > sizeof gPath) return false;
    Copy(gPath, gApp.demoPath, n);
    Copy(gPath + n, ".crash~", 8);
    int fd = OpenPrivate(gPath);
    if (fd < 0) return false;
    uint8_t length[4];
    PutLE(length, view.length, 4);
    WriteAll(fd, gApp.demoHeader, gApp.demoHeaderBytes);
    WriteAll(fd, length, 4);
    if (view.stream) WriteAll(fd, view.stream, view.streamBytes);
    WriteAll(fd, view.tail, view.tailBytes);
    bool ok = close(fd) == 0;
    return ok && rename(gPath, gApp.demoPath) == 0;
}

constexpr int64_t kReporterWaitNs = 15'000'000'000;

int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The second number of /proc/<pid>/schedstat: how long the process has waited for a processor (ns).
int64_t RunQueueWaitNs(pid_t pid) {
    char path[48] = "/proc/";
    size_t n = 6;
    char digits[12];
    int count = 0;
    for (unsigned v = static_cast<unsigned>(pid); count == 0 || v != 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    while (count > 0)
        path[n++] = digits[--count];
    Copy(path + n, "/schedstat", 11);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[96];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    ssize_t i = 0;
    while (i < got && text[i] != ' ')
        ++i;
    int64_t wait = 0;
    for (++i; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        wait = wait * 10 + (text[i] - '0');
    return wait;
}

} // namespace

int64_t ChargedWaitNs(pid_t pid, int64_t elapsedNs) {
    int64_t charged = elapsedNs - RunQueueWaitNs(pid);
    return charged > 0 ? charged : 0;
}

namespace {

void StartReporterAndWait(int notifyRead, int notifyWrite) {
    CrashPrepared& p = Prepared();
    static char arg1[] = "-crashreport";
    char* argv[] = {p.programPath, arg1, p.dumpPath, nullptr};
    static sigset_t none; // zero-initialised: nothing blocked
    pid_t pid = _Fork();
    if (pid == 0) {
        close(notifyRead);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(p.programPath, argv, environ);
        _exit(127);
    }
    close(notifyWrite);
    if (pid < 0) {
        close(notifyRead);
        return;
    }
    // At most 15 seconds of the report process's own time to put the final crash text in place: on a busy
    // machine it waits for a processor longer, and that waiting is not held against it.
    pollfd watch{notifyRead, POLLIN, 0};
    const int64_t started = MonotonicNs();
    for (;;) {
        int r = poll(&watch, 1, 1000);
        if (r < 0 && errno == EINTR) continue;
        if (r != 0) break;
        if (ChargedWaitNs(pid, MonotonicNs() - started) >= kReporterWaitNs) break;
    }
    char byte;
    if (watch.revents & POLLIN) {
        ssize_t got = read(notifyRead, &byte, 1);
        (void)got;
    }
    close(notifyRead);
    int status;
    waitpid(pid, &status, WNOHANG);
}

void EndWithSignal(int signo, const siginfo_t* info) {
    CrashPrepared& p = Prepared();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    const struct sigaction* restore = p.havePrevious[signo] ? &p.previous[signo] : &fallback;
    sigaction(signo, restore, nullptr);
    bool chained = (restore->sa_flags & SA_SIGINFO) != 0 ||
                   (restore->sa_handler != SIG_DFL && restore->sa_handler != SIG_IGN);
    // A fault the kernel raised happens again when the handler returns, now with the restored action and
    // its own context; anything else is raised again.
    if (chained && info->si_code > 0 && signo != SIGTRAP && signo != SIGABRT) return;
    raise(signo);
}

} // namespace

void CrashSignalHandler(int signo, siginfo_t* info, void* context) {
    int self = gettid();
    int none = 0;
    if (!gCrashingThread.compare_exchange_strong(none, self)) {
        if (none == self) _exit(128 + signo); // the handler itself crashed
        for (;;)
            poll(nullptr, 0, 1000); // another thread is reporting; the process ends with it
    }
    CrashPrepared& p = Prepared();
    int half = p.activeHalf.load(std::memory_order_acquire);
    gHaveApp = half >= 0;
    if (gHaveApp) gApp = p.halves[half];

    const mcontext_t& mc = static_cast<ucontext_t*>(context)->uc_mcontext;
    uint64_t regs[kCrashRegisterCount];
    for (size_t i = 0; i < kCrashRegisterCount; ++i)
        regs[i] = static_cast<uint64_t>(mc.gregs[i]);
    uint64_t pc = regs[kRegRip], sp = regs[kRegRsp];
    uint64_t faultAddress = reinterpret_cast<uint64_t>(info->si_addr);
    ReadMaps();
    bool guard = signo == SIGSEGV && InStackGuard(faultAddress, sp);
    uint32_t code = ExceptionCodeFor(signo, info->si_code, guard);

    Mapping module;
    uint32_t section = 0;
    uint64_t offset = 0;
    bool haveModule = FindMapping(pc, module);
    if (!haveModule || !LogicalAddress(module, pc, section, offset)) section = 0, offset = 0;

    // The provisional text, in pieces the report process reassembles around the stack trace.
    Out text{gText, sizeof gText};
    const char* name = ExceptionNameOf(code);
    size_t exceptionStart = text.len;
    text.Str(name ? "Exception: " : "Unknown exception: ");
    if (name) text.Str(name);
    text.Str(name ? " (code 0x" : "(code 0x");
    text.Hex(code, 1, false);
    text.Str(") at address ");
    text.Hex(pc, 16, true);
    text.Str(" in thread ");
    text.Hex(static_cast<uint32_t>(self), 1, true);
    text.Str("\r\n");
    size_t exceptionEnd = text.len;
    bool uncaught = signo == SIGABRT && p.uncaughtType[0] != '\0';
    if (uncaught) {
        text.Str("Uncaught exception: ");
        text.Str(p.uncaughtType);
        text.Str("\r\n");
    }
    size_t moduleStart = text.len;
    text.Str("Module: ");
    if (haveModule) {
        size_t from = module.pathBytes;
        while (from > 0 && module.path[from - 1] != '/')
            --from;
        text.Chars(module.path + from, module.pathBytes - from);
    }
    text.Str("\r\nLogical Address: ");
    text.Hex(section, 4, true);
    text.Str(":");
    text.Hex(offset, 8, true);
    text.Str("\r\n\r\n");
    size_t moduleEnd = text.len;
    text.Str("\r\n"); // the stack trace comes from the report process
    size_t tailStart = text.len;
    text.Reg("RAX", regs[kRegRax]), text.Str(" "), text.Reg("RBX", regs[kRegRbx]), text.Str(" ");
    text.Reg("RCX", regs[kRegRcx]), text.Str(" "), text.Reg("RDX", regs[kRegRdx]), text.Str(" ");
    text.Reg("RSI", regs[kRegRsi]), text.Str(" "), text.Reg("RDI", regs[kRegRdi]), text.Str("\r\n");
    text.Reg("R8", regs[kRegR8]), text.Str(" "), text.Reg("R9", regs[kRegR9]), text.Str(" ");
    text.Reg("R10", regs[kRegR10]), text.Str(" "), text.Reg("R11", regs[kRegR11]), text.Str(" ");
    text.Reg("R12", regs[kRegR12]), text.Str(" "), text.Reg("R13", regs[kRegR13]), text.Str("\r\n");
    text.Reg("R14", regs[kRegR14]), text.Str(" "), text.Reg("R15", regs[kRegR15]), text.Str("\r\n");
    text.Reg("RIP", pc), text.Str(" "), text.Reg("RSP", sp), text.Str("  "), text.Reg("RBP", regs[kRegRbp]);
    text.Str("\r\n");
    uint64_t segments = regs[kRegCsGsFs]; // cs, gs, fs, 16 bits each
    text.Str("CS:"), text.Hex(segments & 0xFFFF, 4, true), text.Str(" FS:"),
        text.Hex((segments >> 32) & 0xFFFF, 4, true);
    text.Str(" GS:"), text.Hex((segments >> 16) & 0xFFFF, 4, true), text.Str("\r\n");
    text.Str("Flags:"), text.Hex(regs[kRegEflags] & 0xFFFFFFFF, 8, true), text.Str("\r\n\r\n");
    if (gHaveApp) {
        text.Chars(gApp.systemLines, gApp.systemLinesBytes);
        if (gApp.appLinesBytes > 0) {
            text.Str("\r\n");
            text.Chars(gApp.appLines, gApp.appLinesBytes);
        }
    } else {
        text.Chars(p.systemLines, p.systemLinesBytes);
    }
    size_t tailEnd = text.len;
    Out title{gText + tailEnd, sizeof gText - tailEnd};
    title.Str("Exception at ");
    title.Hex(section, 4, true);
    title.Str(":");
    title.Hex(offset, 8, true);

    bool toFile = p.crashText[0] != '\0';
    int fd = toFile ? OpenPrivate(p.crashTextTemp) : -1;
    int textOut = fd >= 0 ? fd : 2;
    WriteAll(textOut, gText + exceptionStart, tailEnd - exceptionStart);
    WriteAll(textOut, "\n", 1);
    if (fd >= 0 && close(fd) == 0) rename(p.crashTextTemp, p.crashText);

    bool demoSaved = SaveDemo();

    int dump = toFile ? OpenPrivate(p.dumpPath) : -1;
    int notify[2] = {-1, -1};
    if (dump >= 0) {
        if (!p.reporterAvailable.load() || pipe(notify) != 0) notify[0] = notify[1] = -1;
        WriteAll(dump, kCrashDumpMagic, sizeof kCrashDumpMagic);
        uint8_t buffer[kCrashRegisterCount * 8];
        for (size_t i = 0; i < kCrashRegisterCount; ++i)
            PutLE(buffer + 8 * i, regs[i], 8);
        Record(dump, kDumpRegisters, buffer, sizeof buffer);
        PutLE(buffer, static_cast<uint32_t>(signo), 4);
        PutLE(buffer + 4, static_cast<uint32_t>(info->si_code), 4);
        PutLE(buffer + 8, faultAddress, 8);
        PutLE(buffer + 16, code, 4);
        PutLE(buffer + 20, static_cast<uint32_t>(self), 4);
        PutLE(buffer + 24, static_cast<uint32_t>(getpid()), 4);
        Record(dump, kDumpSignal, buffer, 28);
        uint64_t stackFrom = 0;
        size_t stackBytes = 0;
        StackRange(sp, stackFrom, stackBytes);
        PutLE(buffer, stackFrom, 8);
        RecordHeader(dump, kDumpStack, 8 + stackBytes);
        WriteAll(dump, buffer, 8);
        WriteStack(dump, stackFrom, stackBytes);
        Record(dump, kDumpMaps, gMaps, gMapsBytes);
        Record(dump, kDumpExceptionLine, gText + exceptionStart, exceptionEnd - exceptionStart);
        if (uncaught) Record(dump, kDumpUncaughtType, p.uncaughtType, Length(p.uncaughtType));
        Record(dump, kDumpModuleLines, gText + moduleStart, moduleEnd - moduleStart);
        Record(dump, kDumpTail, gText + tailStart, tailEnd - tailStart);
        Record(dump, kDumpErrorTitle, title.buf, title.len);
        if (gHaveApp) Record(dump, kDumpReportInfo, gApp.info, gApp.infoBytes);
        Record(dump, kDumpCrashTextPath, p.crashText, Length(p.crashText));
        Record(dump, kDumpProgramPath, p.programPath, Length(p.programPath));
        if (demoSaved) Record(dump, kDumpDemoPath, gApp.demoPath, Length(gApp.demoPath));
        PutLE(buffer, static_cast<uint32_t>(notify[1]), 4);
        Record(dump, kDumpNotifyFd, buffer, 4);
        Record(dump, kDumpEnd, nullptr, 0);
        bool written = close(dump) == 0;
        if (notify[0] >= 0) {
            if (written && p.programPath[0] != '\0') {
                StartReporterAndWait(notify[0], notify[1]);
            } else {
                close(notify[0]);
                close(notify[1]);
            }
        }
    }
    EndWithSignal(signo, info);
}

} // namespace Sorvan::Platform
