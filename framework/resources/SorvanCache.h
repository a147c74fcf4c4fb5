#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Client of the outside resource-cache service, which keeps decoded resources between runs so a
// restarted program need not decode them again. Callers build their own keys and serialise their own
// data; without a service every query answers "not cached" and every store does nothing.
namespace Sorvan {

// Layout of a request block: name, key, data length, then the data of a store.
constexpr size_t kSorvanCacheNameSize = 256;
constexpr size_t kSorvanCacheKeySize = 512;
constexpr size_t kSorvanCacheLengthOffset = kSorvanCacheNameSize + kSorvanCacheKeySize; // 768
constexpr size_t kSorvanCacheHeaderSize = kSorvanCacheLengthOffset + 4;                 // 772

// The size of the service's own information block, read once when the client starts.
constexpr size_t kSorvanCacheInfoSize = 16;

enum SorvanCacheRequest : int {
    SORVANCACHE_QUERY = 0,   // reply: 0 not cached, else the number of the reply block
    SORVANCACHE_STORE = 1,   // reply: -1 refuses (the client switches itself off)
    SORVANCACHE_STRING = 2,  // store of a NUL-terminated string held in the data
    SORVANCACHE_DISCARD = 4, // reply: non-zero when done
};

// How the client reaches the service. The request block (header plus data) is handed over whole;
// the service may write the length field (the length of a fetch's reply) before it answers.
class SorvanCacheTransport {
public:
    virtual ~SorvanCacheTransport() = default;
    // Fills the service's information block; false when no service runs.
    virtual bool OpenInfo(uint8_t info[kSorvanCacheInfoSize]) = 0;
    virtual int32_t Send(int request, uint8_t* block, size_t blockSize) = 0;
    // Reply block `number`, `length` bytes of it; false when it is missing or shorter than that.
    virtual bool OpenReply(int32_t number, size_t length, std::vector<uint8_t>& out) = 0;
};

// The transport the client starts with: this platform has no cache service.
SorvanCacheTransport* SorvanCacheNoService();

// Replaces the transport (null: back to no service). Takes effect at the next SorvanCacheInit; the
// caller keeps ownership and keeps it alive until SorvanCacheShutdown.
void SorvanCacheSetTransport(SorvanCacheTransport* transport);

// Looks for the service (run once at start-up); without it the client stays off.
void SorvanCacheInit();
// Drops every block still handed out and switches the client off.
void SorvanCacheShutdown();

bool SorvanCacheIsConnected();
bool SorvanCacheHasData(const std::string& name, const std::string& key);
// The cached data, valid until SorvanCacheReleaseData. The length is set whenever the service has
// the entry, even when its reply block cannot be opened.
bool SorvanCacheGetData(const std::string& name, const std::string& key, const uint8_t** data,
                        uint32_t* length);
void SorvanCacheReleaseData(const uint8_t* data);
// Room for `length` bytes of a store; write them, then Submit and Free.
uint8_t* SorvanCacheAllocData(const std::string& name, const std::string& key, size_t length);
bool SorvanCacheSubmitData(uint8_t* data);
void SorvanCacheFreeData(uint8_t* data);
void SorvanCacheSetString(const std::string& value, const std::string& name, const std::string& key);
bool SorvanCacheDiscardData(const std::string& name, const std::string& key);
// The key of one kind of a loader's data ("DDImage5:" + kind); the kind "*" stands alone for every kind.
std::string SorvanCacheKey(const std::string& prefix, const std::string& kind);

// Cursor helpers for the callers' serialised data. Strings are a 32-bit little-endian length, then the bytes.
void SorvanCacheWriteBytes(const void* source, uint8_t*& cursor, size_t n);
void SorvanCacheWriteString(uint8_t*& cursor, const std::string& value);
// The reads stop at `end`: false, with nothing read and the cursor unmoved, when fewer bytes remain.
bool SorvanCacheReadBytes(void* destination, const uint8_t*& cursor, const uint8_t* end, size_t n);
bool SorvanCacheReadString(const uint8_t*& cursor, const uint8_t* end, std::string& value);

} // namespace Sorvan
