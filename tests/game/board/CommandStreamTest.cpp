#include "game/board/Board.h"
#include "game/board/LightningZap.h"
#include "game/player/Profile.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class NotRecording : public BotBoard {
public:
    bool IsRecordingEnabled() override { return false; }
};

const std::vector<std::string> kCalm = {
    "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
    "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
};

class CommandStream : public ::testing::Test {
protected:
    CommandStream() { board.tipsSeenMask = ~0u; }

    // The stream written since the board stood at tick `tick` with nothing recorded.
    void At(int tick) {
        board.tickCount = tick;
        board.lastCommandTick = tick;
        board.commandStream.Clear();
    }
    std::vector<uint8_t> Written() { return StreamBytes(board.commandStream); }

    BotBoard board;
};

TEST_F(CommandStream, DeltasTakeNoByteOneByteOrAShort) {
    At(0);
    EXPECT_TRUE(board.RecordCommand(BoardCommand::StateBits));
    EXPECT_TRUE(board.RecordCommand(BoardCommand::StateBits));
    board.tickCount = 255;
    EXPECT_TRUE(board.RecordCommand(BoardCommand::RemoveGem));
    board.tickCount = 255 + 256;
    EXPECT_TRUE(board.RecordCommand(BoardCommand::RemoveGem));
    board.tickCount = 255 + 256 + 300;
    EXPECT_TRUE(board.RecordCommand(BoardCommand::TicksLeft));
    EXPECT_EQ(Written(), Bytes().U8(0x06).U8(0x06).U8(0x84).U8(255).U8(0x44).I16(256).U8(0x47).I16(300).v);
    EXPECT_EQ(board.lastCommandTick, 811);
}

TEST_F(CommandStream, AGapAboveAShortIsBridgedWithTheUnchangedStateBits) {
    At(100);
    board.stateBits = 2;
    board.tickCount = 100 + 40000;
    EXPECT_TRUE(board.RecordCommand(BoardCommand::ZurazodAduvo));
    EXPECT_EQ(Written(), Bytes().U8(0x46).I16(32767).U8(2).U8(0x49).I16(40000 - 32767).v);
    auto commands = SplitCommandStream(board.commandStream);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].tick, 40000);
}

TEST_F(CommandStream, NothingIsWrittenInPlaybackOrWithoutRecording) {
    At(10);
    board.streamPlayback = true;
    EXPECT_FALSE(board.RecordCommand(BoardCommand::RemoveGem));
    board.streamPlayback = false;
    NotRecording quiet;
    quiet.tickCount = 10;
    EXPECT_FALSE(quiet.RecordCommand(BoardCommand::RemoveGem));
    quiet.AddPoints(600, 200, 50, Color::White, 3, true, true, -1);
    EXPECT_EQ(quiet.commandStream.GetDataLen(), 0);
    EXPECT_EQ(quiet.score, 50);
    EXPECT_TRUE(Written().empty());
}

TEST_F(CommandStream, PointsArePositionsInHalfPixelsFromTheBoardCorner) {
    At(10);
    board.AddPoints(716, 1027, 1234, Color(255, 153, 153), 7, true, false, -1);
    EXPECT_EQ(Written(), Bytes().U8(3).I16(384).I16(1904).I32(1234).I32(0xFFFF9999).I16(7).U8(0).v);
}

TEST_F(CommandStream, SwapStartRemovalStateBitsTicksLeftAndSpeedState) {
    SetBoardPicture(board, kCalm);
    At(10);
    ASSERT_TRUE(board.RequestSwap(board.GetPieceAt(3, 2), 3, 3, false, true));
    board.RemovePiece(board.GetPieceAt(0, 0));
    board.speedLevel = 3;
    board.speedBar = 0.5f;
    board.RecordSpeedState();
    board.tickCount = 20; // a multiple of 20 records the time left
    board.lastCommandTick = 20;
    board.activeTicks = 1250;
    board.GetProgress();
    EXPECT_EQ(
        Written(),
        Bytes().U8(1).U8(0).U8(3 * 8 + 2).U8(3 * 8 + 3).U8(4).U8(0).U8(8).U8(3).U8(127).U8(7).I16(5000).v);
}

TEST_F(CommandStream, ExplosionShatterAndShockWave) {
    SetBoardPicture(board, kCalm);
    At(10);
    board.FlameDetonation(588 + 128 * 2, 139 + 128 * 7);
    auto commands = SplitCommandStream(board.commandStream);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].code, 10);
    EXPECT_EQ(commands[0].args, Bytes().I16(2 * (64 + 256)).I16(2 * (64 + 896)).v);
    // The shock wave throws every column above the blast; the lowest gem of each carries the speed.
    auto throws = CommandsOf(commands, 12);
    ASSERT_EQ(throws.size(), 8u);
    // Straight above the blast at one cell's distance: -7 pixels a tick, stored as vy / 128 x 256 x 100.
    EXPECT_EQ(throws[2].args, Bytes().U8(6 * 8 + 2).I16(-1400).v);
    At(30);
    Piece* gem = board.GetPieceAt(0, 7);
    board.DestroyGem(gem, gem->x + 64, gem->y);
    commands = SplitCommandStream(board.commandStream);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, 11);
    EXPECT_EQ(commands[0].args, std::vector<uint8_t>{7});
    EXPECT_EQ(commands[1].code, 3);
}

TEST_F(CommandStream, ZapsHintsCountersAndMysteryGems) {
    SetBoardPicture(board, {"r+ b g b g b g b", "b g b g b g b g", "g b V b g b g b", "b g b g b g b g",
                            "g b g b g b g b", "b g b g b g b g", "g? b g b g b g b", "b g b g b g b g"});
    At(10);
    board.zaps.push_back(new LightningZap(&board, board.GetPieceAt(0, 0), 2));
    board.RecordZap(board.zaps.back());
    board.StartLightning(board.GetPieceAt(2, 2), -1);
    board.StartZurazodAduvo();
    board.ShowGemsPopup(12);
    board.moveRecords.push_back(MoveRecord());
    board.moveRecords.back().stats[Stat::GemsCleared] = 300;
    board.moveRecords.back().stats[Stat::Cascades] = 4;
    board.UpdatePopups();
    board.ResolveMysteryGems();
    auto commands = SplitCommandStream(board.commandStream);
    std::vector<int> codes;
    for (const auto& c : commands)
        codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<int>{14, 15, 9, 17, 18, 19}));
    EXPECT_EQ(commands[0].args, std::vector<uint8_t>{0});
    EXPECT_EQ(commands[1].args, (std::vector<uint8_t>{2 * 8 + 2, 255}));
    EXPECT_EQ(commands[3].args, std::vector<uint8_t>{255});
    EXPECT_EQ(commands[4].args, std::vector<uint8_t>{4});
    EXPECT_EQ(commands[5].args[0], 6 * 8);
    EXPECT_NE(board.GetPieceAt(6, 0)->kind & (KIND_DIVUR_ADAZ | KIND_VARO_RADE | KIND_VEVOZIZIZA), 0u);
}

// Each command, recorded two ticks after the last, is its stream byte with the one-byte delta flag.
TEST_F(CommandStream, EachCommandIsItsStreamByte) {
    const std::pair<BoardCommand, int> table[] = {
        {BoardCommand::NewGem, 0},
        {BoardCommand::Swap, 1},
        {BoardCommand::MatchSet, 2},
        {BoardCommand::Points, 3},
        {BoardCommand::RemoveGem, 4},
        {BoardCommand::ColumnShift, 5},
        {BoardCommand::StateBits, 6},
        {BoardCommand::TicksLeft, 7},
        {BoardCommand::SpeedState, 8},
        {BoardCommand::ZurazodAduvo, 9},
        {BoardCommand::FlameDetonation, 10},
        {BoardCommand::DestroyGem, 11},
        {BoardCommand::FallSpeedCap, 12},
        {BoardCommand::MultiplierRaised, 13},
        {BoardCommand::Zap, 14},
        {BoardCommand::Lightning, 15},
        {BoardCommand::Hint, 16},
        {BoardCommand::GemsPopup, 17},
        {BoardCommand::CascadePopup, 18},
        {BoardCommand::RevealMystery, 19},
        {BoardCommand::Detonator, 20},
        {BoardCommand::Scramble, 21},
    };
    for (const auto& [command, byte] : table) {
        SCOPED_TRACE(byte);
        At(10);
        board.tickCount = 12;
        EXPECT_TRUE(board.RecordCommand(command));
        EXPECT_EQ(Written(), Bytes().U8(0x80 | byte).U8(2).v);
    }
}

// A gem's cell byte is row x 8 + col and 255 for none, and reading it back finds the gem.
TEST_F(CommandStream, CellBytesNameTheGemsCell) {
    SetBoardPicture(board, kCalm);
    const std::pair<CellPos, int> table[] = {
        {{0, 0}, 0}, {{0, 7}, 7}, {{1, 0}, 8}, {{3, 5}, 29}, {{7, 7}, 63}};
    for (const auto& [pos, byte] : table) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(EncodeCell(pos.row, pos.col), byte);
        EXPECT_EQ(DecodeCell(byte).row, pos.row);
        EXPECT_EQ(DecodeCell(byte).col, pos.col);
        Piece* gem = board.GetPieceAt(pos.row, pos.col);
        ASSERT_NE(gem, nullptr);
        At(10);
        board.WritePieceCell(gem);
        board.WritePieceCell(nullptr);
        EXPECT_EQ(Written(), Bytes().U8(byte).U8(255).v);
        EXPECT_EQ(board.ReadPieceCell(), gem);
        EXPECT_EQ(board.ReadPieceCell(), nullptr);
    }
}

} // namespace

} // namespace Sorvan::Test
