// Both HTTP clients against a server on 127.0.0.1 that writes exact bytes.
#include "framework/core/HTTPTransfer.h"
#include "framework/core/WinInetHTTPTransfer.h"
#include "tests/support/RawHttpResponder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

using namespace Sorvan;
using Sorvan::Testing::RawHttpResponder;

namespace {

constexpr auto kPollLimit = std::chrono::seconds(10);

template <typename Poll> int PollUntilFinal(Poll poll, int busy) {
    auto end = std::chrono::steady_clock::now() + kPollLimit;
    int r = poll();
    while (r == busy && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = poll();
    }
    return r;
}

struct Outcome {
    int result;
    std::string content;
};

Outcome FetchRaw(const RawHttpResponder::Reply& reply, const std::string& path = "/f") {
    RawHttpResponder server;
    EXPECT_TRUE(server.Start(reply));
    HTTPTransfer t;
    t.Get(server.Url(path));
    int r = PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY);
    return {r, t.GetContent()};
}

RawHttpResponder::Reply OnePiece(const std::string& bytes) {
    return {{bytes}, 0, false};
}

// Splits bytes into pieces of n so the client meets every boundary.
RawHttpResponder::Reply Trickle(const std::string& bytes, size_t n) {
    RawHttpResponder::Reply reply;
    for (size_t i = 0; i < bytes.size(); i += n)
        reply.pieces.push_back(bytes.substr(i, n));
    reply.pauseMs = 2;
    return reply;
}

} // namespace

TEST(HTTPTransferLoopback, ResponseTable) {
    struct Case {
        const char* name;
        std::string response;
        int result;
        std::string content;
    } cases[] = {
        {"length", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", HTTP_RESULT_DONE, "hello"},
        {"length, extra bytes dropped", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
         HTTP_RESULT_DONE, "abc"},
        {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", HTTP_RESULT_DONE, ""},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
         HTTP_RESULT_DONE, "hello world"},
        {"chunked, upper-case hex",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
         HTTP_RESULT_DONE, "0123456789"},
        {"chunk extensions",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;a=b\r\nabc\r\n2 ; q\r\nde\r\n0;x\r\n\r\n",
         HTTP_RESULT_DONE, "abcde"},
        {"other coding decoded as chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nhi\r\n0\r\n\r\n", HTTP_RESULT_DONE, "hi"},
        {"identity read to close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n2\r\nhi\r\n",
         HTTP_RESULT_DONE, "2\r\nhi\r\n"},
        {"read to close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nuntil the end", HTTP_RESULT_DONE,
         "until the end"},
        {"header names in any case", "HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nabcd", HTTP_RESULT_DONE,
         "ab"},
        {"lower-case chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         HTTP_RESULT_DONE, "hello"},
        {"length past 31 bits", "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nabc",
         HTTP_RESULT_BAD_REPLY, ""},
        {"chunk size past 32 bits",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000005\r\nhello\r\n0\r\n\r\n",
         HTTP_RESULT_BAD_REPLY, ""},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", HTTP_RESULT_NOT_FOUND, ""},
        {"301 not followed", "HTTP/1.1 301 Moved\r\nLocation: /elsewhere\r\n\r\n", HTTP_RESULT_BAD_STATUS,
         ""},
        {"302", "HTTP/1.0 302 Found\r\n\r\n", HTTP_RESULT_BAD_STATUS, ""},
        {"500", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", HTTP_RESULT_BAD_STATUS, ""},
        {"503", "HTTP/1.1 503 Busy\r\n\r\n", HTTP_RESULT_BAD_STATUS, ""},
        {"closed before the length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhello",
         HTTP_RESULT_TRUNCATED, "hello"},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         HTTP_RESULT_TRUNCATED, "hel"},
        {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n",
         HTTP_RESULT_TRUNCATED, "hi"},
        {"chunk size not a number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhi\r\n0\r\n\r\n", HTTP_RESULT_TRUNCATED,
         ""},
        {"chunk longer than announced",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhiX\r\n0\r\n\r\n", HTTP_RESULT_TRUNCATED,
         "hi"},
        {"closed inside the headers", "HTTP/1.0 200 OK\r\nContent-Le", HTTP_RESULT_TRUNCATED, ""},
        {"nothing at all", "", HTTP_RESULT_TRUNCATED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome whole = FetchRaw(OnePiece(c.response));
        EXPECT_EQ(whole.result, c.result);
        if (c.result == HTTP_RESULT_DONE || c.result == HTTP_RESULT_TRUNCATED) {
            EXPECT_EQ(whole.content, c.content);
        }
        // The same bytes in small pieces: every line and chunk boundary falls between reads.
        Outcome trickled = FetchRaw(Trickle(c.response, 3));
        EXPECT_EQ(trickled.result, c.result);
        if (c.result == HTTP_RESULT_DONE || c.result == HTTP_RESULT_TRUNCATED) {
            EXPECT_EQ(trickled.content, c.content);
        }
    }
}

TEST(HTTPTransferLoopback, LimitsEndTheTransferWithAnError) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nhello world")));
    HTTPTransfer t;
    t.SetMaxContentLength(10);
    t.Get(server.Url("/f"));
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY), HTTP_RESULT_BAD_REPLY);

    // A header that never ends is cut off at its limit instead of being buffered without end.
    std::string endless = "HTTP/1.0 200 OK\r\nX-Long: " + std::string(200000, 'x');
    Outcome o = FetchRaw(OnePiece(endless));
    EXPECT_EQ(o.result, HTTP_RESULT_BAD_REPLY);
}

TEST(HTTPTransferLoopback, LargeBodyArrivesWhole) {
    std::string body;
    for (int i = 0; i < 100000; ++i)
        body += char('a' + i % 26);
    Outcome o = FetchRaw(OnePiece("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body));
    EXPECT_EQ(o.result, HTTP_RESULT_DONE);
    EXPECT_EQ(o.content, body);
}

TEST(HTTPTransferLoopback, RequestBytes) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n")));
    HTTPTransfer t;
    t.Get(server.Url("/a/b?c=1"));
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY), HTTP_RESULT_DONE);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0],
              "GET /a/b?c=1 HTTP/1.0\r\nUser-Agent: Mozilla/4.0 (compatible; tarnwick)\r\n"
              "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(HTTPTransferLoopback, ReportRequestIsSentUnchanged) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")));
    const std::string request = "POST /crash HTTP/1.0\r\nContent-Length: 4\r\n\r\n";
    HTTPTransfer::SetReportHost("127.0.0.1:" + std::to_string(server.Port()));
    HTTPTransfer::SendReportRequest(request);
    HTTPTransfer& t = HTTPTransfer::ReportTransfer();
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY), HTTP_RESULT_DONE);
    EXPECT_EQ(t.GetContent(), "ok");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], request);
    t.Reset();
    HTTPTransfer::SetReportHost("");
}

TEST(HTTPTransferLoopback, AbortEndsAWaitingTransfer) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start({{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\npart"}, 0, true}));
    HTTPTransfer t;
    t.Get(server.Url());
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(t.GetResultCode(), HTTP_RESULT_BUSY);
    t.Abort();
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY), HTTP_RESULT_ABORTED);
}

TEST(HTTPTransferLoopback, RefusedConnection) {
    HTTPTransfer t;
    t.Get("http://127.0.0.1:" + std::to_string(RawHttpResponder::UnusedPort()) + "/");
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY),
              HTTP_RESULT_CONNECT_FAILED);
}

TEST(HTTPTransferLoopback, ResetWhileRunningReturnsToIdle) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start({{"HTTP/1.0 200 OK\r\n"}, 0, true}));
    HTTPTransfer t;
    t.Get(server.Url());
    t.Reset();
    EXPECT_EQ(t.GetResultCode(), HTTP_RESULT_IDLE);
    EXPECT_EQ(t.GetContent(), "");
}

namespace {

// Keeps what a recording run writes and hands it back in a playing run.
class TapeLink : public HTTPDemoHost {
public:
    bool playing = false, recording = false;
    std::vector<std::tuple<int, int, std::string>> tape;
    size_t next = 0;
    bool IsPlayingDemo() override { return playing; }
    bool IsRecordingDemo() override { return recording; }
    // Every question comes at an update of its own.
    int updates = 0;
    int GetUpdateCount() override { return ++updates; }
    bool TakeTransferRecord(int id, int& result, std::string& content) override {
        if (next >= tape.size() || std::get<0>(tape[next]) != id) return false;
        result = std::get<1>(tape[next]);
        content = std::get<2>(tape[next]);
        ++next;
        return true;
    }
    void WriteTransferRecord(int id, int result, const std::string& content) override {
        tape.emplace_back(id, result, content);
    }
};

struct LinkGuard {
    explicit LinkGuard(HTTPDemoHost* l) { SetHTTPDemoHost(l); }
    ~LinkGuard() { SetHTTPDemoHost(nullptr); }
};

} // namespace

TEST(HTTPTransferLoopback, RecordedResultsReplayWithoutANetwork) {
    TapeLink link;
    LinkGuard guard(&link);
    int recordedId = 0;
    {
        RawHttpResponder server;
        ASSERT_TRUE(server.Start(OnePiece("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody")));
        link.recording = true;
        HTTPTransfer t;
        t.Get(server.Url());
        recordedId = t.GetTransferId();
        EXPECT_EQ(PollUntilFinal([&] { return t.GetResultCode(); }, HTTP_RESULT_BUSY), HTTP_RESULT_DONE);
        EXPECT_EQ(t.GetContent(), "body");
        link.recording = false;
    }
    ASSERT_FALSE(link.tape.empty());
    EXPECT_EQ(link.tape.back(), std::make_tuple(recordedId, int(HTTP_RESULT_DONE), std::string("body")));
    for (auto& r : link.tape)
        EXPECT_EQ(std::get<0>(r), recordedId);

    // Playback: the ids are remapped by creation order, so renumber the tape to the new transfer.
    link.playing = true;
    HTTPTransfer replay;
    replay.Get("http://127.0.0.1:" + std::to_string(RawHttpResponder::UnusedPort()) + "/");
    for (auto& r : link.tape)
        std::get<0>(r) = replay.GetTransferId();
    replay.WaitFinish();
    EXPECT_EQ(replay.GetResultCode(), HTTP_RESULT_DONE);
    EXPECT_EQ(replay.GetContent(), "body");
}

// --- The client over the system HTTP stack ---

namespace {

Outcome WinInetFetch(const std::string& url) {
    WinInetHTTPTransfer t;
    t.Get(url);
    int r = PollUntilFinal([&] { return t.GetResult(); }, WININET_RESULT_BUSY);
    return {r, t.GetContent()};
}

} // namespace

TEST(WinInetHTTPTransferLoopback, ResponseTable) {
    struct Case {
        const char* name;
        std::string response;
        int result;
        std::string content;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
         WININET_RESULT_DONE, "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;e=1\r\nabc\r\n0\r\n\r\n",
         WININET_RESULT_DONE, "abc"},
        {"read to close", "HTTP/1.0 200 OK\r\n\r\nto the end", WININET_RESULT_DONE, "to the end"},
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", WININET_RESULT_NOT_FOUND, ""},
        {"301 not followed",
         "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n",
         WININET_RESULT_BAD_STATUS, ""},
        {"500", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", WININET_RESULT_BAD_STATUS, ""},
        {"closed before the length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello",
         WININET_RESULT_READ_FAILED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpResponder server;
        ASSERT_TRUE(server.Start(OnePiece(c.response)));
        Outcome o = WinInetFetch(server.Url("/w"));
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.content, c.content);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(WinInetHTTPTransferLoopback, CredentialsInTheUrlArriveAsBasicAuth) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")));
    Outcome o = WinInetFetch("http://alice:s3cret@127.0.0.1:" + std::to_string(server.Port()) + "/private");
    EXPECT_EQ(o.result, WININET_RESULT_DONE);
    EXPECT_EQ(o.content, "ok");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string req = server.Requests()[0];
    EXPECT_EQ(req.rfind("GET /private HTTP/1.1\r\n", 0), 0u) << req;
    // base64("alice:s3cret")
    EXPECT_NE(req.find("\r\nAuthorization: Basic YWxpY2U6czNjcmV0\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: Mozilla/4.0 (compatible; Opera 4.0)\r\n"), std::string::npos) << req;
}

TEST(WinInetHTTPTransferLoopback, NoCredentialsNoAuthorization) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")));
    Outcome o = WinInetFetch(server.Url("/open"));
    EXPECT_EQ(o.result, WININET_RESULT_DONE);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].find("Authorization:"), std::string::npos);
}

TEST(WinInetHTTPTransferLoopback, RefusedConnectionIsARequestThatCouldNotBeSent) {
    Outcome o = WinInetFetch("http://127.0.0.1:" + std::to_string(RawHttpResponder::UnusedPort()) + "/");
    EXPECT_EQ(o.result, WININET_RESULT_BAD_STATUS);
}

TEST(WinInetHTTPTransferLoopback, AbortEndsAWaitingTransfer) {
    RawHttpResponder server;
    ASSERT_TRUE(server.Start({{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart"}, 0, true}));
    WinInetHTTPTransfer t;
    t.Get(server.Url());
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    t.Abort();
    EXPECT_EQ(PollUntilFinal([&] { return t.GetResult(); }, WININET_RESULT_BUSY), WININET_RESULT_FAILED);
}

TEST(WinInetHTTPTransferLoopback, HttpsNeverFallsBackToPlainText) {
    // The server speaks plain HTTP: the TLS handshake fails and no body is taken.
    RawHttpResponder server;
    ASSERT_TRUE(server.Start(OnePiece("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret")));
    Outcome o = WinInetFetch("https://127.0.0.1:" + std::to_string(server.Port()) + "/");
    EXPECT_EQ(o.result, WININET_RESULT_BAD_STATUS);
    EXPECT_EQ(o.content, "");
}
