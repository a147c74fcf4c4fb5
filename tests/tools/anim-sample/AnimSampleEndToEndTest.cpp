#include "framework/resources/imagelib/ImageLib.h"

#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;

struct Spot {
    int count = 0;
    double x = 0, y = 0;
};

// Where the pixels of a colour are: how many, and their centre.
Spot Find(const Sorvan::ImageLib::Image& image, bool (*match)(int r, int g, int b)) {
    Spot s;
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x) {
            uint32_t p = image.mBits[y * image.mWidth + x];
            if (!match((p >> 16) & 255, (p >> 8) & 255, p & 255)) continue;
            ++s.count;
            s.x += x;
            s.y += y;
        }
    if (s.count) s.x /= s.count, s.y /= s.count;
    return s;
}

bool Magenta(int r, int g, int b) {
    return r > 200 && g < 80 && b > 180;
}

bool Cyan(int r, int g, int b) {
    return r < 40 && g > 100 && b > 200;
}

// The particle sample in a real window: it paces itself to 100 updates a second and the window shows the
// effect's flames, sparks and the textured log, and the played animation, whose disc and bar have
// moved between two screenshots taken 37 updates apart.
TEST(AnimSampleEndToEndTest, WindowShowsTheEffect) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (xvfb-run and Xvfb are needed for this test)";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path sample = fs::path(bin) / "bin" / "anim-sample";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    fs::path shot = dir / "shot.png", second = dir / "second.png", log = dir / "log";
    std::string script = "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" + (dir / "run").string() +
                         "' XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" +
                         (dir / "config").string() + "'; '" + sample.string() +
                         "' --updates 200 --screenshot '" + shot.string() + "' --second-screenshot '" +
                         second.string() + "'";
    int rc = Sorvan::Test::RunUnderXvfb(script, log, 120);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(rc, 0) << text;
    ASSERT_NE(text.find("screenshot 1"), std::string::npos) << text;
    size_t at = text.find("rate ");
    ASSERT_NE(at, std::string::npos) << text;
    int rate = std::atoi(text.c_str() + at + 5);
    // The loop paces itself to 100 updates a second; a loaded machine may fall behind, so only
    // running faster than the pace is a fault here (the speed itself is for benchmarks).
    EXPECT_GT(rate, 0) << "updates per second";
    EXPECT_LE(rate, 115) << "updates per second";

    std::unique_ptr<Sorvan::ImageLib::Image> image(Sorvan::ImageLib::GetImage(shot.string(), false));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->mWidth, 800);
    ASSERT_EQ(image->mHeight, 600);
    int flame = 0, bark = 0, background = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            uint32_t p = image->mBits[y * 800 + x];
            int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            flame += r > 200 && g > 90 && b < 140 && y < 480;
            bark += std::abs(r - 0x5A) < 24 && std::abs(g - 0x34) < 24 && std::abs(b - 0x18) < 24 && y >= 478;
            background += std::abs(r - 16) < 3 && std::abs(g - 12) < 3 && std::abs(b - 24) < 3;
        }
    EXPECT_GT(flame, 400) << "flame colours above the log";
    EXPECT_GT(bark, 1000) << "the log textured with the bark image";
    EXPECT_GT(background, 300000) << "the dark background";

    std::unique_ptr<Sorvan::ImageLib::Image> later(Sorvan::ImageLib::GetImage(second.string(), false));
    ASSERT_NE(later, nullptr);
    Spot disc[2] = {Find(*image, Magenta), Find(*later, Magenta)};
    Spot bar[2] = {Find(*image, Cyan), Find(*later, Cyan)};
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(disc[i].count, 1000) << "the magenta disc in screenshot " << i + 1;
        EXPECT_GT(bar[i].count, 500) << "the cyan bar in screenshot " << i + 1;
    }
    EXPECT_GT(std::hypot(disc[1].x - disc[0].x, disc[1].y - disc[0].y), 20) << "the disc moved";
    // The bar turns about its centre: its pixels, not its centre, have moved.
    int left = 0;
    for (int i = 0; i < 800 * 600; ++i) {
        uint32_t a = image->mBits[i], b = later->mBits[i];
        left +=
            Cyan((a >> 16) & 255, (a >> 8) & 255, a & 255) && !Cyan((b >> 16) & 255, (b >> 8) & 255, b & 255);
    }
    EXPECT_GT(left, 300) << "the bar turned";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
