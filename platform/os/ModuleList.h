#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The executable images another system's loader mapped into this process (plug-ins in that
// format), and the one change the game makes in them: a 4-byte table entry. Linux maps none, so
// the list is empty; tests install a source of their own.
namespace Sorvan::Platform {

struct LoadedModule {
    std::string path;           // as the loader names it
    uint8_t* base = nullptr;    // the image's first byte
    size_t size = 0;            // bytes mapped from base; nothing outside is ever read or written
    bool protectedPages = true; // loader pages change through mprotect; false: plain memory
};

// The one seam: where the list comes from.
class ModuleSource {
public:
    virtual ~ModuleSource() = default;
    // False when the list cannot be read.
    virtual bool List(std::vector<LoadedModule>& out) = 0;
};

// The process's modules, in load order; false when they cannot be listed.
bool ListLoadedModules(std::vector<LoadedModule>& out);
// Null restores the system's list.
void SetModuleSourceForTests(ModuleSource* source);

// Writes value (little-endian) at base + offset. Protected pages are made writable for the write
// and read-only again after it. False, with nothing written, when the 4 bytes are not all inside
// the module or the protection change is refused.
bool WriteModuleWord(const LoadedModule& module, uint64_t offset, uint32_t value);

} // namespace Sorvan::Platform
