#include "tests/support/InMemoryCacheService.h"

#include <cstring>

namespace SorvanTest {

using namespace Sorvan;

namespace {

std::string Field(const uint8_t* p, size_t size) {
    size_t n = 0;
    while (n < size && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

uint32_t Length(const uint8_t* block) {
    const uint8_t* p = block + kSorvanCacheLengthOffset;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

InMemoryCacheService::~InMemoryCacheService() {
    SorvanCacheShutdown();
    SorvanCacheSetTransport(nullptr);
    SorvanCacheInit();
}

void InMemoryCacheService::Install() {
    SorvanCacheShutdown();
    SorvanCacheSetTransport(this);
    SorvanCacheInit();
}

bool InMemoryCacheService::OpenInfo(uint8_t info[kSorvanCacheInfoSize]) {
    std::memset(info, 0, kSorvanCacheInfoSize);
    std::memcpy(info + 4, &mServiceWindow, 4);
    return true;
}

int32_t InMemoryCacheService::Send(int request, uint8_t* block, size_t blockSize) {
    std::lock_guard<std::mutex> lock(mLock);
    ++mSent[request];
    mLastRequest = request;
    mLastBlock.assign(block, block + blockSize);
    if (blockSize < kSorvanCacheHeaderSize) return 0;
    Key key(Field(block, kSorvanCacheNameSize), Field(block + kSorvanCacheNameSize, kSorvanCacheKeySize));
    uint32_t length = Length(block);
    if (blockSize != kSorvanCacheHeaderSize + length) return 0;
    const uint8_t* data = block + kSorvanCacheHeaderSize;
    bool anyKind = key.second == "*";
    switch (request) {
    case SORVANCACHE_QUERY: {
        auto it = mEntries.end();
        if (anyKind) {
            for (auto e = mEntries.begin(); e != mEntries.end(); ++e)
                if (e->first.first == key.first) it = e;
        } else {
            it = mEntries.find(key);
        }
        if (it == mEntries.end()) return 0;
        uint32_t size = static_cast<uint32_t>(it->second.size());
        std::memcpy(block + kSorvanCacheLengthOffset, &size, 4);
        mReplies[mNextReply] = it->second;
        return mNextReply++;
    }
    case SORVANCACHE_STORE:
        if (mRefuseStores) return -1;
        mEntries[key].assign(data, data + length);
        return 1;
    case SORVANCACHE_STRING:
        mStrings[key] = Field(data, length);
        return 1;
    case SORVANCACHE_DISCARD: {
        size_t dropped = 0;
        for (auto e = mEntries.begin(); e != mEntries.end();) {
            if (e->first == key || (anyKind && e->first.first == key.first)) {
                e = mEntries.erase(e);
                ++dropped;
            } else {
                ++e;
            }
        }
        return dropped ? 1 : 0;
    }
    default:
        return 0;
    }
}

bool InMemoryCacheService::OpenReply(int32_t number, size_t length, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mReplies.find(number);
    if (mFailReplies || it == mReplies.end() || it->second.size() < length) return false;
    out.assign(it->second.begin(), it->second.begin() + static_cast<ptrdiff_t>(length));
    return true;
}

int InMemoryCacheService::Sent(int request) const {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mSent.find(request);
    return it == mSent.end() ? 0 : it->second;
}

int InMemoryCacheService::SentTotal() const {
    std::lock_guard<std::mutex> lock(mLock);
    int total = 0;
    for (auto& [code, n] : mSent)
        total += n;
    return total;
}

} // namespace SorvanTest
