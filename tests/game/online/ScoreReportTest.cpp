#include "game/online/ScoreReport.h"

#include "framework/core/MersenneTwister.h"
#include "game/board/ZarnBoard.h"
#include "tests/game/online/ScoreReportFixture.h"
#include "tests/game/online/SocialFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Sorvan::Test {

namespace {

// A finished one-minute game reported by player 100200300, with a key of the test's own.
class ScoreReportTest : public SocialFixture {
protected:
    ScoreReportTest() : board(MakeReportedBoard()) { SetUpReportingPlayer(app, social); }

    std::string Report() {
        SeedRand(kReportSeed);
        return social.BuildScoreReport(board.get());
    }
    // The value of one named part of a body.
    static std::string Field(const std::string& body, const std::string& name) {
        const std::string header = "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        const size_t at = body.find(header);
        if (at == std::string::npos) return "<none>";
        const size_t start = at + header.size();
        return body.substr(start, body.find("\r\n", start) - start);
    }

    const std::string& key = kReportKey;
    ReportConditions conditions;
    std::unique_ptr<ZarnBoard> board;
};

TEST_F(ScoreReportTest, BodyGolden) {
    std::string body = Report();
    EXPECT_EQ(body, GoldenReportBody());
}

TEST_F(ScoreReportTest, SlicesCoinsAndBoosts) {
    struct Case {
        const char* what;
        int gameOverTicks, score, boosts;
        bool bonusTime;
        std::string field, value;
    };
    const Case cases[] = {
        {"60 s: 13 slices", 1, 12345, 0b10011, false, "points_breakdown",
         "1200,1100,1000,900,800,700,600,500,400,300,200,100,0"},
        {"65 s: 14, slot 13 first", 1, 12345, 0b10011, true, "points_breakdown",
         "1300,1200,1100,1000,900,800,700,600,500,400,300,200,100,0"},
        {"65 s speed bonus", 1, 12345, 0b10011, true, "speedbonus_breakdown",
         "13,12,11,10,9,8,7,6,5,4,3,2,1,0"},
        {"999 adds nothing", 1, 999, 0, false, "coins_earned", "70"},
        {"1000 adds 100 x multiplier", 1, 1000, 0, false, "coins_earned", "370"},
        {"a game still running adds nothing", 0, 5000, 0, false, "coins_earned", "70"},
        {"no boosts: an empty value", 1, 12345, 0, false, "boosts_used", ""},
        {"every boost", 1, 12345, 0b11111, false, "boosts_used", "5Sec,FreeMult,Mystery,Detonate,Scramble"},
        {"score and xp the same", 1, 777, 0, false, "xp", "777"},
    };
    for (const Case& c : cases) {
        board->game->gameOverTicks = c.gameOverTicks;
        board->game->score = c.score;
        board->game->boostsMask = c.boosts;
        board->zarn->bonusTimeApplied = c.bonusTime;
        const std::string body = Report();
        EXPECT_EQ(Field(body, c.field), c.value) << c.what;
        EXPECT_EQ(Field(body, "csm"), MD5HexOf(key + "100200300" + Field(body, "coins_earned") +
                                               Field(body, "score") + Field(body, "score")))
            << c.what;
    }
    board->game->gameOverTicks = 1;
    board->game->boostsMask = 0;
    board->zarn->multiplierTimes.clear();
    board->zarn->multiplierColors.clear();
    const std::string body = Report();
    EXPECT_EQ(Field(body, "multiplier_times"), "");
    EXPECT_EQ(Field(body, "multiplier_colors"), "");
    EXPECT_NE(body.find("name=\"boosts_used\"\r\n\r\n\r\n"), std::string::npos) << "no boosts: CRLF at once";
}

TEST_F(ScoreReportTest, ReportGameEndStoresTheBodyAndHidesTheView) {
    SeedRand(kReportSeed);
    social.ReportGameEnd(board.get());
    EXPECT_TRUE(social.mKeepViewHidden);
    EXPECT_EQ(social.mReportBody, Report());
    // The key is never written to the log.
    for (const std::string& line : debugLines)
        EXPECT_EQ(line.find(key), std::string::npos) << line;
}

// Without a service nothing is built or posted, and the game's random numbers are left alone.
TEST_F(ScoreReportTest, OfflineNothingIsBuiltOrQueued) {
    app.mWebRoot.clear();
    SeedRand(5);
    social.ReportGameEnd(board.get());
    social.QueueGameAborted(board.get());
    const int next = Rand();
    SeedRand(5);
    EXPECT_EQ(next, Rand());
    EXPECT_TRUE(social.mReportBody.empty());
    EXPECT_FALSE(social.mKeepViewHidden);
    EXPECT_TRUE(social.mRequests.empty());
}

TEST_F(ScoreReportTest, ReportErrorAsksToRetryOrStartANewGame) {
    social.mLoginState = 11;
    social.ShowReportError(true);
    EXPECT_EQ(social.mLoginState, 0);
    social.mLoginState = 11;
    social.ShowReportError(false);
    EXPECT_EQ(social.mLoginState, 0);
    ASSERT_EQ(app.dialogs.size(), 2u);
    EXPECT_EQ(app.dialogs[0].id, 16);
    EXPECT_EQ(app.dialogs[0].lines, L"There was an error sending your game data to our servers. "
                                    L"Retry?\n\nChoosing 'no' will log you out.");
    EXPECT_EQ(app.dialogs[1].id, 17);
    EXPECT_EQ(app.dialogs[1].lines, L"There was an error sending your game data to our servers. Start new "
                                    L"game?\n\nChoosing 'no' will log you out.");
    for (const ShownMessage& d : app.dialogs) {
        EXPECT_EQ(d.header, L"Network Error");
        EXPECT_EQ(d.footer, L"");
        EXPECT_EQ(d.buttonMode, 1);
    }
}

} // namespace

} // namespace Sorvan::Test
