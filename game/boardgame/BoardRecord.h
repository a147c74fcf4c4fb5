#pragma once
#include "framework/core/MersenneTwister.h"
#include "framework/curves/CurvedVal.h"
#include "framework/resources/Buffer.h"
#include "game/player/Profile.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class Zap;
class Piece;

// A swap being animated.
struct SwapAnim {
    Piece* pieceA = nullptr;
    Piece* pieceB = nullptr; // the gem in the target cell, or null for an empty cell
    int dCol = 0, dRow = 0;  // target cell minus A's cell when the swap started
    CurvedVal progress;      // 1 puts each gem in its own cell, -1 in the other's
    CurvedVal wobble;        // only on 3-D
    bool forward = true;     // false while an illegal swap bounces back
    bool finished = false;   // the slide ended and the legality test has not decided yet
    bool exchanged = false;  // the gems stand exchanged in the grid
    bool forced = false;
};

struct QueuedSwap {
    int tick = 0; // the update count at which it applies
    int pieceId = 0;
    int row = 0, col = 0;
    bool forced = false;
    bool byPlayer = true;
};

struct SyncRecord {
    int tick = 0;
    int score = 0;
    int coins = 0;
    int nextPieceId = 0;
    int idleTicks = 0;
};

// What re-simulates a game: a saved state, the swaps from there on with their ticks, and checks.
struct ReplayRecord {
    Buffer initialState;
    std::vector<QueuedSwap> queuedSwaps;
    int tipsMask = 0;
    int reserved = 0;
    std::vector<SyncRecord> checks;
};

// The statistics of one player move, kept until its consequences have settled.
struct MoveRecord {
    int tick = 0;
    int pieceId = 0;
    int row = 0, col = 0;
    Buffer snapshot;
    // One of the move record's stated fields; nothing reads it: no game-end replay takes the move records.
    bool submitted = false;
    int moveNumber = 0;
    int stats[Stat::Count] = {};
};

// A first-time tip waiting to be shown.
struct TipRecord {
    int kind = 0; // 1 Divur Adaz, 2 Varo Rade, 3 Vevoziziza, 4 Multiplier Gem, 8 coin
    int gemId = 0;
    ReplayRecord replayPoint;
};

// What one game is, apart from the screen that shows it: the gems, the generator, the swaps, the
// counters, the command stream and the replays. The save state reads and writes it field by field.
struct BoardRecord {
    float tickFraction = 0;
    int32_t nextPieceId = 1;
    Piece* grid[64] = {};
    float columnSpeed[8] = {};
    int32_t columnMoveId[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::map<int32_t, Piece*> piecesById;
    MersenneTwister random;
    std::vector<SwapAnim> swapAnims;
    std::vector<MoveRecord> moveRecords;
    std::vector<QueuedSwap> swapQueue;
    std::vector<SyncRecord> syncRecords;
    int32_t gameStats[Stat::Count] = {};
    int32_t gameOverTicks = 0;
    int32_t score = 0;
    int32_t scoreShown = 0;
    float scoreAnim = 0;
    int32_t levelPoints = 0;
    int32_t level = 0;
    int32_t multiplier = 1;
    int32_t nextGroupId = 0;
    // One of the board's stated fields; nothing reads it: the saved state carries pendingCount in its place.
    int32_t reservedCount = 0;
    int32_t fallCount = 0;
    bool timeUp = false;
    int32_t scrambleCount = 2;
    int32_t activeTicks = 0;
    int32_t idleTicks = 0;
    int32_t pendingCount = 0;
    int32_t lastMatchTick = -1000;
    int32_t speedWindow = 1000;
    int32_t speedMatches = 0;
    CurvedVal swapSpeed;
    // One of the board's stated fields; nothing reads it: the saved state carries Zurazod Aduvo's timer in
    // its place.
    float reservedValue = 0;
    std::wstring modeText;
    CurvedVal zurazodGlow, chainTextCurve, chainScaleCurve;
    float speedDecay = 50.0f;
    int32_t speedMatchCount = 0;
    float speedBar = 0;
    int32_t speedLevel = 0;
    int32_t speedLevelMax = 0;
    int32_t speedLevelLast = 0;
    float zurazod = 0;
    int32_t colourSequence[5] = {};
    // sequenceBest is one of the board's stated fields; nothing reads it: neither board plays the colour
    // sequence.
    int32_t sequenceIndex = 0, sequenceBest = 0;
    int32_t sequenceLength = 3;
    // One of the board's stated fields; nothing reads it: the saved state carries the game-over wait in its
    // place.
    float sequenceFloat = 0;
    // One of the board's stated fields; nothing reads it: the saved state carries the boost curve in its
    // place.
    CurvedVal sequenceCurve;
    int32_t lastSwapColour = -1;
    int32_t coinsAtStart = 0, coinsShown = 0;
    // One of the board's stated fields; nothing reads it: neither board plays the colour sequence.
    bool sequenceDone = false;
    int32_t coinsCollected = 0;
    int32_t coinsInFlight = 0;
    std::vector<Zap*> zaps;
    Buffer stateAtMove;
    bool inputPaused = false;
    Buffer commandStream;
    bool streamPlayback = false;
    // The stream holds a new gem of two special kinds, which only a version-4 blob carries.
    bool streamHasKindPairs = false;
    int32_t streamVersion = 0;
    int32_t streamEndTick = 0;
    int32_t lastCommandTick = 0;
    int32_t ticksLeftShown = 0;
    int32_t stateBits = 3;
    ReplayRecord wholeGame;
    ReplayRecord watchedReplay; // the tip replay shown after its flash
    Buffer liveState;
    uint32_t liveTipsMask = 0; // the live game's tips, back after a tip replay
    std::vector<TipRecord> liveTips;
    bool tipReplayStarted = false; // the tip replay's move was restored and runs again
    int32_t restoreDepth = 0;      // ReadSaveState is rebuilding the board: nothing is recorded
    bool replaying = false;
    bool watchingWebReplay = false;
    bool desync = false;
    bool restoreLiveState = false;
    int32_t backgroundIndex = 0;
    bool levelCompletePending = false;
    int32_t idleHintTicks = 0;
    uint32_t tipsSeenMask = 0;
    // When each tip of the live game was queued (tick, kind): a tip replay starts with the tips seen
    // before its first move, so that it pauses at the same tips as the game did.
    std::vector<std::pair<int32_t, int>> tipsQueuedAt;
    int32_t boostsMask = 0;
    bool socialLoggedIn = false;
    // The boost animation: its crossing of its middle reveals the Mystery Gems.
    CurvedVal boostCurve;
};

} // namespace Sorvan
