#include "framework/core/PathUtils.h"
#include "game/board/ZarnBoard.h"
#include "game/board/ZarnResourceIds.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace Sorvan::Test {

namespace {

// What a whole game on the timed board went through, update by update.
struct ZarnTrace {
    BotGameResult result;
    int maxActiveTicks = 0;
    bool sawBonus = false, sawZiroRareru = false, sawGo = false, sawPostGame = false;
    int gameOverTicksAtPostGame = 0;
    int finalScore = 0, finalCoins = 0, finalMultiplier = -1, multiplierCoins = 0;
    uint32_t boostsUsed = 0;
    int boostsMask = 0;
    int scoreAtTimeUp = 0;
};

ZarnTrace PlayZarn(TestGameApp& app, uint32_t seed) {
    ZarnTrace t;
    t.result = PlayZarnBotGame(app, seed, 20000, [&](ZarnBotBoard& b) {
        t.maxActiveTicks = std::max(t.maxActiveTicks, b.activeTicks);
        t.sawBonus = t.sawBonus || b.bonusTimeApplied;
        t.sawZiroRareru = t.sawZiroRareru || b.ziroRareru;
        t.sawGo = t.sawGo || b.goCurve.GetValue() > 0;
        if (b.postGameCreated && !t.sawPostGame) t.gameOverTicksAtPostGame = b.gameOverTicks;
        t.sawPostGame = t.sawPostGame || b.postGameCreated;
        t.finalScore = b.score;
        t.finalCoins = b.gameStats[Stat::Coins];
        t.finalMultiplier = b.multiplier;
        t.multiplierCoins = b.multiplierCoins;
        t.boostsUsed = b.boostsUsed;
        t.boostsMask = b.boostsMask;
        t.scoreAtTimeUp = b.scoreAtTimeUp;
        if (b.mUpdateCnt % 500 == 0 && b.boostsMask)
            std::printf("  upd %d act %d left %d quiet %d tips %zu go %d ew %d ccu %.2f mc %d paused %d zaps %zu scr %d res %p pos %.3f\n", b.mUpdateCnt, b.activeTicks, b.GetTicksLeft(), b.IsBoardQuiet(), b.tipQueue.size(),
                        b.gameOverTicks, b.endWaitTicks, b.coinCountUp, b.multiplierCoins, b.IsPaused(), b.zaps.size(),
                        b.scrambleTicks, (void*)b.resultWidget, b.coinCountUpCurve.mPosition);
    });
    return t;
}

TEST(ZarnGame, Smoke) {
    Testing::ScratchFolder folder;
    SetAppDataFolder(folder.Path());
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    for (int& c : app.profile.boostCounts)
        c = 1;
    for (uint32_t seed : {1u}) {
        ZarnTrace t = PlayZarn(app, seed);
        std::printf("seed %u finished %d updates %d\n", seed, t.result.finished, t.result.updates);
    }
    for (uint32_t seed : {1u, 2u, 3u}) {
        ZarnTrace t = PlayZarn(app, seed);
        std::printf("seed %u finished %d updates %d ticks %d score %d coins %d mult %d mcoins %d used %x mask %x "
                    "active %d bonus %d zr %d go %d post %d at %d\n",
                    seed, t.result.finished, t.result.updates, t.result.ticks, t.finalScore, t.finalCoins,
                    t.finalMultiplier, t.multiplierCoins, t.boostsUsed, t.boostsMask, t.maxActiveTicks, t.sawBonus,
                    t.sawZiroRareru, t.sawGo, t.sawPostGame, t.gameOverTicksAtPostGame);
    }
    SetAppDataFolder("");
}

} // namespace

} // namespace Sorvan::Test
