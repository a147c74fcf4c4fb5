// A linker map file and a crash text, both arbitrary: the first byte splits the input. Resolving must
// neither read outside either text nor lose what lies between the addresses it replaces.
#include "platform/crash/MapFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t split = data[0] * (size - 1) / 255 + 1;
    std::string map(reinterpret_cast<const char*>(data) + 1, split - 1);
    std::string text(reinterpret_cast<const char*>(data) + split, size - split);
    std::string out = Sorvan::Platform::ResolveMapAddresses(text, map);
    // Text without a single logical address comes back unchanged.
    if (text.find(':') == std::string::npos && out != text) std::abort();
    return 0;
}
