#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScratchFolder.h"

namespace Sorvan::Testing {

// The shared scratch folder, with a write that returns the file's path.
class TempFolder : public ScratchFolder {
public:
    std::string Write(const std::string& rel, const std::string& bytes) const {
        WriteFile(rel, bytes);
        return *this / rel;
    }
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the test body with the current directory set to a folder.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& dir) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCurrentDir() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

} // namespace Sorvan::Testing
