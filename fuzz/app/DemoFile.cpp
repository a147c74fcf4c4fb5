// Reads arbitrary bytes as a demo file, then walks its record stream header by
// header: the parser must refuse or accept without reading past its input, and
// an accepted stream must keep its fields inside the bytes it holds.
#include "framework/app/DemoFile.h"
#include "framework/resources/Buffer.h"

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
    Sorvan::Buffer stream;
    stream.SetData(demo.mStream.data(), static_cast<int>(demo.mStream.size()));
    // Headers and the fixed-size payloads, as the input player reads them.
    for (int guard = 0; !stream.AtEnd() && guard < 100000; ++guard) {
        stream.ReadNumBits(4, false);
        bool shortForm = stream.ReadNumBits(1, false) == 1;
        int type = stream.ReadNumBits(shortForm ? 1 : 5, false);
        if (shortForm) {
            stream.ReadNumBits(type == 0 ? 12 : 4, true);
            continue;
        }
        switch (type) {
        case 0:
            stream.ReadNumBits(24, false);
            break;
        case 1:
            stream.ReadNumBits(1, false);
            break;
        case 2:
        case 3:
        case 4:
        case 21:
            stream.ReadNumBits(8, false);
            break;
        case 5:
            stream.ReadNumBits(stream.ReadNumBits(1, false) ? 16 : 8, false);
            break;
        case 17:
            stream.ReadNumBits(40, false);
            stream.ReadString();
            break;
        case 23:
            stream.ReadNumBits(16, false);
            break;
        default:
            break;
        }
        if (stream.GetReadBitPos() > stream.GetDataBitSize()) std::abort();
    }
    return 0;
}
