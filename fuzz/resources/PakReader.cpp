// An archive of outside bytes: registering it, listing it and reading every
// entry found must stay inside the mapped file.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/resources/PakInterface.h"
#include "fuzz/resources/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = SorvanFuzz::WriteInput(".pak", data, size);
    Sorvan::PakInterface pak;
    if (!pak.AddPakFile(path)) return 0;
    Sorvan::PakFindData fd;
    Sorvan::PakSearchHandle search = pak.FindFirstFile("*", &fd);
    int listed = 0;
    if (search != Sorvan::kInvalidPakSearch) {
        do {
            if (fd.attributes != 0) break; // the disk part of the listing
            Sorvan::PakFileHandle* h = pak.FOpen(fd.fileName.c_str(), "rb", 2);
            if (!h) continue;
            char buf[300];
            while (pak.FGetS(buf, sizeof buf, h)) {
            }
            pak.FSeek(h, 0, SEEK_SET);
            while (pak.FGetC(h) >= 0) {
            }
            pak.FSeek(h, -3, SEEK_END);
            pak.UnGetC('x', h);
            pak.FRead(buf, 7, 40, h);
            pak.FClose(h);
        } while (++listed < 64 && pak.FindNextFile(search, &fd));
        pak.FindClose(search);
    }
    return 0;
}
