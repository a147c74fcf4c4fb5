// Reads arbitrary bytes as a demo file, then walks its record stream header by
// header: the parser must refuse or accept without reading past its input, and
// an accepted stream must keep its fields inside the bytes it holds.
#include "framework/app/DemoFile.h"
#include "fuzz/app/DemoStreamWalk.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    Sorvan::DemoFileContents demo;
    std::string error;
    if (!Sorvan::ParseDemoFile(file, "", demo, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (demo.mStream.empty() || demo.mProductVersion.size() > 255) std::abort();
    SorvanFuzz::WalkDemoStream(demo.mStream);
    return 0;
}
