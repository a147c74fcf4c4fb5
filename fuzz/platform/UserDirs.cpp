// A user-dirs.dirs text of outside bytes: the desktop it names is empty or a normalised absolute
// path in or below the home folder.
#include "platform/os/KnownFolders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string home = "/home/u";
    std::string desktop = Sorvan::Platform::DesktopFolderFromUserDirs(text, home);
    if (desktop.empty()) return 0;
    if (desktop != home && desktop.compare(0, home.size() + 1, home + "/") != 0) std::abort();
    if (desktop.find("//") != std::string::npos || desktop.find("/./") != std::string::npos ||
        desktop.find("/../") != std::string::npos || desktop.back() == '/' ||
        desktop.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
