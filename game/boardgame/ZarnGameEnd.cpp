#include "game/boardgame/ZarnGame.h"

#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>

namespace Sorvan {

namespace {

// The Speedy badge's place in the profile's badge levels, and the levels a badge has.
constexpr int kSpeedyBadge = 5;
constexpr int kBadgeLevels = 4;

constexpr uint32_t kEndScheduled =
    KIND_DIVUR_ADAZ | KIND_VEVOZIZIZA | KIND_VARO_RADE | KIND_MULTIPLIER | KIND_DETONATOR | KIND_SCRAMBLER;

} // namespace

void ZarnGame::EndSpeedChain() {
    Profile* profile = events->GetProfile();
    if (profile && profile->badgeLevels[kSpeedyBadge] < kBadgeLevels) {
        // The level the player works toward, counting the chains not yet turned into levels.
        int level = std::max(0, profile->badgeLevels[kSpeedyBadge]);
        int64_t count = profile->stats[Stat::SpeedChains];
        while (level < kBadgeLevels - 1 && count >= events->SpeedyChainsOfLevel(level)) {
            count -= events->SpeedyChainsOfLevel(level);
            ++level;
        }
        if (speedLevel >= events->SpeedyChainLength(level)) {
            gameStats[Stat::SpeedChains] = SaturatingSum(gameStats[Stat::SpeedChains], 1);
            if (!watchingWebReplay && !replaying)
                profile->stats[Stat::SpeedChains] = SaturatingSum(profile->stats[Stat::SpeedChains], 1);
        }
    }
    BoardGame::EndSpeedChain();
}

// --- Time up and the closing phase ---

void ZarnGame::GameOver(bool animate) {
    (void)animate;
    if (levelCompletePending || InLevelTransition()) return;
    events->OnGameOverAsked();
    bool first = !ziroRareru;
    if (first) {
        scoreAtTimeUp = score;
        events->OnTimeUp();
        events->PlayBoardVoice(BoardVoice::TimeUp, 1.0, -2);
        ziroRareru = true;
        speedCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(27, "b;0,1,0.003333,1,~###    I~### qy|Em   e}###"));
    }
    if (speedLevel > 0) EndSpeedChain();
    bool coinPresent = false;
    bool scheduled = ScheduleEndDetonations(first, coinPresent);
    if (first && !scheduled && coinPresent) endCoinDelay = TWEAK_INT(34, 190);
    bool cashed = !scheduled && CashNextEndCoin();
    int wait = ziroRareruGems == 0 ? TWEAK_INT(37, 125) : TWEAK_INT(38, 200);
    if (!scheduled && !cashed && endTicks >= wait && endCoinDelay == 0) FinishGame();
}

bool ZarnGame::ScheduleEndDetonations(bool first, bool& coinPresent) {
    (void)first;
    int n = 0;
    for (Piece* gem : grid) {
        if (!gem) continue;
        if (gem->kind & KIND_COIN) coinPresent = true;
        if (!(gem->kind & kEndScheduled)) continue;
        gem->destroyCountdown = endTicks == 0 ? TWEAK_INT(31, 25) * n + TWEAK_INT(30, 175)
                                              : TWEAK_INT(33, 25) * n + TWEAK_INT(32, 25);
        ++n;
        ++ziroRareruGems;
        // A special coin goes off with the others; collecting it later scores nothing.
        if (gem->kind & KIND_COIN) gem->fired = true;
    }
    return n > 0;
}

bool ZarnGame::CashNextEndCoin() {
    for (Piece* gem : grid) {
        if (!gem || !(gem->kind & KIND_COIN) || gem->removalCounted) continue;
        if (endCoinDelay > TWEAK_INT(35, 20)) return false;
        gem->fired = true;
        PieceMatched(gem);
        gem->alphaCurve.SetFixed(1.0);
        gem->kind &= ~KIND_COIN;
        endCoinDelay = TWEAK_INT(36, 35);
        return true;
    }
    return false;
}

void ZarnGame::FinishGame() {
    CountMultiplierCoins();
    BoardGame::GameOver(false);
    // With no screen to count them up, the multiplier's coins are paid at once, step by step as a
    // screen pays them.
    if (!events->CountsUpMultiplierCoins())
        for (int step = 0;; ++step) {
            int paid = MultiplierCoinsOfStep(step);
            if (paid <= 0) break;
            CashMultiplierCoins(paid);
            --multiplier;
        }
    events->OnGameFinished();
}

int ZarnGame::MultiplierCoinsOfStep(int step) const {
    return std::min(100, multiplierCoins - 100 * step);
}

void ZarnGame::CashMultiplierCoins(int paid) {
    gameStats[Stat::Coins] = SaturatingSum(gameStats[Stat::Coins], paid);
    if (!events->SignedIn() && !replaying && !watchingWebReplay)
        if (Profile* profile = events->GetProfile())
            profile->stats[Stat::Coins] = SaturatingSum(profile->stats[Stat::Coins], paid);
    coinsCollected += paid;
}

void ZarnGame::CountMultiplierCoins() {
    if (score >= 1000) multiplierCoins = TWEAK_INT(41, 100) * multiplier;
}

} // namespace Sorvan
