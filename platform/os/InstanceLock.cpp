#include "platform/os/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan::Platform {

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
    Release();
    mAlreadyExists = false;
    std::string dir = RuntimeFolder();
    if (dir.empty()) return false;
    mPath = dir + "/" + name;
    int fd = open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        mAlreadyExists = (errno == EWOULDBLOCK);
        close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

void InstanceLock::Release() {
    if (mFd >= 0) {
        flock(mFd, LOCK_UN);
        close(mFd);
        mFd = -1;
    }
}

} // namespace Sorvan::Platform
