// sorvan-resfixture DATA PAK [--omit NAME]... [--truncate NAME]...: writes the resource fixture pak (the
// game's manifest with every id and a tiny file for each) from the resource-id data file.
#include "tools/resfixture/ResourceFixture.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sorvan-resfixture DATA PAK [--omit NAME]... [--truncate NAME]...\n");
        return 2;
    }
    Sorvan::ResourceFixtureOptions options;
    for (int i = 3; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--omit")
            options.omit.insert(argv[i + 1]);
        else if (flag == "--truncate")
            options.truncate.insert(argv[i + 1]);
        else {
            std::fprintf(stderr, "sorvan-resfixture: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    std::string error;
    if (!Sorvan::WriteResourceFixture(argv[1], argv[2], options, &error)) {
        std::fprintf(stderr, "sorvan-resfixture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
