#pragma once
// Linker map files: logical addresses ("SSSS:OOOOOOOO", section and offset in hexadecimal) in a crash
// text are replaced by the symbol that holds them and, where the map has line numbers, the source line.

#include <string>
#include <vector>

namespace Sorvan::Platform {

// The text with every logical address that a symbol of the same section covers replaced.
std::string ResolveMapAddresses(const std::string& text, const std::string& mapFile);

// The first "*.map" by name in the first of the folders that has one; empty when none has.
std::string FindMapFile(const std::vector<std::string>& folders);

} // namespace Sorvan::Platform
