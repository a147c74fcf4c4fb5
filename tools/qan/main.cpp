// sorvan-qan: inspects animation files.
//   sorvan-qan dump FILE   reads FILE's records (its images are not loaded) and prints them; exits with 1
//                          when the loader reports an error
#include "framework/anim/QivAnim.h"
#include "tools/qan/QanWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "dump" && argc == 3) {
        Sorvan::QivAnim anim;
        bool ok = Sorvan::LoadQanForInspection(argv[2], anim);
        std::fputs(Sorvan::DumpQan(anim).c_str(), stdout);
        if (!ok) std::fprintf(stderr, "sorvan-qan: %s: %s\n", argv[2], anim.mError.c_str());
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: sorvan-qan dump FILE\n");
    return 2;
}
