#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/Color.h"
#include "framework/resources/Buffer.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/DialogListener.h"
#include "framework/widget/SliderListener.h"
#include "framework/widget/Widget.h"
#include "game/board/PieceArt.h"
#include "game/boardgame/BoardGame.h"
#include "game/player/Profile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class BoardBackdrop;
class ButtonWidget;
class EffectsManager;
class Graphics;
class LightningZap;
class MemoryImage;
class PIEffect;
class Points;
class PointsManager;
class SoundInstance;

// The board's screen: the widget that shows one game, 100 ticks a second from its update. It holds its
// game (BoardGame, its rules and record), runs the game's update from its own, answers the game's
// questions and shows its events; the rules are the game's alone.
class Board : public Widget,
              public ButtonListener,
              public DialogListener,
              public SliderListener,
              public BoardEvents {
public:
    // A screen of the untimed game.
    Board();
    ~Board() override;

    // The game on this screen, the screen's own.
    BoardGame* const game;

    // --- Widget ---
    void Update() override;
    // The gem's own visual work of one tick: shake, flames and sparks, lights.
    void UpdatePieceEffects(Piece* gem) override;

    // --- Listeners ---
    void DialogButtonPress(int dialogId, int buttonId) override { (void)dialogId, (void)buttonId; }
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // --- Geometry ---
    // Belongs to the board's stated interface; nothing in this game calls it: the drawing scales each value
    // itself.
    static Point ScaleArtPoint(int x, int y);

    // --- Virtual operations, in slot order (the rules' questions are the game's) ---
    void OnGameStateReset() override;
    bool AccountCoinsAtStart(int& coins) override;
    void ClearEffects() override;
    virtual std::wstring GetSavedGameName() { return std::wstring(); }
    // Belongs to the board's stated interface; nothing asks it: the paused text follows AllowsPause.
    virtual bool ShowsPausedText() { return false; }
    // Belongs to the board's stated interface; nothing asks it: no board shows a top widget.
    virtual std::wstring GetTopWidgetText() { return std::wstring(); }
    // Belongs to the board's stated interface; nothing asks it: no board draws the top widget it would turn
    // off.
    virtual int HasOwnScoreDisplay() { return 0; }
    // A new game on the screen: the backdrop, then a saved game or the game's new one.
    virtual void NewGame();
    void Announce(int n) override;
    virtual void OnCoinArrived();
    virtual void RefreshCoinBalance();
    // The game's award of points, and the text it made on this screen (none: null).
    Points* AddPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                      bool applyMultiplier, int moveId);
    // The text of an award that scores, rising from its place.
    void ShowPointsText(const PointsText& text, bool joined) override;
    void ShowMultiplierRaised(Piece* gem) override;
    void StartCoinFlight(Piece* gem) override;
    void OnLevelCompleted() override;
    void OnGameOverAsked() override;
    void OnGameEnding(bool animate) override;
    void OnGameEnded() override;
    virtual void SetupBackground(bool next);
    virtual float GetBoardAlpha();
    virtual float GetGemAlpha();
    // Belongs to the board's stated interface; nothing consults it: it answers false on both boards, so a
    // line of three needs no check.
    virtual bool ThreeMatchHook(Piece* gem) {
        (void)gem;
        return false;
    }
    // Belongs to the board's stated interface; nothing calls it: the tick's own match pass finds the matches
    // after a fall.
    virtual void CheckMatchesAfterFall() {}
    virtual void UpdateTooltips();
    virtual void ReturnToMenu();
    void OnGameOverWaitEnded() override;
    void SetButtonsDisabled(bool on) override;
    void LockHintButton(bool locked) override;
    // Opens the boost shop inside a dialog the board put up, centred, y art pixels from its top.
    void OpenBoostShopIn(Widget* dialog, int y);

    // --- Drawing (BoardDraw.cpp, BoardOverlay.cpp): reads the game, never changes it ---
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void Draw(Graphics* g) override;
    void DrawOverlay(Graphics* g, int priority) override;
    virtual void DrawPieceShadow(Graphics* g, Piece* gem);
    virtual void DrawPiece(Graphics* g, Piece* gem, float scale);
    virtual void DrawFrame(Graphics* g);
    virtual void DrawLevelBar(Graphics* g);
    // The level bar, frame and gems with the hint arrows, and the chain picture rendered for the panel.
    virtual void DrawCounters(Graphics* g);
    // The chain picture of the score panel.
    virtual void DrawSpeedBar(Graphics* g);
    virtual void DrawScorePanel(Graphics* g);
    // The score panel, then the bottom panel.
    virtual void DrawSidePanels(Graphics* g);
    virtual void DrawButtonPanel(Graphics* g) { (void)g; }
    virtual void DrawTimer(Graphics* g);
    // A big centred text ("GAME OVER", "TIME UP") at scale s, alpha a (0..255).
    virtual void DrawBannerText(Graphics* g, const std::wstring& text, float s, float a);
    // aboveDim: only the gems drawn again above the lightning darkening.
    void DrawPieces(Graphics* g, bool aboveDim);
    void DrawPlaybackScreen(Graphics* g);
    void DrawMultiplier(Graphics* g, bool front);
    void DrawCountPopups(Graphics* g);
    void DrawLevelWord(Graphics* g);
    void DrawSpotlight(Graphics* g, int x, int y, float strength, float size);
    // The application's debug display: the backdrop's name, the update count, a red square while gems settle.
    void DrawDebugReadout(Graphics* g);
    // Composes the chain picture into speedImages[0] (text) from speedImages[1] (its colours).
    void RenderSpeedImage();

    // --- Input (BoardInput.cpp) ---
    void MouseDown(int x, int y, int button, int clicks) override;
    void MouseUp(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void KeyDown(int key) override;
    void KeyChar(wchar_t ch) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonDepress(int id) override;
    // Leaves for the main menu, once.
    virtual void BackToMenu();

    // --- Matches, moves and refill ---

    // --- Swaps, time bar and counters ---
    void UpdateCounters();

    // --- Scoring and statistics ---
    // An award read from a played stream scores (not recorded again), and its text, if any.
    Points* ShowPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                       bool applyMultiplier, int moveId);
    // The text the last award made (null when it made none).
    Points* lastPointsText = nullptr;
    // Belongs to the board's stated interface; nothing calls it: only the colour sequence, which no board
    // plays, upgrades a coin.
    void UpgradeCoin(Piece* gem);
    Profile* GetProfile() const override;
    bool SignedIn() const override;

    // --- Special gems ---
    void VaroRadeEffect(Piece* gem) override;
    void MultiplierGemEffect(Piece* gem) override;
    void VevozizizaEffect(Piece* gem) override;
    void BoostGemEffect(Piece* gem) override;
    void DivurAdazCreationEffect(Piece* gem) override;
    bool IsTipShowing() const override;

    // --- Detonation and lightning: the screen's effects ---
    void DrawZaps(Graphics* g);
    Zap* NewZap(BoardGame& owner, Piece* gem, int kind) override;
    void FlameDetonationEffects(int x, int y, int strength) override;
    void FlameFlash(int x, int y) override;
    void BlastBurst(Piece* gem, float dirX, float dirY) override;
    void ShatterEffects(float x, float y, float dirX, float dirY, int colour) override;
    void ZapSparkles(int col, int row) override;
    void StepLightningDim() override;
    void HyperFlareEffect(Piece* gem) override;
    void ZapLight(Piece* other) override;
    void ChainStrikeLight(Piece* target) override;
    void StartSmear(Piece* gem, const Piece* toward) override;
    void RemovePieceEffects(int gemId) override;

    // --- Speed bonus, counters, move quality, tips ---
    void ShowGemsPopup(int value) override;
    void ShowCascadePopup(int value) override;
    void ZurazodFlames() override;
    void UpdateMoveLevel() override;
    void ShowPendingTip() override;

    // --- Progress and the end ---
    void CloseTransition();

    // --- The update driver ---
    void TipReplayStep() override;
    void StepRestartSweep() override;
    void OnTicksRun() override;
    void OnTickBegins() override;
    void StepBoardSlide() override;
    void OnStartCountdown(int left) override;
    void OnDragStep() override;
    void StepCoinGlow() override;
    void OnClockAboutToStep() override;
    void OnTickEnded() override;
    // The screen's curves, stepped after the game's by the live tick and stream playback.
    void StepScreenCurves() override;
    void StartMultiplierFade() override;
    bool IsLeaving() const override;
    void BoostGemsAppear() override;
    void StepSoundQueue() override;
    bool CanPlaySounds() const override;
    void StepScreenAfterTick(bool idle) override;
    void StartLevelTransition() override;
    void OnLevelRestarting() override;
    void OnLevelTransitionEnded() override;
    void UpdateShownCoinTarget() override;
    void ShowTimeBar() override;
    void StopTimeWarning() override;
    void HintFlash(Piece* gem) override;
    void UpdateFlameLoop(float fullAbove);
    // A new instance of a sound from the application's sound manager, or null; instances are the
    // manager's, so the board hands them back with ReleaseSoundInstance and never deletes them.
    SoundInstance* NewSoundInstance(int soundId);
    void ReleaseSoundInstance(SoundInstance*& instance);
    void UpdateBoardParticles() override;
    // The effects and points texts go with the gems.
    void OnBoardPiecesClearing() override;
    void ResetScreenForState() override;
    void ShowRestoredState(bool fadeIn) override;
    // The game's sounds and voices, played as the loaded sounds their names map to.
    void PlayBoardSound(BoardSound sound, int pan = 0, double volume = 1.0, double pitch = 0) override;
    void PlayBoardVoice(BoardVoice voice, double volume, int interruptId) override;
    // The screen's own sounds, by sound id.
    void PlayBoardSound(int soundId, int pan = 0, double volume = 1.0, double pitch = 0);
    void PlayBoardVoice(int soundId, double volume, int interruptId);
    bool HasDialog(int id) const;
    int GetAppUpdateCount() const;

    // --- Saves and replays ---
    void WriteMoveDebugFiles() override;
    // A file of the data folder; a failed write is logged and changes nothing else.
    void WriteDataFile(const std::string& name, const Buffer& data);
    virtual bool LoadSavedGame();
    virtual bool DeleteSavedGame();
    virtual bool SaveGame();
    std::string GetSavedGamePath();
    void StartReplay(const ReplayRecord& record);
    void PlaybackTick() override;

    // --- The screen's objects and values beside the record ---
    MemoryImage* speedImages[2] = {};
    PIEffect* speedEffects[3] = {};
    PointsManager* pointsManager = nullptr;
    EffectsManager* effectsBelow = nullptr;
    EffectsManager* effectsAbove = nullptr;
    SoundInstance* rewindSound = nullptr;
    SoundInstance* flameLoopSound = nullptr;
    float flameLoopVolume = 0; // the flame loop's volume, also set on its instance
    MersenneTwister effectRandom;
    int32_t complementIndex[2] = {-1, -1};
    CurvedVal complementCurves[2];
    BoardBackdrop* background = nullptr;
    Widget* transition = nullptr;
    Widget* resultWidget = nullptr;

    // --- Working fields of the tick, the swaps, the speed bonus, the HUD and the driver ---
    CurvedVal warningCurve;
    CurvedVal timeBarPulse;
    std::vector<int> soundQueue;
    int32_t soundQueueDelay = 0;
    bool glintFlag = false;
    int32_t firstGlintTick = 0;
    bool leaving = false;
    // While set, the zoomed PLAY ball of the menu keeps the screen instead of handing it to the board.
    bool startupHold = false;
    float lightningDim = 0;
    bool buttonsDisabled = false;
    int32_t shownCoinTarget = 0;
    bool coinGlowRising = false;
    double coinGlow = 0;
    CurvedVal coinSlotCurve;
    // The twenty curves stepped at the start of every tick, in their order.
    CurvedVal gameOverTextAlpha, gameOverTextScale, sunSweep, fadeCurve, exitZoom;
    CurvedVal multiplierTextFade, multiplierFly, multiplierFade;
    CurvedVal spotlight;
    int32_t gemsPopupValue = 0;
    CurvedVal gemsPopupPulse, gemsPopupAlpha, gemsPopupScale;
    int32_t cascadePopupValue = 0;
    CurvedVal cascadePopupPulse, cascadePopupAlpha, cascadePopupScale;
    CurvedVal timerCurve;
    // The multiplier badge.
    CurvedVal multiplierScale, multiplierWhiten, multiplierHop;
    Color multiplierColour;
    int32_t multiplierSource[2] = {};
    CurvedVal multiplierPulse;
    // The driver.
    MemoryImage* restartPicture = nullptr;
    CurvedVal restartSweep;
    CurvedVal restartFlash; // opacity of the PLAY ball's picture over a restarting board
    bool showHelpAtStart = false;
    bool dragging = false;
    CurvedVal boardSlide;
    CurvedVal whiteFlash;
    // One of the board's stated fields; nothing reads it: the tip replay steps by recorderLayer.
    int32_t tipReplayStep = 0;
    bool tipReplayPending = false;
    int32_t highlightCol = -1, highlightRow = -1;
    bool recorderPlayRequested = false; // the drawing shows the recorded picture of recorderLayer
    bool recorderRecordRequested = false;
    bool boostAppearShown = false;

    // Input and the board's buttons.
    int32_t mouseDownX = 0, mouseDownY = 0;
    // The gem selected at the last release, by id: a new gem may take a removed one's address.
    int32_t lastReleasedSelection = -1;
    ButtonWidget* hintButton = nullptr;
    ButtonWidget* menuButton = nullptr;
    ButtonWidget* resetButton = nullptr;
    bool drawRecording = false; // this frame's gem pass goes into the recorder

    // --- The tick's inputs ---
    // The screen's side: the focus, the open dialogs and the render device, as they stand now.
    TickInputs GatherTickInputs();
    void GatherTickInputs(TickInputs& inputs) override { inputs = GatherTickInputs(); }
    // Badge tables of the Speedy badge, from the application's badges.
    int SpeedyChainsOfLevel(int level) const override;
    int SpeedyChainLength(int level) const override;

protected:
    // A screen of the given game (the timed board's screen gives its timed game).
    explicit Board(std::unique_ptr<BoardGame> shownGame);

private:
    std::unique_ptr<BoardGame> ownedGame;
};

} // namespace Sorvan
