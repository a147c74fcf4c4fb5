#pragma once
// Running a program as a player would, under a virtual X server.
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace Sorvan::Test {

// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

// The program is found on PATH.
bool OnPath(const std::string& program);

// A scratch folder for a run under Xvfb with a private "run" folder for XDG_RUNTIME_DIR, removed with
// everything in it when the object goes away.
class XvfbRunFolder : public Testing::ScratchFolder {
public:
    XvfbRunFolder();
};

// Runs the shell script under xvfb-run (a screen of that size and depth, 1024 x 768 x 24 unless said)
// within the time limit; what it prints goes to the log. The exit status of the whole command, 0 when the
// script ended well.
int RunUnderXvfb(const std::string& script, const std::filesystem::path& log, int seconds,
                 const std::string& screen = "1024x768x24");

} // namespace Sorvan::Test
