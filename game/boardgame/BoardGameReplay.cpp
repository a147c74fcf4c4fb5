#include "game/boardgame/BoardGame.h"
#include "game/boardgame/SaveStateIO.h"

#include <zlib.h>

#include <vector>

namespace Sorvan {

namespace {

constexpr int32_t kBlobMagic = 0x50BAA237;
// Version 4 differs only in its new gems' kind bytes, which may carry two kinds; a stream without such a
// gem is written as version 3, which every reader knows.
constexpr int32_t kBlobVersion = 3;
constexpr int32_t kBlobVersionKindPairs = 4;
constexpr int32_t kBlobFormat = 1;
// No game's stream comes near it; a larger size is a damaged or hostile blob.
constexpr int32_t kMaxStreamBytes = 16 << 20;

} // namespace

void BoardGame::StartFromReplay(const ReplayRecord& record) {
    desync = false;
    Buffer state = record.initialState;
    if (!ReadSaveState(state, true)) desync = true;
    swapQueue = record.queuedSwaps;
    tipsSeenMask = static_cast<uint32_t>(record.tipsMask);
    syncRecords = record.checks;
}

void BoardGame::EndTipReplay() {
    restoreLiveState = false;
    tipReplayStarted = false;
    ReadSaveState(liveState, false);
    tipsSeenMask = liveTipsMask;
    tipQueue = liveTips;
    liveTips.clear();
    replaying = false;
    events->SetButtonsDisabled(false);
}

bool BoardGame::WriteReplayBlob(Buffer& out) {
    uLong n = static_cast<uLong>(commandStream.GetDataLen());
    std::vector<uint8_t> packed(compressBound(n));
    uLongf m = static_cast<uLongf>(packed.size());
    static const uint8_t kNothing = 0;
    const uint8_t* data = n > 0 ? commandStream.GetDataPtr() : &kNothing;
    if (compress(packed.data(), &m, data, n) != Z_OK) return false;
    out.WriteLong(kBlobMagic);
    out.WriteLong(streamHasKindPairs ? kBlobVersionKindPairs : kBlobVersion);
    out.WriteLong(kBlobFormat);
    out.WriteLong(boostsMask);
    out.WriteLong(tickCount);
    out.WriteLong(static_cast<int32_t>(n));
    out.WriteLong(static_cast<int32_t>(m));
    out.WriteBytes(packed.data(), static_cast<int>(m));
    return true;
}

bool BoardGame::LoadReplayBlob(Buffer& in) {
    in.SeekFront();
    SaveStateReader io(in, 0, true);
    if (io.LongValue(0) != kBlobMagic) return false;
    int32_t version = io.LongValue(0);
    if (version < 1 || version > kBlobVersionKindPairs) return false;
    io.LongValue(0);
    int32_t boosts = io.LongValue(0);
    int32_t endTick = version >= 2 ? io.LongValue(0) : 0;
    int32_t n = io.LongValue(0);
    int32_t m = io.LongValue(0);
    if (!io.ok || n < 0 || n > kMaxStreamBytes || m < 0 || m > BytesLeft(in)) return false;
    // The whole stream is unpacked before the board changes: a damaged blob leaves it as it was.
    std::vector<uint8_t> stream(static_cast<size_t>(n) + 1);
    uLongf size = static_cast<uLongf>(n);
    const uint8_t* packed = in.GetDataPtr() + in.GetReadBitPos() / 8;
    if (uncompress(stream.data(), &size, packed, static_cast<uLong>(m)) != Z_OK ||
        size != static_cast<uLongf>(n))
        return false;

    streamVersion = version;
    boostsMask = boosts;
    streamEndTick = endTick;
    ClearBoardPieces();
    moveRecords.clear();
    swapQueue.clear();
    tipQueue.clear();
    commandStream.Clear();
    commandStream.SetData(stream.data(), n);
    commandStream.SeekFront();
    tickCount = 0;
    lastCommandTick = 0;
    ticksLeftShown = 6000;
    replaying = true;
    streamPlayback = true;
    return true;
}

} // namespace Sorvan
