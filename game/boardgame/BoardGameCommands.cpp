#include "game/boardgame/BoardGame.h"

#include <algorithm>

namespace Sorvan {

bool BoardGame::RecordCommand(BoardCommand command) {
    // Replays and restores re-create what the stream already holds.
    if (streamPlayback || replaying || restoreDepth > 0 || !IsRecordingEnabled()) return false;
    int delta = tickCount - lastCommandTick;
    // A gap that an int16 cannot carry is bridged with the unchanged state bits, which playback
    // simply sets again.
    while (delta > 32767) {
        commandStream.WriteByte(static_cast<uint8_t>(BoardCommand::StateBits) | kDeltaShortFlag);
        commandStream.WriteShort(32767);
        commandStream.WriteByte(static_cast<uint8_t>(stateBits));
        lastCommandTick += 32767;
        delta -= 32767;
    }
    uint8_t code = static_cast<uint8_t>(command);
    if (delta > 255) {
        commandStream.WriteByte(code | kDeltaShortFlag);
        commandStream.WriteShort(static_cast<int16_t>(delta));
    } else if (delta > 0) {
        commandStream.WriteByte(code | kDeltaByteFlag);
        commandStream.WriteByte(static_cast<uint8_t>(delta));
    } else {
        commandStream.WriteByte(code);
    }
    lastCommandTick = tickCount;
    return true;
}

void BoardGame::WritePieceCell(const Piece* gem) {
    commandStream.WriteByte(static_cast<uint8_t>(gem ? EncodeCell(gem->row, gem->col) : kNoCell));
}

Piece* BoardGame::ReadPieceCell() {
    int cell = commandStream.ReadByte();
    if (cell >= 64) return nullptr;
    CellPos at = DecodeCell(cell);
    return GetPieceAt(at.row, at.col);
}

void BoardGame::RecordSpeedState() {
    if (!RecordCommand(BoardCommand::SpeedState)) return;
    commandStream.WriteByte(static_cast<uint8_t>(speedLevel & 0xFF));
    commandStream.WriteByte(static_cast<uint8_t>(static_cast<int>(std::clamp(speedBar, 0.0f, 1.0f) * 255)));
}

bool BoardGame::RecordNewGem(const Piece* gem) {
    if (!RecordCommand(BoardCommand::NewGem)) return false;
    WritePieceCell(gem);
    const int code = KindPairCode(gem->kind);
    if (code > 15) streamHasKindPairs = true;
    commandStream.WriteByte(static_cast<uint8_t>(code));
    commandStream.WriteByte(static_cast<uint8_t>(gem->colour));
    commandStream.WriteShort(StreamY(gem->y));
    return true;
}

} // namespace Sorvan
