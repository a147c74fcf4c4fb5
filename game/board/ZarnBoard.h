#pragma once
#include "framework/curves/CurvedVal.h"
#include "game/board/BadgeList.h"
#include "game/board/Board.h"
#include "game/player/BoostTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class ButtonWidget;
class EffectsManager;

// Boost indices.
namespace Boost {
enum : int { FiveSeconds = 0, FreeMultiplier = 1, MysteryGem = 2, Detonator = 3, Scrambler = 4, Count = 5 };
} // namespace Boost

// The one-minute game's board: a clock of 60 seconds (65 with the bonus boost) after a start delay,
// the boosts bought before the game, coin and multiplier gems, the closing phase in which every
// special gem left goes off, the coin payout of the multiplier, the end-of-game bookkeeping and the
// hand-over to the post-game screen.
class ZarnBoard : public Board {
public:
    ZarnBoard();
    ~ZarnBoard() override;

    // --- Widget and listeners ---
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void MouseWheel(int notches) override;
    void ButtonDepress(int id) override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;

    // --- Board ---
    void ResetGameState() override;
    // Nothing in the game asks it; the timed board's answer stays for callers of the board's interface.
    bool HasRestarted() override { return false; }
    // Nothing in the game asks it; kept for callers of the board's interface.
    // Meant to follow a bit of the game's settings word, but no bit is named for it, and the timed
    // board's matches make a Varo Rade wherever two lines cross: it answers as the base board does.
    bool UsesModeOption() override { return true; }
    bool IsPaused() override;
    bool CanUpdateBoard() override;
    int GetTimeLimit() override;
    int GetAutoHintSeconds() override { return 5; }
    // Nothing in the game asks it; the timed board's answer stays for callers of the board's interface.
    bool ShowsPausedText() override { return true; }
    // The player, the window in the background and the in-game menu and restart question hold the clock,
    // but never the closing phase: its bonus runs to the end once the time is up.
    bool AllowsPause() override { return !ziroRareru; }
    float GetGameSpeed() override { return static_cast<float>(speedCurve.GetValue()); }
    float GetSpeedBonusFactor() override;
    float GetPointsFactor() override { return 5.0f; }
    // Nothing in the game asks it; the timed board's answer stays for callers of the board's interface.
    int HasOwnScoreDisplay() override { return 1; }
    bool UsesSlowCreation() override { return false; }
    void NewGame() override;
    void WriteModeState(Buffer& buffer) override;
    void ReadModeState(Buffer& buffer) override;
    void Announce(int n) override;
    void RefreshCoinBalance() override;
    Points* AddPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                      bool applyMultiplier, int moveId) override;
    int GetLevelPoints() override { return 0; }
    void Restart() override;
    void GameOver(bool animate) override;
    void SetupBackground(bool next) override;
    void OnMultiplierRaised(Piece* gem) override;
    bool IsSettled() override;
    bool WantsMultiplierGem(std::vector<Piece*>& newPieces) override;
    void MakeMultiplierGem(std::vector<Piece*>& newPieces) override;
    bool PrepareNewPieces(std::vector<Piece*>& newPieces) override;
    void OnBadMove(SwapAnim* swap) override;
    bool RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer) override;
    void ShowHint(bool withEffect) override;
    void FillBoard(bool allowMatches) override;
    void EndSpeedChain() override;
    void UpdateFalling() override;
    void UpdateTooltips() override;
    void UpdateTick() override;
    void OnGameOverWaitEnded() override;
    void ReturnToMenu() override;
    void SetButtonsDisabled(bool on) override;
    void DrawScorePanel(Graphics* g) override;
    void DrawSidePanels(Graphics* g) override;
    void DrawButtonPanel(Graphics* g) override;
    void DrawTimer(Graphics* g) override;
    void DrawMilestoneMedal(Graphics* g);
    // The side panels' slide to the left at the end of a game, screen pixels.
    int PanelSlide();
    // Moves the three buttons with the side panels' slide, so that they are drawn and hit where the
    // panel under them is.
    void PlaceButtons();

    // --- Own operations ---
    void UseBoost(int boost);
    int GetStatSliceIndex();
    static int GetMilestoneIndex(int score);
    static int GetMilestoneScore(int index);
    void UpdateEndStats();
    // The first move has been made (the application paces its frames by it).
    bool IsGameUnderWay() const { return gameStats[Stat::Moves] > 0 || !wholeGame.queuedSwaps.empty(); }
    bool OwnsBoost(int boost) const { return (boostsMask & (1 << boost)) != 0; }
    // The top-left corners of the boost icon slots, art pixels.
    static Point BoostIconPosition(int slot);

    // --- Steps of the update, in their order ---
    // The update without the placing of the buttons, which follows every path through it.
    void UpdateGame();
    void ShowPendingDialogs();
    void ShowBuyBoostPrompt();
    void UpdateMusicAndMilestones(int oldMilestone);
    void UpdateMultiplierThreshold(bool ticksAdvanced);
    void HandleGameEnd();
    void CheckPostGameDue();
    void CreatePostGame();
    void StepGameOverWait();
    void UpdateCoinCountUp();
    // "TIME UP": the end sequence's first call, its scheduling and coin cashing, and the final end.
    bool ScheduleEndDetonations(bool first, bool& coinPresent);
    bool CashNextEndCoin();
    void FinishGame();
    // The game's compressed replay to a file under the application-data folder; a failed write is
    // logged.
    void WriteReplayFile(const std::string& name);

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
    int32_t boostCounts[5] = {};
    std::vector<int32_t> multiplierTimes;
    std::vector<int32_t> multiplierColors;
    uint32_t boostsUsed = 0;
    uint8_t reserved = 0;
    int32_t scrambleTicks = 0;
    int32_t scoreAtTimeUp = 0;
    bool ziroRareru = false;
    int32_t ziroRareruGems = 0;
    bool endHandled = false;
    bool newBestScore = false;
    int32_t endTicks = 0;
    int32_t endCoinDelay = 0;
    int32_t endWaitTicks = 0;
    bool bonusTimeApplied = false;
    int32_t bestScoreAtStart = 0;
    CurvedVal speedCurve;
    CurvedVal timeUpAlphaCurve, timeUpScaleCurve, goCurve, coinLinkedCurve, coinCountUpCurve;
    float coinCountUp = 0;
    int32_t multiplierCoins = 0;
    EffectsManager* endEffects = nullptr;
    CurvedVal milestoneCurve;
    int32_t lastMilestone = 0;
    bool postGameDue = false, postGameCreated = false, hintUsed = false, badMoveMade = false;
    std::vector<BadgeAward> awardedBadges;
    bool rankUpPending = false, badgePending = false;
    bool boostGemsPending = true;
    BadgeList* badges = nullptr;

    // The base game-over wait has run out (its 400th tick).
    bool gameOverWaitDone = false;
    // The wait ended with the post-game screen up: the board stays for the player's choice there.
    bool waitingForChoice = false;
    static constexpr int kGameOverWait = 400;
};

} // namespace Sorvan
