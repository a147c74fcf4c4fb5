// A plug-in module's image from outside: the import walker reads only inside it, and patches at most
// the one 4-byte entry it returns the former value of.
#include "game/online/FlashCursor.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the input's size, so any read past it is caught.
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(image.get(), data, size);
    Sorvan::Platform::LoadedModule module{"npswf32.dll", image.get(), size, false};
    Sorvan::PatchPe32Import(module, "USER32.DLL", "SetCursor", 0xA5A5A5A5);
    size_t first = size, last = 0;
    for (size_t i = 0; i < size; ++i)
        if (image[i] != data[i]) {
            if (first == size) first = i;
            last = i;
        }
    if (first != size && last - first >= 4) std::abort();
    return 0;
}
