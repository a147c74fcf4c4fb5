// Binary documents are read from files; each input is written to one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/resources/FuzzFile.h"
#include "novaloft/common/XMLParser.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = SorvanFuzz::ScratchPath(".input");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file) return 0;
    std::fwrite("BINXML", 1, 6, file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    SorvanCommon::XMLParser parser;
    if (!parser.OpenFile(ScratchFile())) return 0;
    SorvanCommon::XMLElement element;
    for (int i = 0; i < 100000 && parser.NextElement(element); ++i) {
    }
    return 0;
}
