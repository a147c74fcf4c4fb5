#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// The game's plain-text property files: one entry a line, trimmed at both ends, empty lines skipped;
// a line ends at LF, at CR or at the end of the text.
std::vector<std::wstring> SplitPropertyLines(const std::wstring& text);

// Badge lines "Name:threshold[,value]/threshold[,value]/...": a line without ':' is skipped; a group
// without a value gives 0. The three lists stay parallel.
void ParseBadgeLines(const std::vector<std::wstring>& lines, std::vector<std::wstring>& names,
                     std::vector<std::vector<int>>& thresholds, std::vector<std::vector<int>>& values);

// The most a property file may hold: the game's lists take a few kilobytes; this leaves them room to grow.
constexpr int64_t kMaxPropertyTextBytes = int64_t(1) << 20;

// The file's text through the encoding-detecting reader. False, with the reason in *error, when it cannot
// be opened or holds more than kMaxPropertyTextBytes.
bool ReadPropertyText(const std::string& path, std::wstring* text, std::string* error);

} // namespace Sorvan
