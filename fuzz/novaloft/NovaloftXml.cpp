// Text documents through the encoding detection of a narrow source.
#include <cstddef>
#include <cstdint>

#include "novaloft/common/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SorvanCommon::XMLParser parser;
    parser.SetStringSource(std::string(reinterpret_cast<const char*>(data), size));
    SorvanCommon::XMLElement element;
    for (int i = 0; i < 100000 && parser.NextElement(element); ++i) {
    }
    return 0;
}
