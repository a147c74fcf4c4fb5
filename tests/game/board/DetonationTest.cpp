#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tests/support/game/StreamCommands.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kCalm = NoMovePicture();

class Detonation : public ::testing::Test {
protected:
    Detonation() {
        playbackSpeed = 1.0f;
        board.game->tipsSeenMask = ~0u;
        board.game->tickCount = 10;
        board.game->lastCommandTick = 10;
        SetBoardPicture(*board.game, kCalm);
    }
    void Set(int col, int row, const char* token) { SetPieceToken(*board.game, col, row, token); }
    int Count() const {
        int n = 0;
        for (Piece* g : board.game->grid)
            n += g != nullptr;
        return n;
    }
    DistinctSoundIds ids;
    FakeBoardHost host;
    BotBoard board;
};

TEST_F(Detonation, NeighbouringDivurAdazGoOffFifteenTicksLaterWithAStrongerWave) {
    Set(3, 3, "r*");
    Set(4, 3, "g*");
    Piece* second = board.game->GetPieceAt(3, 4);
    int secondId = second->id;
    for (Piece* g : {board.game->GetPieceAt(3, 3), second})
        g->moveId = 4;
    board.game->moveRecords.resize(1);
    board.game->moveRecords[0].moveNumber = 4;
    board.game->GetPieceAt(3, 3)->destroyCountdown = 1;
    board.Update();
    EXPECT_EQ(board.game->GetPieceAt(3, 3), nullptr);
    ASSERT_EQ(board.game->GetPieceAt(3, 4), second);
    // Scheduled 15 ticks ahead; the same walk of the board then counts its first tick.
    EXPECT_EQ(second->destroyCountdown, 14);
    EXPECT_EQ(board.effectsAbove->distortions.size(), 1u);
    double first = board.effectsAbove->distortions[0]->radius.mValue1;
    for (int i = 0; i < 15; ++i)
        board.Update();
    EXPECT_EQ(board.game->FindPieceById(secondId), nullptr);
    EXPECT_EQ(board.game->gameStats[Stat::DivurAdazDetonated], 2);
    ASSERT_FALSE(board.effectsAbove->distortions.empty());
    EXPECT_DOUBLE_EQ(board.effectsAbove->distortions.back()->radius.mValue1, first * 1.5);
    EXPECT_EQ(host.CountSound(SOUND_BOMB_EXPLODE), 2);
}

TEST_F(Detonation, AScheduledNeighbourKeepsItsSchedule) {
    Piece* scheduled = board.game->GetPieceAt(2, 3);
    scheduled->destroyCountdown = 7;
    Set(3, 3, "r*");
    scheduled = board.game->GetPieceAt(2, 3);
    scheduled->destroyCountdown = 7;
    int particles = board.effectsAbove->CountEffects(FX_SHARD);
    board.game->FlameBlast(CentreX(3), CentreY(3));
    EXPECT_EQ(board.game->GetPieceAt(2, 3), scheduled);
    EXPECT_EQ(scheduled->destroyCountdown, 7);
    EXPECT_EQ(board.effectsAbove->CountEffects(FX_SHARD) - particles, 7 * 25);
}

TEST_F(Detonation, AVaroRadeZapGrowsChargesItsLinesAndEndsWithItsGem) {
    Set(3, 4, "r+");
    Piece* source = board.game->GetPieceAt(4, 3);
    int sourceId = source->id;
    std::vector<int> lines;
    for (int k = 0; k < 8; ++k)
        lines.push_back(board.game->GetPieceAt(4, k)->id), lines.push_back(board.game->GetPieceAt(k, 3)->id);
    ASSERT_TRUE(board.game->TriggerSpecialGem(nullptr, source));
    EXPECT_EQ(board.game->gameStats[Stat::VaroRadeDetonated], 1);
    ASSERT_EQ(board.game->zaps.size(), 1u);
    auto* zap = static_cast<LightningZap*>(board.game->zaps[0]); // the board's zaps draw their bolts
    EXPECT_EQ(zap->strands.size(), 2u);
    EXPECT_FLOAT_EQ(source->lightningProgress, 0.9f);
    int ticks = 0;
    int grown = 0;
    while (!board.game->zaps.empty() && ticks < 1000) {
        board.Update();
        ++ticks;
        if (!board.game->zaps.empty()) grown = board.game->zaps[0]->length;
    }
    EXPECT_GE(grown, 7);

    EXPECT_LT(ticks, 300);
    EXPECT_EQ(host.CountSound(SOUND_ELECTRO_EXPLODE), 1);
    EXPECT_GT(board.lightningDim, 0);
    // The zap ends at the step that sets off its own gem, which goes on the next tick; every gem of its
    // row and column is then gone.
    board.Update();
    for (int id : lines)
        EXPECT_EQ(board.game->FindPieceById(id), nullptr) << id;
    for (Piece* g : board.game->grid)
        EXPECT_NE(g, nullptr);
    EXPECT_EQ(board.game->FindPieceById(sourceId), nullptr);
}

// A Vuveroded Ude (a Divur Adaz that is also a Varo Rade) whose count runs out strikes with the three-wide
// zap, recorded as the Star's; when that has run it goes off once more, a Divur Adaz alone, and explodes.
TEST_F(Detonation, AVuverodedUdeStrikesThreeWideAndThenExplodes) {
    Set(3, 4, "r*");
    Piece* gem = board.game->GetPieceAt(4, 3);
    gem->kind |= KIND_VARO_RADE;
    int id = gem->id;
    gem->destroyCountdown = 1;
    board.game->commandStream.Clear();
    board.Update();
    ASSERT_EQ(board.game->zaps.size(), 1u);
    EXPECT_EQ(board.game->zaps[0]->kind, 6);
    EXPECT_EQ(board.game->zaps[0]->gemId, id);
    EXPECT_EQ(board.game->gameStats[Stat::DivurAdazDetonated], 0);
    EXPECT_EQ(CommandsOf(SplitCommandStream(board.game->commandStream), 14).size(), 1u);
    for (int ticks = 0; board.game->FindPieceById(id) && ticks < 1000; ++ticks)
        board.Update();
    EXPECT_EQ(board.game->FindPieceById(id), nullptr);
    EXPECT_EQ(board.game->gameStats[Stat::DivurAdazDetonated], 1);
}

// Played back, a zap that reaches a Varo Rade leaves the gem's strike to the stream, which holds it: the
// gem strikes once, as it did in the game.
TEST_F(Detonation, APlayedBackZapLeavesTheStrikesToTheStream) {
    Set(1, 3, "r+");
    Set(5, 3, "g+");
    board.game->commandStream.Clear();
    for (Piece* g : board.game->grid)
        ASSERT_TRUE(board.game->RecordNewGem(g));
    ASSERT_TRUE(board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(3, 1)));
    for (int ticks = 0; !board.game->zaps.empty() && ticks < 1000; ++ticks)
        board.Update();
    ASSERT_EQ(CommandsOf(SplitCommandStream(board.game->commandStream), 14).size(), 2u);

    BotBoard player;
    player.game->tickCount = player.game->lastCommandTick = 10;
    std::vector<uint8_t> stream = StreamBytes(board.game->commandStream);
    player.game->commandStream.WriteBytes(stream.data(), static_cast<int>(stream.size()));
    player.game->streamPlayback = player.game->replaying = true;
    size_t most = 0;
    std::set<int> sources;
    for (int ticks = 0; ticks < 600; ++ticks) {
        player.PlaybackTick();
        std::map<int, size_t> bySource;
        for (Zap* zap : player.game->zaps) {
            most = std::max(most, ++bySource[zap->gemId]);
            sources.insert(zap->gemId);
        }
    }
    EXPECT_EQ(most, 1u);
    EXPECT_EQ(sources.size(), 2u);
}

TEST_F(Detonation, AShatteredGemScoresAndBursts) {
    Piece* gem = board.game->GetPieceAt(2, 2);
    int id = gem->id;
    board.game->DestroyGem(gem, static_cast<float>(CentreX(1)), static_cast<float>(CentreY(2)));
    EXPECT_EQ(board.game->FindPieceById(id), nullptr);
    EXPECT_EQ(board.game->score, 50);
    EXPECT_EQ(board.effectsAbove->CountEffects(FX_SHARD), 25);
    EXPECT_EQ(board.effectsAbove->CountEffects(FX_SPARK), 15);
    EXPECT_EQ(board.effectsAbove->distortions.size(), 1u);
    Set(4, 4, "D");
    board.game->DestroyGem(board.game->GetPieceAt(4, 4), static_cast<float>(CentreX(4)),
                           static_cast<float>(CentreY(4)));
    EXPECT_EQ(board.game->score, 50);
}

} // namespace

} // namespace Sorvan::Test
