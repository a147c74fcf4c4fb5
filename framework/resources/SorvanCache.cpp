#include "framework/resources/SorvanCache.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace Sorvan {

namespace {

class NoService : public SorvanCacheTransport {
public:
    bool OpenInfo(uint8_t*) override { return false; }
    int32_t Send(int, uint8_t*, size_t) override { return 0; }
    bool OpenReply(int32_t, size_t, std::vector<uint8_t>&) override { return false; }
};

// A block handed out to a caller: a request block made by AllocData (the caller's pointer is 772 bytes
// into it) or a fetched reply.
struct HandedOut {
    bool mRequest = false;
    std::unique_ptr<uint8_t[]> mRequestBlock;
    size_t mRequestSize = 0;
    std::vector<uint8_t> mReply;
};

struct ClientState {
    std::mutex mMapLock;
    std::map<const uint8_t*, HandedOut> mHandedOut;
    // Requests reach the service one at a time, as messages to its window would.
    std::mutex mSendLock;
    std::atomic<bool> mConnected{false};
    SorvanCacheTransport* mTransport = nullptr;
    SorvanCacheTransport* mNextTransport = nullptr;
    int32_t mServiceWindow = 0;
};

ClientState& State() {
    static ClientState state;
    return state;
}

uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The fields are fixed-size and end in a NUL, so longer names and keys would overrun them.
bool FitsFields(const std::string& name, const std::string& key) {
    return name.size() < kSorvanCacheNameSize && key.size() < kSorvanCacheKeySize;
}

void FillHeader(uint8_t* block, const std::string& name, const std::string& key, uint32_t length) {
    std::memset(block, 0, kSorvanCacheHeaderSize);
    std::memcpy(block, name.data(), name.size());
    std::memcpy(block + kSorvanCacheNameSize, key.data(), key.size());
    WriteLE32(block + kSorvanCacheLengthOffset, length);
}

int32_t SendRequest(int request, uint8_t* block, size_t size) {
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mSendLock);
    return s.mTransport->Send(request, block, size);
}

struct AutoStart {
    AutoStart() { SorvanCacheInit(); }
    ~AutoStart() { SorvanCacheShutdown(); }
} sAutoStart;

} // namespace

SorvanCacheTransport* SorvanCacheNoService() {
    static NoService none;
    return &none;
}

void SorvanCacheSetTransport(SorvanCacheTransport* transport) {
    State().mNextTransport = transport;
}

void SorvanCacheInit() {
    ClientState& s = State();
    s.mConnected = false;
    s.mTransport = s.mNextTransport ? s.mNextTransport : SorvanCacheNoService();
    uint8_t info[kSorvanCacheInfoSize] = {};
    if (!s.mTransport->OpenInfo(info)) return;
    s.mServiceWindow = static_cast<int32_t>(ReadLE32(info + 4));
    s.mConnected = true;
}

void SorvanCacheShutdown() {
    ClientState& s = State();
    s.mConnected = false;
    std::lock_guard<std::mutex> lock(s.mMapLock);
    s.mHandedOut.clear();
}

bool SorvanCacheIsConnected() {
    return State().mConnected;
}

bool SorvanCacheHasData(const std::string& name, const std::string& key) {
    if (!SorvanCacheIsConnected() || !FitsFields(name, key)) return false;
    uint8_t block[kSorvanCacheHeaderSize];
    FillHeader(block, name, key, 0);
    return SendRequest(SORVANCACHE_QUERY, block, sizeof block) != 0;
}

bool SorvanCacheGetData(const std::string& name, const std::string& key, const uint8_t** data,
                        uint32_t* length) {
    *data = nullptr;
    if (!SorvanCacheIsConnected() || !FitsFields(name, key)) return false;
    uint8_t block[kSorvanCacheHeaderSize];
    FillHeader(block, name, key, 0);
    int32_t number = SendRequest(SORVANCACHE_QUERY, block, sizeof block);
    if (number == 0) return false;
    *length = ReadLE32(block + kSorvanCacheLengthOffset);
    HandedOut entry;
    try {
        if (!State().mTransport->OpenReply(number, *length, entry.mReply)) return false;
        if (entry.mReply.size() < *length) return false;
        // An empty reply still gets an address of its own, so it can be released like any other.
        if (entry.mReply.empty()) entry.mReply.push_back(0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t* pointer = entry.mReply.data();
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mMapLock);
    s.mHandedOut.emplace(pointer, std::move(entry));
    *data = pointer;
    return true;
}

void SorvanCacheReleaseData(const uint8_t* data) {
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mMapLock);
    auto it = s.mHandedOut.find(data);
    if (it != s.mHandedOut.end() && !it->second.mRequest) s.mHandedOut.erase(it);
}

uint8_t* SorvanCacheAllocData(const std::string& name, const std::string& key, size_t length) {
    if (!SorvanCacheIsConnected() || !FitsFields(name, key)) return nullptr;
    if (length > std::numeric_limits<uint32_t>::max() - kSorvanCacheHeaderSize) return nullptr;
    HandedOut entry;
    entry.mRequest = true;
    entry.mRequestSize = kSorvanCacheHeaderSize + length;
    entry.mRequestBlock.reset(new (std::nothrow) uint8_t[entry.mRequestSize]());
    if (!entry.mRequestBlock) return nullptr;
    FillHeader(entry.mRequestBlock.get(), name, key, static_cast<uint32_t>(length));
    uint8_t* pointer = entry.mRequestBlock.get() + kSorvanCacheHeaderSize;
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mMapLock);
    s.mHandedOut.emplace(pointer, std::move(entry));
    return pointer;
}

namespace {

// The request block behind a pointer from AllocData; null for any other pointer.
uint8_t* RequestBlockOf(uint8_t* data, size_t* size) {
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mMapLock);
    auto it = s.mHandedOut.find(data);
    if (it == s.mHandedOut.end() || !it->second.mRequest) return nullptr;
    *size = it->second.mRequestSize;
    return it->second.mRequestBlock.get();
}

} // namespace

bool SorvanCacheSubmitData(uint8_t* data) {
    size_t size = 0;
    uint8_t* block = RequestBlockOf(data, &size);
    if (!block || !SorvanCacheIsConnected()) return false;
    if (SendRequest(SORVANCACHE_STORE, block, size) == -1) {
        State().mConnected = false;
        return false;
    }
    return true;
}

void SorvanCacheFreeData(uint8_t* data) {
    ClientState& s = State();
    std::lock_guard<std::mutex> lock(s.mMapLock);
    auto it = s.mHandedOut.find(data);
    if (it != s.mHandedOut.end() && it->second.mRequest) s.mHandedOut.erase(it);
}

void SorvanCacheSetString(const std::string& value, const std::string& name, const std::string& key) {
    uint8_t* data = SorvanCacheAllocData(name, key, value.size() + 1);
    if (!data) return;
    std::memcpy(data, value.c_str(), value.size() + 1);
    size_t size = 0;
    if (uint8_t* block = RequestBlockOf(data, &size)) SendRequest(SORVANCACHE_STRING, block, size);
    SorvanCacheFreeData(data);
}

bool SorvanCacheDiscardData(const std::string& name, const std::string& key) {
    if (!SorvanCacheIsConnected() || !FitsFields(name, key)) return false;
    uint8_t block[kSorvanCacheHeaderSize];
    FillHeader(block, name, key, 0);
    return SendRequest(SORVANCACHE_DISCARD, block, sizeof block) != 0;
}

std::string SorvanCacheKey(const std::string& prefix, const std::string& kind) {
    return kind == "*" ? kind : prefix + kind;
}

void SorvanCacheWriteBytes(const void* source, uint8_t*& cursor, size_t n) {
    if (n) std::memcpy(cursor, source, n);
    cursor += n;
}

void SorvanCacheWriteString(uint8_t*& cursor, const std::string& value) {
    WriteLE32(cursor, static_cast<uint32_t>(value.size()));
    cursor += 4;
    SorvanCacheWriteBytes(value.data(), cursor, value.size());
}

bool SorvanCacheReadBytes(void* destination, const uint8_t*& cursor, const uint8_t* end, size_t n) {
    if (static_cast<size_t>(end - cursor) < n) return false;
    if (n) std::memcpy(destination, cursor, n);
    cursor += n;
    return true;
}

bool SorvanCacheReadString(const uint8_t*& cursor, const uint8_t* end, std::string& value) {
    if (end - cursor < 4) return false;
    uint32_t length = ReadLE32(cursor);
    if (static_cast<size_t>(end - cursor) - 4 < length) return false;
    value.assign(reinterpret_cast<const char*>(cursor + 4), length);
    cursor += 4 + static_cast<size_t>(length);
    return true;
}

} // namespace Sorvan
