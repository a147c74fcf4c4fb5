#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/XvfbRun.h"
#include "webkin/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;

// The game, offline, at the end of a fixture game in a real window: the post-game screen shows the
// statistics page written from the content's template through the real browser, so the page's
// rectangle (155, 277, 965 x 630 in 1200-pixel art) holds the template's background #1B2A4A.
TEST(OfflineStatsEndToEnd, TheWindowShowsTheStatisticsPageInItsRectangle) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (xvfb-run and Xvfb are needed for this test)";
    std::string browser, tried;
    if (!Webkin::MakeChromiumLauncher()->Find(browser, tried))
        GTEST_SKIP() << "no web browser installed (tried " << tried << ")";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path program = fs::path(bin) / "bin" / "quorzarn-offline-stats";
    ASSERT_TRUE(fs::exists(program)) << program;
    const Sorvan::Test::XvfbRunFolder runFolder;
    const fs::path dir = runFolder.Path();
    const fs::path shot = dir / "shot.png", log = dir / "log";
    const std::string script = "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" + (dir / "run").string() +
                               "' XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
                               (dir / "config").string() +
                               "' SDL_AUDIODRIVER=dummy WEBKIN_LOOPBACK_ONLY=1; timeout 150 '" +
                               program.string() + "' --screenshot '" + shot.string() + "'";
    // A screen of 1,024 rows: the window then holds the game's picture at its own size (on a smaller
    // screen it opens shrunk to three quarters of the rows, and the page's rectangle with it).
    const int rc = Sorvan::Test::RunUnderXvfb(script, log, 180, "1280x1024x24");
    const std::string text = Sorvan::Test::ReadText(log);
    ASSERT_EQ(rc, 0) << text;
    ASSERT_NE(text.find("page 1 screenshot 1"), std::string::npos) << text;

    std::unique_ptr<Sorvan::ImageLib::Image> image(Sorvan::ImageLib::GetImage(shot.string(), false));
    ASSERT_NE(image, nullptr);
    const int art = image->mHeight; // the window is the game's screen: 600, 768 or 1200 rows
    auto scaled = [art](int v) { return v * art / 1200; };
    const int x0 = scaled(155), y0 = scaled(277), x1 = x0 + scaled(965), y1 = y0 + scaled(630);
    ASSERT_LE(x1, image->mWidth);
    ASSERT_LE(y1, image->mHeight);
    auto background = [&](int x, int y) {
        return (image->mBits[y * image->mWidth + x] & 0xFFFFFF) == 0x1B2A4A;
    };
    auto count = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += background(x, y);
        return n;
    };
    const int w = x1 - x0, h = y1 - y0;
    // Inside the template's padding (5% of the view's width left, 4% of its height at the top, less a
    // pixel for the letters' soft edges) is its background alone (the top only in the page's left third:
    // the personal scores are drawn over its right part); the text, bars and banner and the personal
    // scores leave at least a quarter of the page.
    const int left = w * 5 / 100 - 1, top = h * 4 / 100 - 1;
    EXPECT_EQ(count(x0, y0, x0 + left, y1), left * h) << "left margin";
    EXPECT_EQ(count(x0, y0, x0 + w / 3, y0 + top), w / 3 * top) << "top margin";
    EXPECT_GT(count(x0, y0, x1, y1), w * h / 4) << "of " << w * h;
    // The page's script ran: the slices stand as bars in the template's blue.
    int bars = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            bars += (image->mBits[y * image->mWidth + x] & 0xFFFFFF) == 0x4A90D9;
    EXPECT_GT(bars, 200) << "points bars";
    // The page stays inside its rectangle.
    EXPECT_EQ(count(x0 - 2, y0, x0 - 1, y1), 0) << "left of the page";
    EXPECT_EQ(count(x0, y0 - 2, x1, y0 - 1), 0) << "above the page";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
