#pragma once

namespace Sorvan::Platform {

// A program's start: installs the report process's windows (SDL) and names the media layer's version in
// crash texts, then runs the report process when the command line asks for it (it does not return then).
// The crash handler itself shows nothing, so what links it alone (a game without its screen) needs no SDL.
void RunReporterWithWindowsIfAsked(int argc, char** argv);

} // namespace Sorvan::Platform
