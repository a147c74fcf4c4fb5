#pragma once
#include "framework/curves/CurvedVal.h"
#include "game/boardgame/BoardGame.h"

#include <cstdint>
#include <vector>

namespace Sorvan {

// Boost indices.
namespace Boost {
enum : int { FiveSeconds = 0, FreeMultiplier = 1, MysteryGem = 2, Detonator = 3, Scrambler = 4, Count = 5 };
} // namespace Boost

// The one-minute game apart from any screen: the clock of 60 seconds (65 with the bonus boost), the
// boosts bought before the game and their gems, coin and multiplier gems, the points of each
// five-second slice, and the closing phase in which every special gem left goes off and the coins on
// the board are cashed before the game ends.
class ZarnGame : public BoardGame {
public:
    ZarnGame();

    // --- The game's rules ---
    void ResetGameState() override;
    void NewGame() override;
    // The timed board has one backdrop: nothing is drawn.
    void DrawBackdrop() override {}
    void Restart() override;
    // Belongs to the timed board's stated interface; nothing in this game asks it.
    bool HasRestarted() override { return false; }
    // Belongs to the timed board's stated interface; nothing in this game asks it.
    // Meant to follow a bit of the game's settings word, but no bit is named for it, and the timed
    // board's matches make a Varo Rade wherever two lines cross: it answers as the base board does.
    bool UsesModeOption() override { return true; }
    bool IsPaused() override;
    bool CanUpdateBoard() override;
    int GetTimeLimit() override;
    // The timed game has no levels: its points never complete one.
    int GetLevelPoints() override { return 0; }
    int GetAutoHintSeconds() override { return 5; }
    // The player, the window in the background and the in-game menu and restart question hold the clock,
    // but never the closing phase: its bonus runs to the end once the time is up.
    bool AllowsPause() override { return !ziroRareru; }
    float GetGameSpeed() override { return static_cast<float>(speedCurve.GetValue()); }
    float GetSpeedBonusFactor() override;
    float GetPointsFactor() override { return 5.0f; }
    bool UsesSlowCreation() override { return false; }
    bool IsSettled() override;
    bool WantsMultiplierGem(std::vector<Piece*>& newPieces) override;
    void MakeMultiplierGem(std::vector<Piece*>& newPieces) override;
    bool PrepareNewPieces(std::vector<Piece*>& newPieces) override;
    void OnBadMove(SwapAnim* swap) override;
    bool RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer) override;
    void ShowHint(bool withEffect) override;
    void FillBoard(bool allowMatches) override;
    void UpdateFalling() override;
    void UpdateTick() override;
    void OnMultiplierRaised(Piece* gem) override;
    void AwardPoints(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                     bool applyMultiplier, int moveId) override;
    // Time up: the first call opens the closing phase; each later one schedules what is left, cashes a
    // coin or, once nothing is left, finishes the game.
    void GameOver(bool animate) override;
    void WriteModeState(Buffer& buffer) override;
    void ReadModeState(Buffer& buffer) override;

    // Nothing is left to go off or to cash: the multiplier's coins are counted and the game ends.
    virtual void FinishGame();
    // The Speedy badge counts long chains into the game's statistics and the player's profile.
    void EndSpeedChain() override;

    // --- Own operations ---
    void UseBoost(int boost);
    int GetStatSliceIndex();
    bool OwnsBoost(int boost) const { return (boostsMask & (1 << boost)) != 0; }
    // The first move has been made (the application paces its frames by it).
    bool IsGameUnderWay() const { return gameStats[Stat::Moves] > 0 || !wholeGame.queuedSwaps.empty(); }
    void UpdateMultiplierThreshold(bool ticksAdvanced);
    // One step of the closing phase's count.
    void StepClosingPhase() {
        if (ziroRareru) ++endTicks;
    }
    // "TIME UP": the end sequence's scheduling and coin cashing.
    bool ScheduleEndDetonations(bool first, bool& coinPresent);
    bool CashNextEndCoin();
    // The coins the multiplier pays at the end of a game of 1,000 points or more.
    void CountMultiplierCoins();
    // The coins a step of the payout pays (each step what is left, at most 100), and their cashing.
    int MultiplierCoinsOfStep(int step) const;
    void CashMultiplierCoins(int paid);
    // The slice of a points award: its speed-bonus share is counted before the award, its points after.
    int BeginPointsSlice();
    void EndPointsSlice(int slice, int scoreBefore) { pointsBreakdown[slice] += score - scoreBefore; }

    // --- Fields, in their order ---
    int32_t gameMinutes = 1;
    int32_t multiplierGemThreshold = 0;
    int32_t lastMultiplierGemTick = 0;
    int32_t lastCoinTick = 0;
    bool multiplierGemAllowed = true;
    bool multiplierGemWanted = false;
    int32_t lastSpeedBonusTotal = 0;
    int32_t pointsBreakdown[14] = {};
    int32_t speedBonusBreakdown[14] = {};
    std::vector<int32_t> multiplierTimes;
    std::vector<int32_t> multiplierColors;
    uint32_t boostsUsed = 0;
    uint8_t reserved = 0;
    int32_t scrambleTicks = 0;
    int32_t scoreAtTimeUp = 0;
    bool ziroRareru = false;
    int32_t ziroRareruGems = 0;
    int32_t endTicks = 0;
    int32_t endCoinDelay = 0;
    bool bonusTimeApplied = false;
    CurvedVal speedCurve;
    int32_t multiplierCoins = 0;
    bool hintUsed = false, badMoveMade = false;
    bool boostGemsPending = true;

    // The timed game's own counters back to their start (the board's are reset beside them).
    void ResetTimedState();
    // A new game spends the bonus-seconds boost when the player owns it.
    void StartTimedGame();

protected:
    // One update of the timed game: the board's ticks, then (unless paused) the multiplier gem's
    // threshold and the closing phase's count, once an update however many ticks it ran.
    void RunUpdate() override;
};

} // namespace Sorvan
