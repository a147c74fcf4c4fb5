#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace Sorvan {

// A lock that its owning thread may take again while holding it.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() {
        mMutex.lock();
        if (mDepth++ == 0) mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        if (--mDepth == 0) mOwner.store(std::thread::id(), std::memory_order_relaxed);
        mMutex.unlock();
    }
    bool try_lock() {
        if (!mMutex.try_lock()) return false;
        if (mDepth++ == 0) mOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }

    // Whether the calling thread holds the lock: a thread about to wait for another can tell whether that
    // other may need this lock to get on. Another thread's holding never reads as the caller's own.
    bool IsHeldByCallingThread() const {
        return mOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::recursive_mutex mMutex;
    int mDepth = 0; // changed only by the holder
    std::atomic<std::thread::id> mOwner{};
};

// Every lock of the program is taken through this guard, so it is released on
// every way out of the scope, exceptions included.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : mSection(&section) { mSection->lock(); }
    ~ScopedLock() { mSection->unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* mSection;
};

} // namespace Sorvan
