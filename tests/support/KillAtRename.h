#pragma once
// A writer stopped between writing its temporary and renaming it over the target, the one moment at
// which a killed writer leaves a whole temporary behind: the body runs in a child process that the
// kernel kills (SIGSYS) as soon as it asks for any rename. Header only, so the kill tool can use it.
#include "tests/support/SystemCallFilter.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>

namespace Sorvan::Testing {

// True when the child was killed at a rename; false when it ended otherwise (the body renamed nothing,
// or the filter could not be installed). `prepare` runs in the child first, free to rename.
template <typename Prepare, typename Body> bool RunKilledAtRename(Prepare prepare, Body body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Nothing may unwind into the test program's copy: it would go on running tests.
        try {
            prepare();
        } catch (...) {
            ::_exit(3);
        }
        const bool filtered = InstallSystemCallFilter(
            {
#ifdef __NR_rename
                __NR_rename,
#endif
                __NR_renameat, __NR_renameat2},
            SECCOMP_RET_KILL_PROCESS);
        if (!filtered) ::_exit(2);
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
}

template <typename Body> bool RunKilledAtRename(Body body) {
    return RunKilledAtRename([] {}, body);
}

} // namespace Sorvan::Testing
