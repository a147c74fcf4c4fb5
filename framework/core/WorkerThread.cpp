#include "framework/core/WorkerThread.h"

#include "platform/crash/CrashHandler.h"
#include "platform/os/ThreadPriority.h"

namespace Sorvan {

WorkerThread::WorkerThread() : WorkerThread(Platform::ThreadPriority::Lowest) {}

WorkerThread::WorkerThread(Platform::ThreadPriority priority)
    : mPriority(priority), mThread([this] { Run(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::unique_lock<std::mutex> lock(mLock);
        WaitUntilIdleLocked(lock);
        mStop = true;
    }
    mWork.notify_one();
    // No time limit: returning while the thread still ran would leave it on a freed object.
    mThread.join();
}

void WorkerThread::DoTask(TaskFunc task, void* argument) {
    {
        std::unique_lock<std::mutex> lock(mLock);
        WaitUntilIdleLocked(lock);
        mTask = task;
        mArgument = argument;
    }
    mWork.notify_one();
}

void WorkerThread::WaitForTask() {
    std::unique_lock<std::mutex> lock(mLock);
    WaitUntilIdleLocked(lock);
}

void WorkerThread::WaitUntilIdleLocked(std::unique_lock<std::mutex>& lock) {
    mDone.wait(lock, [this] { return mTask == nullptr; });
}

void WorkerThread::Run() {
    Platform::CrashHandler::PrepareThread();
    Platform::SetCurrentThreadPriority(mPriority);
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWork.wait(lock, [this] { return mStop || mTask != nullptr; });
        if (mTask != nullptr) {
            TaskFunc task = mTask;
            void* argument = mArgument;
            lock.unlock();
            task(argument);
            lock.lock();
            mTask = nullptr;
            mDone.notify_all();
            continue;
        }
        if (mStop) return;
    }
}

} // namespace Sorvan
