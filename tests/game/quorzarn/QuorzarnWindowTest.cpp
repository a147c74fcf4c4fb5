// quorzarn under xvfb-run with fresh data and settings folders: the menu shows and welcomes a new
// player, who gives a name; a click on PLAY starts a board, and a close request through the keyboard
// ends the program with 0. Its window, which may be sized on this screen, asks the window manager to hold
// it to the picture's shape.
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;

// An xwd dump of the root window (24-bit TrueColor, 3 or 4 bytes a pixel) as 0xRRGGBB pixels.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

bool ReadXwd(const fs::path& path, Screen& screen) {
    std::string d = ReadText(path);
    if (d.size() < 100) return false;
    auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(static_cast<uint8_t>(d[o]) << 24 | static_cast<uint8_t>(d[o + 1]) << 16 |
                                     static_cast<uint8_t>(d[o + 2]) << 8 | static_cast<uint8_t>(d[o + 3]));
    };
    uint32_t header = u32(0), width = u32(16), height = u32(20), bpp = u32(44), bpl = u32(48),
             colours = u32(76);
    if (bpp != 24 && bpp != 32) return false;
    size_t offset = header + colours * 12;
    if (d.size() < offset + static_cast<size_t>(bpl) * height) return false;
    screen.width = static_cast<int>(width);
    screen.height = static_cast<int>(height);
    screen.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const char* p = d.data() + offset + static_cast<size_t>(y) * bpl + x * (bpp / 8);
            screen.pixels[y * width + x] = static_cast<uint8_t>(p[2]) << 16 |
                                           static_cast<uint8_t>(p[1]) << 8 | static_cast<uint8_t>(p[0]);
        }
    return true;
}

bool SavePng(const Screen& screen, const fs::path& path) {
    Sorvan::ImageLib::Image out;
    if (!out.Create(screen.width, screen.height)) return false;
    for (size_t i = 0; i < screen.pixels.size(); ++i)
        out.mBits[i] = screen.pixels[i] | 0xFF000000u;
    return Sorvan::ImageLib::WritePNGImage(path.string(), &out);
}

int DistinctColours(const Screen& s) {
    std::set<uint32_t> seen;
    for (uint32_t p : s.pixels)
        if (seen.insert(p).second && seen.size() > 5000) break;
    return static_cast<int>(seen.size());
}

TEST(QuorzarnWindow, MenuPlayAndCloseAsAPlayerWould) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xwd"))
        GTEST_SKIP() << "xvfb-run, Xvfb, xdotool and xwd are needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    fs::path game = fs::path(bin) / "bin" / "quorzarn";
    ASSERT_TRUE(fs::exists(game)) << game;

    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    fs::path log = dir / "game.log", menu = dir / "menu.xwd", board = dir / "board.xwd", result = dir / "rc";
    const fs::path hints = dir / "hints", hintsReader = fs::path(bin) / "bin" / "sorvan-test-size-hints";

    // Every step waits for the game's own word that it can take the next, not for a fixed time, so a
    // busy machine only makes it slower.
    std::ostringstream script;
    script << "unset SDL_VIDEODRIVER; export SDL_AUDIODRIVER=dummy SORVAN_DEBUG_OUTPUT=1 XDG_RUNTIME_DIR='"
           << (dir / "run").string() << "' XDG_DATA_HOME='" << (dir / "data").string()
           << "' XDG_CONFIG_HOME='" << (dir / "config").string() << "'; L='" << log.string() << "'; '"
           << game.string() << "' > \"$L\" 2>&1 & G=$!; "
           << "waitfor() { i=0; while ! grep -q \"$1\" \"$L\" && [ $i -lt 1800 ]; do sleep 0.1; i=$((i+1)); "
              "done; }; "
           // A first start asks for a player's name before the menu takes clicks.
           << "waitfor 'Welcome dialog shown'; "
           << "W=$(xdotool search --sync --name 'Vantrel Zarn' | head -1); "
           << "'" << hintsReader.string() << "' $W > '" << hints.string() << "'; "
           << "xdotool windowfocus --sync $W; xdotool type --delay 100 Ann; xdotool key Return; sleep 2; "
           << "xwd -root -silent > '" << menu.string()
           << "'; "
           // The intro ends and the view swings round to the PLAY ball, which takes clicks once it rests.
           << "i=0; while ! grep -q MainMenu::StartGame \"$L\" && [ $i -lt 90 ]; do "
           << "xdotool mousemove --window $W 400 320 click 1; sleep 2; i=$((i+1)); done; "
           << "waitfor 'Board shown'; sleep 1; "
           << "xwd -root -silent > '" << board.string() << "'; "
           << "xdotool windowfocus --sync $W; xdotool key alt+F4; "
           << "i=0; while kill -0 $G 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
           << "wait $G; echo $? > '" << result.string() << "'";
    int rc = Sorvan::Test::RunUnderXvfb(script.str(), dir / "xvfb.log", 600);
    std::string logText = ReadText(log);
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << logText;
    EXPECT_EQ(ReadText(result), "0\n") << "the close request ends the program with 0\n" << logText;
    EXPECT_NE(logText.find("Window is             800 x  600"), std::string::npos) << "windowed at art 600";
    // Sized by the user, the frame keeps the picture's 4 : 3, up to the picture's own size.
    EXPECT_EQ(ReadText(hints), "aspect 4/3 4/3\nmax 800 x 600\n");
    EXPECT_NE(logText.find("MainMenu::StartGame"), std::string::npos) << "PLAY started a game";
    EXPECT_NE(logText.find("Board shown"), std::string::npos) << "the board took the screen";

    Screen menuShot, boardShot;
    ASSERT_TRUE(ReadXwd(menu, menuShot));
    ASSERT_TRUE(ReadXwd(board, boardShot));
    EXPECT_GT(DistinctColours(menuShot), 50) << "the menu is not blank";
    EXPECT_GT(DistinctColours(boardShot), 50) << "the board is not blank";
    int changed = 0;
    for (size_t i = 0; i < menuShot.pixels.size(); ++i)
        changed += menuShot.pixels[i] != boardShot.pixels[i];
    EXPECT_GT(changed, 800 * 600 / 4) << "the board replaced the menu";
    // Kept beside the build for a look.
    fs::create_directories(fs::path(bin) / "screenshots");
    EXPECT_TRUE(SavePng(menuShot, fs::path(bin) / "screenshots" / "quorzarn-menu.png"));
    EXPECT_TRUE(SavePng(boardShot, fs::path(bin) / "screenshots" / "quorzarn-board.png"));
    fs::remove_all(dir);
}

} // namespace
