#include "game/online/FlashCursor.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/LittleEndian.h"
#include "framework/core/StringUtil.h"
#include "platform/window/MessageIds.h"

#include <cctype>
#include <vector>

namespace Sorvan {

namespace {

uint32_t sOriginalSetCursor = 0;

// A PE32 image seen through bounds checks: every read names its offset and fails outside.
class PeImage {
public:
    explicit PeImage(const Platform::LoadedModule& module) : mModule(module) {}

    bool U16(uint64_t offset, uint32_t& value) const {
        if (!Inside(offset, 2)) return false;
        value = LoadLE16(mModule.base + offset);
        return true;
    }
    bool U32(uint64_t offset, uint32_t& value) const {
        if (!Inside(offset, 4)) return false;
        const uint8_t* p = mModule.base + offset;
        value = LoadLE32(p);
        return true;
    }
    // The NUL-terminated text at offset, at most limit characters; false when it runs off the image
    // or past the limit.
    bool Text(uint64_t offset, size_t limit, std::string& text) const {
        text.clear();
        for (uint64_t at = offset; Inside(at, 1); ++at) {
            const char c = static_cast<char>(mModule.base[at]);
            if (c == '\0') return true;
            if (text.size() == limit) return false;
            text += c;
        }
        return false;
    }

private:
    bool Inside(uint64_t offset, uint64_t bytes) const {
        return mModule.base && bytes <= mModule.size && offset <= mModule.size - bytes;
    }
    const Platform::LoadedModule& mModule;
};

// The data directory of imports: its relative address, or 0 when the image is not a PE32 image or
// has none.
uint32_t ImportDirectory(const PeImage& image) {
    uint32_t mz = 0, headers = 0, signature = 0, optionalSize = 0, magic = 0, count = 0, rva = 0, size = 0;
    if (!image.U16(0, mz) || mz != 0x5A4D || !image.U32(0x3C, headers)) return 0;
    if (!image.U32(headers, signature) || signature != 0x00004550) return 0;
    const uint64_t optional = uint64_t{headers} + 24;
    // The optional header must be the 32-bit one and reach the import directory (entry 1).
    if (!image.U16(uint64_t{headers} + 20, optionalSize) || optionalSize < 112) return 0;
    if (!image.U16(optional, magic) || magic != 0x10B) return 0;
    if (!image.U32(optional + 92, count) || count < 2) return 0;
    if (!image.U32(optional + 104, rva) || !image.U32(optional + 108, size) || size == 0) return 0;
    return rva;
}

} // namespace

std::string UndecoratedImportName(const std::string& name) {
    if (name.empty() || name[0] != '?') return name;
    const size_t at = name.find('@', 1);
    return name.substr(1, std::min<size_t>(at == std::string::npos ? std::string::npos : at - 1, 1023));
}

uint32_t PatchPe32Import(const Platform::LoadedModule& module, const char* dll, const char* function,
                         uint32_t replacement) {
    const PeImage image(module);
    const uint32_t directory = ImportDirectory(image);
    if (directory == 0) return 0;
    for (uint64_t descriptor = directory;; descriptor += 20) {
        uint32_t field[5];
        for (int i = 0; i < 5; ++i)
            if (!image.U32(descriptor + 4 * i, field[i])) return 0;
        if (!(field[0] | field[1] | field[2] | field[3] | field[4])) return 0;
        std::string dllName;
        if (field[0] == 0 || !image.Text(field[3], 1023, dllName) || !EqualNoCase(dllName, dll)) continue;
        for (uint64_t entry = 0;; entry += 4) {
            uint32_t nameEntry = 0, oldEntry = 0;
            if (!image.U32(field[0] + entry, nameEntry) || nameEntry == 0) break;
            if (nameEntry & 0x80000000u) continue; // imported by ordinal
            std::string name;
            if (!image.Text(uint64_t{nameEntry} + 2, 4095, name)) continue;
            if (!EqualNoCase(UndecoratedImportName(name), function)) continue;
            const uint64_t slot = uint64_t{field[4]} + entry;
            if (!image.U32(slot, oldEntry) || !Platform::WriteModuleWord(module, slot, replacement)) continue;
            return oldEntry;
        }
    }
}

// The plug-in is a 32-bit Windows module, never loaded in this process: the search finds nothing here,
// and the patch is exercised on images in memory.
void InstallFlashCursorHook() {
    if (sOriginalSetCursor) return;
    std::vector<Platform::LoadedModule> modules;
    if (!Platform::ListLoadedModules(modules)) return;
    if (modules.size() > 1024) modules.resize(1024);
    for (const Platform::LoadedModule& module : modules) {
        if (module.path.size() > 260) continue; // a path the loader could not have handed over
        std::string lower = LowerCase(module.path);
        if (lower.find("npswf32.dll") == std::string::npos) continue;
        sOriginalSetCursor = PatchPe32Import(module, "USER32.DLL", "SetCursor", FlashCursorHookEntry());
        return;
    }
}

CursorHandle FlashSetCursorHook(CursorHandle cursor) {
    const int kind = cursor == LoadSystemCursor(IDC_HAND) ? 1 : cursor == LoadSystemCursor(IDC_IBEAM) ? 3 : 0;
    if (gSorvanAppBase) gSorvanAppBase->SetCursorKind(kind);
    // The system's setter here is the window layer's; like the one the plug-in imported, it answers
    // with the cursor it replaced.
    CursorHandle former = GetCursor();
    SetCursor(cursor);
    return former;
}

uint32_t FlashCursorOriginalEntry() {
    return sOriginalSetCursor;
}

uint32_t FlashCursorHookEntry() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&FlashSetCursorHook));
}

void ResetFlashCursorHookForTests() {
    sOriginalSetCursor = 0;
}

} // namespace Sorvan
