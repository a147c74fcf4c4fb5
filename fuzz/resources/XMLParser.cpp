// An XML file of outside bytes, in whatever encoding its first bytes claim,
// read element by element to the end or the first error.
#include <cstdint>
#include <string>

#include "framework/resources/XMLParser.h"
#include "fuzz/resources/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = SorvanFuzz::WriteInput(".xml", data, size);
    Sorvan::XMLParser parser;
    if (!parser.OpenFile(path)) return 0;
    Sorvan::XMLElement element;
    for (int i = 0; i < 100000 && parser.NextElement(&element); ++i) {
    }
    return 0;
}
