#pragma once
// Deletes a folder and everything in it, read-only files and folders (a test's unreadable fixture) too.

#include <filesystem>
#include <string>

namespace Sorvan::Testing {

inline void RemoveTree(const std::string& path) {
    std::error_code ec;
    for (auto& item : std::filesystem::recursive_directory_iterator(path, ec))
        if (!item.is_symlink(ec))
            std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
}

} // namespace Sorvan::Testing
