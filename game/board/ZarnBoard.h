#pragma once
#include "framework/curves/CurvedVal.h"
#include "game/board/BadgeList.h"
#include "game/board/Board.h"
#include "game/boardgame/ZarnGame.h"
#include "game/player/BoostTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class ButtonWidget;
class EffectsManager;

// The one-minute game's screen: it holds the timed game (ZarnGame, its rules) and shows it on the board's
// screen, with the HUD of the clock, the boost icons and the milestones, the coin payout of the multiplier
// counted up on the screen, the end-of-game bookkeeping and the hand-over to the post-game screen.
class ZarnBoard : public Board {
public:
    ZarnBoard();
    ~ZarnBoard() override;

    // The timed game on this screen (the board's game).
    ZarnGame* const zarn;

    // --- Widget and listeners ---
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void MouseWheel(int notches) override;
    void ButtonDepress(int id) override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;

    // --- Board ---
    void OnGameStateReset() override;
    void NewGame() override;
    // Belongs to the timed board's stated interface; nothing in this game asks it.
    bool ShowsPausedText() override { return true; }
    // Belongs to the timed board's stated interface; nothing in this game asks it.
    int HasOwnScoreDisplay() override { return 1; }
    void Announce(int n) override;
    void RefreshCoinBalance() override;
    void SetupBackground(bool next) override;
    void ClearEffects() override;
    // The timed game's events on the screen.
    void QueueBoostUsed(int boost) override;
    void OnTimeUp() override;
    void ShowGo() override;
    void CoinGemEffect(Piece* gem) override;
    void OnGameFinished() override;
    bool CountsUpMultiplierCoins() const override { return true; }
    void UpdateTooltips() override;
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
    static int GetMilestoneIndex(int score);
    static int GetMilestoneScore(int index);
    void UpdateEndStats();
    // The top-left corners of the boost icon slots, art pixels.
    static Point BoostIconPosition(int slot);

    // --- Steps of the update, in their order ---
    // The update without the placing of the buttons, which follows every path through it.
    void UpdateGame();
    // The timed update's events: the one-minute voice and the music, the game's end and its post-game
    // screen, then the coin count-up, the end wait and the music's tempo.
    void OnTimedTicksRun(int ticksBefore) override;
    void OnThresholdStepped() override;
    void OnTimedUpdateEnded() override;
    // The score's milestone before this update's ticks.
    int milestoneBefore = 0;
    void ShowPendingDialogs();
    void ShowBuyBoostPrompt();
    void UpdateMusicAndMilestones(int oldMilestone);
    void HandleGameEnd();
    void CheckPostGameDue();
    void CreatePostGame();
    void StepGameOverWait();
    void UpdateCoinCountUp();
    // The game's compressed replay to a file under the application-data folder; a failed write is
    // logged.
    void WriteReplayFile(const std::string& name);

    // --- Fields, in their order ---
    int32_t boostCounts[5] = {};
    bool endHandled = false;
    bool newBestScore = false;
    int32_t endWaitTicks = 0;
    int32_t bestScoreAtStart = 0;
    CurvedVal timeUpAlphaCurve, timeUpScaleCurve, goCurve, coinLinkedCurve, coinCountUpCurve;
    float coinCountUp = 0;
    EffectsManager* endEffects = nullptr;
    CurvedVal milestoneCurve;
    int32_t lastMilestone = 0;
    bool postGameDue = false, postGameCreated = false;
    std::vector<BadgeAward> awardedBadges;
    bool rankUpPending = false, badgePending = false;
    BadgeList* badges = nullptr;

    // The base game-over wait has run out (its 400th tick).
    bool gameOverWaitDone = false;
    // The wait ended with the post-game screen up: the board stays for the player's choice there.
    bool waitingForChoice = false;
    static constexpr int kGameOverWait = 400;
};

} // namespace Sorvan
