#include "framework/core/MersenneTwister.h"
#include "game/boardgame/BoardGame.h"
#include "tests/game/boardgame/HeardGame.h"
#include "tests/support/game/BoardPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kCalm = NoMovePicture();

int Cell(int col, int row) {
    return row * 8 + col;
}

// Blasts, shock waves, set-off special gems and their zaps on a board with no line and no move.
class Detonation : public ::testing::Test {
protected:
    Detonation() {
        playbackSpeed = 1.0f;
        board.tipsSeenMask = ~0u;
        board.tickCount = 10;
        board.lastCommandTick = 10;
        SetBoardPicture(board, kCalm);
    }
    void Set(int col, int row, const char* token) { SetPieceToken(board, col, row, token); }
    int Count() const {
        int n = 0;
        for (Piece* g : board.grid)
            n += g != nullptr;
        return n;
    }
    HeardGame board;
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
    board.FlameBlast(CentreX(c.col), CentreY(c.row));
    EXPECT_EQ(Count(), 64 - c.removed);
    EXPECT_EQ(board.score, 20 * c.removed);
    EXPECT_EQ(board.gameStats[Stat::GemsCleared], c.removed);
}

INSTANTIATE_TEST_SUITE_P(Places, BlastTable,
                         ::testing::Values(BlastCase{"Middle", 3, 3, 9}, BlastCase{"Corner", 0, 0, 4},
                                           BlastCase{"Edge", 7, 4, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Detonation, SpecialGemsInTheBlastAreSetOff) {
    Set(3, 3, "r*");
    Set(4, 3, "V");
    Set(2, 3, "g+");
    Set(3, 2, "wx");
    Set(3, 4, "D");
    board.FlameBlast(CentreX(3), CentreY(3));
    ASSERT_EQ(board.zaps.size(), 2u);
    EXPECT_EQ(board.zaps[0]->kind, 2);
    EXPECT_EQ(board.zaps[1]->kind, 7);
    EXPECT_EQ(board.zaps[1]->targetColor, 0);               // the Divur Adaz's colour
    EXPECT_EQ(board.GetPieceAt(2, 3)->destroyCountdown, 5); // the multiplier gem goes off later
    ASSERT_NE(board.GetPieceAt(4, 3), nullptr);             // the Detonator cannot be zapped
    EXPECT_FALSE(board.GetPieceAt(4, 3)->blasted);
}

TEST_F(Detonation, AVevozizizaWithoutSourceOrOldColourStrikesARandomColour) {
    Set(5, 5, "V");
    Piece* v = board.GetPieceAt(5, 5);
    board.random.Seed(31);
    MersenneTwister reference;
    reference.Seed(31);
    EXPECT_TRUE(board.TriggerSpecialGem(nullptr, v));
    ASSERT_EQ(board.zaps.size(), 1u);
    EXPECT_EQ(board.zaps[0]->targetColor, static_cast<int>(reference.Next() % 7));
    EXPECT_FALSE(board.TriggerSpecialGem(nullptr, v)); // fired: not again
    Set(1, 1, "V");
    Piece* old = board.GetPieceAt(1, 1);
    old->matchColour = 4;
    board.TriggerSpecialGem(nullptr, old);
    EXPECT_EQ(board.zaps.back()->targetColor, 4);
}

TEST_F(Detonation, InPlaybackTriggersDoNothingButAnswerTrue) {
    Set(5, 5, "r+");
    board.streamPlayback = true;
    EXPECT_TRUE(board.TriggerSpecialGem(nullptr, board.GetPieceAt(5, 5)));
    board.StartLightning(board.GetPieceAt(5, 5), 2);
    EXPECT_TRUE(board.zaps.empty());
    EXPECT_FALSE(board.GetPieceAt(5, 5)->fired);
}

TEST_F(Detonation, TheShockWaveThrowsEachColumnAtItsLowestGemsSpeed) {
    for (int row = 0; row < 7; ++row) {
        board.DeletePiece(board.grid[Cell(6, row)]);
        board.grid[Cell(6, row)] = nullptr;
    }
    board.ShockWave(CentreX(3), CentreY(7), 1.0f);
    // An empty column takes the speed of the point above it.
    float dx = static_cast<float>(6 * 128 + 588 - CentreX(3)), dy = static_cast<float>(11 - CentreY(7));
    float d = std::sqrt(dx * dx + dy * dy);
    float e = std::max(0.0f, d / 128 - 1);
    float above = -7.0f * (1.0f / (1 + e)) * std::fabs(std::sin(std::atan2(dy, dx)));
    EXPECT_FLOAT_EQ(board.columnSpeed[6], above);
    // Straight above the blast the whole column rises at the lowest gem's speed, -7.
    for (int row = 0; row < 7; ++row)
        EXPECT_FLOAT_EQ(board.GetPieceAt(row, 3)->fallSpeed, -7.0f) << row;
    EXPECT_EQ(board.GetPieceAt(7, 3)->fallSpeed, 0);
}

TEST_F(Detonation, AGemInASwapStopsTheThrowOfItselfAndTheGemsBelow) {
    ASSERT_TRUE(board.RequestSwap(board.GetPieceAt(3, 2), 3, 1, true, false));
    board.ShockWave(CentreX(2), CentreY(7), 1.0f);
    for (int row = 3; row < 7; ++row)
        EXPECT_EQ(board.GetPieceAt(row, 2)->fallSpeed, 0) << row;
    EXPECT_LT(board.GetPieceAt(2, 2)->fallSpeed, 0);
}

// A bolt zap fades by 0.01 every update it is given, so a zap whose last struck gem goes off after its
// fade has run out ends at the first growth step that finds it full and done, and hands the board back.
TEST_F(Detonation, AZapFadesEveryUpdateAndEndsAtTheStepThatFindsItDone) {
    Set(3, 4, "r+");
    ASSERT_TRUE(board.TriggerSpecialGem(nullptr, board.GetPieceAt(4, 3)));
    ASSERT_EQ(board.zaps.size(), 1u);
    const Zap* zap = board.zaps[0];
    std::vector<float> fades;
    int updates = 0;
    while (!board.zaps.empty() && updates < 1000) {
        board.UpdateLightning();
        ++updates;
        if (updates <= 3 && !board.zaps.empty()) fades.push_back(zap->fade);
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
    board.TriggerSpecialGem(nullptr, board.GetPieceAt(4, 3));
    board.TriggerSpecialGem(nullptr, board.GetPieceAt(4, 5));
    for (int i = 0; i < 40; ++i)
        board.UpdateLightning();
    for (Zap* z : board.zaps) {
        int others = 0;
        for (size_t k = 1; k < z->struckIds.size(); ++k) {
            Piece* g = board.FindPieceById(z->struckIds[k]);
            others += g && (g->kind & KIND_VARO_RADE);
        }
        EXPECT_EQ(others, 0);
    }
}

TEST_F(Detonation, ZapsStartOneAfterAnother) {
    for (int col = 0; col < 4; ++col)
        Set(col, 6, "b+");
    for (int col = 0; col < 4; ++col)
        board.TriggerSpecialGem(nullptr, board.GetPieceAt(6, col));
    ASSERT_EQ(board.zaps.size(), 4u);
    board.UpdateLightning();
    EXPECT_EQ(board.zaps[0]->updateCount, 1);
    EXPECT_EQ(board.zaps[1]->updateCount, 1);
    EXPECT_EQ(board.zaps[2]->updateCount, 0);
    for (int i = 1; i < 25; ++i)
        board.UpdateLightning();
    EXPECT_EQ(board.zaps[1]->updateCount, 25);
    EXPECT_EQ(board.zaps[2]->updateCount, 1);
    EXPECT_EQ(board.zaps[3]->updateCount, 0);
}

TEST_F(Detonation, AVevozizizaZapStrikesItsColourArcByArc) {
    Set(0, 7, "V");
    Piece* v = board.GetPieceAt(7, 0);
    int reds = 0;
    for (Piece* g : board.grid)
        reds += g && g->colour == 0;
    board.StartLightning(v, 0);
    Zap* zap = board.zaps[0];
    int arcs = 0, ticks = 0;
    std::vector<int> soundTicks;
    while (!board.zaps.empty() && ticks < 3000) {
        int sounds = board.CountSound(BoardSound::ElectroPath2);
        board.Advance();
        ++ticks;
        if (board.CountSound(BoardSound::ElectroPath2) > sounds) soundTicks.push_back(ticks);
        if (!board.zaps.empty()) arcs = std::max(arcs, static_cast<int>(zap->arcs.size()));
    }
    EXPECT_TRUE(board.zaps.empty());
    EXPECT_GE(arcs, 1);
    // The arcs' sound comes with the first arc and then at most once in 20 updates.
    ASSERT_FALSE(soundTicks.empty());
    EXPECT_EQ(soundTicks.front(), 1);
    for (size_t i = 1; i < soundTicks.size(); ++i)
        EXPECT_GE(soundTicks[i] - soundTicks[i - 1], 20);
    EXPECT_EQ(board.gameStats[Stat::VevozizizaDetonated], 1);
    int struckRedsLeft = 0;
    for (Piece* g : board.grid)
        struckRedsLeft += g && g->colour == 0 && g->birthTick <= 10;
    EXPECT_EQ(struckRedsLeft, 0);
    EXPECT_GT(reds, 0);
}

} // namespace

} // namespace Sorvan::Test
