// A badge table from outside (badges.txt): read through the encoding-detecting reader, split into lines
// and parsed; whatever the bytes, the names, thresholds and values stay parallel.
#include "fuzz/resources/FuzzFile.h"
#include "game/app/PropertyLists.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    // The reader takes a file, as the game reads it.
    std::wstring text;
    std::string error;
    if (!ReadPropertyText(SorvanFuzz::WriteInput(".txt", data, size), &text, &error)) return 0;
    std::vector<std::wstring> lines = SplitPropertyLines(text);
    for (const std::wstring& line : lines)
        if (line.empty() || line.front() == L' ' || line.back() == L' ') std::abort();
    std::vector<std::wstring> names;
    std::vector<std::vector<int>> thresholds, values;
    ParseBadgeLines(lines, names, thresholds, values);
    if (names.size() != thresholds.size() || names.size() != values.size()) std::abort();
    for (size_t i = 0; i < names.size(); ++i)
        if (thresholds[i].size() != values[i].size()) std::abort();
    return 0;
}
