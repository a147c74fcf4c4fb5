// The optimised game with its default content driven end to end under a virtual X server by the test
// driver: a whole session recorded as a demo, the demo played back with the store deleted, and a second
// start over the first one's store. The screenshots stay in the build tree (screenshots/quorzarn-e2e).
#include "tests/game/quorzarn/DriverRuns.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::Lines;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;
using Sorvan::Test::ScreenUpdates;

// The integer after "key=" in the line, -1 without one.
int Field(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 2);
}

// The n-th (from 0) space-separated word of the line as a number.
int Word(const std::string& line, int n) {
    std::istringstream in(line);
    std::string word;
    for (int i = 0; i <= n; ++i)
        in >> word;
    return std::atoi(word.c_str());
}

using Sorvan::Test::Picture;

int ChangedPixels(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size()) return -1;
    int changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        changed += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return changed;
}

TEST(QuorzarnEndToEnd, ASessionIsPlayedRecordedReplayedAndRemembered) {
    SKIP_WHEN_SANITIZED(); // three whole sessions of about 16,000 updates each
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = Sorvan::Test::DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = Sorvan::Test::FreshScreenshots("quorzarn-e2e");

    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    fs::path demo = dir / "session.dmo";
    auto run = [&](const std::string& store, const std::string& name, const std::string& args) {
        return Sorvan::Test::DriverRun(dir, driver, shots, store, name, args, 150);
    };
    std::string script = Sorvan::Test::DriverEnvironment(dir) +
                         run("first", "record", "--mode play -record -demofile='" + demo.string() + "'") +
                         run("deleted", "playback", "--mode watch -play -demofile='" + demo.string() + "'") +
                         run("first", "again", "--mode again");
    int rc = Sorvan::Test::RunDriversUnderXvfb(script, dir / "xvfb.log", 290);
    const std::string record = ReadText(shots / "record.log"), playback = ReadText(shots / "playback.log"),
                      again = ReadText(shots / "again.log");
    ASSERT_EQ(rc, 0) << ReadText(dir / "xvfb.log") << record;
    for (const char* name : {"record", "playback", "again"})
        EXPECT_EQ(ReadText(dir / (std::string(name) + ".rc")), "0\n")
            << name << " ends with 0\n"
            << ReadText(dir / (std::string(name) + ".out"));
    for (const std::string* log : {&record, &playback, &again}) {
        EXPECT_TRUE(Lines(*log, "error").empty()) << *log;
        EXPECT_EQ(Lines(*log, "exit ").size(), 1u) << *log;
        EXPECT_NE(log->find("exit 0"), std::string::npos) << *log;
    }

    // The ring follows the loading.
    std::vector<double> progress;
    for (const std::string& line : Lines(record, "loading "))
        progress.push_back(std::atof(line.substr(line.rfind(' ') + 1).c_str()));
    int between = 0;
    for (size_t i = 0; i < progress.size(); ++i) {
        between += progress[i] > 0 && progress[i] < 1;
        if (i > 0) EXPECT_GE(progress[i], progress[i - 1]) << record;
    }
    EXPECT_GE(between, 1) << "the loading screen showed progress\n" << record;

    // The whole session, in order.
    const std::vector<std::string> order{"new-player",  "menu",       "board",     "go",
                                         "moves",       "time-up",    "game-over", "snapshot-intro",
                                         "game-over-2", "menu-again", "quit",      "goodbye"};
    std::map<std::string, int> at = ScreenUpdates(record);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(at.count(order[i])) << order[i] << " was not reached\n" << record;
        if (i > 0) EXPECT_GT(at[order[i]], at[order[i - 1]]) << order[i];
    }
    std::vector<std::string> scored = Lines(record, "scored ");
    ASSERT_EQ(scored.size(), 3u) << record;
    int last = 0;
    for (const std::string& line : scored) {
        EXPECT_GT(Field(line, "score"), last) << "each move raised the score: " << line;
        last = Field(line, "score");
    }
    // The answer counts down from 125 before the next update: 125 updates to the shutdown.
    std::vector<std::string> goodbye = Lines(record, "goodbye "), shutdown = Lines(record, "shutdown ");
    ASSERT_EQ(goodbye.size(), 1u);
    ASSERT_EQ(shutdown.size(), 1u);
    EXPECT_EQ(Field(goodbye[0], "countdown"), 124);
    EXPECT_EQ(Word(shutdown[0], 1) - Word(goodbye[0], 1), 124);

    // The demo, played with the store deleted, reaches the same screens at the same update numbers,
    // with the same scores, dialogs and loading progress.
    EXPECT_EQ(playback, record);

    // A second start finds the player with the best score and the games of the first.
    EXPECT_EQ(again.find("dialog 1 shown"), std::string::npos) << "no new-player dialog\n" << again;
    std::vector<std::string> before = Lines(record, "profile "), after = Lines(again, "profile ");
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), 1u) << again;
    EXPECT_NE(after[0].find("player=Tester"), std::string::npos) << after[0];
    EXPECT_EQ(Field(after[0], "best"), Field(before.back(), "best")) << before.back() << "\n" << after[0];
    EXPECT_GT(Field(after[0], "best"), 0);
    EXPECT_GE(Field(after[0], "games"), 1) << after[0];
    EXPECT_EQ(Field(after[0], "games"), Field(before.back(), "games"));
    EXPECT_EQ(Field(after[0], "players"), 1);

    // Every screenshot shows something; the screens differ from one another.
    std::map<std::string, Picture> pictures;
    std::vector<std::string> screens = order;
    screens.push_back("second-start");
    for (const std::string& prefix :
         {std::string("record-"), std::string("playback-"), std::string("again-")})
        for (const std::string& screen : screens) {
            if ((prefix == "again-") != (screen == "second-start")) continue;
            Picture p;
            ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / (prefix + screen + ".png"), p)) << prefix << screen;
            EXPECT_EQ(p.width, 800);
            EXPECT_EQ(p.height, 600);
            EXPECT_GT(Sorvan::Test::Colours(p), 50) << prefix << screen << " is not blank";
            pictures[prefix + screen] = p;
        }
    Picture loading;
    ASSERT_TRUE(Sorvan::Test::LoadPicture(shots / "record-loading.png", loading));
    EXPECT_GT(Sorvan::Test::Colours(loading), 50) << "the loading screen is not blank";
    EXPECT_GT(ChangedPixels(pictures["record-menu"], pictures["record-go"]), 800 * 600 / 4);
    EXPECT_GT(ChangedPixels(pictures["record-new-player"], pictures["record-menu"]), 1000);
    EXPECT_GT(ChangedPixels(pictures["record-menu-again"], pictures["record-quit"]), 1000);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
