#include "framework/resources/SorvanCache.h"
#include "tests/support/InMemoryCacheService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Sorvan;
using SorvanTest::InMemoryCacheService;

namespace {

// A service that is not running: its information block is missing, but every send is still counted.
class AbsentService : public InMemoryCacheService {
public:
    bool OpenInfo(uint8_t*) override { return false; }
};

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> v;
    for (int b : values)
        v.push_back(static_cast<uint8_t>(b));
    return v;
}

// Stores `data` under (name, key) the way callers do: alloc, write, submit, free.
bool Store(const std::string& name, const std::string& key, const std::vector<uint8_t>& data) {
    uint8_t* block = SorvanCacheAllocData(name, key, data.size());
    if (!block) return false;
    uint8_t* cursor = block;
    SorvanCacheWriteBytes(data.data(), cursor, data.size());
    bool ok = SorvanCacheSubmitData(block);
    SorvanCacheFreeData(block);
    return ok;
}

std::vector<uint8_t> Fetch(const std::string& name, const std::string& key, bool* found) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    *found = SorvanCacheGetData(name, key, &data, &length);
    std::vector<uint8_t> out;
    if (*found) out.assign(data, data + length);
    SorvanCacheReleaseData(data);
    return out;
}

} // namespace

TEST(SorvanCacheTest, WithoutServiceEveryCallAnswersNothingAndSendsNothing) {
    // The production transport: nothing runs on this platform.
    SorvanCacheShutdown();
    SorvanCacheSetTransport(nullptr);
    SorvanCacheInit();
    EXPECT_FALSE(SorvanCacheIsConnected());

    AbsentService absent;
    absent.Install();
    EXPECT_FALSE(SorvanCacheIsConnected());
    EXPECT_FALSE(SorvanCacheHasData("a.png", "k"));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint32_t length = 77;
    EXPECT_FALSE(SorvanCacheGetData("a.png", "k", &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(SorvanCacheAllocData("a.png", "k", 10), nullptr);
    EXPECT_FALSE(SorvanCacheDiscardData("a.png", "k"));
    SorvanCacheSetString("x", "a.png", "k");
    EXPECT_EQ(absent.SentTotal(), 0);
}

TEST(SorvanCacheTest, StoreFetchRoundTripWithTheBlockLayout) {
    InMemoryCacheService service;
    service.Install();
    ASSERT_TRUE(SorvanCacheIsConnected());

    std::vector<uint8_t> payload = Bytes({1, 2, 3, 0, 0xFF});
    ASSERT_TRUE(Store("images\\gem.png", "DDImage5:GetImage", payload));
    EXPECT_EQ(service.mLastRequest, SORVANCACHE_STORE);
    const std::vector<uint8_t>& b = service.mLastBlock;
    ASSERT_EQ(b.size(), 772u + payload.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "images\\gem.png");
    EXPECT_EQ(b[14], 0); // NUL-terminated, rest of the field zero
    EXPECT_EQ(b[255], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 256)), "DDImage5:GetImage");
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 768, b.begin() + 772), Bytes({5, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 772, b.end()), payload);

    EXPECT_TRUE(SorvanCacheHasData("images\\gem.png", "DDImage5:GetImage"));
    EXPECT_EQ(service.mLastBlock.size(), 772u); // a query carries no data
    EXPECT_FALSE(SorvanCacheHasData("images\\gem.png", "DDImage5:ResMan"));
    bool found = false;
    EXPECT_EQ(Fetch("images\\gem.png", "DDImage5:GetImage", &found), payload);
    EXPECT_TRUE(found);
    Fetch("images\\gem.png", "DDImage5:ResMan", &found);
    EXPECT_FALSE(found);

    EXPECT_TRUE(SorvanCacheDiscardData("images\\gem.png", "DDImage5:GetImage"));
    EXPECT_EQ(service.mLastRequest, SORVANCACHE_DISCARD);
    EXPECT_EQ(service.mLastBlock.size(), 772u);
    EXPECT_FALSE(SorvanCacheDiscardData("images\\gem.png", "DDImage5:GetImage"));
    EXPECT_FALSE(SorvanCacheHasData("images\\gem.png", "DDImage5:GetImage"));
}

TEST(SorvanCacheTest, SubmitOfAForeignPointerFailsWithoutSending) {
    InMemoryCacheService service;
    service.Install();
    ASSERT_TRUE(Store("f", "k", Bytes({9, 9})));
    const uint8_t* fetched = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(SorvanCacheGetData("f", "k", &fetched, &length));
    uint8_t* alloc = SorvanCacheAllocData("f", "k2", 8);
    ASSERT_NE(alloc, nullptr);
    uint8_t local[8] = {};
    int before = service.SentTotal();

    uint8_t* foreign[] = {local, alloc + 1, alloc - 772, const_cast<uint8_t*>(fetched), nullptr};
    for (uint8_t* p : foreign)
        EXPECT_FALSE(SorvanCacheSubmitData(p));
    EXPECT_EQ(service.SentTotal(), before);

    // Release and free only act on their own kind of pointer.
    SorvanCacheReleaseData(alloc);
    SorvanCacheFreeData(const_cast<uint8_t*>(fetched));
    EXPECT_EQ(fetched[0], 9);
    EXPECT_TRUE(SorvanCacheSubmitData(alloc));
    SorvanCacheFreeData(alloc);
    EXPECT_FALSE(SorvanCacheSubmitData(alloc));
    SorvanCacheReleaseData(fetched);
}

TEST(SorvanCacheTest, ARefusedStoreSwitchesTheClientOffForGood) {
    InMemoryCacheService service;
    service.Install();
    ASSERT_TRUE(Store("kept", "k", Bytes({7})));
    const uint8_t* held = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(SorvanCacheGetData("kept", "k", &held, &length));

    service.mRefuseStores = true;
    uint8_t* block = SorvanCacheAllocData("x", "k", 4);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(SorvanCacheSubmitData(block));
    EXPECT_FALSE(SorvanCacheIsConnected());
    SorvanCacheFreeData(block);

    service.mRefuseStores = false;
    int before = service.SentTotal();
    EXPECT_FALSE(SorvanCacheHasData("kept", "k"));
    EXPECT_EQ(SorvanCacheAllocData("kept", "k", 4), nullptr);
    EXPECT_FALSE(SorvanCacheDiscardData("kept", "k"));
    SorvanCacheSetString("v", "kept", "k");
    bool found = true;
    Fetch("kept", "k", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(service.SentTotal(), before);
    // Data handed out before stays valid until released.
    EXPECT_EQ(held[0], 7);
    SorvanCacheReleaseData(held);
}

TEST(SorvanCacheTest, NamesAndKeysMustFitTheirFields) {
    InMemoryCacheService service;
    service.Install();
    struct Case {
        size_t nameLength, keyLength;
        bool accepted;
    } cases[] = {{255, 1, true}, {256, 1, false}, {1000, 1, false}, {1, 511, true}, {1, 512, false}};
    for (const Case& c : cases) {
        std::string name(c.nameLength, 'n'), key(c.keyLength, 'k');
        int before = service.SentTotal();
        uint8_t* block = SorvanCacheAllocData(name, key, 1);
        EXPECT_EQ(block != nullptr, c.accepted) << c.nameLength << "/" << c.keyLength;
        if (block) {
            *block = 42;
            EXPECT_TRUE(SorvanCacheSubmitData(block));
            SorvanCacheFreeData(block);
        }
        EXPECT_EQ(SorvanCacheHasData(name, key), c.accepted);
        EXPECT_EQ(SorvanCacheDiscardData(name, key), c.accepted);
        SorvanCacheSetString("s", name, key);
        EXPECT_EQ(service.SentTotal() - before, c.accepted ? 4 : 0);
        if (c.accepted) {
            EXPECT_EQ(service.mStrings[std::make_pair(name, key)], "s");
        }
    }
}

TEST(SorvanCacheTest, ReplyBlockThatCannotBeOpenedStillReportsItsLength) {
    InMemoryCacheService service;
    service.Install();
    ASSERT_TRUE(Store("f", "k", std::vector<uint8_t>(300, 1)));
    service.mFailReplies = true;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_FALSE(SorvanCacheGetData("f", "k", &data, &length));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 300u);
}

TEST(SorvanCacheTest, EmptyEntryIsFoundWithLengthZero) {
    InMemoryCacheService service;
    service.Install();
    ASSERT_TRUE(Store("f", "k", {}));
    const uint8_t* data = nullptr;
    uint32_t length = 99;
    ASSERT_TRUE(SorvanCacheGetData("f", "k", &data, &length));
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(length, 0u);
    SorvanCacheReleaseData(data);
}

TEST(SorvanCacheTest, SetStringSendsTheValueWithItsNul) {
    InMemoryCacheService service;
    service.Install();
    SorvanCacheSetString("a\nbc", "img", "DDImage5:GetImage");
    EXPECT_EQ(service.mLastRequest, SORVANCACHE_STRING);
    const std::vector<uint8_t>& b = service.mLastBlock;
    ASSERT_EQ(b.size(), 772u + 5);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 768, b.end()), Bytes({5, 0, 0, 0, 'a', '\n', 'b', 'c', 0}));
    EXPECT_EQ(service.mStrings[std::make_pair(std::string("img"), std::string("DDImage5:GetImage"))],
              "a\nbc");
    EXPECT_TRUE(service.mEntries.empty());
}

TEST(SorvanCacheTest, CursorWritesAndReads) {
    uint8_t buffer[16];
    std::memset(buffer, 0xCC, sizeof buffer);
    uint8_t* cursor = buffer;
    SorvanCacheWriteString(cursor, "abcd");
    EXPECT_EQ(cursor - buffer, 8);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 9), Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd', 0xCC}));
    SorvanCacheWriteString(cursor, "");
    const uint32_t word = 0x01020304;
    SorvanCacheWriteBytes(&word, cursor, 4);
    EXPECT_EQ(cursor - buffer, 16);

    const uint8_t* in = buffer;
    std::string s = "old";
    ASSERT_TRUE(SorvanCacheReadString(in, buffer + 16, s));
    EXPECT_EQ(s, "abcd");
    ASSERT_TRUE(SorvanCacheReadString(in, buffer + 16, s));
    EXPECT_EQ(s, "");
    uint32_t back = 0;
    ASSERT_TRUE(SorvanCacheReadBytes(&back, in, buffer + 16, 4));
    EXPECT_EQ(back, word);
    EXPECT_FALSE(SorvanCacheReadBytes(&back, in, buffer + 16, 1));

    // A length reaching past the end, or a cut length word, reads nothing and keeps the cursor.
    for (size_t end = 0; end < 8; ++end) {
        const uint8_t* c = buffer;
        s = "keep";
        EXPECT_FALSE(SorvanCacheReadString(c, buffer + end, s)) << end;
        EXPECT_EQ(c, buffer);
        EXPECT_EQ(s, "keep");
    }
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    const uint8_t* c = huge;
    EXPECT_FALSE(SorvanCacheReadString(c, huge + sizeof huge, s));
}

TEST(SorvanCacheTest, TwoThreadsStoreAndFetchTheirOwnEntries) {
    InMemoryCacheService service;
    service.Install();
    auto work = [](int id, bool* ok) {
        for (int i = 0; i < 200; ++i) {
            std::string name = "t" + std::to_string(id) + "_" + std::to_string(i);
            std::vector<uint8_t> data(static_cast<size_t>(i % 17), static_cast<uint8_t>(id * 50 + i));
            bool found = false;
            if (!Store(name, "k", data) || Fetch(name, "k", &found) != data || !found) *ok = false;
        }
    };
    bool ok1 = true, ok2 = true;
    std::thread a(work, 1, &ok1), b(work, 2, &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
    EXPECT_EQ(service.mEntries.size(), 400u);
}
