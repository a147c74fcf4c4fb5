#include "framework/core/HTTPTransfer.h"

#include "framework/core/HTTPReplyParser.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sorvan {

namespace {

std::atomic<HTTPDemoHost*> gDemoLink{nullptr};
std::atomic<int> gNextTransferId{1};
std::mutex gReportLock;
std::string gReportHost;

int NewTransferId() {
    return gNextTransferId++;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, strlen(prefix), prefix) == 0;
}

} // namespace

void SetHTTPDemoHost(HTTPDemoHost* link) {
    gDemoLink = link;
}

void ResetHTTPTransferIds() {
    gNextTransferId = 1;
}

std::string ResolveRelativeURL(const std::string& base, const std::string& url) {
    if (StartsWith(url, "http://")) return url;
    if (!url.empty() && url[0] == '/') {
        size_t slash = base.size() > 7 ? base.find('/', 7) : std::string::npos;
        return slash == std::string::npos ? base + url : base.substr(0, slash) + url;
    }
    size_t last = base.rfind('/');
    if (last == std::string::npos || last < 7) return base + "/" + url;
    return base.substr(0, last + 1) + url;
}

HTTPTransfer::HTTPTransfer() : mTransferId(NewTransferId()) {}

HTTPTransfer::~HTTPTransfer() {
    Abort();
    JoinThread();
}

void HTTPTransfer::JoinThread() {
    if (mThread.joinable()) mThread.join();
    mThreadRunning = false;
}

void HTTPTransfer::Abort() {
    mAborted = true;
    mStop = true;
    mObservedUpdate = -1;
}

void HTTPTransfer::Reset() {
    if (mThreadRunning || mThread.joinable()) {
        Abort();
        JoinThread();
    }
    mBusy = false;
    mTransferId = NewTransferId();
    mResult = HTTP_RESULT_IDLE;
    mLastRecordedResult = HTTP_RESULT_IDLE;
    mObservedUpdate = -1;
    mObservedResult = HTTP_RESULT_IDLE;
    mContent.clear();
    mURL.clear();
    mRequest.clear();
    mPath.clear();
    mStop = false;
    mAborted = false;
}

void HTTPTransfer::WaitFinish() {
    while (mBusy) {
        ObserveForDemo(true);
        if (!mBusy) break;
        SleepMs(20);
    }
    // The result that ended the wait is recorded at this update, where playback's wait looks for it.
    ObserveForDemo(true);
    if (!mBusy && mThread.joinable()) JoinThread();
}

void HTTPTransfer::PrepareRequest(const std::string& url) {
    Reset();
    mTransferId = NewTransferId();
    mURL = url;
    mStop = false;
    mAborted = false;
    mResult = HTTP_RESULT_BUSY;
    mContent.clear();
    mContentLength = 0;
    mPort = 80;

    size_t hostStart = 0;
    size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        mProtocol = slashes > 0 ? url.substr(0, slashes - 1) : std::string();
        hostStart = slashes + 2;
    }
    size_t pathStart = url.find('/', hostStart);
    if (pathStart != std::string::npos) {
        mHost = url.substr(hostStart, pathStart - hostStart);
        mPath = url.substr(pathStart);
    } else {
        mHost = url.substr(hostStart);
        mPath.assign(1, '/'); // (a literal here trips a false -Wrestrict in g++ 12)
    }
    size_t colon = mHost.find(':');
    if (colon != std::string::npos) {
        mPort = std::atoi(mHost.c_str() + colon + 1);
        mHost.erase(colon);
    }
}

void HTTPTransfer::Get(const std::string& url) {
    PrepareRequest(url);
    mRequest = "GET " + mPath +
               " HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\nHost: " + mHost +
               "\r\nConnection: close\r\n\r\n";
    StartThread();
}

void HTTPTransfer::GetRelative(const std::string& name, const std::string& baseURL) {
    std::string resolved = ResolveRelativeURL(baseURL, name);
    Get(resolved);
    // Get resets the transfer, so the names are stored after it.
    mFileName = name;
    mBaseURL = baseURL;
}

HTTPTransfer& HTTPTransfer::ReportTransfer() {
    static HTTPTransfer report;
    return report;
}

void HTTPTransfer::SetReportHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(gReportLock);
    gReportHost = host;
}

void HTTPTransfer::SendReportRequest(const std::string& theRequest) {
    HTTPTransfer& t = ReportTransfer();
    std::string host;
    {
        std::lock_guard<std::mutex> lock(gReportLock);
        host = gReportHost;
    }
    t.mBaseURL.clear();
    t.mFileName.clear();
    t.PrepareRequest(host);
    t.mRequest = theRequest;
    t.StartThread();
}

void HTTPTransfer::StartThread() {
    mBusy = true;
    HTTPDemoHost* link = gDemoLink;
    if (link && link->IsPlayingDemo()) return; // the recorded result arrives through SyncWithDemo
    mThreadRunning = true;
    mThread = std::thread([this] { ThreadProc(); });
}

int HTTPTransfer::GetResultCode() {
    return ObserveForDemo(false);
}

std::string HTTPTransfer::GetContent() {
    if (ObserveForDemo(false) == HTTP_RESULT_BUSY) return std::string();
    if (mThread.joinable() && !mBusy) JoinThread();
    return mContent;
}

int HTTPTransfer::ObserveForDemo(bool waiting) {
    HTTPDemoHost* link = gDemoLink;
    const bool playing = link && link->IsPlayingDemo();
    if (!playing && !(link && link->IsRecordingDemo())) return mResult;
    const int update = link->GetUpdateCount();
    if (!waiting && update == mObservedUpdate) return mObservedResult;
    mObservedUpdate = update;
    if (playing) {
        int result = 0;
        std::string content;
        if (link->TakeTransferRecord(mTransferId, result, content)) {
            mContent = std::move(content);
            mResult = result;
            mLastRecordedResult = result;
            if (result != HTTP_RESULT_BUSY) mBusy = false; // nothing else would end a replayed transfer
        }
        mObservedResult = mResult;
    } else {
        const int result = mResult;
        if (result != mLastRecordedResult) {
            link->WriteTransferRecord(mTransferId, result,
                                      result == HTTP_RESULT_BUSY ? std::string() : mContent);
            mLastRecordedResult = result;
        }
        mObservedResult = result;
    }
    return mObservedResult;
}

bool HTTPTransfer::WaitSocket(bool forRead, bool forWrite) {
    while (!mStop) {
        pollfd p{mSocket, short((forRead ? POLLIN : 0) | (forWrite ? POLLOUT : 0)), 0};
        int n = ::poll(&p, 1, 100);
        if (n < 0) {
            if (errno == EINTR) continue;
            mResult = HTTP_RESULT_SOCKET_ERROR;
            return false;
        }
        if (n == 0) continue;
        if (p.revents & (POLLERR | POLLNVAL)) {
            mResult = HTTP_RESULT_SOCKET_ERROR;
            return false;
        }
        return true; // ready, or hung up with the rest still to read
    }
    return true; // stopped: the caller meets the stop flag
}

void HTTPTransfer::ThreadProc() {
    mSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    bool ok = mSocket >= 0;
    if (!ok) mResult = HTTP_RESULT_SOCKET_ERROR;
    if (ok) ::fcntl(mSocket, F_SETFL, ::fcntl(mSocket, F_GETFL) | O_NONBLOCK);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(mPort));
    if (ok && !mStop) {
        if (::inet_pton(AF_INET, mHost.c_str(), &addr.sin_addr) != 1) {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (::getaddrinfo(mHost.c_str(), nullptr, &hints, &found) == 0 && found) {
                addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
                ::freeaddrinfo(found);
            } else {
                mResult = HTTP_RESULT_HOST_NOT_FOUND;
                ok = false;
            }
        }
    }
    if (ok && !mStop) {
        if (::connect(mSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
            errno != EINPROGRESS) {
            mResult = HTTP_RESULT_CONNECT_FAILED;
            ok = false;
        } else if (!WaitSocket(false, true)) {
            mResult = HTTP_RESULT_CONNECT_FAILED;
            ok = false;
        } else if (!mStop) {
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                mResult = HTTP_RESULT_CONNECT_FAILED;
                ok = false;
            }
        }
    }
    while (ok && !mRequest.empty() && !mStop) {
        if (!WaitSocket(false, true)) {
            ok = false;
            break;
        }
        if (mStop) break;
        ssize_t sent = ::send(mSocket, mRequest.data(), mRequest.size(), MSG_NOSIGNAL);
        if (sent < 1) {
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            mResult = HTTP_RESULT_SEND_FAILED;
            ok = false;
            break;
        }
        mRequest.erase(0, size_t(sent));
    }

    if (ok) {
        HTTPReplyParser reply(mMaxContentLength);
        int final = HTTP_RESULT_BUSY;
        while (!mStop && final == HTTP_RESULT_BUSY) {
            if (!WaitSocket(true, false)) break;
            if (mStop) break;
            char buf[256];
            ssize_t n = ::recv(mSocket, buf, sizeof buf, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            final = n <= 0 ? reply.Close() : reply.Feed(buf, size_t(n));
        }
        // The body is in place before the result says it is final.
        mContent = std::move(reply.Content());
        mContentLength = int64_t(reply.GetContentLength());
        if (!mStop && mResult == HTTP_RESULT_BUSY && final != HTTP_RESULT_BUSY) mResult = final;
    }

    if (mSocket >= 0) ::close(mSocket);
    mSocket = -1;
    if (mAborted)
        mResult = HTTP_RESULT_ABORTED;
    else if (mResult == HTTP_RESULT_BUSY)
        mResult = HTTP_RESULT_DONE;
    mBusy = false;
    mThreadRunning = false;
}

} // namespace Sorvan
