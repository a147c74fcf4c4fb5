#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;

std::map<std::string, std::string> ReadReport(const fs::path& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string key, value;
    while (in >> key >> value)
        out[key] = value;
    return out;
}

struct Bmp {
    int width = 0, height = 0, bpp = 0;
    std::vector<unsigned char> data;
    size_t offset = 0;
    // Red, green, blue of a pixel (rows are stored bottom-up unless the height is negative).
    void Pixel(int x, int y, int& r, int& g, int& b) const {
        int bytes = bpp / 8;
        size_t stride = (static_cast<size_t>(width) * bytes + 3) & ~size_t(3);
        int row = height > 0 ? height - 1 - y : y;
        const unsigned char* p = data.data() + offset + row * stride + x * bytes;
        b = p[0], g = p[1], r = p[2];
    }
};

bool ReadBmp(const fs::path& path, Bmp& bmp) {
    std::ifstream in(path, std::ios::binary);
    bmp.data.assign(std::istreambuf_iterator<char>(in), {});
    if (bmp.data.size() < 54 || bmp.data[0] != 'B' || bmp.data[1] != 'M') return false;
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(bmp.data[o] | bmp.data[o + 1] << 8 | bmp.data[o + 2] << 16 |
                                     bmp.data[o + 3] << 24);
    };
    bmp.offset = u32(10);
    bmp.width = static_cast<int>(u32(18));
    bmp.height = static_cast<int>(u32(22));
    bmp.bpp = bmp.data[28] | bmp.data[29] << 8;
    return bmp.bpp >= 24;
}

// Two instances of the sample under a virtual X server: the second raises the
// first and exits with 0; the first runs at 100 updates a second, switches to
// full screen and back with Alt+Enter and ends through its close box.
TEST(SampleEndToEndTest, RunsRaisesSwitchesAndCloses) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (xvfb-run and Xvfb are needed for this test)";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path sample = fs::path(bin) / "bin" / "sorvan-sample";
    ASSERT_TRUE(fs::exists(sample)) << sample;

    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    fs::path ready = dir / "ready", report = dir / "report", shot = dir / "shot", audio = dir / "audio.raw";

    std::ostringstream script;
    // The real X11 driver of the virtual server, not the headless one of the unit tests.
    script << "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" << (dir / "run").string()
           << "' XDG_DATA_HOME='" << (dir / "data").string() << "'; S='" << sample.string()
           << "'; "
           // SDL's disk driver records what the first instance plays.
           << "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" << audio.string() << "' "
           << "\"$S\" --self-test --ready-file '" << ready.string() << "' --report '" << report.string()
           << "' --screenshot '" << shot.string() << "' & A=$!; "
           << "i=0; while [ ! -f '" << ready.string()
           << "' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; "
           // The machine withholds the first instance for longer than the loop catches up, as a loaded
           // machine does, while its pace is measured. The watch runs beside the second instance, whose
           // start and end can outlast the measured window on a loaded machine.
           << "( i=0; while ! grep -q measuring '" << report.string()
           << "' && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; "
           << "sleep 0.1; kill -STOP $A; sleep 0.7; kill -CONT $A ) & W=$!; "
           << "\"$S\"; echo second $? >> '" << report.string() << "'; "
           << "wait $W; wait $A; echo first $? >> '" << report.string() << "'";
    int rc = Sorvan::Test::RunUnderXvfb(script.str(), dir / "log", 120);
    std::ifstream log(dir / "log");
    std::string logText((std::istreambuf_iterator<char>(log)), {});
    ASSERT_EQ(rc, 0) << logText;

    auto r = ReadReport(report);
    EXPECT_EQ(r["second"], "0") << "the second instance ends with 0\n" << logText;
    EXPECT_EQ(r["raised"], "1") << "the first instance is raised by the second";
    // The stalled window is measured again: the pace is the loop's, whatever the machine gives it.
    EXPECT_GE(std::atoi(r["cut_windows"].c_str()), 1) << "the stall was seen";
    int rate = std::atoi(r["rate"].c_str());
    EXPECT_GE(rate, 90) << "updates per second";
    EXPECT_LE(rate, 110) << "updates per second";
    EXPECT_EQ(r["fullscreen"], "1");
    EXPECT_EQ(r["windowed"], "1");
    EXPECT_EQ(r["closed_by_user"], "1") << "the close box ends the run";
    EXPECT_EQ(r["first"], "0") << logText;
    EXPECT_EQ(r["sound"], "1") << "the tick is loaded";
    EXPECT_EQ(r["music"], "1") << "the tune plays";
    {
        // The tune and the ticks reached the audio device.
        std::ifstream in(audio, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        size_t loud = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1])
                                                                               << 8);
            if (std::abs(v) > 1000) ++loud;
        }
        EXPECT_GT(bytes.size(), 44100u * 4) << "at least a second of output";
        EXPECT_GT(loud, 44100u) << "and sound in it";
    }

    // What the window showed: the 640x480 window scene and the full-screen one.
    Bmp window, full;
    ASSERT_TRUE(ReadBmp(shot.string() + "-window.bmp", window));
    ASSERT_TRUE(ReadBmp(shot.string() + "-full.bmp", full));
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(std::abs(window.height), 480);
    EXPECT_EQ(full.width, 1024);
    EXPECT_EQ(std::abs(full.height), 768);
    // The display fills opaque 32-bit surfaces with each channel x 255 / 256, one below the colour asked.
    auto expectColour = [](const Bmp& bmp, int x, int y, std::vector<int> want, const char* what) {
        int r = 0, g = 0, b = 0;
        bmp.Pixel(x, y, r, g, b);
        std::vector<int> got{r, g, b};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], 1) << what;
    };
    expectColour(window, 5, 100, {24, 32, 64}, "windowed background");
    expectColour(window, 30, 23, {200, 160, 40}, "top bar");
    expectColour(full, 5, 100, {64, 24, 32}, "full-screen background");
    // The system-font line under the top bar: light text pixels on the dark background.
    int lit = 0;
    for (int y = 36; y < 64; ++y)
        for (int x = 20; x < 320; ++x) {
            int r = 0, g = 0, b = 0;
            window.Pixel(x, y, r, g, b);
            lit += r > 150 && g > 150 && b > 150;
        }
    EXPECT_GT(lit, 100) << "a line of text in the window";
    // The software cursor follows the scripted mouse: one 16 x 16 yellow square less its transparent corner.
    auto yellow = [](const Bmp& bmp) {
        int n = 0;
        for (int y = 0; y < std::abs(bmp.height); ++y)
            for (int x = 0; x < bmp.width; ++x) {
                int r = 0, g = 0, b = 0;
                bmp.Pixel(x, y, r, g, b);
                n += r == 255 && g == 255 && b == 0;
            }
        return n;
    };
    EXPECT_EQ(yellow(window), 255) << "one cursor in the window";
    EXPECT_GT(yellow(full), 255) << "the cursor, scaled with the full-screen picture";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
