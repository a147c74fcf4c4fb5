// sorvan-modwriter DESCRIPTION OUTPUT: writes a tracker module from a text description
// (tools/modwriter/ModuleWriter.h describes the statements).
#include "tools/modwriter/ModuleWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sorvan-modwriter DESCRIPTION OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "sorvan-modwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Sorvan::Tools::ModuleDescription module;
    std::string error;
    if (!Sorvan::Tools::ParseModuleDescription(text.str(), module, error)) {
        std::fprintf(stderr, "sorvan-modwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes = Sorvan::Tools::WriteModule(module, &error);
    if (bytes.empty()) {
        std::fprintf(stderr, "sorvan-modwriter: %s\n", error.c_str());
        return 1;
    }
    std::string temp = std::string(argv[2]) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0 ||
        std::rename(temp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "sorvan-modwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
