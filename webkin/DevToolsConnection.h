#pragma once
// One protocol connection to the browser over two descriptors. A reader
// thread only moves complete messages from the pipe into a locked queue,
// so the browser never blocks on a full pipe; everything else, decoding
// included, happens on the caller's thread.

#include "webkin/DevToolsProtocol.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace Webkin {

class DevToolsConnection {
public:
    using Continuation = std::function<void(const ProtocolMessage& answer)>;

    // Takes both descriptors; the write side is made non-blocking.
    DevToolsConnection(int writeFd, int readFd);
    // Closes both descriptors and joins the reader.
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Sends a command; its answer goes to `then` from Next's caller, or is
    // dropped. Returns the command's id, or -1 when the connection is closed.
    int64_t Send(const std::string& method, const Json& params = Json::object(),
                 const std::string& sessionId = std::string(), Continuation then = nullptr);
    // Sends a command and waits for its answer. Other messages that arrive
    // meanwhile stay queued, in order, for Next. Empty on a timeout (the
    // late answer is then dropped) or a closed connection.
    std::optional<ProtocolMessage> Call(const std::string& method, const Json& params = Json::object(),
                                        const std::string& sessionId = std::string(),
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Moves what the reader has into the ready list; the number of messages
    // ready now. Next hands them out in arrival order; answers with a
    // continuation are run in place and not handed out.
    size_t Collect();
    bool Next(ProtocolMessage& message);

    // The browser's side has closed, or the stream broke.
    bool Closed();
    // Closes our write side: the browser takes that as the end.
    void CloseWrite();

private:
    void Read();
    bool TakeRaw(std::deque<std::string>& into, std::chrono::steady_clock::time_point until);
    void Accept(std::string&& text, std::optional<ProtocolMessage>* awaited, int64_t awaitedId);

    int mWriteFd;
    int mReadFd;
    int mWakePipe[2] = {-1, -1};
    int64_t mNextId = 1;
    std::thread mReader;
    std::mutex mLock;
    std::condition_variable mArrived;
    std::deque<std::string> mRaw;
    bool mEnded = false;
    bool mWriteFailed = false;
    std::deque<ProtocolMessage> mReady;
    std::map<int64_t, Continuation> mContinuations;
};

} // namespace Webkin
