#include "framework/core/HTTPReplyParser.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorvan {
namespace {

struct Outcome {
    int result;
    std::string content;
};

// Feeds the reply in pieces of `piece` bytes (0: all at once), then closes the connection when the
// parser still wants more.
Outcome Parse(const std::string& reply, size_t piece, uint64_t limit) {
    HTTPReplyParser parser(limit);
    int result = HTTP_RESULT_BUSY;
    size_t step = piece ? piece : reply.size() + 1;
    for (size_t at = 0; at < reply.size() && result == HTTP_RESULT_BUSY; at += step)
        result = parser.Feed(reply.data() + at, std::min(step, reply.size() - at));
    if (result == HTTP_RESULT_BUSY) result = parser.Close();
    return {result, parser.Content()};
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";

TEST(HTTPReplyParser, FramingAndLimits) {
    struct Case {
        const char* name;
        std::string reply;
        uint64_t limit;
        int result;
        std::string content;
    } cases[] = {
        {"length", kOk + "Content-Length: 5\r\n\r\nhello!", 100, HTTP_RESULT_DONE, "hello"},
        {"lower-case length", kOk + "content-length: 2\r\n\r\nabcd", 100, HTTP_RESULT_DONE, "ab"},
        {"spaced value", kOk + "CONTENT-LENGTH:\t 3 \r\n\r\nabcd", 100, HTTP_RESULT_DONE, "abc"},
        {"lower-case chunked", kOk + "transfer-encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 100,
         HTTP_RESULT_DONE, "abc"},
        {"identity in capitals", kOk + "Transfer-Encoding: IDENTITY\r\n\r\n3\r\nabc", 100, HTTP_RESULT_DONE,
         "3\r\nabc"},
        {"length at the limit", kOk + "Content-Length: 4\r\n\r\nabcd", 4, HTTP_RESULT_DONE, "abcd"},
        {"length past the limit", kOk + "Content-Length: 5\r\n\r\nabcde", 4, HTTP_RESULT_BAD_REPLY, ""},
        {"length past 31 bits", kOk + "Content-Length: 2147483648\r\n\r\nabc", 1u << 30,
         HTTP_RESULT_BAD_REPLY, ""},
        {"length past 64 bits", kOk + "Content-Length: 18446744073709551621\r\n\r\nabc", UINT64_MAX,
         HTTP_RESULT_BAD_REPLY, ""},
        {"negative length", kOk + "Content-Length: -5\r\n\r\nabc", 100, HTTP_RESULT_BAD_REPLY, ""},
        {"length not a number", kOk + "Content-Length: 12abc\r\n\r\nabc", 100, HTTP_RESULT_BAD_REPLY, ""},
        {"empty length", kOk + "Content-Length:\r\n\r\nabc", 100, HTTP_RESULT_BAD_REPLY, ""},
        {"chunk size past 32 bits", kOk + "Transfer-Encoding: chunked\r\n\r\n100000005\r\nhello\r\n0\r\n\r\n",
         1u << 30, HTTP_RESULT_BAD_REPLY, ""},
        {"chunk size past 64 bits",
         kOk + "Transfer-Encoding: chunked\r\n\r\n10000000000000005\r\nhello\r\n0\r\n\r\n", UINT64_MAX,
         HTTP_RESULT_BAD_REPLY, ""},
        {"chunks past the limit", kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
         4, HTTP_RESULT_BAD_REPLY, "abc"},
        {"chunks at the limit", kOk + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n1\r\nd\r\n0\r\n\r\n", 4,
         HTTP_RESULT_DONE, "abcd"},
        {"read to close past the limit", kOk + "\r\nabcde", 4, HTTP_RESULT_BAD_REPLY, ""},
        {"read to close at the limit", kOk + "\r\nabcd", 4, HTTP_RESULT_DONE, "abcd"},
        {"header at its limit",
         kOk + "X: " + std::string(HTTPReplyParser::kMaxHeaderBytes - 24, 'x') + "\r\n\r\nbody", 100,
         HTTP_RESULT_DONE, "body"},
        {"header past its limit",
         kOk + "X: " + std::string(HTTPReplyParser::kMaxHeaderBytes - 23, 'x') + "\r\n\r\nbody", 100,
         HTTP_RESULT_BAD_REPLY, ""},
        {"many headers past the limit",
         kOk +
             [] {
                 std::string h;
                 for (int i = 0; i < 10000; ++i)
                     h += "X-A: 12345\r\n";
                 return h;
             }() +
             "\r\nbody",
         100, HTTP_RESULT_BAD_REPLY, ""},
        {"endless header line", kOk + "X: " + std::string(1 << 20, 'x'), 100, HTTP_RESULT_BAD_REPLY, ""},
        {"endless chunk-size line", kOk + "Transfer-Encoding: chunked\r\n\r\n" + std::string(1 << 17, '0'),
         100, HTTP_RESULT_BAD_REPLY, ""},
        {"status 404", "HTTP/1.0 404 Not Found\r\n\r\n", 100, HTTP_RESULT_NOT_FOUND, ""},
        {"status 500", "HTTP/1.0 500 Oops\r\n\r\n", 100, HTTP_RESULT_BAD_STATUS, ""},
        {"closed in the headers", kOk + "Content-Len", 100, HTTP_RESULT_TRUNCATED, ""},
        {"line end split over pieces", kOk + "Content-Length: 1\r\n\r\nz", 100, HTTP_RESULT_DONE, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {size_t(0), size_t(1), size_t(2), size_t(256)}) {
            Outcome o = Parse(c.reply, piece, c.limit);
            EXPECT_EQ(o.result, c.result) << "pieces of " << piece;
            if (c.result == HTTP_RESULT_DONE) {
                EXPECT_EQ(o.content, c.content) << "pieces of " << piece;
            }
        }
    }
}

TEST(HTTPReplyParser, BytesAfterTheEndAreIgnored) {
    HTTPReplyParser parser(100);
    EXPECT_EQ(parser.Feed("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab", 40), HTTP_RESULT_DONE);
    EXPECT_EQ(parser.Feed("cd", 2), HTTP_RESULT_DONE);
    EXPECT_EQ(parser.Close(), HTTP_RESULT_DONE);
    EXPECT_EQ(parser.Content(), "ab");
    EXPECT_EQ(parser.GetContentLength(), 2u);
}

} // namespace
} // namespace Sorvan
