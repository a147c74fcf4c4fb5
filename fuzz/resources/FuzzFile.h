#pragma once

// Puts a fuzz input into a scratch file of this process, since the readers
// under test take file names. The files live in one folder the process makes
// (under TMPDIR, else in memory under /dev/shm, else /tmp) and removes with
// everything in it when it exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace SorvanFuzz {

inline const std::string& ScratchFolder() {
    // Never destroyed: the removal at exit still reads it.
    static const std::string& folder = *[] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && tmp[0] == '/' ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/sorvan-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("sorvan-fuzz: cannot make a scratch folder");
            std::abort();
        }
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return new std::string(name.data());
    }();
    return folder;
}

// The scratch file whose name ends in `suffix` (which decides the form for some readers).
inline std::string ScratchPath(const std::string& suffix) {
    return ScratchFolder() + "/input" + suffix;
}

inline std::string WriteInput(const std::string& suffix, const uint8_t* data, size_t size) {
    std::string path = ScratchPath(suffix);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace SorvanFuzz
