#include "platform/os/ForkedCall.h"

#include <cerrno>
#include <csignal>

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

} // namespace

ForkedCallResult RunForked(const std::function<std::string()>& work, std::chrono::milliseconds timeout,
                           std::string* output) {
    output->clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return ForkedCallResult::NotStarted;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return ForkedCallResult::NotStarted;
    }
    if (pid == 0) {
        close(fds[0]);
        signal(SIGPIPE, SIG_IGN);
        std::string bytes;
        int status = 0;
        try {
            bytes = work();
        } catch (...) {
            status = 1;
        }
        // A marker after the bytes tells a finished child from one that died while writing.
        if (status == 0) WriteAll(fds[1], bytes + '\n');
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue; // the deadline is checked above
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output->append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        output->clear();
        return ForkedCallResult::TimedOut;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output->empty() || output->back() != '\n') {
        output->clear();
        return ForkedCallResult::Crashed;
    }
    output->pop_back();
    return ForkedCallResult::Ok;
}

} // namespace Sorvan::Platform
