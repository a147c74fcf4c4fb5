#pragma once
#include "framework/resources/SorvanCache.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace SorvanTest {

// A resource-cache service held in memory: entries by (name, key), strings stored with request 2 kept
// apart, every request counted. Install() makes the client find it; the destructor switches back.
class InMemoryCacheService : public Sorvan::SorvanCacheTransport {
public:
    using Key = std::pair<std::string, std::string>;

    InMemoryCacheService() = default;
    ~InMemoryCacheService() override;
    InMemoryCacheService(const InMemoryCacheService&) = delete;
    InMemoryCacheService& operator=(const InMemoryCacheService&) = delete;

    // Points the client at this service and starts it.
    void Install();

    bool OpenInfo(uint8_t info[Sorvan::kSorvanCacheInfoSize]) override;
    int32_t Send(int request, uint8_t* block, size_t blockSize) override;
    bool OpenReply(int32_t number, size_t length, std::vector<uint8_t>& out) override;

    // Number of requests sent with this code.
    int Sent(int request) const;
    int SentTotal() const;

    std::map<Key, std::vector<uint8_t>> mEntries;
    std::map<Key, std::string> mStrings;
    bool mRefuseStores = false; // answer -1 to every store
    bool mFailReplies = false;  // reply blocks cannot be opened
    int32_t mServiceWindow = 0x1234;
    // The last request as it arrived: its code and its whole block.
    int mLastRequest = -1;
    std::vector<uint8_t> mLastBlock;

private:
    mutable std::mutex mLock;
    std::map<int, int> mSent;
    std::map<int32_t, std::vector<uint8_t>> mReplies;
    int32_t mNextReply = 1;
};

} // namespace SorvanTest
