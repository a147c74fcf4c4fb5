#pragma once
// The report process: reads the dump the crash handler left, writes the final crash.txt with the
// symbolised stack trace, tells the waiting handler, then shows the crash windows.

#include "platform/crash/CrashDump.h"

#include <string>

namespace Sorvan::Platform {

class CrashUi;

// Runs the report process on a dump; ui null means the environment's windows. Answers the exit code.
int RunCrashReporter(const std::string& dumpPath, CrashUi* ui);

// The crash text: exception line, the uncaught exception's type, module and logical address, the trace,
// registers, system and application lines, then logical addresses resolved through a map file.
std::string ComposeCrashText(const CrashDump& dump, const std::string& trace, const std::string& mapFile);

} // namespace Sorvan::Platform
