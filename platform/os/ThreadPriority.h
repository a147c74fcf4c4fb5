#pragma once

// Scheduling priority of the calling thread, relative to the process's own
// (the nice value of its main thread). Raising a thread above that needs
// privileges a desktop user usually lacks; such a request fails and leaves
// the thread as it was.
namespace Sorvan::Platform {

enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };

bool SetCurrentThreadPriority(ThreadPriority priority);

} // namespace Sorvan::Platform
