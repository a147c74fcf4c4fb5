#include "game/board/Board.h"
#include "game/board/LightningZap.h"
#include "game/player/Profile.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/StreamFixture.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class NotRecordingGame : public BotGame {
public:
    bool IsRecordingEnabled() override { return false; }
};

class NotRecording : public BotBoard {
public:
    NotRecording() : BotBoard(std::make_unique<NotRecordingGame>()) {}
};

const std::vector<std::string>& kCalm = CheckerPicture();

using CommandStream = StreamFixture<BotBoard>;

TEST_F(CommandStream, NothingIsWrittenInPlaybackOrWithoutRecording) {
    At(10);
    board.game->streamPlayback = true;
    EXPECT_FALSE(board.game->RecordCommand(BoardCommand::RemoveGem));
    board.game->streamPlayback = false;
    NotRecording quiet;
    quiet.game->tickCount = 10;
    EXPECT_FALSE(quiet.game->RecordCommand(BoardCommand::RemoveGem));
    quiet.AddPoints(600, 200, 50, Color::White, 3, true, true, -1);
    EXPECT_EQ(quiet.game->commandStream.GetDataLen(), 0);
    EXPECT_EQ(quiet.game->score, 50);
    EXPECT_TRUE(Written().empty());
}

TEST_F(CommandStream, PointsArePositionsInHalfPixelsFromTheBoardCorner) {
    At(10);
    board.AddPoints(716, 1027, 1234, Color(255, 153, 153), 7, true, false, -1);
    EXPECT_EQ(Written(), Bytes().U8(3).I16(384).I16(1904).I32(1234).I32(0xFFFF9999).I16(7).U8(0).v);
}

TEST_F(CommandStream, SwapStartRemovalStateBitsTicksLeftAndSpeedState) {
    SetBoardPicture(*board.game, kCalm);
    At(10);
    ASSERT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(3, 2), 3, 3, false, true));
    board.game->RemovePiece(board.game->GetPieceAt(0, 0));
    board.game->speedLevel = 3;
    board.game->speedBar = 0.5f;
    board.game->RecordSpeedState();
    board.game->tickCount = 20; // a multiple of 20 records the time left
    board.game->lastCommandTick = 20;
    board.game->activeTicks = 1250;
    board.game->GetProgress();
    EXPECT_EQ(
        Written(),
        Bytes().U8(1).U8(0).U8(3 * 8 + 2).U8(3 * 8 + 3).U8(4).U8(0).U8(8).U8(3).U8(127).U8(7).I16(5000).v);
}

TEST_F(CommandStream, ExplosionShatterAndShockWave) {
    SetBoardPicture(*board.game, kCalm);
    At(10);
    board.game->FlameDetonation(588 + 128 * 2, 139 + 128 * 7);
    auto commands = SplitCommandStream(board.game->commandStream);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands[0].code, 10);
    EXPECT_EQ(commands[0].args, Bytes().I16(2 * (64 + 256)).I16(2 * (64 + 896)).v);
    // The shock wave throws every column above the blast; the lowest gem of each carries the speed.
    auto throws = CommandsOf(commands, 12);
    ASSERT_EQ(throws.size(), 8u);
    // Straight above the blast at one cell's distance: -7 pixels a tick, stored as vy / 128 x 256 x 100.
    EXPECT_EQ(throws[2].args, Bytes().U8(6 * 8 + 2).I16(-1400).v);
    At(30);
    Piece* gem = board.game->GetPieceAt(0, 7);
    board.game->DestroyGem(gem, gem->x + 64, gem->y);
    commands = SplitCommandStream(board.game->commandStream);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, 11);
    EXPECT_EQ(commands[0].args, std::vector<uint8_t>{7});
    EXPECT_EQ(commands[1].code, 3);
}

TEST_F(CommandStream, ZapsHintsCountersAndMysteryGems) {
    SetBoardPicture(*board.game,
                    {"r+ b g b g b g b", "b g b g b g b g", "g b V b g b g b", "b g b g b g b g",
                     "g b g b g b g b", "b g b g b g b g", "g? b g b g b g b", "b g b g b g b g"});
    At(10);
    board.game->zaps.push_back(new LightningZap(&board, board.game->GetPieceAt(0, 0), 2));
    board.game->RecordZap(board.game->zaps.back());
    board.game->StartLightning(board.game->GetPieceAt(2, 2), -1);
    board.game->StartZurazodAduvo();
    board.ShowGemsPopup(12);
    board.game->moveRecords.push_back(MoveRecord());
    board.game->moveRecords.back().stats[Stat::GemsCleared] = 300;
    board.game->moveRecords.back().stats[Stat::Cascades] = 4;
    board.game->UpdatePopups();
    board.game->ResolveMysteryGems();
    auto commands = SplitCommandStream(board.game->commandStream);
    std::vector<int> codes;
    for (const auto& c : commands)
        codes.push_back(c.code);
    EXPECT_EQ(codes, (std::vector<int>{14, 15, 9, 17, 18, 19}));
    EXPECT_EQ(commands[0].args, std::vector<uint8_t>{0});
    EXPECT_EQ(commands[1].args, (std::vector<uint8_t>{2 * 8 + 2, 255}));
    EXPECT_EQ(commands[3].args, std::vector<uint8_t>{255});
    EXPECT_EQ(commands[4].args, std::vector<uint8_t>{4});
    EXPECT_EQ(commands[5].args[0], 6 * 8);
    EXPECT_NE(board.game->GetPieceAt(6, 0)->kind & (KIND_DIVUR_ADAZ | KIND_VARO_RADE | KIND_VEVOZIZIZA), 0u);
}

} // namespace

} // namespace Sorvan::Test
