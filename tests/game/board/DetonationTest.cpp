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
#include <cmath>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kCalm = NoMovePicture();

int Cell(int col, int row) {
    return row * 8 + col;
}

int CentreX(int col) {
    return 524 + 128 * col + 64;
}

int CentreY(int row) {
    return 75 + 128 * row + 64;
}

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

struct BlastCase {
    const char* name;
    int col, row;
    int removed;
};

class BlastTable : public Detonation, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(BlastTable, TheBlastTakesTheGemsOfItsSquare) {
    const BlastCase& c = GetParam();
    Set(c.col, c.row, "r*");
    board.game->FlameBlast(CentreX(c.col), CentreY(c.row));
    EXPECT_EQ(Count(), 64 - c.removed);
    EXPECT_EQ(board.game->score, 20 * c.removed);
    EXPECT_EQ(board.game->gameStats[Stat::GemsCleared], c.removed);
}

INSTANTIATE_TEST_SUITE_P(Places, BlastTable,
                         ::testing::Values(BlastCase{"Middle", 3, 3, 9}, BlastCase{"Corner", 0, 0, 4},
                                           BlastCase{"Edge", 7, 4, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(Detonation, SpecialGemsInTheBlastAreSetOff) {
    Set(3, 3, "r*");
    Set(4, 3, "V");
    Set(2, 3, "g+");
    Set(3, 2, "wx");
    Set(3, 4, "D");
    board.game->FlameBlast(CentreX(3), CentreY(3));
    ASSERT_EQ(board.game->zaps.size(), 2u);
    EXPECT_EQ(board.game->zaps[0]->kind, 2);
    EXPECT_EQ(board.game->zaps[1]->kind, 7);
    EXPECT_EQ(board.game->zaps[1]->targetColor, 0);               // the Divur Adaz's colour
    EXPECT_EQ(board.game->GetPieceAt(2, 3)->destroyCountdown, 5); // the multiplier gem goes off later
    ASSERT_NE(board.game->GetPieceAt(4, 3), nullptr);             // the Detonator cannot be zapped
    EXPECT_FALSE(board.game->GetPieceAt(4, 3)->blasted);
}

TEST_F(Detonation, AVevozizizaWithoutSourceOrOldColourStrikesARandomColour) {
    Set(5, 5, "V");
    Piece* v = board.game->GetPieceAt(5, 5);
    board.game->random.Seed(31);
    MersenneTwister reference;
    reference.Seed(31);
    EXPECT_TRUE(board.game->TriggerSpecialGem(nullptr, v));
    ASSERT_EQ(board.game->zaps.size(), 1u);
    EXPECT_EQ(board.game->zaps[0]->targetColor, static_cast<int>(reference.Next() % 7));
    EXPECT_FALSE(board.game->TriggerSpecialGem(nullptr, v)); // fired: not again
    Set(1, 1, "V");
    Piece* old = board.game->GetPieceAt(1, 1);
    old->matchColour = 4;
    board.game->TriggerSpecialGem(nullptr, old);
    EXPECT_EQ(board.game->zaps.back()->targetColor, 4);
}

TEST_F(Detonation, InPlaybackTriggersDoNothingButAnswerTrue) {
    Set(5, 5, "r+");
    board.game->streamPlayback = true;
    EXPECT_TRUE(board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(5, 5)));
    board.game->StartLightning(board.game->GetPieceAt(5, 5), 2);
    EXPECT_TRUE(board.game->zaps.empty());
    EXPECT_FALSE(board.game->GetPieceAt(5, 5)->fired);
}

TEST_F(Detonation, TheShockWaveThrowsEachColumnAtItsLowestGemsSpeed) {
    for (int row = 0; row < 7; ++row) {
        board.game->DeletePiece(board.game->grid[Cell(6, row)]);
        board.game->grid[Cell(6, row)] = nullptr;
    }
    board.game->ShockWave(CentreX(3), CentreY(7), 1.0f);
    // An empty column takes the speed of the point above it.
    float dx = static_cast<float>(6 * 128 + 588 - CentreX(3)), dy = static_cast<float>(11 - CentreY(7));
    float d = std::sqrt(dx * dx + dy * dy);
    float e = std::max(0.0f, d / 128 - 1);
    float above = -7.0f * (1.0f / (1 + e)) * std::fabs(std::sin(std::atan2(dy, dx)));
    EXPECT_FLOAT_EQ(board.game->columnSpeed[6], above);
    // Straight above the blast the whole column rises at the lowest gem's speed, -7.
    for (int row = 0; row < 7; ++row)
        EXPECT_FLOAT_EQ(board.game->GetPieceAt(row, 3)->fallSpeed, -7.0f) << row;
    EXPECT_EQ(board.game->GetPieceAt(7, 3)->fallSpeed, 0);
}

TEST_F(Detonation, AGemInASwapStopsTheThrowOfItselfAndTheGemsBelow) {
    ASSERT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(3, 2), 3, 1, true, false));
    board.game->ShockWave(CentreX(2), CentreY(7), 1.0f);
    for (int row = 3; row < 7; ++row)
        EXPECT_EQ(board.game->GetPieceAt(row, 2)->fallSpeed, 0) << row;
    EXPECT_LT(board.game->GetPieceAt(2, 2)->fallSpeed, 0);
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

// A bolt zap fades by 0.01 every update it is given, so a zap whose last struck gem goes off after its
// fade has run out ends at the first growth step that finds it full and done, and hands the board back.
TEST_F(Detonation, AZapFadesEveryUpdateAndEndsAtTheStepThatFindsItDone) {
    Set(3, 4, "r+");
    ASSERT_TRUE(board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(4, 3)));
    ASSERT_EQ(board.game->zaps.size(), 1u);
    const Zap* zap = board.game->zaps[0];
    std::vector<float> fades;
    int updates = 0;
    while (!board.game->zaps.empty() && updates < 1000) {
        board.game->UpdateLightning();
        ++updates;
        if (updates <= 3 && !board.game->zaps.empty()) fades.push_back(zap->fade);
    }
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_FLOAT_EQ(fades[0], 0.99f);
    EXPECT_FLOAT_EQ(fades[1], 0.98f);
    EXPECT_FLOAT_EQ(fades[2], 0.97f);
    EXPECT_EQ(updates, 122);
}

TEST_F(Detonation, OtherZapsPassAFiredVaroRadeBy) {
    Set(3, 4, "r+");
    Set(5, 4, "g+");
    board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(4, 3));
    board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(4, 5));
    for (int i = 0; i < 40; ++i)
        board.game->UpdateLightning();
    for (Zap* z : board.game->zaps) {
        int others = 0;
        for (size_t k = 1; k < z->struckIds.size(); ++k) {
            Piece* g = board.game->FindPieceById(z->struckIds[k]);
            others += g && (g->kind & KIND_VARO_RADE);
        }
        EXPECT_EQ(others, 0);
    }
}

TEST_F(Detonation, ZapsStartOneAfterAnother) {
    for (int col = 0; col < 4; ++col)
        Set(col, 6, "b+");
    for (int col = 0; col < 4; ++col)
        board.game->TriggerSpecialGem(nullptr, board.game->GetPieceAt(6, col));
    ASSERT_EQ(board.game->zaps.size(), 4u);
    board.game->UpdateLightning();
    EXPECT_EQ(board.game->zaps[0]->updateCount, 1);
    EXPECT_EQ(board.game->zaps[1]->updateCount, 1);
    EXPECT_EQ(board.game->zaps[2]->updateCount, 0);
    for (int i = 1; i < 25; ++i)
        board.game->UpdateLightning();
    EXPECT_EQ(board.game->zaps[1]->updateCount, 25);
    EXPECT_EQ(board.game->zaps[2]->updateCount, 1);
    EXPECT_EQ(board.game->zaps[3]->updateCount, 0);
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

TEST_F(Detonation, AVevozizizaZapStrikesItsColourArcByArc) {
    Set(0, 7, "V");
    Piece* v = board.game->GetPieceAt(7, 0);
    int reds = 0;
    for (Piece* g : board.game->grid)
        reds += g && g->colour == 0;
    board.game->StartLightning(v, 0);
    Zap* zap = board.game->zaps[0];
    int arcs = 0, ticks = 0;
    std::vector<int> soundTicks;
    while (!board.game->zaps.empty() && ticks < 3000) {
        int sounds = host.CountSound(SOUND_ELECTRO_PATH2);
        board.Update();
        ++ticks;
        if (host.CountSound(SOUND_ELECTRO_PATH2) > sounds) soundTicks.push_back(ticks);
        if (!board.game->zaps.empty()) arcs = std::max(arcs, static_cast<int>(zap->arcs.size()));
    }
    EXPECT_TRUE(board.game->zaps.empty());
    EXPECT_GE(arcs, 1);
    // The arcs' sound comes with the first arc and then at most once in 20 updates.
    ASSERT_FALSE(soundTicks.empty());
    EXPECT_EQ(soundTicks.front(), 1);
    for (size_t i = 1; i < soundTicks.size(); ++i)
        EXPECT_GE(soundTicks[i] - soundTicks[i - 1], 20);
    EXPECT_EQ(board.game->gameStats[Stat::VevozizizaDetonated], 1);
    int struckRedsLeft = 0;
    for (Piece* g : board.game->grid)
        struckRedsLeft += g && g->colour == 0 && g->birthTick <= 10;
    EXPECT_EQ(struckRedsLeft, 0);
    EXPECT_GT(reds, 0);
}

} // namespace

} // namespace Sorvan::Test
