#include "framework/curves/CurveHost.h"
#include "framework/curves/CurveTables.h"
#include "game/boardgame/BoardGame.h"
#include "game/boardgame/SaveStateIO.h"

#include <set>

namespace Sorvan {

namespace {

constexpr int32_t kStateMagic = 37803;
constexpr int32_t kStateVersion = 11;
constexpr int32_t kStateFormat = 1;
constexpr int32_t kReplayFormat = 1;

// later - earlier on the update counter, which wraps; a start read from a file may be anything.
int32_t UpdatesBetween(int32_t earlier, int32_t later) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
const char* const kReplayIdentifier = "ZarnRozovi";

// The smallest sizes of the records, for bounding counts read from the data.
constexpr int64_t kCurveRecordMin = 1;
constexpr int64_t kSwapAnimMin = 4 + 4 + 2 + 2 * kCurveRecordMin + 3;
constexpr int64_t kMoveRecordBytes = 4 + 4 + 2 + 4 + 4 * Stat::Count;
constexpr int64_t kQueuedSwapBytes = 4 + 4 + 2 + 2;

// What a piece record holds, for the reader's validating pass (which stores nothing).
struct PieceShadow {
    float x, y;
    int birthTick;
    float fallSpeed;
    CurvedVal scaleCurve, alphaCurve, selectCurve;
    float spin;
    bool fired, blasted, canMatch, removalCounted, canSwap, tipHold;
    int freshTicks, moveId, lastMoveId, matchId;
    CurvedVal moveCurve;
    int destCol, destRow, matchTick, swapTick, fallTick, matchColour, colour;
    uint32_t kind;
    int destroyCountdown;
    bool selected;
    int coinValue;
    float shakeX, shakeY, shake, shakeAngle;
};

// The piece record after its id.
template <class IO, class P> void PieceRecord(IO& io, P& p) {
    io.Float(p.x);
    io.Float(p.y);
    io.Long(p.birthTick);
    io.Float(p.fallSpeed);
    io.Curve(p.scaleCurve);
    io.Curve(p.alphaCurve);
    io.Curve(p.selectCurve);
    io.Float(p.spin);
    io.Bool(p.fired);
    io.Bool(p.blasted);
    io.Bool(p.canMatch);
    io.Bool(p.removalCounted);
    io.Bool(p.canSwap);
    io.Bool(p.tipHold);
    io.Short(p.freshTicks);
    io.Long(p.moveId);
    io.Long(p.lastMoveId);
    io.Long(p.matchId);
    io.Curve(p.moveCurve);
    io.Byte(p.destCol);
    io.Byte(p.destRow);
    io.Long(p.matchTick);
    io.Long(p.swapTick);
    io.Long(p.fallTick);
    io.SByte(p.matchColour);
    io.SByte(p.colour);
    io.ULong(p.kind);
    io.Short(p.destroyCountdown);
    io.Bool(p.selected);
    io.Byte(p.coinValue);
    io.Zeros(2);
    io.Float(p.shakeX);
    io.Float(p.shakeY);
    io.Float(p.shake);
    io.Float(p.shakeAngle);
    io.Zeros(5 * 4);
}

template <class IO> void QueuedSwapRecord(IO& io, QueuedSwap& q) {
    io.Long(q.tick);
    io.Long(q.pieceId);
    io.Byte(q.col);
    io.Byte(q.row);
    io.Bool(q.forced);
    io.Bool(q.byPlayer);
}

template <class IO> void MoveRecordFields(IO& io, MoveRecord& m) {
    io.Long(m.tick);
    io.Long(m.pieceId);
    io.Byte(m.row);
    io.Byte(m.col);
    io.Long(m.moveNumber);
    for (int32_t& stat : m.stats)
        io.Long(stat);
}

// A swap record after its two gem ids.
template <class IO> void SwapAnimFields(IO& io, SwapAnim& s) {
    io.SByte(s.dCol);
    io.SByte(s.dRow);
    io.Curve(s.progress);
    io.Curve(s.wobble);
    io.Bool(s.forward);
    io.Bool(s.exchanged);
    io.Bool(s.forced);
}

// A counted list; readers fill a scratch list and store it whole when they commit.
template <class IO, class T, class Each>
void CountedList(IO& io, std::vector<T>& list, bool longCount, int64_t recordBytes, Each each) {
    if constexpr (IO::kReading) {
        int n = io.Count(longCount ? io.LongValue(0) : io.ShortValue(0), recordBytes);
        std::vector<T> read(static_cast<size_t>(n));
        for (T& entry : read)
            each(entry);
        if (io.ok && io.commit) list = std::move(read);
    } else {
        int n = static_cast<int>(list.size());
        longCount ? io.LongValue(n) : io.ShortValue(n);
        for (T& entry : list)
            each(entry);
    }
}

// Items 4 to 7 of a replay record; the checks carry the coins from save-state version 11 on.
template <class IO> void ReplayRecordBody(IO& io, ReplayRecord& r, int stateVersion) {
    CountedList(io, r.queuedSwaps, true, kQueuedSwapBytes, [&](QueuedSwap& q) { QueuedSwapRecord(io, q); });
    io.Long(r.tipsMask);
    bool coins = stateVersion >= 11;
    CountedList(io, r.checks, true, coins ? 20 : 16, [&](SyncRecord& s) {
        io.Long(s.tick);
        io.Long(s.score);
        if (coins) io.Long(s.coins);
        io.Long(s.nextPieceId);
        io.Long(s.idleTicks);
    });
    io.Long(r.reserved);
}

// The version of a save state, or 0 when it is not one.
int StateVersionOf(const Buffer& state) {
    if (state.GetDataLen() < 12) return 0;
    const uint8_t* p = state.GetDataPtr();
    auto at = [p](int i) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[i]) | static_cast<uint32_t>(p[i + 1]) << 8 |
                                    static_cast<uint32_t>(p[i + 2]) << 16 |
                                    static_cast<uint32_t>(p[i + 3]) << 24);
    };
    if (at(0) != kStateMagic) return 0;
    int version = at(4);
    return version >= 9 && version <= 11 ? version : 0;
}

bool WriteReplayForm(Buffer& out, ReplayRecord& record) {
    out.WriteLong(kReplayFormat);
    out.WriteString(kReplayIdentifier);
    out.WriteBuffer(record.initialState);
    if (record.initialState.GetDataLen() == 0) return false;
    SaveStateWriter io(out, kStateVersion);
    ReplayRecordBody(io, record, StateVersionOf(record.initialState));
    return true;
}

// Reads the replay form into a scratch record; out takes it only when it is whole. An empty initial
// state ends the record (its writer stops there) and is reported through emptyState.
bool ReadReplayForm(Buffer& in, ReplayRecord& out, bool* emptyState) {
    SaveStateReader io(in, kStateVersion, true);
    if (io.LongValue(0) != kReplayFormat) return false;
    int nameLength = io.ShortValue(0);
    if (nameLength < 0 || !io.Take(nameLength)) return false;
    in.SetReadBitPos(in.GetReadBitPos() + 8 * static_cast<int64_t>(nameLength));
    int stateLength = io.LongValue(0);
    if (stateLength < 0 || !io.Take(stateLength)) return false;
    ReplayRecord read;
    if (stateLength > 0) {
        read.initialState.SetData(in.GetDataPtr() + in.GetReadBitPos() / 8, stateLength);
        in.SetReadBitPos(in.GetReadBitPos() + 8 * static_cast<int64_t>(stateLength));
    }
    if (emptyState) *emptyState = stateLength == 0;
    if (stateLength == 0) return false;
    int version = StateVersionOf(read.initialState);
    if (version == 0) return false;
    ReplayRecordBody(io, read, version);
    if (!io.ok) return false;
    out = std::move(read);
    return true;
}

} // namespace

int64_t BytesLeft(const Buffer& in) {
    int64_t bits = in.GetDataBitSize() - in.GetReadBitPos();
    return bits > 0 ? bits / 8 : 0;
}

void SaveStateReader::Text(std::wstring& t) {
    int count = ShortValue(0);
    if (count < 0) ok = false;
    if (!ok) return;
    in.SetReadBitPos(in.GetReadBitPos() - 16);
    std::wstring read = in.ReadUTF8String();
    if (static_cast<int>(read.size()) != count) ok = false;
    if (ok && commit) t = read;
}

void WriteCurve(const CurvedVal& c, Buffer& out) {
    if (c.mCurveType == CurvedVal::CURVE_UNSET) {
        out.WriteByte(0);
        return;
    }
    if (c.mCurveType == CurvedVal::CURVE_LINEAR && c.mRangeEnd == c.mRangeStart && c.mValue1 == c.mValue0) {
        out.WriteByte(1);
        out.WriteBytes(&c.mValue0, 8);
        return;
    }
    out.WriteByte(2);
    out.WriteString(c.mCurveTable ? c.mCurveTable->mPointText : std::string());
    out.WriteByte(static_cast<uint8_t>(c.mMode));
    out.WriteByte(static_cast<uint8_t>(c.mCurveType));
    for (double d : {c.mStep, c.mValue0, c.mValue1})
        out.WriteBytes(&d, 8);
    // The curves' own clock: the application's animation host installs it, so it is the update count.
    out.WriteLong(UpdatesBetween(c.mStartUpdate, GetCurveUpdateCount()));
    for (double d : {c.mLastValue, c.mPreviousValue, c.mRangeStart, c.mRangeEnd})
        out.WriteBytes(&d, 8);
    for (bool b : {c.mNoClamp, c.mKeepRunning, c.mLinkGivesValue, c.mDone, c.mUseSpline, c.mTimeDriven})
        out.WriteBoolean(b);
    for (double d : {c.mPreviousPosition, c.mPosition})
        out.WriteBytes(&d, 8);
}

bool ReadCurve(CurvedVal& curve, Buffer& in) {
    SaveStateReader io(in, kStateVersion, true);
    if (!io.Take(1)) return false;
    int tag = in.ReadByte();
    CurvedVal c;
    auto readDouble = [&](double& d) {
        if (io.Take(8)) in.ReadBytes(&d, 8);
    };
    if (tag == 0) {
        c.SetFixed(0);
        c.mCurveType = CurvedVal::CURVE_UNSET;
    } else if (tag == 1) {
        double v = 0;
        readDouble(v);
        c.SetFixed(v);
    } else if (tag == 2) {
        int length = io.ShortValue(0);
        if (length < 0 || !io.Take(length)) return false;
        in.SetReadBitPos(in.GetReadBitPos() - 16);
        std::string points = in.ReadString();
        int32_t mode = 0, type = 0, elapsed = 0;
        io.Byte(mode);
        io.Byte(type);
        readDouble(c.mStep);
        readDouble(c.mValue0);
        readDouble(c.mValue1);
        io.Long(elapsed);
        readDouble(c.mLastValue);
        readDouble(c.mPreviousValue);
        readDouble(c.mRangeStart);
        readDouble(c.mRangeEnd);
        for (bool* b :
             {&c.mNoClamp, &c.mKeepRunning, &c.mLinkGivesValue, &c.mDone, &c.mUseSpline, &c.mTimeDriven})
            io.Bool(*b);
        readDouble(c.mPreviousPosition);
        readDouble(c.mPosition);
        if (!io.ok || type > CurvedVal::CURVE_DEFINITION) return false;
        c.mMode = mode;
        c.mCurveType = type;
        c.mStartUpdate = UpdatesBetween(elapsed, GetCurveUpdateCount());
        if (!points.empty()) c.mCurveTable = FindOrCreateCurveTable(points, c.mUseSpline, c.mNoClamp);
    } else {
        return false;
    }
    if (!io.ok) return false;
    curve = c;
    return true;
}

float ReadFloatDouble(Buffer& in) {
    double d = 0;
    in.ReadBytes(&d, 8);
    return static_cast<float>(d);
}

// Items 12 to 44: the game's numbers and curves.
template <class IO> void BoardGameFields(IO& io, BoardRecord& b) {
    for (int32_t& stat : b.gameStats)
        io.Long(stat);
    io.Long(b.score);
    if (io.version >= 11) io.Long(b.coinsAtStart);
    io.Float(b.scoreAnim);
    io.Long(b.levelPoints);
    io.Short(b.level);
    io.Short(b.multiplier);
    io.Long(b.nextGroupId);
    // The settle delay rides where an unused counter stood: it decides the settled ticks.
    io.Long(b.pendingCount);
    io.Long(b.fallCount);
    if (io.version >= 10) io.Long(b.scrambleCount);
    io.Long(b.activeTicks);
    io.Long(b.idleTicks);
    io.Long(b.lastMatchTick);
    io.Long(b.speedWindow);
    io.Long(b.speedMatches);
    io.Curve(b.swapSpeed);
    // Zurazod Aduvo's timer rides in an unused value and its truncation.
    int32_t whole = static_cast<int32_t>(b.zurazod);
    io.Long(whole);
    io.Float(b.zurazod);
    io.Text(b.modeText);
    io.Curve(b.zurazodGlow);
    io.Curve(b.chainTextCurve);
    io.Curve(b.chainScaleCurve);
    io.Float(b.speedDecay);
    io.Long(b.speedMatchCount);
    if (io.version >= 10) {
        io.Float(b.speedBar);
        io.Long(b.speedLevel);
        io.Long(b.speedLevelMax);
        io.Long(b.speedLevelLast);
    }
    for (int32_t& entry : b.colourSequence)
        io.Byte(entry);
    io.Byte(b.sequenceIndex);
    io.Byte(b.sequenceLength);
    // The game-over wait rides in the sequence display's value, which nothing shows, so that a game
    // saved after its end reaches its end-of-game step when the saved one would have.
    float wait = static_cast<float>(b.gameOverTicks);
    io.Float(wait);
    if constexpr (IO::kReading) {
        if (io.ok && io.commit) b.gameOverTicks = wait >= 0 && wait < 1e7f ? static_cast<int32_t>(wait) : 0;
    }
    // The boost curve's crossing of its middle reveals Mystery Gems; no board uses the sequence curve.
    io.Curve(b.boostCurve);
    io.Short(b.lastSwapColour);
}

bool BoardGame::WriteSaveState(Buffer& out) {
    return WriteSaveStateVersion(out, kStateVersion);
}

bool BoardGame::WriteSaveStateVersion(Buffer& out, int version) {
    if (!zaps.empty() || levelCompletePending || InLevelTransition()) return false;
    out.Clear();
    SaveStateWriter io(out, version);
    io.LongValue(kStateMagic);
    io.LongValue(version);
    io.LongValue(kStateFormat);
    io.LongValue(tickCount);
    for (Piece* gem : grid) {
        if (!io.BoolValue(gem != nullptr)) continue;
        io.LongValue(gem->id);
        PieceRecord(io, *gem);
    }
    for (float& speed : columnSpeed)
        io.Float(speed);
    for (int32_t& id : columnMoveId)
        io.Long(id);
    out.WriteString(random.SaveState());
    CountedList(io, swapAnims, false, 0, [&](SwapAnim& s) {
        io.LongValue(s.pieceA ? s.pieceA->id : 0);
        io.LongValue(s.pieceB ? s.pieceB->id : 0);
        SwapAnimFields(io, s);
    });
    CountedList(io, moveRecords, false, 0, [&](MoveRecord& m) { MoveRecordFields(io, m); });
    CountedList(io, swapQueue, true, 0, [&](QueuedSwap& q) { QueuedSwapRecord(io, q); });
    BoardGameFields(io, *this);
    if (tickCount >= 1) {
        Buffer replay;
        WriteReplayForm(replay, wholeGame);
        out.WriteBytes(replay.GetDataPtr(), replay.GetDataLen());
    }
    io.Long(nextPieceId);
    WriteModeState(out);
    return true;
}

namespace {

// One pass of the reader over a state whose header has been read. The validating pass (commit
// false) changes nothing; the committing pass runs only over a state the first pass accepted.
struct StatePass {
    BoardGame& board;
    SaveStateReader io;
    int tick = 0;
    int largestId = 0;
    std::set<int> ids;
    bool duplicate = false;
    bool wholeGameEmpty = false;
    ReplayRecord wholeGame;

    StatePass(BoardGame& b, Buffer& in, int version, bool commit) : board(b), io(in, version, commit) {}

    void Run() {
        tick = io.LongValue(0);
        for (int cell = 0; cell < 64 && io.ok; ++cell) {
            if (!io.BoolValue(false)) continue;
            int id = io.LongValue(0);
            if (!ids.insert(id).second) duplicate = true;
            largestId = std::max(largestId, id);
            if (!io.commit) {
                PieceShadow shadow;
                PieceRecord(io, shadow);
                continue;
            }
            auto* gem = new Piece(board, id);
            CellPos at = DecodeCell(cell);
            gem->col = at.col;
            gem->row = at.row;
            PieceRecord(io, *gem);
            board.StartPieceEffects(gem);
            board.grid[cell] = gem;
        }
        for (float& speed : board.columnSpeed)
            io.Float(speed);
        for (int32_t& id : board.columnMoveId)
            io.Long(id);
        int length = io.ShortValue(0);
        if (length < 0 || !io.Take(length)) io.ok = false;
        if (io.ok) {
            io.in.SetReadBitPos(io.in.GetReadBitPos() - 16);
            std::string generator = io.in.ReadString();
            if (io.commit) board.random.LoadState(generator);
        }
        std::vector<SwapAnim> swaps;
        CountedList(io, swaps, false, kSwapAnimMin, [&](SwapAnim& s) {
            int a = io.LongValue(0), b = io.LongValue(0);
            SwapAnimFields(io, s);
            s.finished = false;
            // Records naming gems the state lacks are dropped below: nothing may point at a lost gem.
            s.pieceA = io.commit ? board.FindPieceById(a) : nullptr;
            s.pieceB = io.commit && b != 0 ? board.FindPieceById(b) : nullptr;
            if (io.commit && (!s.pieceA || (b != 0 && !s.pieceB))) s.pieceA = nullptr;
        });
        if (io.commit && io.ok) {
            board.swapAnims.clear();
            for (SwapAnim& s : swaps)
                if (s.pieceA) board.swapAnims.push_back(s);
        }
        CountedList(io, board.moveRecords, false, kMoveRecordBytes,
                    [&](MoveRecord& m) { MoveRecordFields(io, m); });
        CountedList(io, board.swapQueue, true, kQueuedSwapBytes,
                    [&](QueuedSwap& q) { QueuedSwapRecord(io, q); });
        BoardGameFields(io, board);
        if (tick > 0 && io.ok) {
            bool emptyState = false;
            if (!ReadReplayForm(io.in, wholeGame, &emptyState) && !emptyState) io.ok = false;
            wholeGameEmpty = emptyState;
        }
        int32_t storedNext = 0;
        storedNext = io.LongValue(0);
        if (io.commit && io.ok) board.nextPieceId = std::max(storedNext, largestId + 1);
    }
};

} // namespace

void BoardGame::ClearBoardPieces() {
    events->OnBoardPiecesClearing();
    pointsTexts.Clear();
    swapAnims.clear();
    for (Zap* zap : zaps)
        delete zap;
    zaps.clear();
    std::vector<Piece*> gems;
    for (auto& entry : piecesById)
        gems.push_back(entry.second);
    for (Piece*& cell : grid)
        cell = nullptr;
    for (Piece* gem : gems) {
        gem->removalCounted = true;
        DeletePiece(gem);
    }
}

bool BoardGame::ReadSaveState(Buffer& in, bool fadeIn) {
    in.SeekFront();
    SaveStateReader header(in, kStateVersion, false);
    int32_t magic = header.LongValue(0);
    int32_t version = header.LongValue(0);
    int32_t format = header.LongValue(0);
    if (!header.ok || magic != kStateMagic || format != kStateFormat || version < 9 || version > 11)
        return false;
    int64_t bodyStart = in.GetReadBitPos();
    // The whole state is read once without changing anything, and the board is cleared only for a state
    // that reads whole: one refused half-way would leave the board of one game with the moves of another.
    StatePass check(*this, in, version, false);
    check.Run();
    if (!check.io.ok || check.duplicate) return false;

    ++restoreDepth;
    ClearBoardPieces();

    in.SetReadBitPos(bodyStart);
    StatePass pass(*this, in, version, true);
    pass.Run();
    tickCount = pass.tick;
    scoreShown = score;
    if (version >= 11) coinsShown = coinsAtStart;
    if (pass.tick > 0 && !pass.wholeGameEmpty) {
        wholeGame = std::move(pass.wholeGame);
    } else {
        wholeGame.queuedSwaps.clear();
        if (pass.tick > 0) {
            wholeGame.initialState.Clear();
            wholeGame.checks.clear();
        }
    }

    levelTransitionUpdates = -1;
    events->ResetScreenForState();
    gemsPopupShown = cascadePopupShown = 0;
    idleHintTicks = 0;
    tipQueue.clear();
    levelCompletePending = false;
    ReadModeState(in);
    events->ShowRestoredState(fadeIn);
    --restoreDepth;
    return true;
}

void BoardGame::SaveStateForReplay(Buffer& out) {
    if (WriteSaveState(out) || moveRecords.empty()) return;
    out = moveRecords.back().snapshot;
}

bool BoardGame::WriteReplay(Buffer& out, const ReplayRecord& record) {
    // The writer's field lists take references only to share them with the reader; nothing is changed.
    return WriteReplayForm(out, const_cast<ReplayRecord&>(record));
}

bool BoardGame::ReadReplay(Buffer& in, ReplayRecord& record) {
    return ReadReplayForm(in, record, nullptr);
}

} // namespace Sorvan
