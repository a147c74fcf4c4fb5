// sorvan-resgen DATA OUTDIR: reads the game's resource-id data file and writes OUTDIR/ResourceIdTable.h and
// OUTDIR/ResourceIdTable.cpp: the id enumeration, the globals, their names, kinds and addresses, the image
// offset table, each extraction group's fetch order and the render-effect definitions. Exits with 1 (and
// writes nothing) unless the ids are 807 unique names, 602/98/50/34/15/8 by kind, and every fetch order
// covers its group exactly once.
#include "tools/resgen/ResourceIdData.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sorvan-resgen DATA OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sorvan-resgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Sorvan::ResourceIdData data;
    std::string error;
    if (!Sorvan::ParseResourceIdData(text.str(), &data, &error) ||
        !Sorvan::CheckResourceIdData(data, &error)) {
        std::fprintf(stderr, "sorvan-resgen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string dir = argv[2];
    if (!Sorvan::WriteFileAtomically(dir + "/ResourceIdTable.h", Sorvan::GenerateResourceIdHeader(data)) ||
        !Sorvan::WriteFileAtomically(dir + "/ResourceIdTable.cpp", Sorvan::GenerateResourceIdSource(data))) {
        std::fprintf(stderr, "sorvan-resgen: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
