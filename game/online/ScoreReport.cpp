#include "game/online/ScoreReport.h"

#include "framework/core/FormatString.h"
#include "framework/core/MD5.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/StringUtil.h"
#include "framework/widget/Dialog.h"
#include "game/board/ZarnBoard.h"
#include "game/online/FacebookWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"
#include "game/player/BoostTables.h"
#include "game/player/Profile.h"
#include "platform/os/Clock.h"

// The constant shared with the service is given at build time: its value is the service's, and a
// secret written here would stand in every copy of the source.
#ifndef QUORZARN_REPORT_KEY
#define QUORZARN_REPORT_KEY ""
#endif

namespace Sorvan {

namespace {

const std::string* sTestKey = nullptr;

std::string Joined(const std::vector<int32_t>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}

} // namespace

const std::string& ScoreReportKey() {
    static const std::string built = QUORZARN_REPORT_KEY;
    return sTestKey ? *sTestKey : built;
}

void SetScoreReportKeyForTests(const std::string* key) {
    sTestKey = key;
}

std::string MD5HexOf(const std::string& bytes) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes.data(), bytes.size());
    uint8_t digest[16];
    MD5Final(digest, &context);
    return MD5ToHex(digest);
}

void AppendFormField(std::string& body, const char* name, const std::string& value) {
    body += "--";
    body += kReportBoundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += name;
    body += "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

void AppendSliceLists(Board& board, std::string& points, std::string& speedBonus, bool logEachSlice) {
    auto* zarn = dynamic_cast<ZarnBoard*>(&board);
    if (!zarn) return;
    const bool longGame = board.game->GetTimeLimit() > 60;
    for (int i = 0; i < 14; ++i) {
        const int slot = 13 - i;
        if (i == 0 && !longGame) continue;
        if (logEachSlice)
            DebugPrint("Points: %d, Speed: %d\n", zarn->zarn->pointsBreakdown[slot],
                       zarn->zarn->speedBonusBreakdown[slot]);
        if (!points.empty()) {
            points += ",";
            speedBonus += ",";
        }
        points += std::to_string(zarn->zarn->pointsBreakdown[slot]);
        speedBonus += std::to_string(zarn->zarn->speedBonusBreakdown[slot]);
    }
}

std::string UsedBoostKeys(const Board& board) {
    std::string keys;
    for (int k = 0; k < kBoostCount; ++k)
        if (board.game->boostsMask & (1 << k)) keys += (keys.empty() ? "" : ",") + std::string(BoostKey(k));
    return keys;
}

int CoinsEarned(const Board& board) {
    int coins = board.game->coinsCollected;
    if (board.game->gameOverTicks > 0 && board.game->score >= 1000) coins += 100 * board.game->multiplier;
    return coins;
}

std::string FacebookWidget::BuildScoreReport(Board* board) {
    std::string body;
    if (!board) return body;
    const std::string fbId = TextToString(mSocialId);
    const std::string coins = std::to_string(CoinsEarned(*board));
    const std::string score = std::to_string(board->game->score);
    std::string points, speedBonus;
    AppendSliceLists(*board, points, speedBonus);
    auto* zarn = dynamic_cast<ZarnBoard*>(board);
    const int32_t* stats = board->game->gameStats;
    // Drawn first so that the report takes exactly one number from the shared generator.
    const unsigned random = static_cast<unsigned>(Rand());
    const unsigned ticks = GetTickCount();
    OnlineHost& host = GetOnlineHost();
    Profile* profile = host.GetProfile();

    AppendFormField(body, "version", host.GetProductVersion());
    AppendFormField(body, "score_id", FormatString("%08X%08X", random, ticks));
    AppendFormField(body, "sound_volume", FormatString("%.3f", host.GetSfxVolume()));
    AppendFormField(body, "fb_id", fbId);
    AppendFormField(body, "width", std::to_string(host.GetWidth()));
    AppendFormField(body, "height", std::to_string(host.GetHeight()));
    AppendFormField(body, "score", score);
    AppendFormField(body, "xp", score);
    AppendFormField(body, "seconds", std::to_string(stats[Stat::SecondsPlayed]));
    AppendFormField(body, "points_breakdown", points);
    AppendFormField(body, "speedbonus_breakdown", speedBonus);
    AppendFormField(body, "multiplier_times", zarn ? Joined(zarn->zarn->multiplierTimes) : std::string());
    AppendFormField(body, "multiplier_colors", zarn ? Joined(zarn->zarn->multiplierColors) : std::string());
    AppendFormField(body, "gems_cleared", std::to_string(stats[Stat::GemsCleared]));
    AppendFormField(body, "num_moves", std::to_string(stats[Stat::Moves]));
    AppendFormField(body, "num_good_moves", std::to_string(stats[Stat::GoodMoves]));
    AppendFormField(body, "num_matches", std::to_string(stats[Stat::Matches]));
    AppendFormField(body, "highest_speed", std::to_string(board->game->speedLevelMax));
    AppendFormField(body, "divuradaz", std::to_string(stats[Stat::DivurAdazDetonated]));
    AppendFormField(body, "zurazodaduvo_explosions", std::to_string(stats[Stat::ZurazodAduvoExplosions]));
    AppendFormField(body, "lasergems", std::to_string(stats[Stat::VaroRadeDetonated]));
    AppendFormField(body, "vevozizizas", std::to_string(stats[Stat::VevozizizaDetonated]));
    AppendFormField(body, "coins_earned", coins);
    AppendFormField(body, "boosts_used", UsedBoostKeys(*board));
    AppendFormField(body, "client_id", host.GetClientId());
    AppendFormField(body, "variant", TextToString(host.GetString("Variant", L"")));
    AppendFormField(body, "game_number", std::to_string(profile ? profile->onlineGamesStarted : 0));
    AppendFormField(body, "csm", MD5HexOf(ScoreReportKey() + fbId + coins + score + score));
    body += "--";
    body += kReportBoundary;
    body += "--\r\n";
    return body;
}

void FacebookWidget::ReportGameEnd(Board* board) {
    // Nothing is posted without a service, and the game's random numbers are left alone.
    if (ServiceRoot().empty()) return;
    mKeepViewHidden = true;
    mReportBody = BuildScoreReport(board);
    PostScoreReport();
}

void FacebookWidget::ShowReportError(bool retry) {
    const wchar_t* text =
        retry ? L"There was an error sending your game data to our servers. Retry?\n\nChoosing 'no' will "
                L"log you out."
              : L"There was an error sending your game data to our servers. Start new game?\n\nChoosing "
                L"'no' will log you out.";
    GetOnlineHost().ShowDialog(retry ? kReportRetryDialog : kReportNewGameDialog, L"Network Error", text, L"",
                               Dialog::BUTTONS_YES_NO);
    mLoginState = kLoginIdle;
}

} // namespace Sorvan
