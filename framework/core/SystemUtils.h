#pragma once

#include <string>
#include <vector>

// Facts about the machine. The program asks Windows-shaped questions; here
// the system is never the old 9x line and counts as Vista or later.
namespace Sorvan {

bool IsWin9x();
bool IsVistaOrLater();
// Names the operating system and its build, e.g. "Linux 6.1.0-18-amd64 #1 SMP ...".
std::string GetWindowsVersionString();
// One line per processor: CPU n: "name" "identifier".
std::vector<std::string> GetCPUInfo();

} // namespace Sorvan
