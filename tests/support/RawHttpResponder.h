#pragma once
// A loopback server for client tests that need exact response bytes: it
// listens on 127.0.0.1 only, reads each request up to its blank line (or
// until a client that sent something else falls silent), keeps
// the request text, writes the scripted raw bytes and closes. It stops after
// a number of connections or a lifetime, whichever comes first.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Testing {

class RawHttpResponder {
public:
    struct Reply {
        std::vector<std::string> pieces; // written one after another
        int pauseMs = 0;                 // pause between pieces
        bool holdOpen = false;           // keep the connection open until Stop (abort tests)
    };

    RawHttpResponder() = default;
    RawHttpResponder(const RawHttpResponder&) = delete;
    RawHttpResponder& operator=(const RawHttpResponder&) = delete;
    ~RawHttpResponder() { Stop(); }

    // Binds an ephemeral port and serves `reply` to every connection.
    bool Start(Reply reply, int maxConnections = 4,
               std::chrono::milliseconds lifetime = std::chrono::seconds(20));
    void Stop();

    int Port() const { return mPort; }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    std::vector<std::string> Requests() const;

    // A port on 127.0.0.1 that nothing listens on (bound, then closed).
    static int UnusedPort();

private:
    void Serve(int maxConnections, std::chrono::steady_clock::time_point deadline);

    int mListen = -1;
    int mPort = 0;
    Reply mReply;
    std::atomic<bool> mStop{false};
    std::thread mThread;
    mutable std::mutex mLock;
    std::vector<std::string> mRequests;
};

} // namespace Sorvan::Testing
