#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/board/Effects.h"
#include "game/board/Points.h"
#include "game/board/ZarnBoard.h"
#include "game/board/BoardHost.h"
#include "game/common/Tweak.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

bool SignedInSocial() {
    return GetBoardHost().SignedIn();
}

} // namespace

// --- Time up and the closing phase ---

void ZarnBoard::OnTimeUp() {
    GetBoardHost().QueueMusicEvent("Break", "", 0);
    GetBoardHost().QueueMusicEvent("Play", "Zarn_end", 0);
    timeUpAlphaCurve.SetDefinitionRef(nullptr,
                                      TWEAK_CURVE(28, "b;0,1,0.005556,1,#### q~###     w~###  7####"));
    timeUpScaleCurve.SetDefinitionRef(nullptr,
                                      TWEAK_CURVE(29, "b;0,1,0.005556,1,#### B~###      a~### |####"));
}

// The game counted the multiplier's coins and ended: the screen counts them up.
void ZarnBoard::OnGameFinished() {
    coinCountUpCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(39, "b+0,1,0.004,1,####%#### v~###        )~###"));
    coinLinkedCurve.SetDefinitionRef(&coinCountUpCurve,
                                     TWEAK_CURVE(40, "b+0,1,0,1,####   V#### T~###    t~###"));
    coinCountUp = 0;
    if (!game->watchingWebReplay) {
        boardSlide.SetDefinitionRef(nullptr, TWEAK_CURVE(42, "b+0,1,0.011111,1,####         ~~bmD"));
        // The finished board no longer takes the mouse: the screens after the game do.
        mWidgetFlagsMod.mRemoveFlags |= FlagAllowMouse;
        UpdateEndStats();
    }
    WriteReplayFile("debug.rpl");
    if (background) background->StartEndFade(TWEAK_CURVE(43, "b;0,1,0.003333,1,~###         ~####"));
}

void ZarnBoard::WriteReplayFile(const std::string& name) {
    Buffer blob;
    if (game->WriteReplayBlob(blob))
        WriteDataFile(name, blob);
    else
        DebugPrint("Replay not written: %s\r\n", name.c_str());
}

// --- The end-of-game bookkeeping ---

void ZarnBoard::HandleGameEnd() {
    if (game->gameOverTicks <= 0 || endHandled || game->watchingWebReplay) return;
    BoardHost& host = GetBoardHost();
    host.ShowSocialPageFully();
    bool online = SignedInSocial();
    if (online) {
        game->wholeGame.reserved = game->tickCount + TWEAK_INT(99, 350);
        int best = std::max(0, host.GetAccountHighScore());
        newBestScore = game->score > best;
        if (game->score > host.GetAccountHighScore()) host.SetAccountHighScore(game->score);
        host.ReportGameEnd(this);
    }
    Profile* profile = GetProfile();
    if (HighScores* table = host.GetHighScores()) {
        int place = table->AddScore(0, game->score);
        if (place != 0) {
            WriteReplayFile(FormatString("users\\replay_%08X.rpl",
                                         static_cast<unsigned>(table->times[place - 1] & 0xFFFFFFFF)));
            if (!online && place == 1) newBestScore = true;
        }
    }
    endHandled = true;
    if (profile) {
        profile->stats[Stat::BestScore] =
            std::max({profile->stats[Stat::BestScore], game->score, bestScoreAtStart});
        // The high scores are on disk now; the game goes into the player's file with them, or a game
        // ended by a crash before the next game or the quit would be in the table and lost to the
        // player's statistics.
        profile->SaveProfile();
    }
}

void ZarnBoard::UpdateCoinCountUp() {
    coinCountUpCurve.Step();
    if (coinCountUpCurve.mPosition <= TWEAK_DOUBLE(104, 0.2)) return;
    int old = static_cast<int>(coinCountUp);
    coinCountUp += TWEAK_FLOAT(105, 0.035f);
    int now = static_cast<int>(coinCountUp);
    if (now == old || now > (zarn->multiplierCoins + 99) / 100 + 1) return;
    // A step with nothing left to pay would show "x0" and take the multiplier below 0.
    int paid = zarn->MultiplierCoinsOfStep(old);
    if (paid <= 0) return;
    PlayBoardSound(SOUND_COINS_CASHED, 0, 1.0);
    zarn->CashMultiplierCoins(paid);
    endEffects->AddEffect(new CoinFlyEffect(this, nullptr));
    if (pointsManager) {
        auto* text = new Points(FONT_SPEED_SCORE, FormatString("x%d", game->multiplier), TWEAK_INT(106, 240),
                                TWEAK_INT(107, 260), TWEAK_FLOAT(108, 1.0f), Color::White);
        text->scale = TWEAK_FLOAT(109, 0.2f);
        text->targetScale = TWEAK_FLOAT(110, 1.0f);
        text->scaleSpring = TWEAK_FLOAT(111, 0.15f);
        text->scaleDamping = TWEAK_FLOAT(112, 0.8f);
        text->vy = TWEAK_FLOAT(113, 1.6f);
        pointsManager->Add(text);
    }
    --game->multiplier;
}

void ZarnBoard::CheckPostGameDue() {
    if (endWaitTicks >= TWEAK_INT(44, 210) && !game->watchingWebReplay) postGameDue = true;
}

void ZarnBoard::CreatePostGame() {
    GetBoardHost().CaptureSocialPageBackground();
    if (newBestScore) PlayBoardVoice(SOUND_VOICE_ANEWHIGHSCORE, 1.0, -1);
    Widget* postGame = GetBoardHost().CreatePostGame(this, zarn->gameMinutes == 1 && game->socialLoggedIn);
    if (!postGame) return;
    postGame->Resize(ScaleForArtRes(TWEAK_INT(100, 0)), ScaleForArtRes(TWEAK_INT(101, 0)),
                     ScaleForArtRes(TWEAK_INT(102, 1600)), ScaleForArtRes(TWEAK_INT(103, 1200)));
    if (mWidgetManager) {
        mWidgetManager->AddWidget(postGame);
        GetBoardHost().PutInfrontOfSocialWidget(postGame, mWidgetManager);
    }
    resultWidget = postGame;
    postGameCreated = true;
    // The closing coins are paid and the screen has counted the game: the player's file holds the
    // whole game while the results show.
    if (Profile* profile = GetProfile()) profile->SaveProfile();
}

// While the post-game screen shows the board stands still, but its game-over wait still runs out,
// and the return to the menu waits for both.
void ZarnBoard::StepGameOverWait() {
    if (!gameOverWaitDone && game->gameOverTicks > 0 && ++game->gameOverTicks >= kGameOverWait) {
        OnGameOverWaitEnded();
        return;
    }
    if (gameOverWaitDone && !waitingForChoice) OnGameOverWaitEnded();
}

// --- Statistics, badges and rank ---

void ZarnBoard::UpdateEndStats() {
    bool aborted = game->gameOverTicks == 0;
    Buffer* log = GetBoardHost().GetAchievementLog();
    if (log && log->GetDataLen() == 0) log->WriteLine("Name,Level,Minutes");
    Profile* profile = GetProfile();
    if (profile && aborted) {
        if (zarn->hintUsed || zarn->badMoveMade) profile->perfectGameStreak = 0;
        profile->luckyStreak = 0;
    } else if (profile) {
        if (game->score > 1000)
            profile->perfectGameStreak =
                zarn->hintUsed || zarn->badMoveMade ? 0 : SaturatingSum(profile->perfectGameStreak, 1);
        if (game->score >= Badge::Threshold(Badge::LuckyStreak, profile->badgeLevels[Badge::LuckyStreak]))
            profile->luckyStreak = SaturatingSum(profile->luckyStreak, 1);
        else
            profile->luckyStreak = 0;
        if (game->score > 99999) profile->gamesOver100k = SaturatingSum(profile->gamesOver100k, 1);
        profile->gamesFinished = SaturatingSum(profile->gamesFinished, 1);
    }
    if (badges) badges->CheckAwards(aborted);
    if (!profile) return;
    bool online = SignedInSocial();
    int rank = GetRankFromXP(online ? profile->onlineLifetimePoints : profile->offlineLifetimePoints);
    int32_t& stored = online ? profile->onlineRank : profile->offlineRank;
    if (rank > stored) {
        if (log) log->WriteLine(FormatString("RANK,%d,%d", rank, profile->stats[Stat::SecondsPlayed] / 60));
        rankUpPending = true;
        stored = rank;
    }
}

} // namespace Sorvan
