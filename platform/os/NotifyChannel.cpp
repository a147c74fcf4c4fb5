#include "platform/os/NotifyChannel.h"

#include "platform/os/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

constexpr uint32_t kMagic = 0x5946544Eu; // "NTFY"
constexpr size_t kMessageSize = 4 + 8 + 8;

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

void PutLE(unsigned char* p, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint64_t GetLE(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

std::string NotifySocketPath(const std::string& name) {
    std::string dir = RuntimeFolder();
    if (dir.empty()) return std::string();
    std::string path = dir + "/" + name + ".sock";
    if (path.size() < sizeof(sockaddr_un{}.sun_path)) return path;
    // Socket paths are short: a long name is replaced by its hash.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return dir + "/n-" + hex + ".sock";
}

NotifyListener::~NotifyListener() {
    Close();
}

bool NotifyListener::Listen(const std::string& name) {
    Close();
    mPath = NotifySocketPath(name);
    sockaddr_un addr;
    if (!MakeAddress(mPath, addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // The caller holds the instance lock, so a socket left here belongs to a dead process.
    struct stat st {};
    if (lstat(mPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(mPath.c_str());
    // Bind with a private umask so the socket never exists with wider permissions.
    mode_t old = umask(0177);
    int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || chmod(mPath.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    mFd = fd;
    return true;
}

void NotifyListener::Close() {
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
        unlink(mPath.c_str());
    }
}

std::vector<NotifyMessage> NotifyListener::Poll() {
    std::vector<NotifyMessage> out;
    if (mFd < 0) return out;
    for (;;) {
        int c = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        ucred cred{};
        socklen_t len = sizeof cred;
        bool ok = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
        unsigned char buf[kMessageSize];
        size_t got = 0;
        while (ok && got < kMessageSize) {
            // A peer that does not send its few bytes promptly is dropped.
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) break;
            ssize_t n = recv(c, buf + got, kMessageSize - got, 0);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = ok && got == kMessageSize && GetLE(buf, 4) == kMagic;
        if (ok) {
            NotifyMessage m;
            m.wParam = GetLE(buf + 4, 8);
            m.lParam = static_cast<int64_t>(GetLE(buf + 12, 8));
            out.push_back(m);
        } else {
            ++mRefused;
        }
        close(c);
    }
    return out;
}

bool SendNotify(const std::string& name, uint64_t wParam, int64_t lParam) {
    sockaddr_un addr;
    if (!MakeAddress(NotifySocketPath(name), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (ok) {
        unsigned char buf[kMessageSize];
        PutLE(buf, kMagic, 4);
        PutLE(buf + 4, wParam, 8);
        PutLE(buf + 12, static_cast<uint64_t>(lParam), 8);
        ok = send(fd, buf, sizeof buf, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof buf);
    }
    close(fd);
    return ok;
}

} // namespace Sorvan::Platform
