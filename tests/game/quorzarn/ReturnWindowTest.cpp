// quorzarn under xvfb-run, in the background behind another program's window: a window of a third
// program titled "Return to Vantrel Zarn" brings the game's window to the top with the keyboard's focus,
// and one titled in other letters does not.
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(QuorzarnReturnWindow, AReturnWindowOfAnotherProgramBringsTheGameForward) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "xmessage"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path game = fs::path(bin) / "bin" / "quorzarn";
    ASSERT_TRUE(fs::exists(game)) << game;

    const Sorvan::Test::XvfbRunFolder runFolder;
    const fs::path dir = runFolder.Path();
    const fs::path log = dir / "game.log";
    // Steps wait for the game's own word where it gives one; the wrongly written title is given two
    // seconds of the watch's passes (twenty a second) before the right one opens.
    std::ostringstream script;
    script << "unset SDL_VIDEODRIVER; export SDL_AUDIODRIVER=dummy SORVAN_DEBUG_OUTPUT=1 XDG_RUNTIME_DIR='"
           << (dir / "run").string() << "' XDG_DATA_HOME='" << (dir / "data").string()
           << "' XDG_CONFIG_HOME='" << (dir / "config").string() << "'; cd '" << dir.string() << "'; L='"
           << log.string() << "'; '" << game.string() << "' > \"$L\" 2>&1 & G=$!; "
           << "waitfor() { i=0; while ! grep -q \"$1\" \"$L\" && [ $i -lt 1800 ]; do sleep 0.1; i=$((i+1)); "
              "done; }; "
           << "waitfor 'Welcome dialog shown'; "
           << "W=$(xdotool search --sync --name '^Vantrel Zarn v' | head -1); printf '0x%x\\n' $W > game; "
           << "xdotool windowfocus --sync $W; sleep 1; "
           // Another program takes the keyboard: the game is in the background.
           << "xmessage -title 'Other program' other & O=$!; "
           << "X=$(xdotool search --sync --name '^Other program$' | head -1); xdotool windowfocus --sync $X; "
           << "xmessage -title 'return to vantrel zarn' lower & R=$!; "
           << "xdotool search --sync --name '^return to vantrel zarn$' > /dev/null; sleep 2; "
           << "xwininfo -root -children | grep -E '^ +0x' | head -n 1 | awk '{print $1}' > top-before; "
           << "xmessage -title 'Return to Vantrel Zarn' back & B=$!; "
           << "waitfor 'Detaching thread'; sleep 1; "
           << "xwininfo -root -children | grep -E '^ +0x' | head -n 1 | awk '{print $1}' > top-after; "
           << "printf '0x%x\\n' $(xdotool getwindowfocus) > focus; "
           << "kill $O $R $B; xdotool windowfocus --sync $W; xdotool key alt+F4; "
           << "i=0; while kill -0 $G 2>/dev/null && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
           << "wait $G; echo $? > rc";
    const int rc = Sorvan::Test::RunUnderXvfb(script.str(), dir / "xvfb.log", 600);
    const std::string logText = ReadText(log);
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << logText;
    const std::string gameWindow = ReadText(dir / "game");
    ASSERT_FALSE(gameWindow.empty());
    EXPECT_NE(ReadText(dir / "top-before"), gameWindow) << "behind the other programs' windows";
    EXPECT_EQ(ReadText(dir / "top-after"), gameWindow) << "on top once the return window opened\n" << logText;
    EXPECT_EQ(ReadText(dir / "focus"), gameWindow) << "the keyboard's focus is the game's";
    EXPECT_EQ(Count(logText, "Attaching thread: "), 1) << logText;
    EXPECT_EQ(Count(logText, "Detaching thread: "), 1) << logText;
    EXPECT_EQ(ReadText(dir / "rc"), "0\n") << logText;
}

} // namespace
