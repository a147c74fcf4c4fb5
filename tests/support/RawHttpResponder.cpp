#include "tests/support/RawHttpResponder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sorvan::Testing {

namespace {

int BindLoopback(int& port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(s);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return s;
}

bool WaitReadable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

int RawHttpResponder::UnusedPort() {
    int port = 0;
    int s = BindLoopback(port);
    if (s >= 0) ::close(s);
    return port;
}

bool RawHttpResponder::Start(Reply reply, int maxConnections, std::chrono::milliseconds lifetime) {
    mReply = std::move(reply);
    mListen = BindLoopback(mPort);
    if (mListen < 0 || ::listen(mListen, 8) != 0) return false;
    auto deadline = std::chrono::steady_clock::now() + lifetime;
    mThread = std::thread([this, maxConnections, deadline] { Serve(maxConnections, deadline); });
    return true;
}

void RawHttpResponder::Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mListen >= 0) ::close(mListen);
    mListen = -1;
}

std::vector<std::string> RawHttpResponder::Requests() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests;
}

void RawHttpResponder::Serve(int maxConnections, std::chrono::steady_clock::time_point deadline) {
    auto timeUp = [&] { return mStop || std::chrono::steady_clock::now() >= deadline; };
    for (int served = 0; served < maxConnections && !timeUp();) {
        if (!WaitReadable(mListen, 20)) continue;
        int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++served;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !timeUp()) {
            if (!WaitReadable(client, request.empty() ? 20 : 300)) {
                if (!request.empty()) break; // a client that sent something else than HTTP: answer anyway
                continue;
            }
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(mLock);
            mRequests.push_back(request);
        }
        for (size_t i = 0; i < mReply.pieces.size() && !timeUp(); ++i) {
            if (i > 0 && mReply.pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(mReply.pauseMs));
            const std::string& piece = mReply.pieces[i];
            size_t off = 0;
            while (off < piece.size()) {
                ssize_t n = ::send(client, piece.data() + off, piece.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += size_t(n);
            }
        }
        while (mReply.holdOpen && !timeUp())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(client);
    }
}

} // namespace Sorvan::Testing
