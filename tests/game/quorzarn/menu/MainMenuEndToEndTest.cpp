// The optimised game with its default content driven by the test driver under a virtual X server through
// its title screen: the welcome, the boost button's tooltip, OPTIONS with its music slider, the help
// dialog's pages, the quit question answered NO, PLAY, and the in-game options' MAIN MENU back to the
// menu. The session is recorded as a demo and played back into fresh folders; the pictures are read for
// where the game draws. The screenshots stay in the build tree (screenshots/menu-e2e).
#include "tests/game/quorzarn/DriverRuns.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Sorvan::Test;

int Channel(uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

// The dialog's pale lilac sheet: every channel high, blue the highest.
bool Sheet(uint32_t p) {
    return Channel(p, 16) > 200 && Channel(p, 8) > 190 && Channel(p, 0) > 230;
}

// The first row below y0 in column x where the dialog's sheet starts.
int FirstSheetRow(const Picture& picture, int x, int y0, int rows) {
    for (int y = y0; y < y0 + rows && y < picture.height; ++y)
        if (Sheet(picture.At(x, y))) return y;
    return -1;
}

TEST(MainMenuEndToEnd, TheTitleScreensTooltipDialogsAndPlayAreDrawnWhereTheMenuPutsThem) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = FreshScreenshots("menu-e2e");
    const XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    std::string record, playback;
    ASSERT_TRUE(RecordAndPlayBack(dir, driver, shots, "menu", 400, 850, record, playback));

    // The whole scenario, in order.
    const std::vector<std::string> order{"new-player", "menu",     "boost-early",  "boost-tip",
                                         "options",    "music",    "options-back", "help",
                                         "help-last",  "undimmed", "quit-dim",     "quit-no",
                                         "play-zoom",  "board",    "go",           "in-game-options",
                                         "menu-again", "quit",     "goodbye"};
    std::map<std::string, int> at = ScreenUpdates(record);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(at.count(order[i])) << order[i] << " was not reached\n" << record;
        if (i > 0) EXPECT_GT(at[order[i]], at[order[i - 1]]) << order[i];
    }

    // The demo played back shows the same pictures at the same update numbers.
    EXPECT_EQ(playback, record) << ReadText(dir / "playback.out");
    std::map<std::string, Picture> pictures;
    ASSERT_NO_FATAL_FAILURE(ExpectPlaybackShowsTheRecordedScreens(shots, record, pictures));

    // The boost button's tooltip: nothing below the button half-way through its delay, then the box
    // there, at full strength only after the delay of 100 updates and its fade.
    {
        const std::string tip = OnlyLine(record, "tip "), early = OnlyLine(record, "tip-early ");
        const ClientBox box = ParseClientBox(LineText(tip, "box"));
        const ClientBox button = ParseClientBox(LineText(OnlyLine(record, "boost-button "), "rect"));
        EXPECT_GE(LineField(tip, "after"), 100) << tip;
        EXPECT_EQ(LineText(early, "fade"), "0.000") << "waiting out its delay: " << early;
        EXPECT_GT(box.y, button.y + button.h / 2) << "below the button: " << tip;
        EXPECT_GT(box.w, 0);
        const Picture &menu = pictures["menu"], &before = pictures["boost-early"],
                      &shown = pictures["boost-tip"];
        int changedEarly = 0, changedShown = 0, inside = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x) {
                if (button.Contains(x, y)) continue;
                ++inside;
                changedEarly += before.At(x, y) != menu.At(x, y);
                changedShown += shown.At(x, y) != menu.At(x, y);
            }
        EXPECT_EQ(changedEarly, 0) << "no tooltip before its delay";
        EXPECT_GT(changedShown, inside / 2) << "the box covers its place";
    }

    // OPTIONS: the dialog stands where the menu puts it for slide -1, its sheet starting at its top edge;
    // the music slider moved a quarter along sets the music volume there.
    {
        const std::string line = OnlyLine(record, "options-dialog ");
        const ClientBox dialog = ParseClientBox(LineText(line, "rect"));
        const ClientBox place = ParseClientBox(LineText(line, "place"));
        EXPECT_EQ(dialog.x, place.x) << line;
        EXPECT_EQ(dialog.y, place.y) << line;
        ASSERT_GT(dialog.w, 0) << line;
        const int top = FirstSheetRow(pictures["options"], dialog.x + dialog.w / 2, dialog.y, 40);
        EXPECT_GE(top, dialog.y) << line;
        EXPECT_LT(top, dialog.y + 30) << line;
        EXPECT_EQ(FirstSheetRow(pictures["menu"], dialog.x + dialog.w / 2, dialog.y, 40), -1)
            << "no dialog before OPTIONS";
        const std::vector<std::string> words = [&] {
            std::vector<std::string> out;
            std::istringstream in(OnlyLine(record, "music "));
            for (std::string w; in >> w;)
                out.push_back(w);
            return out;
        }();
        ASSERT_EQ(words.size(), 3u);
        EXPECT_NEAR(std::atof(words[2].c_str()), 0.25, 0.01) << "the music volume follows the slider";
    }

    // Help: "Next >" leads to the last page, where only "< Prev" shows.
    {
        std::vector<std::string> help = Lines(record, "help ");
        ASSERT_EQ(help.size(), 2u) << record;
        EXPECT_EQ(LineField(help[0], "page"), 0);
        EXPECT_EQ(LineField(help[1], "page"), 3);
        EXPECT_EQ(LineField(help[1], "prev"), 1);
        EXPECT_EQ(LineField(help[1], "next"), 0);
    }

    // The quit question dims the menu: black at 160 of 255, so a pixel behind it is its undimmed
    // value x 95 / 255, within 1. The points are away from the dialog and the floating balls.
    {
        const std::string line = OnlyLine(record, "quit-dialog ");
        const ClientBox dialog = ParseClientBox(LineText(line, "rect"));
        ASSERT_GT(dialog.w, 0) << line;
        const Picture &undimmed = pictures["undimmed"], &dimmed = pictures["quit-dim"];
        int checked = 0, wrong = 0;
        std::string first;
        for (int y = 10; y < 590; y += 20)
            for (int x = 10; x < 790; x += 20) {
                const bool nearDialog = x > dialog.x - 20 && x < dialog.x + dialog.w + 20 &&
                                        y > dialog.y - 20 && y < dialog.y + dialog.h + 20;
                // The balls float and sparkle at the sides and in the middle of the screen.
                const bool nearBall = y > 220 && y < 380;
                if (nearDialog || nearBall || (x < 40 && y < 40)) continue;
                ++checked;
                for (int shift : {16, 8, 0}) {
                    const int expected = Channel(undimmed.At(x, y), shift) * 95 / 255;
                    if (std::abs(Channel(dimmed.At(x, y), shift) - expected) > 1) {
                        if (first.empty())
                            first = std::to_string(x) + "," + std::to_string(y) + ": " +
                                    std::to_string(Channel(dimmed.At(x, y), shift)) + " for " +
                                    std::to_string(Channel(undimmed.At(x, y), shift));
                        ++wrong;
                        break;
                    }
                }
            }
        EXPECT_GT(checked, 400);
        EXPECT_EQ(wrong, 0) << "first: " << first;
    }

    // The PLAY label is drawn at its ball's centre: the middle of the label's pink pixels inside the ball.
    {
        const std::string line = OnlyLine(record, "ball play ");
        const ClientBox ball = ParseClientBox(LineText(line, "rect"));
        const std::vector<int> centre = CommaNumbers(LineText(line, "centre"));
        ASSERT_EQ(centre.size(), 2u) << line;
        const Picture& menu = pictures["menu"];
        long sumX = 0, sumY = 0, count = 0;
        for (int y = ball.y; y < ball.y + ball.h; ++y)
            for (int x = ball.x; x < ball.x + ball.w; ++x) {
                const uint32_t p = menu.At(x, y);
                if (Channel(p, 16) > 140 && Channel(p, 8) < 110 && Channel(p, 0) > 90) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        ASSERT_GT(count, 30) << "the label shows";
        EXPECT_NEAR(static_cast<double>(sumX) / count, centre[0], 3) << line;
        EXPECT_NEAR(static_cast<double>(sumY) / count, centre[1], 8) << line;
    }

    // Leaving the game through the in-game options came back to the menu.
    EXPECT_EQ(Lines(record, "left-game ").size(), 1u) << record;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

// The title screen's script played with the check of the dirty marking on: after every frame the
// whole tree is drawn over it, and a pixel that differs (a widget that changed without saying so) is
// reported in the debug output.
TEST(MainMenuEndToEnd, EveryFrameOfTheTitleScreensEqualsAWholeRedraw) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = FreshScreenshots("menu-dirty-e2e");
    const XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    const std::string line =
        DriverEnvironment(dir) + "export SORVAN_CHECK_DIRTY=1; " +
        DriverRun(dir, driver, shots, "store", "checked", "--script menu --mode play", 400);
    ASSERT_EQ(RunDriversUnderXvfb(line, dir / "xvfb.log", 450), 0) << ReadText(dir / "xvfb.log");
    const std::string log = ReadText(shots / "checked.log"), out = ReadText(dir / "checked.out");
    EXPECT_EQ(ReadText(dir / "checked.rc"), "0\n") << out;
    EXPECT_TRUE(Lines(log, "error").empty()) << log;
    EXPECT_EQ(Lines(log, "screen goodbye").size(), 1u) << log;
    std::string stale;
    for (const std::string& said : Lines(out, "stale pixels"))
        stale += said + "\n";
    EXPECT_EQ(stale, "");
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
