#include "game/board/Board.h"

#include <algorithm>

namespace Sorvan {

bool Board::RecordCommand(BoardCommand command) {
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

void Board::WritePieceCell(const Piece* gem) {
    commandStream.WriteByte(static_cast<uint8_t>(gem ? EncodeCell(gem->row, gem->col) : kNoCell));
}

Piece* Board::ReadPieceCell() {
    int cell = commandStream.ReadByte();
    if (cell >= 64) return nullptr;
    CellPos at = DecodeCell(cell);
    return GetPieceAt(at.row, at.col);
}

void Board::RecordSpeedState() {
    if (!RecordCommand(BoardCommand::SpeedState)) return;
    commandStream.WriteByte(static_cast<uint8_t>(speedLevel & 0xFF));
    commandStream.WriteByte(static_cast<uint8_t>(static_cast<int>(std::clamp(speedBar, 0.0f, 1.0f) * 255)));
}

} // namespace Sorvan
