#include "platform/os/InstanceLock.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

// The descriptors of the locks this process holds. A forked child shares a lock with its parent (flock
// belongs to the open file, not the process), so a child that outlives a killed parent (a capability test, a
// message box) would keep the next start out as a "second instance".
std::atomic<int> gHeldLocks[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// In the child: each lock's descriptor is pointed at /dev/null, which drops the child's share of the lock
// and leaves the number valid for a Release that may still run there.
void DropLocksInChild() {
    for (std::atomic<int>& held : gHeldLocks) {
        const int fd = held.load();
        if (fd < 0) continue;
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing >= 0) {
            dup3(nothing, fd, O_CLOEXEC);
            close(nothing);
        } else {
            close(fd);
        }
        held.store(-1);
    }
}

void NoteHeld(int fd) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &DropLocksInChild); });
    for (std::atomic<int>& held : gHeldLocks) {
        int empty = -1;
        if (held.compare_exchange_strong(empty, fd)) return;
    }
}

void NoteReleased(int fd) {
    for (std::atomic<int>& held : gHeldLocks) {
        int expected = fd;
        if (held.compare_exchange_strong(expected, -1)) return;
    }
}

} // namespace

std::string RuntimeFolder() {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    if (env && *env) return env;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvan-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    // Someone else's folder under that name must not be trusted.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::string();
    chmod(dir.c_str(), 0700);
    return dir;
}

InstanceLock::~InstanceLock() {
    Release();
}

bool InstanceLock::Acquire(const std::string& name) {
    const std::string dir = RuntimeFolder();
    if (dir.empty()) {
        Restart(std::string());
        return false;
    }
    return AcquireFile(dir + "/" + name);
}

bool InstanceLock::AcquireFile(const std::string& diskPath) {
    Restart(diskPath);
    // Never blocks on a pipe put in the file's place.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(mPath.c_str(), O_RDWR | O_CREAT | flags, 0600);
    // flock needs no write access: a lock file that may only be read (a read-only disk) is held all the same.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = open(mPath.c_str(), O_RDONLY | flags);
    return Hold(fd);
}

bool InstanceLock::AcquireFolder(const std::string& folder) {
    Restart(folder);
    // Read access is all flock needs, and any folder one may use can be read: the lock holds whoever made
    // the folder and whatever stands in it.
    return Hold(open(mPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void InstanceLock::Restart(const std::string& path) {
    Release();
    mAlreadyExists = false;
    mError = 0;
    mPath = path;
}

bool InstanceLock::Hold(int fd) {
    if (fd < 0) {
        mError = errno;
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        mError = errno;
        mAlreadyExists = (mError == EWOULDBLOCK);
        close(fd);
        return false;
    }
    mFd = fd;
    NoteHeld(fd);
    return true;
}

void InstanceLock::Release() {
    if (mFd >= 0) {
        NoteReleased(mFd);
        flock(mFd, LOCK_UN);
        close(mFd);
        mFd = -1;
    }
}

} // namespace Sorvan::Platform
