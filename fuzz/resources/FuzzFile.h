#pragma once

// Puts a fuzz input into a scratch file of this process, since the readers
// under test take file names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace SorvanFuzz {

inline std::string ScratchPath(const char* suffix) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(base) + "/sorvan-fuzz-" + std::to_string(getpid()) + suffix;
}

inline std::string& ScratchFile(const char* suffix) {
    static std::string path = ScratchPath(suffix);
    return path;
}

inline void RemoveScratchFile() {
    std::remove(ScratchFile("").c_str());
}

inline const std::string& WriteInput(const char* suffix, const uint8_t* data, size_t size) {
    static bool registered = std::atexit(RemoveScratchFile) == 0;
    (void)registered;
    const std::string& path = ScratchFile(suffix);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace SorvanFuzz
