#include "framework/resources/imagelib/ImageLib.h"

#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;

// A bot game on the board in a real window at art 600: the screenshot shows a gem in (nearly) every
// cell over the dark checkerboard, the timer in the bottom frame and the score in its panel.
TEST(BoardWindowEndToEndTest, WindowShowsTheBoardPlaying) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (xvfb-run and Xvfb are needed for this test)";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path program = fs::path(bin) / "bin" / "board-window";
    ASSERT_TRUE(fs::exists(program)) << program;
    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    fs::path shot = dir / "shot.png", log = dir / "log";
    std::string script = "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" + (dir / "run").string() +
                         "' XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
                         (dir / "config").string() + "' SDL_AUDIODRIVER=dummy; '" + program.string() +
                         "' --updates 500 --screenshot '" + shot.string() + "'";
    // A screen of 1,024 rows: the window then opens at the picture's own size (on a smaller screen it
    // opens shrunk to three quarters of the rows and is then brought to the picture's size).
    int rc = Sorvan::Test::RunUnderXvfb(script, log, 120, "1280x1024x24");
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(rc, 0) << text;
    ASSERT_NE(text.find("screenshot 1"), std::string::npos) << text;

    std::unique_ptr<Sorvan::ImageLib::Image> image(Sorvan::ImageLib::GetImage(shot.string(), false));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->mWidth, 800);
    ASSERT_EQ(image->mHeight, 600);
    auto at = [&](int x, int y) {
        uint32_t p = image->mBits[y * 800 + x];
        return std::array<int, 3>{static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                                  static_cast<int>(p & 255)};
    };
    int gems = 0, darkCorners = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Cells are 64 pixels at art 600, the grid's top-left at (262, 37).
            auto centre = at(262 + 64 * c + 32, 37 + 64 * r + 32);
            gems += std::max({centre[0], centre[1], centre[2]}) > 120;
            auto corner = at(262 + 64 * c + 2, 37 + 64 * r + 2);
            darkCorners += std::max({corner[0], corner[1], corner[2]}) < 48;
        }
    EXPECT_GE(gems, 56) << "gems in their cells";
    EXPECT_GE(darkCorners, 56) << "the checkerboard around them";
    auto whiteIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                auto p = at(x, y);
                n += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return n;
    };
    EXPECT_GT(whiteIn(470, 550, 570, 595), 30) << "the timer in the bottom frame";
    EXPECT_GT(whiteIn(40, 70, 220, 115), 30) << "the score in its panel";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
