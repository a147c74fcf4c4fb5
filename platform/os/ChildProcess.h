#pragma once
// A child program with two extra pipes: the child reads what we write on its
// fd 3 and writes what we read on its fd 4. Started from an argument vector,
// never through a shell; every other descriptor of ours stays closed in it.

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Sorvan::Platform {

class ChildProcess {
public:
    ChildProcess() = default;
    // Closes our pipe ends; a child still running is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] must be an absolute path (no PATH search). Standard input is
    // /dev/null; standard output and error go to outputPath (appended,
    // created with mode 0600) or to /dev/null when it is empty.
    // False when the pipes cannot be made or the program cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::string& outputPath = std::string());

    pid_t Pid() const { return mPid; }
    // Our end of the child's fd 3 (we write) and fd 4 (we read); -1 when not started.
    int ToChildFd() const { return mToChild; }
    int FromChildFd() const { return mFromChild; }
    // Hands the descriptor to the caller, who then closes it.
    int TakeToChildFd();
    int TakeFromChildFd();
    void CloseToChild();

    bool Signal(int signalNumber) const;
    // Waits at most `timeout` for the child to end; true once it has been reaped.
    bool Wait(std::chrono::milliseconds timeout);
    bool Running();
    // The wait status of the ended child (as waitpid gives it); -1 before.
    int Status() const { return mStatus; }

private:
    pid_t mPid = -1;
    int mToChild = -1;
    int mFromChild = -1;
    int mStatus = -1;
};

// Writes all bytes to fd, waiting at most `timeout` for room each time it is
// full. A closed reader gives false, never SIGPIPE.
bool WriteFully(int fd, const void* data, size_t size,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

} // namespace Sorvan::Platform
