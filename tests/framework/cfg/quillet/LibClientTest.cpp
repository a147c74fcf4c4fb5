#include "framework/cfg/quillet/LibClient.h"

#include "tests/framework/cfg/quillet/QuilletTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quillet;

namespace {

// Counts what passes through, so tests see which client a block returns to.
class CountingClient : public ILibClient {
public:
    void* Alloc(size_t size) override {
        ++allocs;
        return std::malloc(size);
    }
    void* Realloc(void* block, size_t size) override {
        ++reallocs;
        return std::realloc(block, size);
    }
    void Free(void* block) override {
        ++frees;
        std::free(block);
    }
    void Error(const char* message) override { throw QuilletTest::FatalError(message); }
    int allocs = 0, reallocs = 0, frees = 0;
};

TEST(LibClient, BlocksReturnToTheClientThatMadeThem) {
    CountingClient first, second;
    ILibClient* original = SetLibClient(&first);
    void* a = LibAlloc(16);
    EXPECT_EQ(SetLibClient(&second), &first);
    a = LibRealloc(a, 64);
    void* b = LibAlloc(8);
    LibFree(a);
    LibFree(b);
    SetLibClient(original);
    EXPECT_EQ(first.allocs, 1);
    EXPECT_EQ(first.reallocs, 1);
    EXPECT_EQ(first.frees, 1);
    EXPECT_EQ(second.allocs, 1);
    EXPECT_EQ(second.frees, 1);
}

TEST(LibClient, ZeroByteBlocksAreDistinctAndFreeingNullDoesNothing) {
    void* a = LibAlloc(0);
    void* b = LibAlloc(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    LibFree(a);
    LibFree(b);
    LibFree(nullptr);
}

TEST(LibClient, ReallocKeepsContents) {
    auto* p = static_cast<char*>(LibAlloc(4));
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(LibRealloc(p, 4096));
    EXPECT_STREQ(p, "abc");
    LibFree(p);
}

TEST(LibClient, DefaultClientIsInstalledOnFirstUse) {
    ILibClient* current = GetLibClient();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(SetLibClient(current), current);
}

TEST(LibClient, ErrorFormatsAndLongMessagesAreCutToTheBuffer) {
    QuilletTest::ScopedThrowingClient client;
    try {
        LibError("limit %d of %s", 7, "rules");
        FAIL();
    } catch (const QuilletTest::FatalError& e) {
        EXPECT_STREQ(e.what(), "limit 7 of rules");
    }
    std::string huge(10000, 'x');
    try {
        LibError("%s", huge.c_str());
        FAIL();
    } catch (const QuilletTest::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(4095, 'x'));
    }
}

// The message is formatted into the process's one buffer: every error hands the client the same text
// area, whatever the depth of the call, and the text stays there after the call has been left.
class KeepingClient : public QuilletTest::ThrowingClient {
public:
    void Error(const char* message) override {
        kept.push_back(message);
        throw QuilletTest::FatalError(message);
    }
    std::vector<const char*> kept;
};

[[gnu::noinline]] void ErrorBelowAFrame(int depth) {
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth > 0) ErrorBelowAFrame(depth - 1);
    LibError("deep %d", int(frame[0]));
}

TEST(LibClient, ErrorsShareOneMessageBufferThatOutlivesTheCall) {
    KeepingClient client;
    ILibClient* previous = SetLibClient(&client);
    EXPECT_THROW(LibError("first %d", 1), QuilletTest::FatalError);
    EXPECT_THROW(ErrorBelowAFrame(3), QuilletTest::FatalError);
    SetLibClient(previous);
    ASSERT_EQ(client.kept.size(), 2u);
    ASSERT_EQ(client.kept[0], client.kept[1]);
    EXPECT_STREQ(client.kept[0], "deep 0");
}

TEST(LibClient, BaseExceptionHasEmptyText) {
    XLibException e;
    EXPECT_STREQ(e.GetText(), "");
}

} // namespace
