#pragma once

#include "platform/os/ThreadPriority.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Sorvan {

// A background thread at the lowest priority that runs one posted task at a
// time. One client thread posts, waits and destroys; what a task touches is
// the task's own until WaitForTask has returned.
class WorkerThread {
public:
    using TaskFunc = void (*)(void*);

    WorkerThread();
    // A worker whose task the posting thread waits on (a bounded queue), at another priority.
    explicit WorkerThread(Platform::ThreadPriority priority);
    // Waits for a running task, then stops and joins the thread: the object
    // is never freed while its thread can still touch it.
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits until idle, then hands the task over and returns at once.
    void DoTask(TaskFunc task, void* argument);
    // Returns once no task is pending or running.
    void WaitForTask();

private:
    void Run();
    void WaitUntilIdleLocked(std::unique_lock<std::mutex>& lock);

    std::mutex mLock;
    std::condition_variable mWork; // a task or the stop request arrived
    std::condition_variable mDone; // a task finished
    TaskFunc mTask = nullptr;      // null means idle; cleared after the task returned
    void* mArgument = nullptr;
    bool mStop = false;
    Platform::ThreadPriority mPriority = Platform::ThreadPriority::Lowest;
    std::thread mThread;
};

} // namespace Sorvan
