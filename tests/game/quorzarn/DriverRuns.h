#pragma once
// The end-to-end tests' side of the test driver: the shell lines that start it under a virtual X server
// with its own data and settings folders, and its screenshots (its place and log: tests/support/DriverLog.h).
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/DriverLog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

// What every driver run of a script shares: real windows, the 3-D choice of the run's own settings, no sound,
// the debug output (it says why a demo played back leaves its recording), a private runtime folder.
inline std::string DriverEnvironment(const std::filesystem::path& dir) {
    return "unset SDL_VIDEODRIVER SORVAN_3D SORVAN_SOFTWARE_3D; export SDL_AUDIODRIVER=dummy "
           "SORVAN_DEBUG_OUTPUT=1 XDG_RUNTIME_DIR='" +
           (dir / "run").string() + "'; ";
}

// One driver run within the time limit, with the data and settings folders of the store under dir; the
// log and screenshots go to shots, what it prints to dir/<name>.out and its exit code to dir/<name>.rc.
inline std::string DriverRun(const std::filesystem::path& dir, const std::filesystem::path& driver,
                             const std::filesystem::path& shots, const std::string& store,
                             const std::string& name, const std::string& args, int seconds) {
    return "XDG_DATA_HOME='" + (dir / store / "data").string() + "' XDG_CONFIG_HOME='" +
           (dir / store / "config").string() + "' timeout " + std::to_string(seconds) + " '" +
           driver.string() + "' --out '" + shots.string() + "' --name " + name + " " + args + " > '" +
           (dir / (name + ".out")).string() + "' 2>&1; echo $? > '" + (dir / (name + ".rc")).string() + "'; ";
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

inline bool LoadPicture(const std::filesystem::path& path, Picture& picture) {
    std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(path.string(), false));
    if (!image) return false;
    picture.width = image->mWidth;
    picture.height = image->mHeight;
    picture.pixels.assign(image->mBits, image->mBits + static_cast<size_t>(image->mWidth) * image->mHeight);
    return true;
}

// The number of colours in the picture, counted up to a little over 5,000.
inline int Colours(const Picture& picture) {
    std::map<uint32_t, int> seen;
    for (uint32_t p : picture.pixels)
        if (++seen[p & 0xFFFFFF] == 1 && seen.size() > 5000) break;
    return static_cast<int>(seen.size());
}

} // namespace Sorvan::Test
