#include "platform/os/ModuleList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace Sorvan::Platform {

namespace {

ModuleSource* gTestSource = nullptr;

} // namespace

bool ListLoadedModules(std::vector<LoadedModule>& out) {
    out.clear();
    if (gTestSource) return gTestSource->List(out);
    return true; // no image of that format is ever mapped here
}

void SetModuleSourceForTests(ModuleSource* source) {
    gTestSource = source;
}

bool WriteModuleWord(const LoadedModule& module, uint64_t offset, uint32_t value) {
    if (!module.base || module.size < 4 || offset > module.size - 4) return false;
    uint8_t* at = module.base + offset;
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (!module.protectedPages) {
        std::memcpy(at, bytes, 4);
        return true;
    }
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(at) & ~(page - 1);
    const size_t length = reinterpret_cast<uintptr_t>(at) + 4 - first;
    void* start = reinterpret_cast<void*>(first);
    if (mprotect(start, length, PROT_READ | PROT_WRITE) != 0) return false;
    std::memcpy(at, bytes, 4);
    mprotect(start, length, PROT_READ);
    return true;
}

} // namespace Sorvan::Platform
