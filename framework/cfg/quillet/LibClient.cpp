#include "framework/cfg/quillet/LibClient.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Quillet {

namespace {

std::atomic<ILibClient*> gCurrentClient{nullptr};
// The one message buffer of the process: a fatal error's text stays readable after the call, which never
// returns to its caller.
char gMessage[4096];

CLibClient& DefaultClient() {
    static CLibClient client;
    return client;
}

// Every block carries the client that made it, so it always goes back there.
struct BlockHeader {
    ILibClient* client;
    alignas(std::max_align_t) unsigned char pad[1];
};
constexpr size_t kHeaderSize = offsetof(BlockHeader, pad);

} // namespace

void* CLibClient::Alloc(size_t size) {
    void* block = std::malloc(size);
    if (block == nullptr) Error("Out of memory");
    return block;
}

void* CLibClient::Realloc(void* block, size_t size) {
    void* moved = std::realloc(block, size);
    if (moved == nullptr) Error("Out of memory");
    return moved;
}

void CLibClient::Free(void* block) {
    if (block != nullptr) std::free(block);
}

void CLibClient::Error(const char* message) {
    std::printf("Quillet Error: %s", message);
    std::fflush(stdout);
    std::exit(1);
}

ILibClient* GetLibClient() {
    ILibClient* client = gCurrentClient.load();
    return client != nullptr ? client : &DefaultClient();
}

ILibClient* SetLibClient(ILibClient* client) {
    ILibClient* previous = gCurrentClient.exchange(client);
    return previous != nullptr ? previous : &DefaultClient();
}

void* LibAlloc(size_t size) {
    ILibClient* client = GetLibClient();
    auto* raw = static_cast<unsigned char*>(client->Alloc(size + kHeaderSize));
    reinterpret_cast<BlockHeader*>(raw)->client = client;
    return raw + kHeaderSize;
}

void* LibRealloc(void* block, size_t size) {
    if (block == nullptr) return LibAlloc(size);
    auto* raw = static_cast<unsigned char*>(block) - kHeaderSize;
    ILibClient* client = reinterpret_cast<BlockHeader*>(raw)->client;
    raw = static_cast<unsigned char*>(client->Realloc(raw, size + kHeaderSize));
    reinterpret_cast<BlockHeader*>(raw)->client = client;
    return raw + kHeaderSize;
}

void LibFree(void* block) {
    if (block == nullptr) return;
    auto* raw = static_cast<unsigned char*>(block) - kHeaderSize;
    reinterpret_cast<BlockHeader*>(raw)->client->Free(raw);
}

void LibError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A message longer than the buffer is cut at its end; what happens to it is ours to choose, as long as
    // it does not overflow.
    std::vsnprintf(gMessage, sizeof(gMessage), format, args);
    va_end(args);
    GetLibClient()->Error(gMessage);
    std::abort(); // a client whose Error returns breaks the contract
}

char* LibStrDup(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(LibAlloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace Quillet
