#include "platform/os/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Sorvan::Platform {

namespace {

bool LstatOk(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of the folder whose name equals `name` ignoring ASCII case; the
// smallest such name when there are several, so the choice is stable.
bool FindCaseless(const std::string& folder, const std::string& name, std::string& found) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && (!any || found > e->d_name)) {
            found = e->d_name;
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

} // namespace

std::string MapToDiskPath(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || LstatOk(p)) return p;

    // As on Windows, "." and ".." are resolved by the text alone, so a path
    // may pass through a folder that does not exist.
    const bool absolute = p[0] == '/';
    const bool trailing = p.back() == '/';
    std::vector<std::string> parts;
    auto join = [&](size_t count) {
        std::string s = absolute ? "/" : "";
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) s += '/';
            s += parts[i];
        }
        return s;
    };
    size_t i = 0;
    while (i <= p.size()) {
        size_t end = p.find('/', i);
        if (end == std::string::npos) end = p.size();
        std::string comp = p.substr(i, end - i);
        i = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(comp);
            continue;
        }
        std::string folder = join(parts.size());
        std::string candidate = folder.empty() || folder.back() == '/' ? folder + comp : folder + "/" + comp;
        std::string found;
        if (!LstatOk(candidate) && FindCaseless(folder, comp, found)) comp = found;
        parts.push_back(comp);
    }
    std::string out = join(parts.size());
    if (out.empty()) return ".";
    if (trailing && out.back() != '/') out += '/';
    return out;
}

bool EntryExists(const std::string& diskPath) {
    return !diskPath.empty() && LstatOk(diskPath);
}

bool IsDirectory(const std::string& diskPath) {
    struct stat st;
    return ::stat(diskPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WildcardMatchExists(const std::string& diskPattern) {
    size_t slash = diskPattern.rfind('/');
    std::string folder = slash == std::string::npos ? "." : diskPattern.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? diskPattern : diskPattern.substr(slash + 1);
    if (pattern.empty()) return false;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD | FNM_PERIOD) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool MakeDirectory(const std::string& diskPath) {
    return ::mkdir(diskPath.c_str(), 0777) == 0;
}

namespace {

// Empties the folder open as `dirFd` (taken over and closed here).
bool RemoveContents(int dirFd) {
    DIR* d = ::fdopendir(dirFd);
    if (!d) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    }
    int fd = ::dirfd(d);
    for (const std::string& name : names) {
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !RemoveContents(sub)) ok = false;
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(d);
    return ok;
}

} // namespace

bool RemoveTree(const std::string& diskPath) {
    if (diskPath.empty()) return false;
    int fd = ::open(diskPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false; // missing, not a folder, or a link: nothing is touched
    bool ok = RemoveContents(fd);
    if (::rmdir(diskPath.c_str()) != 0) ok = false;
    return ok;
}

bool IsFileSystemRoot(const std::string& diskPath) {
    char resolved[PATH_MAX];
    if (::realpath(diskPath.c_str(), resolved) == nullptr) return false;
    return std::strcmp(resolved, "/") == 0;
}

std::string CurrentDirectory() {
    std::vector<char> buf(256);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return buf.data();
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
}

std::string ExecutablePath() {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buf.data(), static_cast<size_t>(n));
}

int OpenRegularFile(const std::string& diskPath) {
    // O_NONBLOCK: opening a named pipe for reading would otherwise wait for a writer.
    int fd = ::open(diskPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& diskPath, const char* mode) {
    if (!mode || !*mode) return nullptr;
    if (mode[0] == 'r' && !std::strchr(mode, '+')) {
        int fd = OpenRegularFile(diskPath);
        if (fd < 0) return nullptr;
        std::FILE* f = ::fdopen(fd, mode);
        if (!f) ::close(fd);
        return f;
    }
    struct stat st;
    if (::stat(diskPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(diskPath.c_str(), mode);
}

bool ReadWholeFile(const std::string& diskPath, std::string& out) {
    out.clear();
    int fd = OpenRegularFile(diskPath);
    if (fd < 0) return false;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process id in a temporary's name, 0 when the name is not wholly one of ours: the prefix, a
// process id, "-" and a counter, nothing more, so another program's file of a like name stays.
pid_t TemporaryOwner(const char* name) {
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return 0;
    const char* p = name + prefix;
    const auto digits = [&p] {
        const char* start = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        return p - start;
    };
    const char* pidStart = p;
    if (digits() == 0 || *p != '-') return 0;
    const long pid = std::strtol(pidStart, nullptr, 10);
    ++p;
    if (digits() == 0 || *p != '\0') return 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool ProcessRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

void RemoveStaleTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    std::vector<std::pair<std::string, pid_t>> ours;
    while (dirent* e = ::readdir(d)) {
        if (pid_t owner = TemporaryOwner(e->d_name)) ours.emplace_back(e->d_name, owner);
    }
    ::closedir(d);
    const time_t now = ::time(nullptr);
    for (const auto& [name, owner] : ours) {
        const std::string path = folder + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st, named;
        bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        // A process id comes back: as another program, or as this one in a fresh container, so a
        // temporary whose writer seems to run goes once it is older than any write takes.
        if (stale && (owner == ::getpid() || ProcessRuns(owner)))
            stale = now - st.st_mtime >= kStaleTemporarySeconds;
        // A writer holds the lock from just after creating its temporary until the rename; one that
        // finds its temporary gone once it has the lock starts again under a new name.
        if (stale && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_ino == st.st_ino && named.st_dev == st.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

bool WriteFileAtomically(const std::string& diskPath, const void* data, size_t size, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(diskPath);
    RemoveStaleTemporaries(folder);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/" + kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL: never write through a name someone else placed there.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return false;
        if (fd < 0) continue;
        ::flock(fd, LOCK_EX); // held until the descriptor closes, after the rename
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            // Taken for a dead writer's between the creation and the lock.
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return false;
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ok && ::rename(temp.c_str(), diskPath.c_str()) == 0;
    // The caller learns why the write failed from errno: the failed step's, not the clean-up's.
    const int failure = errno;
    if (!ok) ::unlink(temp.c_str());
    if (::close(fd) != 0 && ok) return false;
    if (!ok) errno = failure;
    return ok;
}

bool RemoveFile(const std::string& diskPath) {
    return ::unlink(diskPath.c_str()) == 0;
}

std::string MoveAside(const std::string& diskPath, const std::string& suffix) {
    std::string path = diskPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    for (int n = 1; n < 1000; ++n) {
        std::string aside = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
        if (RenameNoReplace(path, aside)) return aside;
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace Sorvan::Platform
