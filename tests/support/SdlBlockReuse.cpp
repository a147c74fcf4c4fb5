#include "tests/support/SdlBlockReuse.h"

#include <SDL.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace Sorvan::Test {

namespace {

struct Reuse {
    SDL_malloc_func malloc = nullptr;
    SDL_calloc_func calloc = nullptr;
    SDL_realloc_func realloc = nullptr;
    SDL_free_func free = nullptr;
    std::mutex mutex;
    std::unordered_map<void*, size_t> sizes;    // every block handed out here, by its size
    std::deque<std::pair<void*, size_t>> freed; // freed blocks, the latest at the back
    static constexpr size_t kMostKept = 4096;
};

Reuse& State() {
    static Reuse r;
    return r;
}

void* Take(size_t size) {
    Reuse& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.freed.rbegin(); it != r.freed.rend(); ++it)
        if (it->second == size) {
            void* p = it->first;
            r.freed.erase(std::next(it).base());
            return p;
        }
    void* p = r.malloc(size ? size : 1);
    if (p) r.sizes[p] = size;
    return p;
}

void* SDLCALL Malloc(size_t size) {
    return Take(size);
}

void* SDLCALL Calloc(size_t count, size_t size) {
    void* p = Take(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* SDLCALL Realloc(void* p, size_t size) {
    if (!p) return Take(size);
    Reuse& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.sizes.find(p);
    if (it == r.sizes.end()) return r.realloc(p, size);
    void* moved = r.realloc(p, size ? size : 1);
    if (!moved) return nullptr;
    r.sizes.erase(it);
    r.sizes[moved] = size;
    return moved;
}

void SDLCALL Free(void* p) {
    if (!p) return;
    Reuse& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.sizes.find(p);
    if (it == r.sizes.end()) {
        r.free(p);
        return;
    }
    r.freed.emplace_back(p, it->second);
    if (r.freed.size() > Reuse::kMostKept) {
        r.sizes.erase(r.freed.front().first);
        r.free(r.freed.front().first);
        r.freed.pop_front();
    }
}

} // namespace

SdlBlockReuse::SdlBlockReuse() {
    Reuse& r = State();
    SDL_GetMemoryFunctions(&r.malloc, &r.calloc, &r.realloc, &r.free);
    SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free);
}

SdlBlockReuse::~SdlBlockReuse() {
    Reuse& r = State();
    SDL_SetMemoryFunctions(r.malloc, r.calloc, r.realloc, r.free);
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& [p, size] : r.freed) {
        r.sizes.erase(p);
        r.free(p);
    }
    r.freed.clear();
    // Blocks SDL still holds came from the C library and go back to it through the allocator put back.
    r.sizes.clear();
}

} // namespace Sorvan::Test
