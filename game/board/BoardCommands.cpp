#include "game/board/Board.h"

#include <algorithm>

namespace Sorvan {

bool Board::RecordCommand(uint8_t command) {
    // Replays and restores re-create what the stream already holds.
    if (streamPlayback || replaying || restoreDepth > 0 || !IsRecordingEnabled()) return false;
    int delta = tickCount - lastCommandTick;
    // A gap that an int16 cannot carry is bridged with the unchanged state bits, which playback
    // simply sets again.
    while (delta > 32767) {
        commandStream.WriteByte(6 | 0x40);
        commandStream.WriteShort(32767);
        commandStream.WriteByte(static_cast<uint8_t>(stateBits));
        lastCommandTick += 32767;
        delta -= 32767;
    }
    if (delta > 255) {
        commandStream.WriteByte(command | 0x40);
        commandStream.WriteShort(static_cast<int16_t>(delta));
    } else if (delta > 0) {
        commandStream.WriteByte(command | 0x80);
        commandStream.WriteByte(static_cast<uint8_t>(delta));
    } else {
        commandStream.WriteByte(command);
    }
    lastCommandTick = tickCount;
    return true;
}

void Board::WritePieceCell(const Piece* gem) {
    commandStream.WriteByte(gem ? static_cast<uint8_t>(gem->row * 8 + gem->col)
                                : static_cast<uint8_t>(kNoCell));
}

Piece* Board::ReadPieceCell() {
    int cell = commandStream.ReadByte();
    return cell < 64 ? grid[cell] : nullptr;
}

void Board::RecordSpeedState() {
    if (!RecordCommand(8)) return;
    commandStream.WriteByte(static_cast<uint8_t>(speedLevel & 0xFF));
    commandStream.WriteByte(static_cast<uint8_t>(static_cast<int>(std::clamp(speedBar, 0.0f, 1.0f) * 255)));
}

} // namespace Sorvan
