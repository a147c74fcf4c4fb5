#include "platform/crash/MapFile.h"

#include "platform/crash/CrashStack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

namespace Sorvan::Platform {

namespace {

using Key = std::pair<uint32_t, uint32_t>; // section, offset

bool ParseHex(const std::string& s, size_t at, size_t digits, uint32_t& out) {
    if (at + digits > s.size()) return false;
    uint32_t v = 0;
    for (size_t i = at; i < at + digits; ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

struct LineEntry {
    std::string file;
    int line = 0;
};

struct MapTables {
    std::map<Key, std::string> symbols;
    std::map<Key, LineEntry> lines;
};

MapTables ReadMap(const std::string& contents) {
    MapTables t;
    std::string file;
    size_t pos = 0;
    while (pos < contents.size()) {
        size_t end = contents.find('\n', pos);
        if (end == std::string::npos) end = contents.size();
        std::string line = contents.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        uint32_t section = 0, offset = 0;
        if (line.size() > 22 && line[5] == ':') {
            if (ParseHex(line, 1, 4, section) && ParseHex(line, 6, 8, offset) && line[20] == ' ') {
                size_t blank = line.find(' ', 21);
                if (blank != std::string::npos && blank > 21)
                    t.symbols[{section, offset}] = line.substr(21, blank - 21);
            }
        } else if (line.compare(0, 12, "Line numbers") == 0) {
            size_t open = line.find('(');
            size_t close = line.rfind(')');
            if (open != std::string::npos)
                file = line.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                        : close - open - 1);
        } else if (!file.empty() && line.size() == 80) {
            for (size_t e = 0; e < 80; e += 20) {
                if (!ParseHex(line, e + 7, 4, section) || !ParseHex(line, e + 12, 8, offset)) continue;
                t.lines[{section, offset}] = LineEntry{file, std::atoi(line.substr(e, 6).c_str())};
            }
        }
    }
    return t;
}

// The entry at the key, else the nearest before it, when it lies in the same section.
template <typename T> const std::pair<const Key, T>* Nearest(const std::map<Key, T>& m, const Key& key) {
    auto it = m.upper_bound(key);
    if (it == m.begin()) return nullptr;
    --it;
    return it->first.first == key.first ? &*it : nullptr;
}

std::string HexText(uint32_t v) {
    char t[16];
    std::snprintf(t, sizeof t, "%X", v);
    return t;
}

} // namespace

namespace {

// The line of the text around a position, without its line end.
std::string LineAround(const std::string& text, size_t at, size_t* start = nullptr) {
    size_t begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    if (start) *start = begin;
    return text.substr(begin, end - begin);
}

bool InModule(const std::string& text, size_t addressEnd, const std::string& module) {
    if (module.empty()) return true;
    size_t start = 0;
    const std::string line = LineAround(text, addressEnd - 1, &start);
    const std::string tail = " " + module;
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    if (line.rfind("Logical Address: ", 0) != 0 || start < 2) return false;
    return LineAround(text, start - 2) == "Module: " + module;
}

} // namespace

std::string ResolveMapAddresses(const std::string& text, const std::string& mapFile,
                                const std::string& module) {
    MapTables tables = ReadMap(mapFile);
    if (tables.symbols.empty()) return text;
    std::string out;
    size_t copied = 0;
    for (size_t i = 4; i + 8 < text.size() + 1; ++i) {
        if (text[i] != ':') continue;
        Key key;
        if (i < copied + 4 || !ParseHex(text, i - 4, 4, key.first) || !ParseHex(text, i + 1, 8, key.second))
            continue;
        if (!InModule(text, i + 9, module)) continue;
        const auto* symbol = Nearest(tables.symbols, key);
        if (!symbol) continue;
        std::string replacement = Demangle(symbol->second);
        if (symbol->first.second != key.second)
            replacement += "+0x" + HexText(key.second - symbol->first.second);
        if (const auto* line = Nearest(tables.lines, key)) {
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, " line %d +0x%X", line->second.line,
                          key.second - line->first.second);
            replacement += "\r\n    " + line->second.file + suffix;
        }
        out += text.substr(copied, i - 4 - copied) + replacement;
        copied = i + 9;
        i = copied - 1;
    }
    return out + text.substr(copied);
}

std::string FindMapFile(const std::vector<std::string>& folders, const std::string& program) {
    for (const std::string& folder : folders) {
        std::error_code ec;
        const std::filesystem::path own =
            std::filesystem::path(folder.empty() ? "." : folder) / (program + ".map");
        if (!program.empty() && std::filesystem::is_regular_file(own, ec)) return own.string();
    }
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<std::string> names;
        for (auto it = std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() == ".map" && it->is_regular_file(ec))
                names.push_back(it->path().string());
        }
        if (!names.empty()) return *std::min_element(names.begin(), names.end());
    }
    return std::string();
}

} // namespace Sorvan::Platform
