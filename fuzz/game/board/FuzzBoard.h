#pragma once
#include "framework/curves/CurveTables.h"
#include "framework/resources/Buffer.h"
#include "game/board/Board.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace Sorvan::Fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

// Saved curves carry their own point texts, and each distinct text stays cached: free what the inputs
// added once it grows, keeping the entries of the board's own texts (made before the mark).
template <class B> void TrimCurveTables() {
    static const size_t mark = [] {
        B warm;
        warm.game->Tick();
        return CurveTableMark();
    }();
    if (CurveTableCount() > 1024) ReleaseCurveTablesAfter(mark);
}

inline Buffer BufferOf(const uint8_t* data, size_t size) {
    Buffer b;
    b.SetData(data, static_cast<int>(size));
    return b;
}

inline bool SameBytes(const Buffer& a, const Buffer& b) {
    if (a.GetDataLen() != b.GetDataLen()) return false;
    for (int i = 0; i < a.GetDataLen(); ++i)
        if (a.GetDataPtr()[i] != b.GetDataPtr()[i]) return false;
    return true;
}

// After a read that was accepted, the board writes a state that reads back into the same bytes (on a
// board of the same kind, whose mode record rides in the state).
template <class B = Board> void CheckStateRoundTrip(B& board) {
    Buffer first;
    if (!board.game->WriteSaveState(first)) return;
    B again;
    Check(again.game->ReadSaveState(first, false));
    Buffer second;
    Check(again.game->WriteSaveState(second));
    Check(SameBytes(first, second));
}

// A web replay blob from outside: refused with the board as it was, or loaded and played for a while.
template <class B> void PlayReplayBlob(const uint8_t* data, size_t size, bool watched) {
    B board;
    board.game->watchingWebReplay = watched;
    Buffer in = BufferOf(data, size);
    if (!board.game->LoadReplayBlob(in)) {
        Check(!board.game->streamPlayback);
        return;
    }
    Check(board.game->streamPlayback && board.game->replaying);
    for (int i = 0; i < 50; ++i)
        board.game->Tick();
}

} // namespace Sorvan::Fuzz
