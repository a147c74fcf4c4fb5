#pragma once
#include <string>

namespace Sorvan {

// The process command line as one text: the program name (quoted when it holds
// a space) and each argument, arguments holding spaces in double quotes.
std::string GetProcessCommandLine();
// Replaces what GetProcessCommandLine answers (the sample program and tests).
void SetProcessCommandLine(const std::string& text);
// Whether the process command line holds the switch `name` (its value aside), without acting on any.
bool CommandLineHasSwitch(const std::string& name);

// The highest N of the files prefix + N + ".dmo" in the prefix's folder (the
// current folder for a prefix without one; 0 when there is none). With
// deleteOldest, the lowest one is deleted once keepCount or more exist; it
// still counts for the result.
int GetDemoFileNumber(const std::string& prefix, int keepCount, bool deleteOldest);

} // namespace Sorvan
