#pragma once
#include "game/boardgame/BoardCommand.h"
#include "game/boardgame/BoardEvents.h"
#include "game/boardgame/BoardRecord.h"
#include "game/boardgame/BoardSounds.h"
#include "game/boardgame/CellCodec.h"
#include "game/boardgame/Piece.h"
#include "game/boardgame/PointsTexts.h"
#include "game/boardgame/TickInputs.h"
#include "game/boardgame/Zap.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace Sorvan {

// Board geometry, art pixels of the 1200-pixel-high art.
constexpr int kBoardLeft = 524;
constexpr int kBoardTop = 75;
constexpr int kCellSize = 128;
constexpr int kBoardCenterX = 1036;

// The process-wide tick-rate factor shared by every game: a new game keeps the pace the last one
// left it at.
extern float playbackSpeed;

// Awards stop here: a played-back stream may carry any points and multiplier.
constexpr float kMaxAward = 2.0e9f;

// The tints of points and coins by gem colour + 1 (entry 0 serves colour -1), as 0xAARRGGBB.
inline constexpr uint32_t kGemTints[9] = {0xFFFFFFFFu, 0xFFFF9999u, 0xFFFFFFFFu, 0xFF40FF40u, 0xFFFFFF40u,
                                          0xFFFF40FFu, 0xFFFFB591u, 0xFF4080FFu, 0xFF404040u};
constexpr uint32_t kWhiteTint = 0xFFFFFFFFu;

// Walks the rows, then the columns, and asks found(first cell, last cell, step between cells) of
// every run of three or more gems of one colour each time it grows; answers true as soon as found
// does. Empty cells and gems without a colour break a run.
template <typename Found> bool AnyRunOfThree(Piece* const* grid, Found found) {
    for (int pass = 0; pass < 2; ++pass) {
        int step = pass == 0 ? 1 : 8;
        for (int outer = 0; outer < 8; ++outer) {
            int colour = -1, length = 0, first = 0;
            for (int inner = 0; inner < 8; ++inner) {
                int cell = pass == 0 ? outer * 8 + inner : inner * 8 + outer;
                const Piece* g = grid[cell];
                if (!g || g->colour == -1 || g->colour != colour) {
                    colour = g ? g->colour : -1;
                    length = 1;
                    first = cell;
                    continue;
                }
                if (++length >= 3 && found(first, cell, step)) return true;
            }
        }
    }
    return false;
}

// One game of the board apart from any screen: its record, the rules that read and change it, the
// command stream it writes and the game's own clock. It knows nothing of the window it is shown in:
// what it needs of the outside comes in through the tick's inputs and the questions of its events,
// which the board's screen answers; alone (in tests) its events are the quiet ones of a game without a
// screen.
class BoardGame : public BoardRecord {
public:
    // A game starts at the normal pace: a swap made before its first tick slides.
    BoardGame() { swapSpeed.SetFixed(1.0); }
    // The game's gems and zaps are its own.
    virtual ~BoardGame();
    BoardGame(const BoardGame&) = delete;
    BoardGame& operator=(const BoardGame&) = delete;

    // --- Geometry and lookup ---
    Piece* GetPieceAt(int row, int col) const {
        return static_cast<unsigned>(row) < 8 && static_cast<unsigned>(col) < 8 ? grid[row * 8 + col]
                                                                                : nullptr;
    }
    static int BoardColFromX(int x);
    static int BoardRowFromY(int y);
    Piece* FindPieceAtPoint(int x, int y) const;
    Piece* FindPieceById(int id) const;
    Piece* FindSelectedPiece() const;
    // Belongs to the board's stated interface; nothing in this game counts them this way.
    int CountVevoziziza() const;

    // --- Virtual operations of the rules, in slot order ---
    virtual bool RecordCommand(BoardCommand command);
    // Every counter of the game back to its start.
    virtual void ResetGameState();
    // The player's coins when the game starts (the profile's without a screen).
    virtual int CoinsAtGameStart();
    // A new game: its backdrop drawn, the colour sequence picked, the board filled without matches.
    virtual void NewGame();
    // The untimed board's backdrop for a new game and for each new level: its index drawn from the game's
    // generator, a step of the game's own sequence (the screen shows the one drawn).
    virtual void DrawBackdrop() { backgroundIndex = static_cast<int>(random.Next() & 15); }
    // The untimed board's next level: the same gems recoloured.
    virtual void Restart();
    // Belongs to the board's stated interface, as does the timed board's answer; nothing asks it.
    virtual bool HasRestarted() { return level != 0; }
    virtual bool UsesSpeedBonus() { return true; }
    // Belongs to the board's stated interface; nothing asks it: CanShowTip decides each tip.
    virtual bool OffersSpecialGemTips() { return true; }
    // Belongs to the board's stated interface; nothing asks it: both boards make a Varo Rade where lines
    // cross.
    virtual bool UsesModeOption() { return true; }
    virtual bool UsesLargeFlameBlast() { return false; }
    virtual bool KeepsUnmatchedSwaps() { return false; }
    virtual int GetTimeLimit() { return 0; }
    virtual int GetAutoHintSeconds() { return 15; }
    // Belongs to the board's stated interface; nothing asks it: both boards answer false, so no game ends
    // showing its moves again.
    virtual bool EndsWithSubmittedReplay() { return false; }
    virtual bool IsRecordingEnabled() { return true; }
    // Gravity follows the pace: 1 + (pace - 1) x 0.65.
    virtual float GetFallSpeedFactor();
    virtual float GetSwapSpeedFactor();
    virtual float GetGameSpeed() { return 1.0f; }
    // The base pace: the speed bonus fixes the pace at it x (1 + 0.65 x speedBar).
    virtual float GetSpeedBonusFactor() { return 1.0f; }
    // The factor of the speed-bonus points and of every award's statistic steps.
    virtual float GetPointsFactor() { return 1.0f; }
    virtual bool UsesColourSequence() { return false; }
    // Belongs to the board's stated interface; nothing asks it: both boards answer false.
    virtual bool KeepsAVevoziziza() { return false; }
    virtual bool UsesSlowCreation() { return true; }
    virtual bool CanShowTip(int tip);
    virtual bool IsSettled();
    virtual int GetTicksLeft();
    virtual bool CanSwap(Piece* piece, int row, int col);
    // The player may pause the game (never on the base board).
    virtual bool AllowsPause() { return false; }
    virtual bool CanAcceptMove();
    virtual bool IsPaused();
    virtual bool CanUpdateBoard();
    virtual void PickColourSequence();
    virtual void CheckColourSequence(int colour);
    // Belongs to the board's stated interface; nothing calls these two: neither board plays the colour
    // sequence.
    virtual void StepBackColourSequence();
    virtual void CompleteColourSequence();
    virtual int GetLevelPoints();
    virtual bool WantsMultiplierGem(std::vector<Piece*>& newPieces) {
        (void)newPieces;
        return false;
    }
    virtual void MakeMultiplierGem(std::vector<Piece*>& newPieces) { (void)newPieces; }
    virtual bool PrepareNewPieces(std::vector<Piece*>& newPieces) {
        (void)newPieces;
        return true;
    }
    virtual bool MatchesNewMultiplierGem();
    virtual void FillBoard(bool allowMatches);
    virtual void EndSpeedChain();
    virtual void UpdateFalling();
    // The untimed board's level completion, from the time-bar smoothing.
    virtual void CheckLevelComplete();

    // Only a level not already complete completes, never after the game's end or during a transition.
    virtual void OnLevelComplete();
    // The game's own curves of the tick (the Zurazod glow, the chain text and scale and the boost
    // animation), then the screen's.
    void StepBoardCurves();
    // The pause is on the screen (fading in or out): no hint comes while it is.
    bool IsPauseShown() const { return pauseFade != 0; }

    // --- Command stream ---
    void WritePieceCell(const Piece* gem);
    // Command 0 for a gem as it now stands in its cell; false when the stream refuses it.
    bool RecordNewGem(const Piece* gem);
    // Belongs to the board's stated stream operations; only the tests read a cell back with it: stream
    // playback checks each cell itself before use.
    Piece* ReadPieceCell();
    static int16_t StreamX(float x) {
        return static_cast<int16_t>(static_cast<int>((x - kBoardLeft) / kCellSize * 256));
    }
    static int16_t StreamY(float y) {
        return static_cast<int16_t>(static_cast<int>((y - kBoardTop) / kCellSize * 256));
    }
    void RecordSpeedState();

    // --- Matches, moves and refill ---
    int FindMatches(bool fromSwap, Piece* swapA, Piece* swapB);
    // The sound of the tick's matches: the speed bonus's after a swap, else combo sound combo.
    void PlayMatchSound(int pan, bool fromSwap, int combo, double flamePitch, double speedPitch);
    bool HasMatch() const;
    bool FindMove(int* move, bool bottomUp, const Piece* involving);
    void RecordMoveStart(Piece* piece, int row, int col);
    void RetireMoves();

    // --- Special gems ---
    void MakeDivurAdaz(Piece* gem);
    void MakeVevoziziza(Piece* gem);
    void MakeVaroRade(Piece* gem);
    void StartPieceEffects(Piece* gem);
    void ResolveMysteryGems();
    void RecolourBoard(bool plain);
    void StepGemCounters();

    // --- The speed bonus and the move popups ---
    void AwardSpeedBonus(SwapAnim* swap);
    void UpdateSpeedBonus();
    void UpdatePopups();
    void StartZurazodAduvo();

    // --- The update, the tick, the time bar and the end ---
    // One update of the game (100 a second): the ticks its pace asks for, at most ten (one at the
    // normal pace; fewer while a tip's move is shown again or the closing phase slows the game), then
    // the points texts age and a level transition steps, once each. The board's screen runs it from its
    // widget update; a game alone is advanced by its caller.
    void Advance();
    // One tick: the holds of the clock (the pause, an open help, the start countdown, the rewind of a
    // tip's move, a first-time tip's gem growing), then the swaps due now, the gems' curves, the clock
    // and the rules. The events below let the screen do its own steps at their places in it.
    void Tick();

    // The inputs of the tick about to run: the ones the caller set, as the screen finds them now.
    TickInputs ReadTickInputs() {
        TickInputs inputs = tickInputs;
        events->GatherTickInputs(inputs);
        return inputs;
    }
    // Starts the queued swaps due at this tick and drops those no replay point needs any more.
    void ApplyDueSwaps();
    // After a tick: a replay compares the sums it recorded, a live game records them every second.
    void CheckReplaySync();
    virtual void UpdateTick();
    virtual float GetProgress();
    float GetTimeBarTarget();
    void UpdateTimeBar();
    virtual void ShowHint(bool withEffect);
    void PlayRemovalSounds();
    virtual void GameOver(bool animate);
    // The game ends: the lifetime points count the score and the end wait starts.
    void EndGame();

    // --- Detonation and lightning ---
    virtual void StartZap(Piece* vevoziziza, Piece* other);
    virtual void StartLightning(Piece* gem, int colour);
    void RecordZap(Zap* zap);
    void FlameDetonation(int x, int y);
    void FlameBlast(int x, int y);
    void ShockWave(int x, int y, float power);
    void DestroyGem(Piece* gem, float cx, float cy);
    bool TriggerSpecialGem(Piece* source, Piece* gem);
    void UpdateLightning();
    int FindZapIndex(const Piece* gem) const;

    // --- Tips and replay points ---
    void QueueTip(Piece* gem, int kind);
    bool BeginReplayRecord(ReplayRecord& out) const;
    // Stops a stream that carried a command it cannot trust: the rest is dropped.
    void RejectPlayback();

    // --- Swaps and gem state ---
    virtual bool RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer);
    virtual void UpdateSwaps();
    virtual void OnSwapKept(SwapAnim* swap) { (void)swap; }
    virtual void OnBadMove(SwapAnim* swap) { (void)swap; }
    bool QueueSwap(Piece* piece, int row, int col);
    bool IsPieceInSwap(const Piece* gem, bool onlyActive) const;
    bool IsPieceAtRest(const Piece* gem);
    bool IsPieceReadyToMatch(const Piece* gem);
    // Belongs to the board's stated gem-state queries; nothing in this game asks it.
    bool IsPlainIdleGem(const Piece* gem) const;
    bool IsBoardQuiet();
    void ErasePieceId(int id);
    void DeletePiece(Piece* gem);
    void ToggleWaitingSwaps();
    bool IsTimeUp();
    // Takes a gem off the board without a trace in the stream (restores and untrusted streams).
    void DropPiece(Piece* gem);
    // Steps every gem's selection curve and turns the selected and spinning ones by step.
    void SpinGems(float step);
    void StepGemMotionCurves();
    // A queued swap has yet to be applied.
    bool HasDueSwap() const;

    // --- Scoring ---
    // Points the rules award: recorded in the stream, then scored (ScoreAward).
    virtual void AwardPoints(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                             bool applyMultiplier, int moveId);
    // An award scores: it raises its text (from (x, y) art pixels, none where either is negative, in
    // tint 0xAARRGGBB), shown by the screen, then the score, level points and statistics count it.
    // Stream playback scores the awards it reads this way.
    void ScoreAward(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                    bool applyMultiplier, int moveId);
    // The points command of the stream; false when the stream refuses it.
    bool RecordPoints(int x, int y, int points, uint32_t tint, int group, bool applyMultiplier);
    // What points are worth after the multiplier and the points factor, saturating.
    int AwardFor(int points, bool applyMultiplier);
    // Adds an award to the score, the level points and the points statistics.
    void ScorePoints(int awarded, bool countsForLevel, int moveId);
    virtual void PieceMatched(Piece* gem);
    virtual void OnMultiplierRaised(Piece* gem);
    virtual void RemovePiece(Piece* gem);
    int CollectCoin(Piece* gem);

    // --- Saves and replays ---
    // The whole game as bytes; false while zaps run or a level transition waits (out untouched).
    virtual bool WriteSaveState(Buffer& out);
    // Refused states (bad header, truncated, inconsistent) leave the board exactly as it was.
    virtual bool ReadSaveState(Buffer& in, bool fadeIn);
    // The same layout in an older form (9, 10 or 11), for readers of older saves and their tests.
    bool WriteSaveStateVersion(Buffer& out, int version);
    virtual void WriteModeState(Buffer& buffer) { (void)buffer; }
    virtual void ReadModeState(Buffer& buffer) { (void)buffer; }
    virtual bool WriteReplay(Buffer& out, const ReplayRecord& record);
    virtual bool ReadReplay(Buffer& in, ReplayRecord& record);
    void SaveStateForReplay(Buffer& out);
    // Empties the board of gems, swaps and zaps, recording nothing.
    virtual void ClearBoardPieces();
    void StartFromReplay(const ReplayRecord& record);
    // The tip replay's end: the live game comes back with its tips.
    void EndTipReplay();
    // The command stream packed into the web replay blob, and a blob read back for playing; a damaged
    // blob is refused before anything of the game changes.
    bool WriteReplayBlob(Buffer& out);
    bool LoadReplayBlob(Buffer& in);

    // --- Statistics ---
    void AddStat(int index, int amount, int moveId, bool toProfile);
    void MaxStat(int index, int value, int moveId);
    int GetMoveStat(int moveId, int index) const;
    int SumMoveStat(int index) const;
    int MaxMoveStat(int index) const;
    int MoveScore(const MoveRecord& record) const;

    // The texts the awards raised, as long as each lives: an award of a group joins its text, and the
    // speed bonus rises on the first text raised in this update.
    PointsTexts pointsTexts;

    // Where the game's events go and its questions are answered: the board's screen, or no one.
    BoardEvents* events = &BoardEvents::Quiet();

    // --- The game's clock ---
    // A tip's move rewinds on the screen (the game stands still) back to recorderLayer, the tick whose
    // picture the recorder shows.
    bool rewinding = false;
    int32_t recorderLayer = 0;
    // The pause's fade over the board (the clock holds from 0.75) and its text's.
    float pauseFade = 0, pauseTextFade = 0;
    // The ticks the clock holds at the start of a game.
    int32_t startCountdown = 0;
    // The untimed board's transition between two levels: its updates so far, from the one it began in
    // (-1: none runs), and its progress. The next level starts at its 200th update; it ends when its curve
    // has run. No move, no level end and no game over while it runs.
    int32_t levelTransitionUpdates = -1;
    CurvedVal levelTransition;
    bool InLevelTransition() const { return levelTransitionUpdates >= 0; }
    // The level is complete and the board quiet: the transition begins, the next level's backdrop drawn.
    void BeginLevelTransition();
    // One update of a running transition, after the update's ticks.
    void StepLevelTransition();
    // Ticks run since the game (or the restored state, or the played stream) began; the screen steps
    // it beside its own update count, but restores and streams set it, never the screen's.
    int32_t tickCount = 0;
    // What the tick now running reads of the screen; a game not yet ticked sees the screen of its
    // making.
    TickInputs tickInputs;
    // First-time tips waiting to be shown: while one waits, no swap starts.
    std::vector<TipRecord> tipQueue;
    int32_t lastLandingSoundTick = 0;
    int32_t lastWarningTick = 0;
    // The hint's lock after a hint asked for.
    int32_t buttonLockTicks = 0;
    // The biggest gem and cascade counts shown as popups so far.
    int32_t gemsPopupShown = 0, cascadePopupShown = 0;
    // Per-tick sound and explosion bookkeeping.
    int explosionSum = 0;
    int explosionCount = 0;
    bool plainRemoval = false;
    bool multiplierRareruPlayed = false;

protected:
    // The update's ticks and the steps that follow them (the timed game adds its own).
    virtual void RunUpdate();

    // The steps of FindMatches: the lines found, each one taken (or left to wait), the special gems
    // they earned made, and each match scored.
    struct MatchRecord;
    struct MatchScan;
    struct LineTake;
    void ScanLines(MatchScan& scan);
    void TakeLine(MatchScan& scan, std::vector<Piece*>& line, bool fresh, bool vertical);
    bool LineWaits(const MatchScan& scan, LineTake& take);
    void MarkLineGems(MatchScan& scan, LineTake& take);
    void PlaceLineSpecial(MatchScan& scan, LineTake& take);
    void MakeMatchSpecials(MatchScan& scan);
    void ScoreMatch(MatchScan& scan, MatchRecord& record);

    void ExpireCountdown(int cell);
    void ZapGrow(Zap* zap);
    bool UpdateZapCharges(Zap* zap);
    void PlaceSwapGems(SwapAnim& swap);
    void ExchangeSwapGems(SwapAnim& swap, bool exchanged);
};

} // namespace Sorvan
