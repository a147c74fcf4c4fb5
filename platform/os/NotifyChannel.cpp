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

constexpr uint32_t kMagic = 0x5946544Eu;     // "NTFY"
constexpr uint32_t kDataMagic = 0x4146544Eu; // "NTFA": dwData, a 32-bit length, the bytes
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

// Reads exactly `size` bytes; a peer that does not send them promptly is dropped.
bool ReceiveAll(int fd, unsigned char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) return false;
        ssize_t n = recv(fd, out + got, size - got, 0);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool SendAll(const std::string& name, const std::vector<unsigned char>& bytes) {
    sockaddr_un addr;
    if (!MakeAddress(NotifySocketPath(name), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    size_t sent = 0;
    while (ok && sent < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) sent += static_cast<size_t>(n);
    }
    close(fd);
    return ok;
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
        unsigned char head[4];
        ok = ok && ReceiveAll(c, head, sizeof head);
        const uint32_t magic = ok ? static_cast<uint32_t>(GetLE(head, 4)) : 0;
        NotifyMessage m;
        if (magic == kMagic) {
            unsigned char body[kMessageSize - 4];
            ok = ReceiveAll(c, body, sizeof body);
            if (ok) {
                m.wParam = GetLE(body, 8);
                m.lParam = static_cast<int64_t>(GetLE(body + 8, 8));
            }
        } else if (magic == kDataMagic) {
            unsigned char body[8 + 4];
            ok = ReceiveAll(c, body, sizeof body);
            const size_t length = ok ? static_cast<size_t>(GetLE(body + 8, 4)) : 0;
            ok = ok && length <= kMaxNotifyData;
            if (ok) {
                m.copyData = true;
                m.dwData = GetLE(body, 8);
                m.data.resize(length);
                ok = ReceiveAll(c, m.data.data(), length);
            }
        } else {
            ok = false;
        }
        if (ok)
            out.push_back(std::move(m));
        else
            ++mRefused;
        close(c);
    }
    return out;
}

bool SendNotify(const std::string& name, uint64_t wParam, int64_t lParam) {
    std::vector<unsigned char> buf(kMessageSize);
    PutLE(buf.data(), kMagic, 4);
    PutLE(buf.data() + 4, wParam, 8);
    PutLE(buf.data() + 12, static_cast<uint64_t>(lParam), 8);
    return SendAll(name, buf);
}

bool SendNotifyData(const std::string& name, uint64_t dwData, const void* data, size_t size) {
    if (size > kMaxNotifyData || (size && !data)) return false;
    std::vector<unsigned char> buf(4 + 8 + 4);
    PutLE(buf.data(), kDataMagic, 4);
    PutLE(buf.data() + 4, dwData, 8);
    PutLE(buf.data() + 12, size, 4);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + size);
    return SendAll(name, buf);
}

} // namespace Sorvan::Platform
