// The driver's looks script run twice under a virtual X server, in 2-D and in 3-D (SORVAN_3D=on with
// SORVAN_SOFTWARE_3D=1: Mesa's software renderer through OpenGL), from one seed: each 3-D screen (the loading
// screen, the menu, the quit question over it, a board with a light and a bolt, a tip and its rewind) keeps
// the 2-D screen's layout and is no dark copy of it, and where the 3-D effects must change pixels they do:
// the gems around a light are brighter than the same gems in 2-D (and the board between them is not), and
// the menu behind the dialog is a grey blur where 2-D dims it dark; the PLAY ball is as bright as in 2-D,
// before and after a game. The screenshots stay in the build tree
// (screenshots/quorzarn-looks-3d).
#include "tests/game/quorzarn/DriverRuns.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::ClientBox;
using Sorvan::Test::Lines;
using Sorvan::Test::OnPath;
using Sorvan::Test::Picture;
using Sorvan::Test::ReadText;

int Red(uint32_t p) {
    return static_cast<int>(p >> 16 & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>(p >> 8 & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
int Luma(uint32_t p) {
    return (299 * Red(p) + 587 * Green(p) + 114 * Blue(p)) / 1000;
}
// How far a pixel is from grey: its largest channel less its smallest.
int Chroma(uint32_t p) {
    return std::max({Red(p), Green(p), Blue(p)}) - std::min({Red(p), Green(p), Blue(p)});
}

// The mean of a measure over a box, leaving out what `skip` covers.
template <class F>
double Mean(const Picture& p, const ClientBox& box, F measure, const ClientBox& skip = {}) {
    double sum = 0;
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (!skip.Contains(x, y)) sum += measure(p.At(x, y)), ++n;
    return n ? sum / n : 0;
}

// The share of a box's pixels that are brighter in `b` than in `a` by more than 24 levels.
double BrightenedShare(const Picture& a, const Picture& b, const ClientBox& box) {
    int brighter = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            brighter += Luma(b.At(x, y)) > Luma(a.At(x, y)) + 24;
    return static_cast<double>(brighter) / (box.w * box.h);
}

// The share of a box's background pixels that are brighter in `b` than in `a` by more than 24 levels. A
// background pixel is dark in `a` and so are its eight neighbours: it lies outside every gem and off the
// rim of partly covered pixels around one, which a light may rightly brighten.
double BrightenedBackgroundShare(const Picture& a, const Picture& b, const ClientBox& box) {
    auto dark = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Luma(a.At(x + dx, y + dy)) >= 45) return false;
        return true;
    };
    int background = 0, brighter = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (dark(x, y)) ++background, brighter += Luma(b.At(x, y)) > Luma(a.At(x, y)) + 24;
    return background ? static_cast<double>(brighter) / background : 0;
}

// The share of a box's 16 x 16 blocks whose mean colours in the two pictures lie within 24 levels in each
// channel: the same things drawn in the same places, whatever the filtering and the lighting do at their
// edges.
double MatchingBlocks(const Picture& a, const Picture& b, const ClientBox& box) {
    int blocks = 0, matching = 0;
    for (int by = box.y; by + 16 <= box.y + box.h; by += 16)
        for (int bx = box.x; bx + 16 <= box.x + box.w; bx += 16) {
            const ClientBox block{bx, by, 16, 16};
            bool same = true;
            for (int (*channel)(uint32_t) : {Red, Green, Blue})
                same = same && std::abs(Mean(a, block, channel) - Mean(b, block, channel)) <= 24;
            ++blocks;
            matching += same;
        }
    return blocks ? static_cast<double>(matching) / blocks : 0;
}

// A cell of the board the light line names ("cell=x,y,w,h"), moved by whole cells.
ClientBox Cell(const std::string& line, const std::string& key, int right = 0, int down = 0) {
    ClientBox box = Sorvan::Test::ParseClientBox(Sorvan::Test::LineText(line, key));
    box.x += right * box.w;
    box.y += down * box.h;
    return box;
}

TEST(QuorzarnLooks3D, EachThreeDScreenKeepsTheTwoDLayoutAndItsEffectsChangeItsPixels) {
    SKIP_WHEN_SANITIZED(); // two sessions, one drawn by a software renderer
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = Sorvan::Test::DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = Sorvan::Test::FreshScreenshots("quorzarn-looks-3d");
    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    const std::string args = "--script looks --mode play";
    const std::string script = Sorvan::Test::DriverEnvironment(dir) + "SORVAN_3D=off " +
                               Sorvan::Test::DriverRun(dir, driver, shots, "flat", "flat", args, 240) +
                               "SORVAN_3D=on SORVAN_SOFTWARE_3D=1 " +
                               Sorvan::Test::DriverRun(dir, driver, shots, "device", "device", args, 240);
    const int rc = Sorvan::Test::RunDriversUnderXvfb(script, dir / "xvfb.log", 500);
    const std::string flat = ReadText(shots / "flat.log"), device = ReadText(shots / "device.log");
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << flat << device;
    for (const char* name : {"flat", "device"})
        EXPECT_EQ(ReadText(dir / (std::string(name) + ".rc")), "0\n")
            << ReadText(dir / (std::string(name) + ".out"));
    for (const std::string* log : {&flat, &device}) {
        EXPECT_TRUE(Lines(*log, "error").empty()) << *log;
        EXPECT_EQ(Lines(*log, "exit "), (std::vector<std::string>{"exit 0"})) << *log;
    }
    EXPECT_EQ(Lines(flat, "display "), (std::vector<std::string>{"display 3d=0"})) << flat;
    EXPECT_EQ(Lines(device, "display "), (std::vector<std::string>{"display 3d=1"})) << device;
    // One seed, one board; the light and the bolt over the same cells.
    const std::string layout = Sorvan::Test::OnlyLine(flat, "layout ");
    EXPECT_EQ(Sorvan::Test::OnlyLine(device, "layout "), layout);
    const std::string lightLine = Sorvan::Test::OnlyLine(flat, "light ");
    const std::string deviceLight = Sorvan::Test::OnlyLine(device, "light ");
    ASSERT_EQ(lightLine.substr(lightLine.find(" cell=")), deviceLight.substr(deviceLight.find(" cell=")));
    const ClientBox quitDialog = Sorvan::Test::ParseClientBox(
        Sorvan::Test::LineText(Sorvan::Test::OnlyLine(flat, "quit-dialog "), "rect"));
    ASSERT_GT(quitDialog.w, 0) << flat;

    // Each screen: the same size, the 3-D one neither blank nor dark, and the share of its blocks that
    // match the 2-D screen's at least the floor: the loading screen shares only the maker's logo and the
    // menu its title, balls and buttons (the 3-D temple stands behind them), the board screens the board.
    struct Screen {
        const char* name;
        ClientBox compared;
        double floor;
    };
    const ClientBox whole{0, 0, 800, 600};
    // The dialog's panel within its rounded frame; the corners of its box show the backdrop.
    const ClientBox inside{quitDialog.x + 60, quitDialog.y + 16, quitDialog.w - 120, quitDialog.h - 32};
    const Screen screens[] = {{"loading", {290, 150, 220, 60}, 0.6}, {"menu", {170, 80, 460, 80}, 0.8},
                              {"menu", {100, 470, 600, 50}, 0.8},    {"quit-dim", inside, 0.8},
                              {"light", {262, 37, 512, 512}, 0.7},   {"tip", whole, 0.7},
                              {"rewind", {0, 0, 240, 600}, 0.6}};
    std::map<std::string, Picture> flats, devices;
    for (const Screen& s : screens) {
        Picture& a = flats[s.name];
        Picture& b = devices[s.name];
        if (a.pixels.empty()) {
            ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / ("flat-" + std::string(s.name) + ".png"), a))
                << s.name;
            ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / ("device-" + std::string(s.name) + ".png"), b))
                << s.name;
        }
        ASSERT_EQ(a.width, 800) << s.name;
        ASSERT_EQ(a.height, 600) << s.name;
        ASSERT_EQ(b.width, 800) << s.name;
        ASSERT_EQ(b.height, 600) << s.name;
        EXPECT_GT(Sorvan::Test::Colours(b), 50) << s.name << " is not blank in 3-D";
        EXPECT_GT(Mean(b, whole, Luma), 0.6 * Mean(a, whole, Luma)) << s.name << " is not dark in 3-D";
        EXPECT_GE(MatchingBlocks(a, b, s.compared), s.floor) << s.name << " keeps its layout in 3-D";
    }

    // The light over the cell and its reach: the lit gem and the one above it are brighter in 3-D, and the
    // gem to the left shows a lit rim on the side facing the light; a cell four rows below and three columns
    // to the left, out of the light's reach, is not brighter.
    const Picture& litFlat = flats["light"];
    const Picture& litDevice = devices["light"];
    const double far = BrightenedShare(litFlat, litDevice, Cell(lightLine, "cell", -3, 4));
    EXPECT_LT(far, 0.01);
    for (const char* key : {"cell", "up"})
        EXPECT_GT(BrightenedShare(litFlat, litDevice, Cell(lightLine, key)), far + 0.05) << key;
    EXPECT_GT(BrightenedShare(litFlat, litDevice, Cell(lightLine, "left")), far + 0.02);
    // Only the gems light up: around the light's cell and the bolt's, the board between and behind the gems
    // (dark in 2-D) stays as dark in 3-D, with no lit plate wider than the gem it belongs to.
    for (const char* key : {"cell", "bolt"})
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                EXPECT_LT(BrightenedBackgroundShare(litFlat, litDevice, Cell(lightLine, key, dx, dy)), 0.01)
                    << key << " " << dx << "," << dy;

    // Behind the quit question 2-D dims the menu dark; 3-D greys and blurs it: brighter and nearer grey.
    const Picture& dimFlat = flats["quit-dim"];
    const Picture& dimDevice = devices["quit-dim"];
    EXPECT_GT(Mean(dimDevice, whole, Luma, quitDialog), Mean(dimFlat, whole, Luma, quitDialog) + 20);
    EXPECT_LT(Mean(dimDevice, whole, Chroma, quitDialog), Mean(dimFlat, whole, Chroma, quitDialog));

    // The menu's sky is the same gradient in 3-D, not banded into 16-bit steps, and the PLAY ball shows the
    // board's backdrop through its lens inside a sphere that covers it: no dark ball, no dark ring around it.
    const Picture& menuFlat = flats["menu"];
    const Picture& menuDevice = devices["menu"];
    const ClientBox sky{560, 160, 10, 80};
    for (int y = sky.y; y < sky.y + sky.h; ++y)
        for (int x = sky.x; x < sky.x + sky.w; ++x)
            for (int (*channel)(uint32_t) : {Red, Green, Blue})
                ASSERT_LE(std::abs(channel(menuFlat.At(x, y)) - channel(menuDevice.At(x, y))), 2)
                    << x << "," << y;
    const std::vector<int> centre = Sorvan::Test::CommaNumbers(
        Sorvan::Test::LineText(Sorvan::Test::OnlyLine(flat, "ball play "), "centre"));
    ASSERT_EQ(centre.size(), 2u) << flat;
    const ClientBox ball{centre[0] - 40, centre[1] - 40, 80, 80};
    EXPECT_GT(Mean(menuDevice, ball, Luma), 0.6 * Mean(menuFlat, ball, Luma));
    // Its middle is as bright in 3-D, where the lens shows the backdrop's middle over the glass, as the glass
    // alone in 2-D: on the first menu and on the menu after a game.
    for (const char* name : {"menu", "menu-again"}) {
        Picture flatBall, deviceBall;
        ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / ("flat-" + std::string(name) + ".png"), flatBall))
            << name;
        ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / ("device-" + std::string(name) + ".png"), deviceBall))
            << name;
        EXPECT_GT(Mean(deviceBall, ball, Luma), 0.9 * Mean(flatBall, ball, Luma)) << name;
    }
    auto ringLuma = [&](const Picture& p) {
        double sum = 0;
        int n = 0;
        for (int y = centre[1] - 70; y <= centre[1] + 70; ++y)
            for (int x = centre[0] - 70; x <= centre[0] + 70; ++x) {
                const int dx = x - centre[0], dy = y - centre[1];
                if (dx * dx + dy * dy >= 62 * 62 && dx * dx + dy * dy < 68 * 68) sum += Luma(p.At(x, y)), ++n;
            }
        return sum / n;
    };
    EXPECT_GT(ringLuma(menuDevice), ringLuma(menuFlat) - 10);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
