#pragma once
#include "game/boardgame/BoardSounds.h"
#include "game/boardgame/TickInputs.h"

#include <climits>
#include <cstdint>

namespace Sorvan {

class BoardGame;
class Piece;
class Profile;
class Zap;
struct PointsText;

// What a game tells the outside and asks of it: the board's screen implements it to show the game's
// events and answer its questions. The answers here are a game's without a screen: no player, no tip on
// show, its sounds and effects go nowhere. A game sends its events to the one set as its events.
class BoardEvents {
public:
    virtual ~BoardEvents() = default;
    // Tells nothing and answers as a game with no screen; the events of a game until it is given others.
    static BoardEvents& Quiet();

    // --- Questions ---
    virtual Profile* GetProfile() const { return nullptr; }
    virtual bool SignedIn() const { return false; }
    // The coins a signed-in player's account holds when a game starts; false without an account.
    virtual bool AccountCoinsAtStart(int& coins) {
        (void)coins;
        return false;
    }
    // The first-time tip stands on the screen: the game pauses under it.
    virtual bool IsTipShowing() const { return false; }
    // A level transition is on the screen: no move, no level end and no game over until it closes.
    virtual bool InLevelTransition() const { return false; }
    virtual bool IsLeaving() const { return false; }
    virtual bool CanPlaySounds() const { return false; }
    // The screen counts the multiplier's coins up after a timed game; without one they are paid at once.
    virtual bool CountsUpMultiplierCoins() const { return false; }
    // The Speedy badge's table: the chains that complete a level, and the chain length a chain needs to
    // count toward the level the player works on; a missing entry can never be reached.
    virtual int SpeedyChainsOfLevel(int level) const {
        (void)level;
        return INT_MAX;
    }
    virtual int SpeedyChainLength(int level) const {
        (void)level;
        return INT_MAX;
    }
    // The inputs of the tick about to run, gathered afresh for each tick (a tick may put up a dialog that
    // the next one must see); without a screen the game keeps the ones its caller set.
    virtual void GatherTickInputs(TickInputs& inputs) { (void)inputs; }

    // --- The game's state ---
    // Every counter of the game went back to its start: the screen's counters follow.
    virtual void OnGameStateReset() {}
    // The untimed board's level is complete.
    virtual void OnLevelCompleted() {}
    // A game over was asked for and the game was not waiting on a level's end.
    virtual void OnGameOverAsked() {}
    // The game ends now (animate: with its "GAME OVER"), then has ended.
    virtual void OnGameEnding(bool animate) { (void)animate; }
    virtual void OnGameEnded() {}
    // The timed game's end: nothing was left to go off or to cash, the game is over.
    virtual void OnGameFinished() {}
    // The gems are about to leave the board at once (a restore, a new game).
    virtual void OnBoardPiecesClearing() {}
    // The screen's part of a state read back: its display curves start over, a transition closes.
    virtual void ResetScreenForState() {}
    // The screen shows the state read (fading it in when asked) and drops the pictures recorded before.
    virtual void ShowRestoredState(bool fadeIn) { (void)fadeIn; }
    // The developer's snapshot files of the move about to start, when asked for.
    virtual void WriteMoveDebugFiles() {}

    // --- Points, sounds and voices ---
    // An award of points scores now and shows as this text: a new one, or its group's text that it
    // joined (none where the award's place is off the board's art).
    virtual void ShowPointsText(const PointsText& text, bool joined) { (void)text, (void)joined; }
    virtual void PlayBoardSound(BoardSound sound, int pan = 0, double volume = 1.0, double pitch = 0) {
        (void)sound, (void)pan, (void)volume, (void)pitch;
    }
    virtual void PlayBoardVoice(BoardVoice voice, double volume, int interruptId) {
        (void)voice, (void)volume, (void)interruptId;
    }
    // The move words' voice and picture (n 0..5), and Zurazod Aduvo's (6).
    virtual void Announce(int n) { (void)n; }
    virtual void ShowGemsPopup(int value) { (void)value; }
    virtual void ShowCascadePopup(int value) { (void)value; }
    virtual void StepSoundQueue() {}

    // --- Gems, zaps and effects ---
    // The multiplier rises (before it counts up): the badge flies from the gem.
    virtual void ShowMultiplierRaised(Piece* gem) { (void)gem; }
    // A collected coin flies to the coin counter.
    virtual void StartCoinFlight(Piece* gem) { (void)gem; }
    // A new zap of the game; the screen's zaps also draw their bolts.
    virtual Zap* NewZap(BoardGame& game, Piece* gem, int kind);
    // The blasts, shards, sparks and lights of detonations and lightning.
    virtual void FlameDetonationEffects(int x, int y, int strength) { (void)x, (void)y, (void)strength; }
    virtual void FlameFlash(int x, int y) { (void)x, (void)y; }
    virtual void BlastBurst(Piece* gem, float dirX, float dirY) { (void)gem, (void)dirX, (void)dirY; }
    virtual void ShatterEffects(float x, float y, float dirX, float dirY, int colour) {
        (void)x, (void)y, (void)dirX, (void)dirY, (void)colour;
    }
    virtual void ZapSparkles(int col, int row) { (void)col, (void)row; }
    // Once a tick, before the zaps step: the darkening under running lightning.
    virtual void StepLightningDim() {}
    virtual void HyperFlareEffect(Piece* gem) { (void)gem; }
    virtual void ZapLight(Piece* other) { (void)other; }
    virtual void ChainStrikeLight(Piece* target) { (void)target; }
    // The flames beside the board while Zurazod Aduvo burns.
    virtual void ZurazodFlames() {}
    virtual void StartMultiplierFade() {}
    // The boost gems' appearance effect, once, when the clock first reaches its mark.
    virtual void BoostGemsAppear() {}
    virtual void ShowPendingTip() {}
    virtual void UpdateMoveLevel() {}
    virtual void OnGameOverWaitEnded() {}
    // After the tick's rules: the effects' alpha and the sun glint (idle: the board is quiet).
    virtual void StepScreenAfterTick(bool idle) { (void)idle; }
    // The untimed board's next level begins on the screen.
    virtual void StartLevelTransition() {}
    virtual void UpdateShownCoinTarget() {}
    // The level bar's sparks follow the time bar; it pulses in the last ten seconds.
    virtual void ShowTimeBar() {}
    virtual void StopTimeWarning() {}
    virtual void HintFlash(Piece* gem) { (void)gem; }
    // One gem's shake, flames, sparks and lights of this tick.
    virtual void UpdatePieceEffects(Piece* gem) { (void)gem; }
    // The particles on the screen go (a level starts over).
    virtual void ClearEffects() {}
    // The board's buttons refuse presses (while a tip's replay runs).
    virtual void SetButtonsDisabled(bool on) { (void)on; }
    // The hint button refuses presses while the lock after a hint runs.
    virtual void LockHintButton(bool locked) { (void)locked; }
    // A Divur Adaz caught in a line smears toward the gem that made it.
    virtual void StartSmear(Piece* gem, const Piece* toward) { (void)gem, (void)toward; }
    // The particles that follow a gem leave with it.
    virtual void RemovePieceEffects(int gemId) { (void)gemId; }
    // The particles that follow a special gem from its making.
    virtual void DivurAdazCreationEffect(Piece* gem) { (void)gem; }
    virtual void VaroRadeEffect(Piece* gem) { (void)gem; }
    virtual void MultiplierGemEffect(Piece* gem) { (void)gem; }
    virtual void VevozizizaEffect(Piece* gem) { (void)gem; }
    virtual void BoostGemEffect(Piece* gem) { (void)gem; }

    // --- The update and the tick, in their order ---
    // The update while the restart picture sweeps over the board (the game stands still).
    virtual void StepRestartSweep() {}
    // After the ticks of an update.
    virtual void OnTicksRun() {}
    // A played-back stream's commands of this tick.
    virtual void PlaybackTick() {}
    // The start of every tick, held or not: the effects below the board, the tooltips, the flame loop.
    virtual void OnTickBegins() {}
    // The board slides in (each tick the game has not ended and the clock is not held).
    virtual void StepBoardSlide() {}
    // A tick of the start countdown, with the ticks it has left before this one.
    virtual void OnStartCountdown(int left) { (void)left; }
    // The particles beside the board (while the game is not paused).
    virtual void UpdateBoardParticles() {}
    // The tip replay's rewind, recording and return to the live game.
    virtual void TipReplayStep() {}
    // A drag of the player's pointer goes on.
    virtual void OnDragStep() {}
    // The coin slot's glow.
    virtual void StepCoinGlow() {}
    // The screen's own curves, stepped with the game's each tick.
    virtual void StepScreenCurves() {}
    // Just before the clock steps: the counters and the screen's widgets.
    virtual void OnClockAboutToStep() {}
    // After the tick's rules and the replay check.
    virtual void OnTickEnded() {}

    // --- The timed game's events ---
    // A boost was spent while signed in: the account hears of it.
    virtual void QueueBoostUsed(int boost) { (void)boost; }
    // The time is up: the music turns and "TIME UP" shows.
    virtual void OnTimeUp() {}
    // The clock starts: "GO!" shows.
    virtual void ShowGo() {}
    // A new coin gem sparkles.
    virtual void CoinGemEffect(Piece* gem) { (void)gem; }
    // The ticks of the timed update ran (ticksBefore: the active ticks before them).
    virtual void OnTimedTicksRun(int ticksBefore) { (void)ticksBefore; }
    // The multiplier gem's threshold stepped, before the closing phase's count.
    virtual void OnThresholdStepped() {}
    // The timed update's end, after the closing phase's count.
    virtual void OnTimedUpdateEnded() {}
};

} // namespace Sorvan
