#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace Sorvan::Testing {

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::string pattern = base + "/sorvan-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder under " + base);
    mPath = name.data();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Read-only files and folders (a test's unreadable fixture) must not stop the clean-up.
    for (auto& item : std::filesystem::recursive_directory_iterator(mPath, ec))
        if (!item.is_symlink(ec))
            std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
}

void ScratchFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = std::filesystem::path(mPath) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(mPath) / relative);
}

bool ScratchFolder::Exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::symlink_status(std::filesystem::path(mPath) / relative, ec));
}

std::string ScratchFolder::Read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(mPath) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace Sorvan::Testing
