// sorvan-ppf: inspects particle-effect files.
//   sorvan-ppf dump FILE   loads FILE (".ppf" in the name: compact form, else archive form) and prints
//                          its records; exits with 1 when the load reports an error
#include "tools/ppf/PPFWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "dump" && argc == 3) {
        Sorvan::PIEffect effect;
        bool ok = effect.LoadIP3(argv[2]);
        std::fputs(Sorvan::DumpEffect(effect).c_str(), stdout);
        if (!ok) std::fprintf(stderr, "sorvan-ppf: %s: %s\n", argv[2], effect.GetError().c_str());
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: sorvan-ppf dump FILE\n");
    return 2;
}
