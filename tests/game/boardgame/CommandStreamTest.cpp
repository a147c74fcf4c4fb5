#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/StreamFixture.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kCalm = CheckerPicture();

using CommandStream = StreamFixture<LoneGame>;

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

// Gaps at the ends of a short: one short up to 32767 ticks; beyond, a bridge per 32767 ticks until
// what is left fits a byte or a short.
TEST_F(CommandStream, GapsAtTheEndsOfAShort) {
    struct Case {
        int gap;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> bridge = Bytes().U8(0x46).I16(32767).U8(3).v;
    auto bridged = [&bridge](int n, const std::vector<uint8_t>& tail) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), bridge.begin(), bridge.end());
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const Case cases[] = {
        {32767, Bytes().U8(0x49).I16(32767).v},
        {32768, bridged(1, Bytes().U8(0x89).U8(1).v)},
        {32767 + 256, bridged(1, Bytes().U8(0x49).I16(256).v)},
        {2 * 32767, bridged(1, Bytes().U8(0x49).I16(32767).v)},
        {2 * 32767 + 1, bridged(2, Bytes().U8(0x89).U8(1).v)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        At(5);
        board.tickCount = 5 + c.gap;
        EXPECT_TRUE(board.RecordCommand(BoardCommand::ZurazodAduvo));
        EXPECT_EQ(Written(), c.bytes);
        EXPECT_EQ(board.lastCommandTick, 5 + c.gap);
        auto commands = SplitCommandStream(board.commandStream);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().code, 9);
        EXPECT_EQ(commands.back().tick, c.gap);
    }
}

// A replay and a restore re-create what the stream holds: nothing is written and the last command's
// tick stays, so the next recorded command carries the whole gap.
TEST_F(CommandStream, ReplaysAndRestoresWriteNothing) {
    SetBoardPicture(board, kCalm);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        At(10);
        board.tickCount = 14;
        board.replaying = which == 0;
        board.restoreDepth = which == 1 ? 1 : 0;
        EXPECT_FALSE(board.RecordCommand(BoardCommand::Hint));
        EXPECT_FALSE(board.RecordNewGem(board.GetPieceAt(2, 2)));
        board.RecordSpeedState();
        EXPECT_TRUE(Written().empty());
        EXPECT_EQ(board.lastCommandTick, 10);
        board.replaying = false;
        board.restoreDepth = 0;
        EXPECT_TRUE(board.RecordCommand(BoardCommand::Hint));
        EXPECT_EQ(Written(), Bytes().U8(0x80 | 16).U8(4).v);
    }
}

// A new gem is its cell, its kind byte (a second special kind in the high four bits), its colour (255
// for none) and its height in 256ths of a cell from the board's top, cut towards zero; only a gem of
// two kinds marks the stream as needing the newer blob.
TEST_F(CommandStream, NewGemBytes) {
    struct Case {
        const char* what;
        uint32_t kind;
        int colour, row, col;
        float y;
        std::vector<uint8_t> args;
        bool pairs;
    };
    const Case cases[] = {
        {"at rest in its cell", 0, 4, 3, 5, 75 + 3 * 128, Bytes().U8(29).U8(0).U8(4).I16(768).v, false},
        {"Divur Adaz", KIND_DIVUR_ADAZ, 0, 0, 0, 75, Bytes().U8(0).U8(1).U8(0).I16(0).v, false},
        {"above the board", 0, 1, 0, 7, 75 - 140, Bytes().U8(7).U8(0).U8(1).I16(-280).v, false},
        {"a fraction above its cell", 0, 6, 7, 0, 75 + 7 * 128 - 0.4f, Bytes().U8(56).U8(0).U8(6).I16(1791).v,
         false},
        {"a fraction below the top", 0, 2, 0, 1, 75 - 0.4f, Bytes().U8(1).U8(0).U8(2).I16(0).v, false},
        {"Vevoziziza", KIND_VEVOZIZIZA, -1, 4, 4, 75 + 4 * 128, Bytes().U8(36).U8(3).U8(255).I16(1024).v,
         false},
        {"Detonator", KIND_DETONATOR, -1, 7, 0, 75 + 7 * 128, Bytes().U8(56).U8(8).U8(255).I16(1792).v,
         false},
        {"Scrambler", KIND_SCRAMBLER, -1, 7, 7, 75 + 7 * 128, Bytes().U8(63).U8(7).U8(255).I16(1792).v,
         false},
        {"Mystery Gem", KIND_MYSTERY, 5, 1, 1, 75 + 128, Bytes().U8(9).U8(6).U8(5).I16(256).v, false},
        {"Multiplier Gem and Divur Adaz", KIND_MULTIPLIER | KIND_DIVUR_ADAZ, 3, 2, 2, 75 + 2 * 128,
         Bytes().U8(18).U8(0x41).U8(3).I16(512).v, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoneGame game;
        game.tickCount = game.lastCommandTick = 9;
        auto* gem = new Piece(game);
        gem->kind = c.kind;
        gem->colour = c.colour;
        gem->row = c.row;
        gem->col = c.col;
        gem->y = c.y;
        game.grid[EncodeCell(c.row, c.col)] = gem;
        ASSERT_TRUE(game.RecordNewGem(gem));
        std::vector<uint8_t> bytes = {0};
        bytes.insert(bytes.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(StreamBytes(game.commandStream), bytes);
        EXPECT_EQ(game.streamHasKindPairs, c.pairs);
    }
}

// The speed state is the level's low byte and the bar, held to 0 to 1, in 255ths cut towards zero.
TEST_F(CommandStream, SpeedStateBytes) {
    struct Case {
        int level;
        float bar;
        int levelByte, barByte;
    };
    const Case cases[] = {
        {0, 0.0f, 0, 0}, {9, 1.0f, 9, 255}, {0x1FF, 1.7f, 0xFF, 255}, {2, -0.5f, 2, 0}, {4, 0.999f, 4, 254}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        At(20);
        board.speedLevel = c.level;
        board.speedBar = c.bar;
        board.RecordSpeedState();
        EXPECT_EQ(Written(), Bytes().U8(8).U8(c.levelByte).U8(c.barByte).v);
    }
}

} // namespace

} // namespace Sorvan::Test
