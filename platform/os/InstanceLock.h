#pragma once
#include <string>

namespace Sorvan::Platform {

// The per-user runtime folder: $XDG_RUNTIME_DIR, or a private folder below the
// temporary folder (created with mode 0700 and checked to belong to us).
std::string RuntimeFolder();

// A named lock that exists once per user: a file in the runtime folder held
// with flock. The lock is released when the object is destroyed or the process ends; a forked child
// never holds it.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates or opens the lock file `name` and tries to take it. Returns true
    // when this object now holds it; false with AlreadyExists() when another holder has it.
    bool Acquire(const std::string& name);
    void Release();

    bool Held() const { return mFd >= 0; }
    bool AlreadyExists() const { return mAlreadyExists; }
    const std::string& Path() const { return mPath; }

private:
    int mFd = -1;
    bool mAlreadyExists = false;
    std::string mPath;
};

} // namespace Sorvan::Platform
