#pragma once
#include <string>

namespace Sorvan::Platform {

// The per-user runtime folder: $XDG_RUNTIME_DIR, or a private folder below the
// temporary folder (created with mode 0700 and checked to belong to us).
std::string RuntimeFolder();

// A named lock that exists once per user: a file in the runtime folder held
// with flock; or a lock file at a path of the caller's (one inside a data folder is held by whichever
// process uses that folder, whatever its runtime folder, where the file system passes flock on to every
// machine that shares it). The lock is released when the object is destroyed or the process ends; a
// forked child never holds it.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Creates or opens the lock file `name` and tries to take it. Returns true
    // when this object now holds it; false with AlreadyExists() when another holder has it.
    bool Acquire(const std::string& name);
    // The same for the lock file at `diskPath` (created with mode 0600 where missing, never through a
    // link). False with AlreadyExists() when another holder has it, else with Error() set (errno).
    bool AcquireFile(const std::string& diskPath);
    // The same for the folder itself, held through a descriptor opened for reading: neither its owner nor
    // what stands in it can keep the lock from being taken. Where the file system shares flock between
    // machines, it may do so for files only: a folder's lock then keeps out copies on this machine alone.
    bool AcquireFolder(const std::string& folder);
    void Release();

    bool Held() const { return mFd >= 0; }
    bool AlreadyExists() const { return mAlreadyExists; }
    // Why the last Acquire failed for another reason than another holder: the system's error number
    // (0 when the runtime folder could not be used).
    int Error() const { return mError; }
    const std::string& Path() const { return mPath; }

private:
    // Lets go of what is held and forgets the last try's outcome.
    void Restart(const std::string& path);
    // Takes the lock through `fd` (errno set where it is -1), which is closed where it cannot be taken.
    bool Hold(int fd);

    int mFd = -1;
    bool mAlreadyExists = false;
    int mError = 0;
    std::string mPath;
};

} // namespace Sorvan::Platform
