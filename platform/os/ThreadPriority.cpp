#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

std::atomic<ThreadPriorityHost*> gHost{nullptr};

// Read once: a main thread that changes its own priority must not move what every other thread's
// priority is measured from, or its return to Normal would keep the raise.
int ProcessNice() {
    static const int base = [] {
        errno = 0;
        int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
        return nice == -1 && errno != 0 ? 0 : nice;
    }();
    return base;
}

} // namespace

void SetThreadPriorityHost(ThreadPriorityHost* host) {
    gHost = host;
}

bool SetCurrentThreadPriority(ThreadPriority priority) {
    if (ThreadPriorityHost* host = gHost.load()) return host->SetCurrentThreadPriority(priority);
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
    int nice = std::clamp(ProcessNice() + offset, -20, 19);
    // On Linux the nice value belongs to the thread when addressed by its id.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), nice) == 0;
}

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

} // namespace Sorvan::Platform
