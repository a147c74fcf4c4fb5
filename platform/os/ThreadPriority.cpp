#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Sorvan::Platform {

bool SetCurrentThreadPriority(ThreadPriority priority) {
    int offset = 0;
    switch (priority) {
    case ThreadPriority::Idle:
        offset = 39;
        break; // always the weakest nice value
    case ThreadPriority::Lowest:
        offset = 10;
        break;
    case ThreadPriority::BelowNormal:
        offset = 5;
        break;
    case ThreadPriority::Normal:
        offset = 0;
        break;
    case ThreadPriority::AboveNormal:
        offset = -5;
        break;
    case ThreadPriority::Highest:
        offset = -10;
        break;
    }
    errno = 0;
    int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (base == -1 && errno != 0) base = 0;
    int nice = std::clamp(base + offset, -20, 19);
    // On Linux the nice value belongs to the thread when addressed by its id.
    pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

} // namespace Sorvan::Platform
