#pragma once
// A small HTTP server for tests: listens on 127.0.0.1 only, answers one
// request per connection, and stops by itself after a number of requests or
// a lifetime, whichever comes first.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SorvanTest {

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        // Send only this many body bytes (after announcing the full length),
        // then close: a connection that breaks mid-transfer.
        size_t cutAfter = std::string::npos;
        // Further header lines (Set-Cookie, Location, ...), sent in order.
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // One request as it arrived: the body is read by its Content-Length.
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers; // names as sent
        std::string body;
        std::string text; // the request as received: request line, headers, blank line and body
        // The first header of that name, any letter case; empty when absent.
        std::string Header(const std::string& name) const;
    };
    // Called for paths without a fixed response; method and path as sent.
    using Handler = std::function<Response(const std::string& method, const std::string& path)>;
    using RequestHandler = std::function<Response(const Request& request)>;

    LoopbackHttpServer() = default;
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    ~LoopbackHttpServer() { Stop(); }

    void SetResponse(const std::string& path, Response response);
    void SetBody(const std::string& path, const std::string& body, int status = 200);
    void SetHandler(Handler handler);
    // Sees the whole request; replaces a Handler.
    void SetRequestHandler(RequestHandler handler);

    // Binds an ephemeral port; false when that fails.
    bool Start(int maxRequests = 200, std::chrono::milliseconds lifetime = std::chrono::seconds(60));
    void Stop();

    int Port() const { return mPort; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    int RequestCount() const { return mRequests.load(); }
    std::vector<std::string> RequestedPaths() const;
    std::vector<Request> Requests() const;

private:
    void Serve(int maxRequests, std::chrono::steady_clock::time_point deadline);
    void Answer(int client);

    int mListen = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mRequests{0};
    std::thread mThread;
    mutable std::mutex mLock;
    std::map<std::string, Response> mResponses;
    RequestHandler mHandler;
    std::vector<std::string> mPaths;
    std::vector<Request> mRequestLog;
};

// An HTML page answer with the status.
inline LoopbackHttpServer::Response Html(const std::string& body, int status = 200) {
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.contentType = "text/html; charset=utf-8";
    return response;
}

} // namespace SorvanTest
