#include "framework/cfg/CfgPropertyMap.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Sorvan {

bool CfgPropertyMap::GetBoolean(const std::string& name, bool defaultValue) {
    auto it = mBools.find(name);
    return it == mBools.end() ? defaultValue : it->second;
}

int CfgPropertyMap::GetInteger(const std::string& name) {
    auto it = mInts.find(name);
    return it == mInts.end() ? 0 : it->second;
}

double CfgPropertyMap::GetDouble(const std::string& name, double defaultValue) {
    auto it = mDoubles.find(name);
    return it == mDoubles.end() ? defaultValue : it->second;
}

std::wstring CfgPropertyMap::GetString(const std::string& name, const std::wstring& defaultValue) {
    auto it = mStrings.find(name);
    return it == mStrings.end() ? defaultValue : it->second;
}

bool CfgPropertyMap::ReadFile(const std::string& fileName, std::string& bytes) {
    bytes.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool CfgPropertyMap::WriteFile(const std::string& fileName, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::path path(fileName);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

} // namespace Sorvan
