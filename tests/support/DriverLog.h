#pragma once
// Reading the game driver's log: one line per event, "screen NAME UPDATE ..." for each screen reached.
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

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
