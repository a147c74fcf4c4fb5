#pragma once

namespace Sorvan {

// Ends the process with the code. Tests replace the function so that a fatal
// path can be observed without losing the test process.
using ExitFunction = void (*)(int code);

// Installs fn (null restores std::exit); returns the previous function.
ExitFunction SetExitFunction(ExitFunction fn);

// Calls the installed function; with the default one it does not return.
void EndProcess(int code);

} // namespace Sorvan
