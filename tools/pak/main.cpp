// sorvan-pak: makes and lists the program's archives.
//   sorvan-pak create ARCHIVE FOLDER   packs every file under FOLDER
//   sorvan-pak list ARCHIVE            prints each entry's size and name
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/pak/PakWriter.h"
#include "platform/crash/windows/CrashWindows.h"

int main(int argc, char** argv) {
    Sorvan::Platform::RunReporterWithWindowsIfAsked(argc, argv);
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "create" && argc == 4) {
        Sorvan::PakWriter writer;
        std::string error;
        if (!writer.AddFolder(argv[3], &error)) {
            std::fprintf(stderr, "sorvan-pak: %s\n", error.c_str());
            return 1;
        }
        if (!writer.WriteTo(argv[2], true)) {
            std::fprintf(stderr, "sorvan-pak: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (cmd == "list" && argc == 3) {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::vector<std::pair<std::string, uint32_t>> entries;
        if (!in || !Sorvan::ReadPakDirectory(bytes.str(), entries)) {
            std::fprintf(stderr, "sorvan-pak: %s is not a readable archive\n", argv[2]);
            return 1;
        }
        // The archive's own check entry is not one of the packed files.
        for (auto& [name, size] : entries)
            if (name != Sorvan::kPakCheckEntry) std::printf("%10u %s\n", size, name.c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: sorvan-pak create ARCHIVE FOLDER | sorvan-pak list ARCHIVE\n");
    return 2;
}
