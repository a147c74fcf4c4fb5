#pragma once
// The game driver of the end-to-end tests: where it is, where its screenshots go, and reading its log (one
// line per event, "screen NAME UPDATE ..." for each screen reached).
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

// The driver in the build tree; empty when the build tree is not known.
inline std::filesystem::path DriverProgram() {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    return bin ? std::filesystem::path(bin) / "bin" / "quorzarn-driver" : std::filesystem::path();
}

// The build tree's screenshots/<name> folder, emptied; it stays for the pictures to be looked at.
inline std::filesystem::path FreshScreenshots(const std::string& name) {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    std::filesystem::path shots = std::filesystem::path(bin ? bin : ".") / "screenshots" / name;
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    return shots;
}

// The lines of the text that start with the prefix, in order.
inline std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The update number at which each screen was reached.
inline std::map<std::string, int> ScreenUpdates(const std::string& log) {
    std::map<std::string, int> at;
    for (const std::string& line : Lines(log, "screen ")) {
        std::istringstream in(line);
        std::string word, name;
        int update = 0;
        in >> word >> name >> update;
        at[name] = update;
    }
    return at;
}

} // namespace Sorvan::Test
