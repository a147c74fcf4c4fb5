// The optimised game with its default content played by the test driver from a fresh install as a player
// would, once in 2-D and once in 3-D (SORVAN_3D=on SORVAN_SOFTWARE_3D=1) under a virtual X server: the
// help pages, OPTIONS, the boost shop opened and closed, three whole games in a row (a tip shown again by
// REPLAY, the clock held by Space, the in-game menu, the window in the background and the restart
// question, a badge earned, PLAY AGAIN, the showcase, MAIN MENU and the PLAY ball again), quit. A dialog
// that does not let go within its bound of updates, a clock that moves while the game is paused, a text
// drawn as a solid block or a menu button drawn in the first frame of the menu's return fails it. The
// screenshots and the texts found on them stay in the build tree (screenshots/player-e2e-2d,
// screenshots/player-e2e-3d).
#include "tests/game/quorzarn/DriverRuns.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Sorvan::Test;

// The screens every run reaches, in this order; others (a badge after the first game, a tip answered in
// a later game) come between them as the games go.
const std::vector<std::string> kScreens = {"new-player",
                                           "name-typed",
                                           "menu",
                                           "help-1",
                                           "help-2",
                                           "help-3",
                                           "help-4",
                                           "options",
                                           "options-back",
                                           "shop",
                                           "shop-closed",
                                           "shop-again",
                                           "shop-closed-again",
                                           "before-play-1",
                                           "play-zoom-1",
                                           "help-in-game-1",
                                           "go-1",
                                           "tip",
                                           "tip-again",
                                           "paused-space",
                                           "paused-menu",
                                           "paused-focus",
                                           "paused-reset",
                                           "time-up-1",
                                           "post-game-1",
                                           "restart-sweep-2",
                                           "go-2",
                                           "time-up-2",
                                           "badge-award-2",
                                           "badges-awarded-2",
                                           "post-game-2",
                                           "showcase",
                                           "menu-after-game-2",
                                           "before-play-3",
                                           "play-zoom-3",
                                           "go-3",
                                           "time-up-3",
                                           "post-game-3",
                                           "menu-after-game-3",
                                           "menu-again",
                                           "quit",
                                           "goodbye"};

// One text found on a screen (a line of the driver's .texts file).
struct ShownText {
    int x = 0, y = 0, w = 0, h = 0, alpha = 0, shown = 0;
    double share = 0;
    std::string text;
};

std::vector<ShownText> ReadTexts(const fs::path& path) {
    std::vector<ShownText> texts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        ShownText t;
        int r = 0, g = 0, b = 0;
        fields >> t.x >> t.y >> t.w >> t.h >> r >> g >> b >> t.alpha >> t.shown >> t.share >> t.text;
        if (fields) texts.push_back(t);
    }
    return texts;
}

// A text drawn as a solid block: it shows on the picture (it changes a fair part of its box), yet its box
// holds one colour only, with nothing of the ground between its letters. Texts drawn nearly transparent
// and boxes too small to hold a letter are not judged.
bool SolidBlock(const ShownText& t) {
    const int area = t.w * t.h;
    if (t.alpha < 64 || t.w < 4 || t.h < 4 || t.shown < std::max(12, area / 20)) return false;
    return t.share >= 0.92;
}

bool Overlap(const ShownText& a, const ShownText& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The player's whole run in one display mode, judged from its log, its screenshots and their texts.
void PlayAsAPlayer(const std::string& name, const std::string& display, bool threeD, int seconds) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = FreshScreenshots(name);
    const XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    const std::string script =
        DriverEnvironment(dir) + display + " " +
        DriverRun(dir, driver, shots, "store", "player", "--mode play --script player", seconds);
    const int rc = RunDriversUnderXvfb(script, dir / "xvfb.log", seconds + 60);
    const std::string log = ReadText(shots / "player.log");
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << log;
    EXPECT_EQ(ReadText(dir / "player.rc"), "0\n") << ReadText(dir / "player.out");
    // The driver ends the run at the first dialog that does not let go, clock that moves while paused or
    // step that does not finish, with an error line that says which.
    EXPECT_TRUE(Lines(log, "error").empty()) << log;
    EXPECT_EQ(Lines(log, "exit "), (std::vector<std::string>{"exit 0"})) << log;
    EXPECT_EQ(Lines(log, "display "), (std::vector<std::string>{threeD ? "display 3d=1" : "display 3d=0"}))
        << log;

    // The whole run, in order.
    const std::vector<ScreenLine> reached = ScreenLines(log);
    std::map<std::string, int> at;
    for (const ScreenLine& screen : reached)
        at[screen.name] = screen.update;
    for (size_t i = 0; i < kScreens.size(); ++i) {
        ASSERT_TRUE(at.count(kScreens[i])) << kScreens[i] << " was not reached\n" << log;
        if (i > 0) {
            EXPECT_GT(at[kScreens[i]], at[kScreens[i - 1]]) << kScreens[i];
        }
    }

    // The tip's move was played again before the tip came back (a tip with no move to show is passed
    // over for the next).
    const std::vector<std::string> backs = Lines(log, "tip-back ");
    ASSERT_FALSE(backs.empty()) << log;
    EXPECT_EQ(LineField(backs.back(), "replayed"), 1) << backs.back();

    // Each pause held the clock: from the first paused tick it runs on while the board darkens (21
    // ticks), then stands; it runs again afterwards.
    for (const char* cause : {"space", "menu", "focus", "reset"}) {
        const std::string line = OnlyLine(log, std::string("clock ") + cause + " ");
        const long long before = LineField(line, "before"), held = LineField(line, "held"),
                        after = LineField(line, "after");
        EXPECT_EQ(after, held) << line;
        EXPECT_GE(before - held, 0) << line;
        EXPECT_LE(before - held, 22) << line;
        const std::string resumed = OnlyLine(log, std::string("resumed ") + cause + " ");
        EXPECT_GE(after - LineField(resumed, "clock"), 50) << resumed;
    }

    // A badge came with the second game.
    bool badge = false;
    for (const std::string& line : Lines(log, "awards "))
        badge = badge || (LineField(line, "game") == 2 && LineField(line, "count") >= 1);
    EXPECT_TRUE(badge) << log;

    // MAIN MENU after the second and the third game: the first frame of the menu under the leaving board
    // is the PLAY ball zoomed into the game's picture with the fading results over it; the menu's help and
    // quit buttons lie under the ball and show nowhere in it.
    const std::vector<std::string> returns = Lines(log, "menu-return ");
    ASSERT_EQ(returns.size(), 2u) << log;
    for (const std::string& line : returns) {
        EXPECT_EQ(LineField(line, "buttons"), 2) << line;
        EXPECT_EQ(LineField(line, "changed"), 0) << line;
    }

    // Every screen shows something, and no text on it is a solid block.
    int judged = 0;
    for (const ScreenLine& screen : reached) {
        Picture picture;
        ASSERT_TRUE(LoadPicture(shots / ("player-" + screen.name + ".png"), picture)) << screen.name;
        EXPECT_EQ(picture.width, 800) << screen.name;
        EXPECT_EQ(picture.height, 600) << screen.name;
        EXPECT_GT(Colours(picture), 50) << screen.name << " is not blank";
        const std::vector<ShownText> texts = ReadTexts(shots / ("player-" + screen.name + ".texts"));
        for (size_t i = 0; i < texts.size(); ++i) {
            const ShownText& t = texts[i];
            // A text that one drawn later overlaps (the menu's words under a dialog's) is judged by what
            // covers it, not by itself: with every text left out, the later one's letters count as its.
            if (std::any_of(texts.begin() + static_cast<std::ptrdiff_t>(i) + 1, texts.end(),
                            [&](const ShownText& o) { return Overlap(t, o); }))
                continue;
            judged += t.shown > 0;
            EXPECT_FALSE(SolidBlock(t))
                << screen.name << ": \"" << t.text << "\" at " << t.x << "," << t.y << " " << t.w << "x"
                << t.h << " is one colour over " << t.share * 100 << "% of its box";
        }
    }
    EXPECT_GT(judged, 200) << "the screens' texts were found";
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

TEST(PlayerEndToEnd, AFreshInstallIsPlayedGameAfterGameIn2D) {
    SKIP_WHEN_SANITIZED(); // three whole games
    PlayAsAPlayer("player-e2e-2d", "export SORVAN_3D=off;", false, 1500);
}

TEST(PlayerEndToEnd, AFreshInstallIsPlayedGameAfterGameIn3D) {
    SKIP_WHEN_SANITIZED(); // three whole games drawn by a software renderer
    PlayAsAPlayer("player-e2e-3d", "export SORVAN_3D=on SORVAN_SOFTWARE_3D=1;", true, 1500);
}

} // namespace
