#pragma once
// Linker map files: logical addresses ("SSSS:OOOOOOOO", section and offset in hexadecimal) in a crash
// text are replaced by the symbol that holds them and, where the map has line numbers, the source line.

#include <string>
#include <vector>

namespace Sorvan::Platform {

// The text with every logical address that a symbol of the same section covers replaced. With a module
// name, only the addresses in that module are: those whose line ends in the name (the trace's frames)
// and the "Logical Address:" line after "Module: <name>"; the map describes one program, and another
// module's addresses would be given its names.
std::string ResolveMapAddresses(const std::string& text, const std::string& mapFile,
                                const std::string& module = std::string());

// The map of the program ("<program>.map") in the first of the folders that holds it; else the first
// "*.map" by name in the first of the folders that has one; empty when none has.
std::string FindMapFile(const std::vector<std::string>& folders, const std::string& program = std::string());

} // namespace Sorvan::Platform
