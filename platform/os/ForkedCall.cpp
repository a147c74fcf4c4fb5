#include "platform/os/ForkedCall.h"

#include "platform/os/TiedForks.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The processor time the child's threads have used so far; negative when it cannot be read.
std::chrono::nanoseconds ChildProcessorTime(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    // The user and system ticks of /proc: fields 14 and 15, counted after the name's closing bracket.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::chrono::nanoseconds(-1);
    std::istringstream fields(text.substr(close + 1));
    std::string skip;
    for (int i = 3; i <= 13; ++i)
        fields >> skip;
    long long user = 0, system = 0;
    if (!(fields >> user >> system)) return std::chrono::nanoseconds(-1);
    const long tick = sysconf(_SC_CLK_TCK);
    return std::chrono::nanoseconds((user + system) * 1'000'000'000LL / (tick > 0 ? tick : 100));
}

// How the child's threads stand with the scheduler: how long they have waited, all together, for a
// processor while ready to run, and whether one of them is ready to run (or running) now. Unknown when
// the system keeps no such account.
struct ChildScheduling {
    bool known = false;
    std::chrono::nanoseconds queued{0};
    bool runnable = false;
};

// Reads a small file of /proc whole; empty when it cannot.
std::string ReadProcFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    char buffer[1024];
    std::string text;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

ChildScheduling ReadChildScheduling(pid_t pid) {
    ChildScheduling result;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return result;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + entry->d_name;
        // schedstat: time on a processor, time waiting for one, slices (nanoseconds).
        std::istringstream times(ReadProcFile(task + "/schedstat"));
        long long running = 0, waiting = 0;
        if (times >> running >> waiting) {
            result.known = true;
            result.queued += std::chrono::nanoseconds(waiting);
        }
        // The state is the field after the name's closing bracket.
        const std::string stat = ReadProcFile(task + "/stat");
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'R')
            result.runnable = true;
    }
    closedir(dir);
    return result;
}

// The answer as the child sends it: its length (8 bytes, this machine's order), the bytes and a marker.
std::string Framed(const std::string& bytes) {
    const uint64_t length = bytes.size();
    std::string framed(sizeof length, '\0');
    std::memcpy(framed.data(), &length, sizeof length);
    return framed + bytes + '\n';
}

// The bytes of a whole answer; nothing when `framed` is not one.
std::optional<std::string> Unframed(const std::string& framed) {
    uint64_t length = 0;
    if (framed.size() < sizeof length + 1 || framed.back() != '\n') return std::nullopt;
    std::memcpy(&length, framed.data(), sizeof length);
    if (length != framed.size() - sizeof length - 1) return std::nullopt;
    return framed.substr(sizeof length, length);
}

} // namespace

ForkedCall::~ForkedCall() {
    if (mFd >= 0) close(mFd);
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ForkedCall::Start(const std::function<std::string()>& work, std::chrono::milliseconds limit) {
    if (mPid > 0) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // Only the parent keeps the time limit: a child of a killed program must not run on unwatched.
        EndWithParent(parent);
        close(fds[0]);
        signal(SIGPIPE, SIG_IGN);
        std::string bytes;
        int status = 0;
        try {
            bytes = work();
        } catch (...) {
            status = 1;
        }
        // The length before the bytes and a marker after them tell a finished child from one that died
        // while writing, without waiting for its exit.
        if (status == 0) WriteAll(fds[1], Framed(bytes));
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);
    mPid = pid;
    mFd = fds[0];
    mLimit = limit;
    mUsed = mUsedAtProgress = std::chrono::nanoseconds(0);
    mStalled = mQueued = std::chrono::nanoseconds(0);
    mLastStep = std::chrono::steady_clock::now();
    mTimedOut = false;
    mBytes.clear();
    return true;
}

bool ForkedCall::Step(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    pollfd p{mFd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) return true;
    bool progress = false;
    if (ready > 0) {
        char buffer[4096];
        const ssize_t n = read(mFd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
        if (n > 0) {
            mBytes.append(buffer, static_cast<size_t>(n));
            progress = true;
        }
    }
    // The time since the last step counts towards a stall only as far as the child spent it neither
    // running nor ready to run: on a machine too busy to give it a processor, waiting for one is no stall.
    // A wait still going on shows in the thread's state, one that has ended in its account of waits.
    const Clock::time_point now = Clock::now();
    std::chrono::nanoseconds stalled = now - mLastStep;
    mLastStep = now;
    const ChildScheduling scheduling = ReadChildScheduling(mPid);
    if (scheduling.known) {
        const std::chrono::nanoseconds waited =
            std::max(scheduling.queued - mQueued, std::chrono::nanoseconds(0));
        mQueued = std::max(mQueued, scheduling.queued);
        stalled = scheduling.runnable ? std::chrono::nanoseconds(0)
                                      : std::max(stalled - waited, std::chrono::nanoseconds(0));
    }
    mStalled += stalled;
    // Processor time shows progress only in steps of a millisecond, which a background thread's ticks in a
    // blocked child take far longer than any limit to add up to.
    const std::chrono::nanoseconds used = ChildProcessorTime(mPid);
    if (used.count() < 0) {
        progress = true;
    } else {
        mUsed = std::max(mUsed, used);
        if (mUsed - mUsedAtProgress >= std::chrono::milliseconds(1)) {
            mUsedAtProgress = mUsed;
            progress = true;
        }
    }
    if (progress) mStalled = std::chrono::nanoseconds(0);
    mTimedOut = mUsed >= mLimit || mStalled >= mLimit;
    return mTimedOut;
}

ForkedCallResult ForkedCall::Conclude(std::string* output) {
    close(mFd);
    mFd = -1;
    if (mTimedOut) kill(mPid, SIGKILL);
    const pid_t pid = mPid;
    mPid = -1;
    std::optional<std::string> answer = Unframed(mBytes);
    mBytes.clear();
    if (!mTimedOut && answer) {
        // The whole answer arrived, so the work is done: taking down a child that loaded a large library
        // can take longer than the work did, and its end is waited for beside us.
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        *output = std::move(*answer);
        return ForkedCallResult::Ok;
    }
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return mTimedOut ? ForkedCallResult::TimedOut : ForkedCallResult::Crashed;
}

std::optional<ForkedCallResult> ForkedCall::Poll(std::string* output) {
    output->clear();
    if (mPid <= 0) return ForkedCallResult::NotStarted;
    // Everything that has arrived is taken; the child is never waited for.
    for (;;) {
        const size_t before = mBytes.size();
        if (Step(std::chrono::milliseconds(0))) return Conclude(output);
        if (mBytes.size() == before) return std::nullopt;
    }
}

ForkedCallResult ForkedCall::Finish(std::string* output) {
    output->clear();
    if (mPid <= 0) return ForkedCallResult::NotStarted;
    // Checked at least this often, so a stalled child is noticed soon after its limit.
    const auto checkEvery =
        std::clamp(mLimit / 10, std::chrono::milliseconds(1), std::chrono::milliseconds(100));
    while (!Step(checkEvery)) {
    }
    return Conclude(output);
}

ForkedCallResult RunForked(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                           std::string* output) {
    ForkedCall call;
    if (!call.Start(work, limit)) {
        output->clear();
        return ForkedCallResult::NotStarted;
    }
    return call.Finish(output);
}

} // namespace Sorvan::Platform
