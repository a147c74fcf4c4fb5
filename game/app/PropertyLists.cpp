#include "game/app/PropertyLists.h"

#include "framework/resources/EncodingParser.h"
#include "framework/resources/PakInterface.h"

#include <cwctype>

namespace Sorvan {

namespace {

std::wstring Trim(const std::wstring& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(s[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

// A decimal number of at most nine digits, so no group can overflow; anything else reads as 0.
int ParseCount(const std::wstring& s) {
    if (s.empty() || s.size() > 9) return 0;
    int v = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') return 0;
        v = v * 10 + (c - L'0');
    }
    return v;
}

} // namespace

std::vector<std::wstring> SplitPropertyLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != L'\n' && text[i] != L'\r') continue;
        std::wstring line = Trim(text.substr(start, i - start));
        if (!line.empty()) lines.push_back(line);
        start = i + 1;
    }
    return lines;
}

void ParseBadgeLines(const std::vector<std::wstring>& lines, std::vector<std::wstring>& names,
                     std::vector<std::vector<int>>& thresholds, std::vector<std::vector<int>>& values) {
    for (const std::wstring& line : lines) {
        size_t colon = line.find(L':');
        if (colon == std::wstring::npos) continue;
        names.push_back(line.substr(0, colon));
        std::vector<int> levelThresholds, levelValues;
        std::wstring rest = line.substr(colon + 1);
        size_t start = 0;
        while (start <= rest.size()) {
            size_t slash = rest.find(L'/', start);
            std::wstring group =
                rest.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
            if (!group.empty()) {
                size_t comma = group.find(L',');
                levelThresholds.push_back(ParseCount(group.substr(0, comma)));
                levelValues.push_back(comma == std::wstring::npos ? 0 : ParseCount(group.substr(comma + 1)));
            }
            if (slash == std::wstring::npos) break;
            start = slash + 1;
        }
        thresholds.push_back(levelThresholds);
        values.push_back(levelValues);
    }
}

bool ReadPropertyText(const std::string& path, std::wstring* text, std::string* error) {
    text->clear();
    error->clear();
    const std::string cannotOpen = "Failed to open " + path;
    PakFileHandle* file = PakFOpen(path.c_str(), "rb");
    if (!file) {
        *error = cannotOpen;
        return false;
    }
    // Measured before a character is read: a size an archive claims must not become text first.
    const int64_t size = PakFSeek(file, 0, SEEK_END) == 0 ? PakFTell(file) : -1;
    PakFClose(file);
    if (size > kMaxPropertyTextBytes) {
        *error = "Failed to read " + path + ": its " + std::to_string(size) + " bytes are more than the " +
                 std::to_string(kMaxPropertyTextBytes) + " a property file may hold";
        return false;
    }
    EncodingParser parser;
    if (!parser.OpenFile(path)) {
        *error = cannotOpen;
        return false;
    }
    wchar_t c = 0;
    for (;;) {
        EncodingParser::GetCharReturnType r = parser.GetChar(&c);
        if (r == EncodingParser::ENC_OK)
            text->push_back(c);
        else if (r != EncodingParser::ENC_INVALID_CHAR)
            break;
    }
    parser.CloseFile();
    return true;
}

} // namespace Sorvan
