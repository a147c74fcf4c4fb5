#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace SorvanTest {

namespace {

bool SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        n -= size_t(sent);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

void LoopbackHttpServer::SetResponse(const std::string& path, Response response) {
    std::lock_guard<std::mutex> hold(mLock);
    mResponses[path] = std::move(response);
}

void LoopbackHttpServer::SetBody(const std::string& path, const std::string& body, int status) {
    Response response;
    response.body = body;
    response.status = status;
    SetResponse(path, std::move(response));
}

void LoopbackHttpServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> hold(mLock);
    if (!handler) {
        mHandler = nullptr;
        return;
    }
    mHandler = [handler](const Request& request) { return handler(request.method, request.path); };
}

void LoopbackHttpServer::SetRequestHandler(RequestHandler handler) {
    std::lock_guard<std::mutex> hold(mLock);
    mHandler = std::move(handler);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mRequestLog;
}

std::string LoopbackHttpServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return std::string();
}

std::vector<std::string> LoopbackHttpServer::RequestedPaths() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mPaths;
}

bool LoopbackHttpServer::Start(int maxRequests, std::chrono::milliseconds lifetime) {
    Stop();
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListen < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 16) != 0 ||
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(mListen);
        mListen = -1;
        return false;
    }
    mPort = ntohs(address.sin_port);
    mStop = false;
    mRequests = 0;
    auto deadline = std::chrono::steady_clock::now() + lifetime;
    mThread = std::thread([this, maxRequests, deadline] { Serve(maxRequests, deadline); });
    return true;
}

void LoopbackHttpServer::Stop() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    if (mListen >= 0) {
        ::close(mListen);
        mListen = -1;
    }
}

void LoopbackHttpServer::Serve(int maxRequests, std::chrono::steady_clock::time_point deadline) {
    while (!mStop && mRequests < maxRequests && std::chrono::steady_clock::now() < deadline) {
        pollfd watch{mListen, POLLIN, 0};
        if (::poll(&watch, 1, 50) <= 0) continue;
        int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ++mRequests;
        Answer(client);
        ::close(client);
    }
}

void LoopbackHttpServer::Answer(int client) {
    timeval timeout{5, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        request.append(buffer, size_t(got));
    }
    size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos) return;
    size_t lineEnd = request.find("\r\n");
    std::string line = request.substr(0, lineEnd);
    size_t s1 = line.find(' '), s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return;
    Request parsed;
    parsed.method = line.substr(0, s1);
    parsed.path = line.substr(s1 + 1, s2 - s1 - 1);
    for (size_t at = lineEnd + 2; at < headEnd;) {
        size_t end = request.find("\r\n", at);
        std::string header = request.substr(at, end - at);
        size_t colon = header.find(':');
        if (colon != std::string::npos) {
            size_t valueStart = header.find_first_not_of(" \t", colon + 1);
            parsed.headers.emplace_back(header.substr(0, colon), valueStart == std::string::npos
                                                                     ? std::string()
                                                                     : header.substr(valueStart));
        }
        at = end + 2;
    }
    size_t wanted = 0;
    std::string length = parsed.Header("Content-Length");
    if (!length.empty()) wanted = size_t(std::strtoull(length.c_str(), nullptr, 10));
    if (wanted > (size_t(64) << 20)) return;
    parsed.body = request.substr(headEnd + 4);
    while (parsed.body.size() < wanted) {
        ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        parsed.body.append(buffer, size_t(got));
    }
    parsed.body.resize(wanted);
    parsed.text = request.substr(0, headEnd + 4) + parsed.body;
    const std::string& method = parsed.method;
    const std::string& path = parsed.path;
    Response response;
    RequestHandler handler;
    bool fixed = false;
    {
        std::lock_guard<std::mutex> hold(mLock);
        mPaths.push_back(path);
        mRequestLog.push_back(parsed);
        auto found = mResponses.find(path);
        if (found != mResponses.end()) {
            response = found->second;
            fixed = true;
        } else {
            handler = mHandler;
        }
    }
    if (!fixed) {
        if (handler) {
            response = handler(parsed);
        } else {
            response.status = 404;
            response.body = "not found";
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) +
                       "\r\nContent-Type: " + response.contentType +
                       "\r\nContent-Length: " + std::to_string(response.body.size()) +
                       "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!SendAll(client, head.data(), head.size())) return;
    size_t send = response.cutAfter < response.body.size() ? response.cutAfter : response.body.size();
    if (method != "HEAD") SendAll(client, response.body.data(), send);
}

} // namespace SorvanTest
