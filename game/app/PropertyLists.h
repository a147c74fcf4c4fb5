#pragma once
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

// The file's text through the encoding-detecting reader; false when it cannot be opened.
bool ReadPropertyText(const std::string& path, std::wstring* text);

} // namespace Sorvan
