// Differential archives are loaded from the downloaded file. The input is the
// part after the fixed header; its first byte chooses whether the rest is the
// zlib stream itself (even) or a body that the harness compresses (odd), so
// that the fuzzer reaches the tables and instructions as well as the inflater.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz/resources/FuzzFile.h"
#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = SorvanFuzz::ScratchPath(".input");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool limited = [] {
        DiffArchive::Archive::SetInflateLimit(64 << 20);
        return true;
    }();
    (void)limited;
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file) return 0;
    static const uint8_t kHeader[12] = {'D', 'I', 'F', 'F', 'A', 'R', 'C', 'H', 0, 0, 0, 0};
    std::fwrite(kHeader, 1, 12, file);
    if (size > 0 && (data[0] & 1)) {
        uLongf packedSize = compressBound(uLong(size - 1));
        std::vector<uint8_t> packed(packedSize);
        compress2(packed.data(), &packedSize, data + 1, uLong(size - 1), 1);
        std::fwrite(packed.data(), 1, packedSize, file);
    } else if (size > 0) {
        std::fwrite(data + 1, 1, size - 1, file);
    }
    std::fclose(file);
    DiffArchive::Archive archive;
    archive.Load(SorvanCommon::Utf8ToUtf16(ScratchFile()));
    return 0;
}
