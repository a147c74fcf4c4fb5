#include "platform/os/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Sorvan::Platform {

namespace {

// Descriptors at 5 or above, so that placing them on 3 and 4 never
// overwrites the other one and dup2 always clears close-on-exec.
int MoveHigh(int fd) {
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 5);
    ::close(fd);
    return high;
}

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::~ChildProcess() {
    CloseFd(mToChild);
    CloseFd(mFromChild);
    if (mPid > 0 && !Wait(std::chrono::milliseconds(0))) {
        Signal(SIGKILL);
        Wait(std::chrono::milliseconds(5000));
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputPath) {
    if (mPid > 0 || argv.empty() || argv[0].empty() || argv[0][0] != '/') return false;
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    int childRead = MoveHigh(toChild[0]), childWrite = MoveHigh(fromChild[1]);
    int ourWrite = toChild[1], ourRead = fromChild[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
    }
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, childRead, 3);
    posix_spawn_file_actions_adddup2(&actions, childWrite, 4);
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);

    // The child starts with default signal handling and an empty mask,
    // whatever the game set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int result = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(childRead);
    ::close(childWrite);
    if (result != 0) {
        ::close(ourWrite);
        ::close(ourRead);
        return false;
    }
    mPid = pid;
    mToChild = ourWrite;
    mFromChild = ourRead;
    mStatus = -1;
    return true;
}

int ChildProcess::TakeToChildFd() {
    int fd = mToChild;
    mToChild = -1;
    return fd;
}

int ChildProcess::TakeFromChildFd() {
    int fd = mFromChild;
    mFromChild = -1;
    return fd;
}

void ChildProcess::CloseToChild() {
    CloseFd(mToChild);
}

bool ChildProcess::Signal(int signalNumber) const {
    return mPid > 0 && mStatus == -1 && ::kill(mPid, signalNumber) == 0;
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (mPid <= 0) return false;
    if (mStatus != -1) return true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t got = ::waitpid(mPid, &status, WNOHANG);
        if (got == mPid) {
            mStatus = status;
            return true;
        }
        if (got < 0 && errno != EINTR) {
            // Reaped elsewhere (a SIGCHLD handler set to ignore): it has ended.
            mStatus = 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ChildProcess::Running() {
    return mPid > 0 && !Wait(std::chrono::milliseconds(0));
}

bool WriteFully(int fd, const void* data, size_t size, std::chrono::milliseconds timeout) {
    // A write to a pipe whose reader is gone raises SIGPIPE in this thread:
    // hold it blocked for the write and take away any that became pending.
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    bool wasPending = sigismember(&pendingBefore, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);

    const char* bytes = static_cast<const char*>(data);
    bool ok = true;
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written > 0) {
            bytes += written;
            size -= size_t(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd watch{fd, POLLOUT, 0};
            int ready = ::poll(&watch, 1, int(timeout.count()));
            if (ready > 0 && !(watch.revents & (POLLERR | POLLNVAL))) continue;
        }
        ok = false;
        break;
    }
    if (!ok && !wasPending) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

} // namespace Sorvan::Platform
