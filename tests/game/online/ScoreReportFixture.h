#pragma once
// The finished one-minute game whose score report is known byte for byte: the board, the player and
// installation it is reported from, the key, the random seed and the tick, and the body they give. The
// report's own tests and the end-to-end post over the real browser read the same fixture.
#include "framework/core/MersenneTwister.h"
#include "game/online/FacebookWidget.h"
#include "game/online/ScoreReport.h"
#include "tests/game/online/FixtureBoards.h"
#include "tests/support/FakeClock.h"
#include "tests/support/game/TestGameApp.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sorvan::Test {

inline const std::string kReportKey = "TestKey-0013!";
inline constexpr uint32_t kReportTick = 0x00C0FFEE;
inline constexpr int kReportSeed = 2026;

// Player 100200300 on version 1.0.0.7 at sound volume 0.75, twelve online games started.
inline void SetUpReportingPlayer(TestGameApp& app, FacebookWidget& social) {
    app.mProductVersion = "1.0.0.7";
    app.mSfxVolume = 0.75;
    app.mClientId = "client-9";
    app.profile.onlineGamesStarted = 12;
    social.mSocialId = L"100200300";
}

// The test's key and the fixed tick for the life of the object; the random generator seeded.
class ReportConditions {
public:
    ReportConditions() {
        SetScoreReportKeyForTests(&kReportKey);
        SeedRand(kReportSeed);
    }
    ~ReportConditions() { SetScoreReportKeyForTests(nullptr); }
    ReportConditions(const ReportConditions&) = delete;
    ReportConditions& operator=(const ReportConditions&) = delete;

private:
    FakeClock mClock{kReportTick};
};

inline std::string ReportPart(const std::string& name, const std::string& value) {
    return "-----------------------------7d3e1f30eec\r\nContent-Disposition: form-data; name=\"" + name +
           "\"\r\n\r\n" + value + "\r\n";
}

// The body of MakeReportedBoard's game for SetUpReportingPlayer's player under ReportConditions.
inline std::string GoldenReportBody() {
    // csm: MD5 of "TestKey-0013!" "100200300" "370" "12345" "12345".
    return ReportPart("version", "1.0.0.7") + ReportPart("score_id", "3827090100C0FFEE") +
           ReportPart("sound_volume", "0.750") + ReportPart("fb_id", "100200300") +
           ReportPart("width", "1920") + ReportPart("height", "1200") + ReportPart("score", "12345") +
           ReportPart("xp", "12345") + ReportPart("seconds", "60") +
           ReportPart("points_breakdown", "1200,1100,1000,900,800,700,600,500,400,300,200,100,0") +
           ReportPart("speedbonus_breakdown", "12,11,10,9,8,7,6,5,4,3,2,1,0") +
           ReportPart("multiplier_times", "20,45") + ReportPart("multiplier_colors", "3,1") +
           ReportPart("gems_cleared", "410") + ReportPart("num_moves", "95") +
           ReportPart("num_good_moves", "90") + ReportPart("num_matches", "120") +
           ReportPart("highest_speed", "6") + ReportPart("divuradaz", "4") +
           ReportPart("zurazodaduvo_explosions", "2") + ReportPart("lasergems", "3") +
           ReportPart("vevozizizas", "1") + ReportPart("coins_earned", "370") +
           ReportPart("boosts_used", "5Sec,FreeMult,Scramble") + ReportPart("client_id", "client-9") +
           ReportPart("variant", "") + ReportPart("game_number", "12") +
           ReportPart("csm", "60532f9f30d1d2b71c6ba2fdfec1a65f") +
           "-----------------------------7d3e1f30eec--\r\n";
}

} // namespace Sorvan::Test
