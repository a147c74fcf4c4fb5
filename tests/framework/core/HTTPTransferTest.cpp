#include "framework/core/HTTPTransfer.h"
#include "framework/core/WinInetHTTPTransfer.h"

#include <gtest/gtest.h>

#include <deque>
#include <tuple>

using namespace Sorvan;

TEST(HTTPTransfer, ResolveRelativeURLTable) {
    struct Case {
        const char *base, *url, *expected;
    } cases[] = {
        {"http://a.com/x/y.txt", "http://b.com/z", "http://b.com/z"},
        {"http://a.com/x/y.txt", "/z.txt", "http://a.com/z.txt"},
        {"http://a.com", "/z.txt", "http://a.com/z.txt"},
        {"http://a.com/x/y.txt", "z.txt", "http://a.com/x/z.txt"},
        {"http://a.com", "z.txt", "http://a.com/z.txt"},
        {"https://a.com/q", "HTTP://c/",
         "https://a.com/HTTP://c/"}, // only the exact lower-case prefix is absolute
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativeURL(c.base, c.url), c.expected) << c.base << " + " << c.url;
}

namespace {

// Plays back recorded results; records what a recording run writes.
class FakeDemoLink : public HTTPDemoHost {
public:
    bool playing = false, recording = false;
    std::deque<std::tuple<int, int, std::string>> due; // id, result, content
    std::vector<std::tuple<int, int, std::string>> written;
    bool IsPlayingDemo() override { return playing; }
    bool IsRecordingDemo() override { return recording; }
    // Every question comes at an update of its own.
    int updates = 0;
    int GetUpdateCount() override { return ++updates; }
    bool TakeTransferRecord(int id, int& result, std::string& content) override {
        if (due.empty() || std::get<0>(due.front()) != id) return false;
        result = std::get<1>(due.front());
        content = std::get<2>(due.front());
        due.pop_front();
        return true;
    }
    void WriteTransferRecord(int id, int result, const std::string& content) override {
        written.emplace_back(id, result, content);
    }
};

struct LinkGuard {
    explicit LinkGuard(HTTPDemoHost* l) { SetHTTPDemoHost(l); }
    ~LinkGuard() { SetHTTPDemoHost(nullptr); }
};

} // namespace

TEST(HTTPTransfer, UrlIsSplitIntoHostPortAndPath) {
    FakeDemoLink link;
    link.playing = true; // no thread, no network
    LinkGuard guard(&link);
    struct Case {
        const char* url;
        const char *protocol, *host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.test:8080/a/b", "http", "example.test", 8080, "/a/b"},
        {"example.test:8080/a/b", "", "example.test", 8080, "/a/b"},
        {"http://example.test", "http", "example.test", 80, "/"},
        {"http://h/", "http", "h", 80, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer t;
        t.Get(c.url);
        EXPECT_EQ(t.GetProtocol(), c.protocol) << c.url;
        EXPECT_EQ(t.GetHost(), c.host) << c.url;
        EXPECT_EQ(t.GetPort(), c.port) << c.url;
        EXPECT_EQ(t.GetPath(), c.path) << c.url;
        EXPECT_EQ(t.GetResultCode(), HTTP_RESULT_BUSY);
    }
}

TEST(HTTPTransfer, PlaybackWaitsForItsOwnRecord) {
    FakeDemoLink link;
    link.playing = true;
    LinkGuard guard(&link);
    HTTPTransfer a, b;
    a.Get("http://x/1");
    b.Get("http://x/2");
    EXPECT_EQ(a.GetContent(), "");
    link.due.emplace_back(b.GetTransferId(), HTTP_RESULT_DONE, "second");
    EXPECT_EQ(a.GetResultCode(), HTTP_RESULT_BUSY); // the due record is b's
    EXPECT_EQ(b.GetResultCode(), HTTP_RESULT_DONE);
    EXPECT_EQ(b.GetContent(), "second");
    link.due.emplace_back(a.GetTransferId(), HTTP_RESULT_NOT_FOUND, "");
    a.WaitFinish(); // ends once the recorded final result arrives
    EXPECT_EQ(a.GetResultCode(), HTTP_RESULT_NOT_FOUND);
}

TEST(HTTPTransfer, TransferIdsFollowCreationAndRequests) {
    HTTPTransfer a;
    HTTPTransfer b;
    EXPECT_EQ(b.GetTransferId(), a.GetTransferId() + 1);
    a.Reset();
    EXPECT_EQ(a.GetTransferId(), b.GetTransferId() + 1);
}

TEST(WinInetHTTPTransfer, UrlParsingTable) {
    struct Case {
        const char* url;
        bool malformed;
        const char *scheme, *user, *password, *host;
        int port;
        const char* path;
    } cases[] = {
        {"https://h.test/a", false, "https", "", "", "h.test", 443, "/a"},
        {"http://u:p@h.test:81/x", false, "http", "u", "p", "h.test", 81, "/x"},
        {"http://u:p@h.test", false, "http", "u", "p", "h.test", 80, ""},
        {"http://a:1:2/x", true, "", "", "", "", 0, ""},
        {"http://u@h/x", true, "", "", "", "", 0, ""},
        {"http://u:p:q@h/x", true, "", "", "", "", 0, ""},
    };
    for (const Case& c : cases) {
        WinInetHTTPTransfer t;
        t.Get(c.url);
        if (c.malformed) {
            EXPECT_EQ(t.GetResult(), WININET_RESULT_BAD_URL) << c.url;
            continue;
        }
        EXPECT_EQ(t.GetScheme(), c.scheme) << c.url;
        EXPECT_EQ(t.GetUserName(), c.user) << c.url;
        EXPECT_EQ(t.GetPassword(), c.password) << c.url;
        EXPECT_EQ(t.GetHost(), c.host) << c.url;
        EXPECT_EQ(t.GetPort(), c.port) << c.url;
        EXPECT_EQ(t.GetPath(), c.path) << c.url;
        t.Abort();
    }
}
