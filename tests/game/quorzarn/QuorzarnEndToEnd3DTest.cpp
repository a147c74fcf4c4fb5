// The optimised game driven end to end in 3-D under a virtual X server: with SORVAN_3D=on and
// SORVAN_SOFTWARE_3D=1 the device runs on Mesa's software renderer through OpenGL, the temple loads, the
// loading screen shows, a game is played to its end and the program quits with 0; the pictures are read back
// from the device. The screenshots stay in the build tree (screenshots/quorzarn-e2e-3d).
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/DriverLog.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::Lines;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;
using Sorvan::Test::ScreenUpdates;

// The number of distinct colours in the picture (up to 5000), -1 when it cannot be read.
int Colours(const fs::path& path, int* width, int* height) {
    std::unique_ptr<Sorvan::ImageLib::Image> image(Sorvan::ImageLib::GetImage(path.string(), false));
    if (!image) return -1;
    *width = image->mWidth;
    *height = image->mHeight;
    std::set<uint32_t> seen;
    for (size_t i = 0; i < static_cast<size_t>(image->mWidth) * image->mHeight && seen.size() <= 5000; ++i)
        seen.insert(image->mBits[i] & 0xFFFFFF);
    return static_cast<int>(seen.size());
}

TEST(QuorzarnEndToEnd3D, AGameIsPlayedToItsEndThroughTheDevice) {
    SKIP_WHEN_SANITIZED(); // a whole session drawn by a software renderer
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = Sorvan::Test::DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = Sorvan::Test::FreshScreenshots("quorzarn-e2e-3d");

    fs::path dir = Sorvan::Test::MakeXvfbRunFolder("quorzarn-e2e-3d");
    auto run = [&](const std::string& environment, const std::string& name, const std::string& args) {
        return environment + " XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
               (dir / "config").string() + "' timeout 260 '" + driver.string() + "' --out '" +
               shots.string() + "' --name " + name + " " + args + " > '" + (dir / (name + ".out")).string() +
               "' 2>&1; echo $? > '" + (dir / (name + ".rc")).string() + "'; ";
    };
    std::string script = "unset SDL_VIDEODRIVER SORVAN_3D SORVAN_SOFTWARE_3D; export SDL_AUDIODRIVER=dummy "
                         "SORVAN_DEBUG_OUTPUT=1 XDG_RUNTIME_DIR='" +
                         (dir / "run").string() + "'; " +
                         run("SORVAN_3D=on SORVAN_SOFTWARE_3D=1", "device", "--mode play");
    int rc = Sorvan::Test::RunUnderXvfb(script, dir / "xvfb.log", 280);
    const std::string device = ReadText(shots / "device.log");
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << device;
    EXPECT_EQ(ReadText(dir / "device.rc"), "0\n") << ReadText(dir / "device.out");
    EXPECT_TRUE(Lines(device, "error").empty()) << device;
    EXPECT_EQ(Lines(device, "exit "), (std::vector<std::string>{"exit 0"})) << device;
    EXPECT_EQ(Lines(device, "display "), (std::vector<std::string>{"display 3d=1"})) << device;

    // The loading screen showed progress, and the game went through to its end and the goodbye.
    int between = 0;
    for (const std::string& line : Lines(device, "loading ")) {
        const double progress = std::atof(line.substr(line.rfind(' ') + 1).c_str());
        between += progress > 0 && progress < 1;
    }
    EXPECT_GE(between, 1) << device;
    const std::vector<std::string> order{"new-player", "menu",      "board", "go",     "moves",
                                         "time-up",    "game-over", "quit",  "goodbye"};
    std::map<std::string, int> at = ScreenUpdates(device);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(at.count(order[i])) << order[i] << " was not reached\n" << device;
        if (i > 0) EXPECT_GT(at[order[i]], at[order[i - 1]]) << order[i];
    }
    EXPECT_EQ(Lines(device, "scored ").size(), 3u) << device;

    // Every screen read back from the device shows something. The loading picture, taken at the first
    // progress, is still black in 3-D and is not judged here.
    std::vector<std::string> pictures;
    for (const std::string& screen : order)
        pictures.push_back("device-" + screen);
    for (const std::string& name : pictures) {
        int w = 0, h = 0;
        EXPECT_GT(Colours(shots / (name + ".png"), &w, &h), 50) << name << " is not blank";
        EXPECT_EQ(w, 800) << name;
        EXPECT_EQ(h, 600) << name;
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
