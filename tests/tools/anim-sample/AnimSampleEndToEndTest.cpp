#include "framework/resources/imagelib/ImageLib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The particle sample in a real window: it runs at 100 updates a second and the window shows the
// effect's flames, sparks and the textured log.
TEST(AnimSampleEndToEndTest, WindowShowsTheEffect) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (xvfb-run and Xvfb are needed for this test)";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path sample = fs::path(bin) / "bin" / "anim-sample";
    ASSERT_TRUE(fs::exists(sample)) << sample;
    fs::path dir = fs::temp_directory_path() / ("sorvan-anim-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    fs::path shot = dir / "shot.png", log = dir / "log";
    std::string command =
        "unset SDL_VIDEODRIVER; XDG_RUNTIME_DIR='" + (dir / "run").string() + "' XDG_DATA_HOME='" +
        (dir / "data").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() +
        "' timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' '" + sample.string() +
        "' --updates 200 --screenshot '" + shot.string() + "' > '" + log.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(rc, 0) << text;
    ASSERT_NE(text.find("screenshot 1"), std::string::npos) << text;
    size_t at = text.find("rate ");
    ASSERT_NE(at, std::string::npos) << text;
    int rate = std::atoi(text.c_str() + at + 5);
    EXPECT_GE(rate, 85) << "updates per second";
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
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
