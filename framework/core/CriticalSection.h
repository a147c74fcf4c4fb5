#pragma once

#include <mutex>

namespace Sorvan {

// A lock that its owning thread may take again while holding it.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }
    bool try_lock() { return mMutex.try_lock(); }

private:
    std::recursive_mutex mMutex;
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
