#pragma once
#include <cstdint>

// Scheduling priority of the calling thread, relative to the process's own (the nice value its main
// thread had when a priority was first set). Raising a thread above that needs privileges a desktop user
// usually lacks; such a request fails and leaves the thread as it was.
namespace Sorvan::Platform {

enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };

// False when the system refused; the thread then keeps its priority.
bool SetCurrentThreadPriority(ThreadPriority priority);

// Where SetCurrentThreadPriority goes instead of the system while installed (tests note the requests).
class ThreadPriorityHost {
public:
    virtual ~ThreadPriorityHost() = default;
    virtual bool SetCurrentThreadPriority(ThreadPriority priority) = 0;
};
void SetThreadPriorityHost(ThreadPriorityHost* host);

// The calling thread's id as the system numbers it (what a debugger shows).
uint32_t CurrentThreadId();

} // namespace Sorvan::Platform
