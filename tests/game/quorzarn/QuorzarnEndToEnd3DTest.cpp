// The optimised game driven end to end in 3-D under a virtual X server: with SORVAN_3D=on and
// SORVAN_SOFTWARE_3D=1 the device runs on Mesa's software renderer through OpenGL, the temple loads, the
// loading screen shows, a game is played to its end and the program quits with 0; the pictures are read back
// from the device. The screenshots stay in the build tree (screenshots/quorzarn-e2e-3d).
#include "tests/game/quorzarn/DriverRuns.h"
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

TEST(QuorzarnEndToEnd3D, AGameIsPlayedToItsEndThroughTheDevice) {
    SKIP_WHEN_SANITIZED(); // a whole session drawn by a software renderer
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = Sorvan::Test::DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = Sorvan::Test::FreshScreenshots("quorzarn-e2e-3d");

    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    std::string script = Sorvan::Test::DriverEnvironment(dir) + "SORVAN_3D=on SORVAN_SOFTWARE_3D=1 " +
                         Sorvan::Test::DriverRun(dir, driver, shots, "store", "device", "--mode play", 260);
    int rc = Sorvan::Test::RunDriversUnderXvfb(script, dir / "xvfb.log", 280);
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
    // progress, is all but black in 3-D (the night sky brightens as the load goes on) and is not judged here;
    // the looks test judges it half-way.
    std::vector<std::string> pictures;
    for (const std::string& screen : order)
        pictures.push_back("device-" + screen);
    for (const std::string& name : pictures) {
        Sorvan::Test::Picture picture;
        ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / (name + ".png"), picture)) << name;
        EXPECT_GT(Sorvan::Test::Colours(picture), 50) << name << " is not blank";
        EXPECT_EQ(picture.width, 800) << name;
        EXPECT_EQ(picture.height, 600) << name;
    }
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
