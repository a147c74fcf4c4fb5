#include "game/app/OfflineEndGameStatsWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/ZarnBoard.h"
#include "game/online/FacebookWidget.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/game/online/FixtureBoards.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

TEST(OfflineStatsTemplate, MarkersTakeTheEscapedFolderAndQuery) {
    struct Case {
        std::string text, folder, query;
        bool filled;
        std::string result;
    };
    const Case cases[] = {
        {"<a href=\"^\">", "/f/", "q", false, "<a href=\"/f/\">"}, // one marker: the folder only, no page
        {"^|^", "/f/", "score=1&xp=0000", true, "/f/|score=1&amp;xp=0000"},
        {"A^B^", "/f/", "q", true, "A/f/Bq"}, // the second marker as the last character
        {"^^", "/f^/", "q", true, "/f^/q"},   // a marker in the folder is not the second one
        {"no markers", "/f/", "q", false, "no markers"},
        {"", "/f/", "q", false, ""},
        {"<body data-folder=\"^\" data-query=\"^\">", "/a<b&c\"d'/", "x=<script>", true,
         "<body data-folder=\"/a&lt;b&amp;c&quot;d'/\" data-query=\"x=&lt;script&gt;\">"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(OfflineEndGameStatsWidget::FillTemplate(text, c.folder, c.query), c.filled) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

// The game's text font replaced, for the object's life, by one that records what is written with it.
struct RecordedText {
    RecordedText() { FONT_DIALOG_TEXT = &font; }
    ~RecordedText() { FONT_DIALOG_TEXT = saved; }
    std::vector<std::string> drawn;
    RecordingFont font{drawn, "text"};
    Font* saved = FONT_DIALOG_TEXT;
};

class OfflineStats : public ::testing::Test {
protected:
    OfflineStats() {
        app.mSocialWidget = &social;
        app.mSfxVolume = 0.5;
        app.highScores.lastPlace = 2;
        app.profile.offlineLifetimePoints = 1234567;
        app.profile.onlineLifetimePoints = 999;
        board = MakeFixtureBoard();
        board->game->gameStats[3] = 1;
        board->game->gameStats[4] = 2;
        board->game->gameStats[5] = 3;
        board->newBestScore = true;
    }
    ~OfflineStats() override {
        board->game->gameOverTicks = 1; // nothing to save
        app.mSocialWidget = &app.social;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    TestGameApp app;
    FacebookWidget social;
    std::unique_ptr<ZarnBoard> board;
};

TEST_F(OfflineStats, TheQueryOfAFixtureBoard) {
    EXPECT_EQ(OfflineEndGameStatsWidget::BuildQuery(*board),
              "score=12345&points=1200,1100,1000,900,800,700,600,500,400,300,200,100,0&score_place=3"
              "&speed_bonus=12,11,10,9,8,7,6,5,4,3,2,1,0&multiplier_times=20,45&multiplier_colors=3,1"
              "&flame_gems=1&laser_gems=2&hyper_gems=3&coins_earned=70&boosts_used=5Sec,FreeMult,Scramble"
              "&soundVolume=0.500&xp=1234000&high_score=1");

    // A two-minute game has all 14 slices; signed in, the service's experience counts (999 -> "0000");
    // no place, no boosts, no multipliers.
    board->zarn->gameMinutes = 2;
    social.mLoggedIn = true;
    app.highScores.lastPlace = -1;
    board->game->boostsMask = 0;
    board->zarn->multiplierTimes.clear();
    board->zarn->multiplierColors.clear();
    board->newBestScore = false;
    EXPECT_EQ(OfflineEndGameStatsWidget::BuildQuery(*board),
              "score=12345&points=1300,1200,1100,1000,900,800,700,600,500,400,300,200,100,0&score_place=0"
              "&speed_bonus=13,12,11,10,9,8,7,6,5,4,3,2,1,0&multiplier_times=&multiplier_colors="
              "&flame_gems=1&laser_gems=2&hyper_gems=3&coins_earned=70&boosts_used="
              "&soundVolume=0.500&xp=0000&high_score=0");
}

// The metrics record: 27 fields, each ending in ",", and its call through the stats queue only with
// an http or https "StatsRoot".
TEST_F(OfflineStats, TheMetricsRecordAndItsCall) {
    app.mProductVersion = "1.2.0.7";
    app.mClientId = "c0ffee";
    app.SetString("Variant", L"Retail");
    app.profile.offlineGamesStarted = 9;
    app.profile.stats[Stat::Coins] = 310;
    const int stats[][2] = {{0, 60}, {2, 211}, {6, 95}, {7, 4}, {8, 5}, {9, 6}, {10, 7}, {11, 80}, {17, 120}};
    for (const auto& [index, value] : stats)
        board->game->gameStats[index] = value;
    board->game->multiplier = 3;
    board->game->speedLevelMax = 12;
    const std::string record = OfflineEndGameStatsWidget::BuildStatsRecord(*board);
    // version, "", 1, seconds, score, gems, stats 8-10, 7, moves, good moves, matches, multiplier twice,
    // the speed slices' sum (0+1+...+13), top speed, slice 0's points, variant, offline games, coins
    // earned, balance, boosts, three empty fields and the client id.
    EXPECT_EQ(record, "1.2.0.7,,1,60,12345,211,5,6,7,4,95,80,120,3,3,91,12,0,Retail,9,70,310,"
                      "5Sec|FreeMult|Scramble,,,,c0ffee,");
    EXPECT_EQ(std::count(record.begin(), record.end(), ','), 27);

    struct Case {
        std::wstring root;
        std::string call;
    };
    const Case cases[] = {
        {L"", ""},
        {L"file:///tmp/x", ""},
        {L"http://stats.example", "http://stats.example/zarnBeta.pl?clientEventData=QZNa,b|c%20d%26e,"},
        {L"HTTPS://stats.example:8443/m",
         "HTTPS://stats.example:8443/m/zarnBeta.pl?clientEventData=QZNa,b|c%20d%26e,"},
    };
    for (const Case& c : cases) {
        app.SetString("StatsRoot", c.root);
        EXPECT_EQ(OfflineEndGameStatsWidget::StatsCall("a,b|c d&e,"), c.call);
    }

    // The page widget queues it once, with the record of its board.
    app.SetString("StatsRoot", L"http://stats.example");
    app.mStatsCalls.clear();
    { OfflineEndGameStatsWidget page(board.get()); }
    EXPECT_EQ(app.mStatsCalls, "\n" + OfflineEndGameStatsWidget::StatsCall(record));
}

TEST_F(OfflineStats, LocalPageAddressesEncodeEveryByteOutsideThePathCharacters) {
    const std::string folder = scratch.Path() + "/a b#c?d%\xC3\xA9\\e";
    EXPECT_EQ(FacebookWidget::LocalPageURL(folder), "file://" + scratch.Path() + "/a%20b%23c%3Fd%25%C3%A9/e");
}

// Without a template nothing is written or shown; the results are drawn as text in the page's
// rectangle: a dark fill and one "name: value" line per field.
TEST_F(OfflineStats, WithoutAWebViewTheResultsAreDrawnAsText) {
    {
        RecordedText recorded;
        const std::vector<std::string>& drawn = recorded.drawn;
        OfflineEndGameStatsWidget stats(board.get());
        stats.Resize(0, 0, 1600, 1200);
        EXPECT_FALSE(stats.pageWritten);
        MemoryImage screen;
        screen.Create(1600, 1200);
        std::fill(screen.GetBits(), screen.GetBits() + 1600 * 1200, 0xFF204080u);
        Graphics g(&screen);
        stats.Draw(&g);
        const Rect page = OfflineEndGameStatsWidget::PageRect();
        EXPECT_EQ(page, Rect(155, 277, 965, 630));
        const uint32_t* bits = screen.GetBits();
        auto at = [&](int x, int y) { return bits[static_cast<size_t>(y) * 1600 + x]; };
        // 160/255 of black over 0x204080.
        EXPECT_EQ(at(155, 277), 0xFF0C1830u);
        EXPECT_EQ(at(155 + 964, 277 + 629), 0xFF0C1830u);
        EXPECT_EQ(at(154, 277), 0xFF204080u);
        EXPECT_EQ(at(155, 276), 0xFF204080u);
        EXPECT_EQ(at(155 + 965, 300), 0xFF204080u);
        ASSERT_EQ(drawn.size(), 14u);
        EXPECT_EQ(drawn[0], "text:score: 12345@179,309[255,255,255,255]");
        EXPECT_EQ(drawn[13], "text:high_score: 1@179,621[255,255,255,255]");
    }
}

// Long lists break after a comma into indented lines within their column, so no text runs out of the
// page's rectangle into the top ten beside it; the pieces put together give the fields again.
TEST_F(OfflineStats, LongResultLinesBreakWithinThePage) {
    for (int i = 0; i < 14; ++i) {
        board->zarn->pointsBreakdown[i] = 1000000 + i;
        board->zarn->speedBonusBreakdown[i] = 2000000 + i;
    }
    {
        RecordedText recorded;
        const std::vector<std::string>& drawn = recorded.drawn;
        OfflineEndGameStatsWidget stats(board.get());
        stats.Resize(0, 0, 1600, 1200);
        MemoryImage screen;
        screen.Create(1600, 1200);
        Graphics g(&screen);
        stats.Draw(&g);
        const Rect page = OfflineEndGameStatsWidget::PageRect();
        std::string joined;
        for (const std::string& line : drawn) {
            const size_t at = line.rfind('@'), comma = line.find(',', at);
            const std::string text = line.substr(5, at - 5);
            const int x = std::stoi(line.substr(at + 1)), y = std::stoi(line.substr(comma + 1));
            EXPECT_LE(x + 10 * static_cast<int>(text.size()), page.mX + page.mWidth) << line;
            EXPECT_GE(y - 20, page.mY) << line;
            EXPECT_LE(y + 4, page.mY + page.mHeight) << line;
            joined += (text.rfind("  ", 0) == 0 ? text.substr(2) : "|" + text);
        }
        std::string fields;
        for (const std::wstring& field : OfflineEndGameStatsWidget::FallbackLines(stats.query))
            fields += "|" + WStringToString(field);
        EXPECT_EQ(joined, fields);
        EXPECT_GT(drawn.size(), 14u) << "the two long lists were broken";
    }
}

// With the template in the game's folder, the page is written under the application-data folder and
// loaded in the main view by its file address; a close request from the page shows it again.
TEST_F(OfflineStats, ThePageIsWrittenAndShownAndShownAgainAfterClosing) {
    namespace fs = std::filesystem;
    const fs::path savedDir = fs::current_path();
    const fs::path game = fs::path(scratch.Path()) / "game dir";
    fs::create_directories(game / "offline");
    std::ofstream(game / "offline" / "endstats_template.html") << "<body data-folder=\"^\" data-query=\"^\">";
    fs::current_path(game);

    FakeWebEngine engine;
    SetWebApiExportForTests(&WK_CreateWebApi);
    {
        CustomBrowserWidget main(nullptr);
        main.Resize(0, 0, 10, 10);
        social.mMainView = &main;
        OfflineEndGameStatsWidget stats(board.get());
        EXPECT_TRUE(stats.pageWritten);
        std::ifstream in(scratch.Path() + "/offline/_endstats.html");
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_EQ(written.str(),
                  "<body data-folder=\"" + (game / "offline").string() + "/\" data-query=\"" +
                      "score=12345&amp;points=1200,1100,1000,900,800,700,600,500,400,300,200,100,0"
                      "&amp;score_place=3&amp;speed_bonus=12,11,10,9,8,7,6,5,4,3,2,1,0"
                      "&amp;multiplier_times=20,45&amp;multiplier_colors=3,1&amp;flame_gems=1"
                      "&amp;laser_gems=2&amp;hyper_gems=3&amp;coins_earned=70"
                      "&amp;boosts_used=5Sec,FreeMult,Scramble&amp;soundVolume=0.500"
                      "&amp;xp=1234000&amp;high_score=1\">");
        const std::string load = "view0 loadURL file://" + scratch.Path() +
                                 "/offline/_endstats.html frame= arg3= arg4= post= boundary=";
        EXPECT_EQ(engine.log.Count(load), 1);
        EXPECT_EQ(social.mLocalPageURL, "file://" + scratch.Path() + "/offline/_endstats.html");
        EXPECT_EQ((Rect{main.mX, main.mY, main.mWidth, main.mHeight}), Rect(155, 277, 965, 630));
        EXPECT_TRUE(main.mShown);
        // Until the page has loaded the view shows its wait wheel, not the page.
        EXPECT_EQ(main.mPageCurve.GetValue(), 0.0);
        EXPECT_EQ(main.mWaitWheelCurve.GetValue(), 1.0);

        stats.Update();
        EXPECT_EQ(engine.log.Count(load), 1);
        // The page had loaded and shown when the page asked to close.
        main.mPageCurve.SetFixed(1.0);
        main.mWaitWheelCurve.SetFixed(0);
        social.mPendingCommand = ".";
        stats.Update();
        EXPECT_EQ(engine.log.Count(load), 2);
        EXPECT_TRUE(social.mPendingCommand.empty());
        EXPECT_EQ(main.mPageCurve.GetValue(), 0.0);
        EXPECT_EQ(main.mWaitWheelCurve.GetValue(), 1.0);
        social.mMainView = nullptr;
    }
    SetWebApiExportForTests(nullptr);
    fs::current_path(savedDir);
}

} // namespace

} // namespace Sorvan::Test
