#include "webkin/DevToolsConnection.h"
#include "webkin/Log.h"
#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Webkin {

DevToolsConnection::DevToolsConnection(int writeFd, int readFd) : mWriteFd(writeFd), mReadFd(readFd) {
    if (mWriteFd >= 0) ::fcntl(mWriteFd, F_SETFL, ::fcntl(mWriteFd, F_GETFL) | O_NONBLOCK);
    if (::pipe2(mWakePipe, O_CLOEXEC) != 0) mWakePipe[0] = mWakePipe[1] = -1;
    mReader = std::thread([this] { Read(); });
}

DevToolsConnection::~DevToolsConnection() {
    CloseWrite();
    if (mWakePipe[1] >= 0) {
        char wake = 1;
        (void)!::write(mWakePipe[1], &wake, 1);
    }
    if (mReader.joinable()) mReader.join();
    if (mReadFd >= 0) ::close(mReadFd);
    for (int fd : mWakePipe)
        if (fd >= 0) ::close(fd);
}

void DevToolsConnection::CloseWrite() {
    if (mWriteFd >= 0) ::close(mWriteFd);
    mWriteFd = -1;
}

void DevToolsConnection::Read() {
    MessageSplitter splitter;
    std::vector<char> buffer(size_t(1) << 20);
    std::vector<std::string> messages;
    for (;;) {
        pollfd watch[2] = {{mReadFd, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
        int ready = ::poll(watch, mWakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (mWakePipe[0] >= 0 && watch[1].revents)) break;
        ssize_t got = ::read(mReadFd, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        splitter.Feed(buffer.data(), size_t(got), messages);
        if (splitter.Broken()) {
            LogLine("the browser sent a message over the size limit; closing the connection");
            break;
        }
        if (!messages.empty()) {
            std::lock_guard<std::mutex> hold(mLock);
            for (std::string& m : messages)
                mRaw.push_back(std::move(m));
            mArrived.notify_all();
        }
        messages.clear();
    }
    std::lock_guard<std::mutex> hold(mLock);
    mEnded = true;
    mArrived.notify_all();
}

int64_t DevToolsConnection::Send(const std::string& method, const Json& params, const std::string& sessionId,
                                 Continuation then) {
    if (mWriteFd < 0 || mWriteFailed) return -1;
    int64_t id = mNextId++;
    std::string text = EncodeCommand(id, method, params, sessionId);
    text.push_back('\0');
    if (!Sorvan::Platform::WriteFully(mWriteFd, text.data(), text.size())) {
        mWriteFailed = true;
        return -1;
    }
    if (then) mContinuations[id] = std::move(then);
    return id;
}

bool DevToolsConnection::TakeRaw(std::deque<std::string>& into, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> hold(mLock);
    mArrived.wait_until(hold, until, [this] { return !mRaw.empty() || mEnded; });
    if (mRaw.empty()) return false;
    into.swap(mRaw);
    return true;
}

void DevToolsConnection::Accept(std::string&& text, std::optional<ProtocolMessage>* awaited,
                                int64_t awaitedId) {
    ProtocolMessage message;
    if (!DecodeMessage(text, message)) return;
    if (awaited && message.id == awaitedId) {
        *awaited = std::move(message);
        return;
    }
    mReady.push_back(std::move(message));
}

std::optional<ProtocolMessage> DevToolsConnection::Call(const std::string& method, const Json& params,
                                                        const std::string& sessionId,
                                                        std::chrono::milliseconds timeout) {
    int64_t id = Send(method, params, sessionId);
    if (id < 0) return std::nullopt;
    std::optional<ProtocolMessage> answer;
    auto until = std::chrono::steady_clock::now() + timeout;
    std::deque<std::string> batch;
    while (!answer) {
        if (!TakeRaw(batch, until)) break;
        while (!batch.empty()) {
            Accept(std::move(batch.front()), answer ? nullptr : &answer, id);
            batch.pop_front();
        }
    }
    if (!answer) LogLine("no answer to " + method + (Closed() ? " (the browser is gone)" : " in time"));
    return answer;
}

size_t DevToolsConnection::Collect() {
    std::deque<std::string> batch;
    {
        std::lock_guard<std::mutex> hold(mLock);
        batch.swap(mRaw);
    }
    for (std::string& text : batch)
        Accept(std::move(text), nullptr, -1);
    return mReady.size();
}

bool DevToolsConnection::Next(ProtocolMessage& message) {
    while (!mReady.empty()) {
        message = std::move(mReady.front());
        mReady.pop_front();
        if (message.IsEvent()) return true;
        auto found = mContinuations.find(message.id);
        if (found == mContinuations.end()) {
            if (message.failed)
                LogLine("command " + std::to_string(message.id) + " failed: " + message.error);
            continue;
        }
        Continuation then = std::move(found->second);
        mContinuations.erase(found);
        then(message);
    }
    return false;
}

bool DevToolsConnection::Closed() {
    std::lock_guard<std::mutex> hold(mLock);
    return (mEnded && mRaw.empty()) || mWriteFailed;
}

} // namespace Webkin
