#include "game/board/Board.h"
#include "game/boardgame/Piece.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace Sorvan::Test {

namespace {

// The header of a save state of the given version: all a replay record's reader looks at.
std::vector<uint8_t> StateHeader(int version) {
    return Bytes().I32(37803).I32(version).I32(1).v;
}

ReplayRecord SmallRecord(int version) {
    ReplayRecord r;
    std::vector<uint8_t> header = StateHeader(version);
    r.initialState.SetData(header.data(), static_cast<int>(header.size()));
    r.queuedSwaps.push_back({120, 17, 4, 5, false, true});
    r.tipsMask = 6;
    r.checks.push_back({100, 250, 3, 40, 12});
    return r;
}

TEST(ReplayRecordForm, GoldenBytesAndRoundTrip) {
    for (int version : {10, 11}) {
        BotBoard board;
        Buffer out;
        ASSERT_TRUE(board.game->WriteReplay(out, SmallRecord(version)));
        Bytes e;
        e.I32(1).Str("ZarnRozovi").I32(12);
        for (uint8_t b : StateHeader(version))
            e.U8(b);
        e.I32(1).I32(120).I32(17).U8(5).U8(4).U8(0).U8(1); // the column before the row
        e.I32(6).I32(1).I32(100).I32(250);
        if (version == 11) e.I32(3); // version 10 states have four-long checks
        e.I32(40).I32(12).I32(0);
        EXPECT_EQ(StreamBytes(out), e.v) << version;

        ReplayRecord back;
        ASSERT_TRUE(board.game->ReadReplay(out, back));
        ASSERT_EQ(back.queuedSwaps.size(), 1u);
        EXPECT_EQ(back.queuedSwaps[0].col, 5);
        EXPECT_EQ(back.queuedSwaps[0].row, 4);
        EXPECT_EQ(back.tipsMask, 6);
        ASSERT_EQ(back.checks.size(), 1u);
        EXPECT_EQ(back.checks[0].coins, version == 11 ? 3 : 0);
        EXPECT_EQ(back.checks[0].idleTicks, 12);
    }
}

TEST(ReplayRecordForm, DamagedRecordsAreRefusedAndChangeNothing) {
    BotBoard board;
    Buffer good;
    ASSERT_TRUE(board.game->WriteReplay(good, SmallRecord(11)));
    std::vector<uint8_t> bytes = StreamBytes(good);
    ReplayRecord empty;
    Buffer noState;
    EXPECT_FALSE(board.game->WriteReplay(noState, empty));
    EXPECT_EQ(noState.GetDataLen(), 4 + 12 + 4) << "stops after the identifier";

    std::vector<std::vector<uint8_t>> cases;
    for (size_t n = 0; n < bytes.size(); ++n)
        cases.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(n));
    std::vector<uint8_t> hugeCount = bytes;
    hugeCount[4 + 12 + 4 + 12] = 0xFF; // the swap count: far more than the bytes left
    hugeCount[4 + 12 + 4 + 12 + 1] = 0xFF;
    cases.push_back(hugeCount);
    std::vector<uint8_t> badVersion = bytes;
    badVersion[4 + 12 + 4 + 4] = 12;
    cases.push_back(badVersion);
    cases.push_back(StreamBytes(noState));
    for (const std::vector<uint8_t>& c : cases) {
        ReplayRecord kept = SmallRecord(10);
        Buffer in = BufferOf(c);
        EXPECT_FALSE(board.game->ReadReplay(in, kept)) << c.size();
        EXPECT_EQ(kept.checks.size(), 1u);
        EXPECT_EQ(kept.checks[0].coins, 3);
    }
}

class BlobBoard : public ::testing::Test {
protected:
    void SetUp() override {
        gem = new Piece(*board.game);
        gem->colour = 2;
        board.game->grid[0] = gem;
    }
    bool Untouched() {
        return board.game->grid[0] == gem && !board.game->streamPlayback && board.game->tickCount == 0;
    }

    FakeBoardHost host;
    BotBoard board;
    Piece* gem = nullptr;
};

TEST_F(BlobBoard, GoldenBytesAndRoundTrip) {
    BotBoard live;
    const uint8_t stream[] = {0x80, 1, 6, 3, 0x46};
    live.game->commandStream.WriteBytes(stream, 5);
    live.game->boostsMask = 7;
    live.game->tickCount = 42;
    Buffer blob;
    ASSERT_TRUE(live.game->WriteReplayBlob(blob));
    std::vector<uint8_t> packed(compressBound(5));
    uLongf m = packed.size();
    ASSERT_EQ(compress(packed.data(), &m, stream, 5), Z_OK);
    Bytes e;
    e.I32(0x50BAA237).I32(3).I32(1).I32(7).I32(42).I32(5).I32(static_cast<int64_t>(m));
    e.v.insert(e.v.end(), packed.begin(), packed.begin() + static_cast<long>(m));
    EXPECT_EQ(StreamBytes(blob), e.v);

    ASSERT_TRUE(board.game->LoadReplayBlob(blob));
    EXPECT_EQ(StreamBytes(board.game->commandStream), std::vector<uint8_t>(stream, stream + 5));
    EXPECT_EQ(board.game->streamEndTick, 42);
    EXPECT_EQ(board.game->boostsMask, 7);
    EXPECT_EQ(board.game->streamVersion, 3);
    EXPECT_EQ(board.game->ticksLeftShown, 6000);
    EXPECT_TRUE(board.game->streamPlayback && board.game->replaying);
    for (Piece* p : board.game->grid)
        EXPECT_EQ(p, nullptr);

    // An empty stream still packs.
    BotBoard quiet;
    Buffer none;
    ASSERT_TRUE(quiet.game->WriteReplayBlob(none));
    BotBoard reader;
    EXPECT_TRUE(reader.game->LoadReplayBlob(none));
    EXPECT_EQ(reader.game->commandStream.GetDataLen(), 0);
}

TEST_F(BlobBoard, VersionOneHasNoLengthField) {
    const uint8_t stream[] = {6, 1};
    std::vector<uint8_t> packed(compressBound(2));
    uLongf m = packed.size();
    ASSERT_EQ(compress(packed.data(), &m, stream, 2), Z_OK);
    Bytes e;
    e.I32(0x50BAA237).I32(1).I32(1).I32(0).I32(2).I32(static_cast<int64_t>(m));
    e.v.insert(e.v.end(), packed.begin(), packed.begin() + static_cast<long>(m));
    Buffer blob = BufferOf(e.v);
    ASSERT_TRUE(board.game->LoadReplayBlob(blob));
    EXPECT_EQ(board.game->streamEndTick, 0);
    EXPECT_EQ(StreamBytes(board.game->commandStream), std::vector<uint8_t>(stream, stream + 2));
}

// A blob that is not whole is refused before the board changes.
TEST_F(BlobBoard, DamagedBlobsAreRefusedAndChangeNothing) {
    BotBoard live;
    for (int i = 0; i < 200; ++i)
        live.game->commandStream.WriteByte(static_cast<uint8_t>(i));
    Buffer good;
    ASSERT_TRUE(live.game->WriteReplayBlob(good));
    std::vector<uint8_t> bytes = StreamBytes(good);
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> s = bytes;
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        return s;
    };
    std::vector<std::vector<uint8_t>> cases = {
        with(0, 0x50BAA238), with(4, 5),    with(4, 0),         with(20, 17u << 20),
        with(20, 201),       with(20, 199), with(24, 1u << 30),
    };
    std::vector<uint8_t> flipped = bytes;
    flipped[bytes.size() - 3] ^= 0x55;
    cases.push_back(flipped);
    for (size_t n = 0; n < bytes.size(); n += 3)
        cases.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(n));
    for (const std::vector<uint8_t>& c : cases) {
        Buffer in = BufferOf(c);
        EXPECT_FALSE(board.game->LoadReplayBlob(in)) << c.size();
        ASSERT_TRUE(Untouched());
    }
}

// Commands a recorder never writes stop the playback: the rest of the stream is dropped.
TEST_F(BlobBoard, UntrustedCommandsStopThePlayback) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    };
    const std::vector<Case> cases = {
        {"remove, cell 64", Bytes().U8(4).U8(64).v},
        {"new gem, colour 7", Bytes().U8(0).U8(3).U8(0).U8(7).I16(0).v},
        {"new gem, colour -2", Bytes().U8(0).U8(3).U8(0).U8(0xFE).I16(0).v},
        {"swap, cell 200", Bytes().U8(1).U8(0).U8(200).U8(1).v},
        {"column shift, count above row", Bytes().U8(5).U8(2).U8(1).U8(2).v},
        {"column shift, column 8", Bytes().U8(5).U8(8).U8(3).U8(1).v},
        {"column shift, row 9", Bytes().U8(5).U8(1).U8(9).U8(1).v},
        {"match set, cell 70", Bytes().U8(2).U8(2).U8(1).U8(70).U8(0).v},
        {"zap colour 9", Bytes().U8(15).U8(0).U8(9).v},
        {"fall cap, cell 99", Bytes().U8(12).U8(99).I16(0).v},
        {"hint, cell 64", Bytes().U8(16).U8(64).v},
        {"multiplier, cell 128", Bytes().U8(13).U8(128).v},
        {"reveal, cell 100", Bytes().U8(19).U8(100).U8(1).v},
        {"coins, cell 77", Bytes().U8(20).U8(77).v},
        {"scramble, pair cell 66", Bytes().U8(21).U8(0).U8(1).U8(0).U8(66).v},
        {"scramble, more pairs than bytes", Bytes().U8(21).U8(0).U8(9).U8(0).U8(1).v},
        {"cut short", Bytes().U8(3).I16(0).v},
    };
    for (const Case& c : cases) {
        BotBoard player;
        Bytes stream;
        stream.U8(0).U8(9).U8(0).U8(2).I16(0); // a plain gem in cell 9
        stream.v.insert(stream.v.end(), c.stream.begin(), c.stream.end());
        stream.U8(6).U8(0); // never reached
        player.game->commandStream.WriteBytes(stream.v.data(), static_cast<int>(stream.v.size()));
        player.game->streamPlayback = player.game->replaying = true;
        player.PlaybackTick();
        EXPECT_TRUE(player.game->desync) << c.what;
        EXPECT_FALSE(player.game->replaying) << c.what;
        EXPECT_TRUE(player.game->commandStream.AtEnd()) << c.what;
        EXPECT_NE(player.game->stateBits, 0) << c.what;
        ASSERT_NE(player.game->grid[9], nullptr) << c.what;
        player.PlaybackTick();
    }
}

// What the recorder never writes but a stream may carry harmlessly is skipped.
TEST_F(BlobBoard, HarmlessOddCommandsAreSkipped) {
    BotBoard player;
    Bytes stream;
    stream.U8(0).U8(9).U8(0).U8(2).I16(0);               // a plain gem in cell 9
    stream.U8(0).U8(9).U8(0).U8(4).I16(0);               // a second one in the same cell replaces it
    stream.U8(2).U8(2).U8(0);                            // a match set of no gems
    stream.U8(2).U8(2).U8(2).U8(255).U8(1).U8(20).U8(1); // of none and an empty cell
    stream.U8(3).I16(0).I16(0).I32(0x7FFFFFFF).I32(-1).I16(-1).U8(1); // huge points, clamped
    stream.U8(15).U8(9).U8(255);                                      // a Vevoziziza zap of no colour
    stream.U8(40);                                                    // a code the stream does not use
    stream.U8(5).U8(1).U8(3).U8(0);                                   // a shift of nothing empties one cell
    player.game->commandStream.WriteBytes(stream.v.data(), static_cast<int>(stream.v.size()));
    player.game->streamPlayback = player.game->replaying = true;
    player.PlaybackTick();
    EXPECT_FALSE(player.game->desync);
    ASSERT_NE(player.game->grid[9], nullptr);
    EXPECT_EQ(player.game->grid[9]->colour, 4);
    EXPECT_EQ(player.game->piecesById.size(), 1u);
    EXPECT_EQ(player.game->zaps.size(), 1u);
    EXPECT_LE(player.game->score, 10000000);
    EXPECT_GT(player.game->score, 0);
}

// A new gem of two special kinds (a Flame that is also a Star; a Multiplier Gem that is also a Star) is
// played back with both: its kind byte carries the second code in its high four bits, which only a
// version-4 blob may hold. A stream without such a gem keeps the one-code bytes and version 3, and a
// version-3 blob reads its kind bytes as it always did.
TEST_F(BlobBoard, GemsOfTwoKindsReplayWithBoth) {
    struct Case {
        const char* what;
        uint32_t kind;
        uint8_t byte;
        int version;
    };
    const Case cases[] = {
        {"plain", 0, 0, 3},
        {"Star", KIND_VARO_RADE, 2, 3},
        {"Coin", KIND_COIN, 5, 3},
        {"Flame and Star", KIND_DIVUR_ADAZ | KIND_VARO_RADE, 0x21, 4},
        {"Multiplier and Star", KIND_MULTIPLIER | KIND_VARO_RADE, 0x42, 4},
    };
    for (const Case& c : cases) {
        BotBoard live;
        live.game->tickCount = live.game->lastCommandTick = 5;
        auto* made = new Piece(*live.game);
        made->colour = 3;
        made->kind = c.kind;
        made->col = 1;
        made->row = 2;
        made->y = 75 + 2 * 128;
        live.game->grid[17] = made;
        ASSERT_TRUE(live.game->RecordNewGem(made));
        EXPECT_EQ(StreamBytes(live.game->commandStream), Bytes().U8(0).U8(17).U8(c.byte).U8(3).I16(512).v)
            << c.what;
        Buffer blob;
        ASSERT_TRUE(live.game->WriteReplayBlob(blob));
        EXPECT_EQ(StreamBytes(blob)[4], c.version) << c.what;

        BotBoard player;
        ASSERT_TRUE(player.game->LoadReplayBlob(blob)) << c.what;
        player.PlaybackTick();
        ASSERT_NE(player.game->grid[17], nullptr) << c.what;
        EXPECT_EQ(player.game->grid[17]->kind, c.kind) << c.what;
        EXPECT_EQ(player.game->grid[17]->colour, 3) << c.what;
    }

    BotBoard older;
    Bytes stream;
    stream.U8(0).U8(17).U8(0x21).U8(3).I16(0);
    older.game->commandStream.WriteBytes(stream.v.data(), static_cast<int>(stream.v.size()));
    older.game->streamVersion = 3;
    older.game->streamPlayback = older.game->replaying = true;
    older.PlaybackTick();
    ASSERT_NE(older.game->grid[17], nullptr);
    EXPECT_EQ(older.game->grid[17]->kind, 0u);
}

} // namespace

} // namespace Sorvan::Test
