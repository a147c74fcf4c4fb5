#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sorvan {

class DDInterface;

// The command line of a tool that runs in the framework's window: "--screenshot PATH" and
// "--updates N", the tool's own "--name VALUE" options, and the rest, which goes on to the framework.
struct WindowToolArgs {
    std::string screenshot;
    int updates = 0;                          // at least 1
    std::map<std::string, std::string> extra; // the tool's own options given, by name
};
// Reads the arguments and hands the others to the framework's command line.
WindowToolArgs ReadWindowToolArgs(int argc, char** argv, int defaultUpdates,
                                  const std::vector<std::string>& ownOptions = {});

// What the display's window shows, read back from the window: 0xRRGGBB pixels, row after row.
bool ReadWindowPixels(DDInterface* display, int& width, int& height, std::vector<uint32_t>& pixels);
// The same written as an opaque PNG.
bool SaveWindowScreenshot(DDInterface* display, const std::string& path);

} // namespace Sorvan
