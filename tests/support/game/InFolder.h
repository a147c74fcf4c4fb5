#pragma once
#include "game/app/Background.h"

#include <filesystem>

namespace Sorvan::Test {

// The working folder, where animations are read from, for the object's life; the backdrops' loaders,
// which read from it, are done before it is left.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& path) : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~InFolder() {
        Background::WaitForAllLoads();
        std::filesystem::current_path(mOld);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path mOld;
};

} // namespace Sorvan::Test
