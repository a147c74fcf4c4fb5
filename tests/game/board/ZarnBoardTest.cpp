#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/RankBarWidget.h"
#include "game/board/Points.h"
#include "game/boardgame/SaveStateIO.h"
#include "game/board/ZarnBoard.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace Sorvan::Test {

namespace {

std::string LogText(const TestGameApp& app) {
    const Buffer& log = app.mAchievementLog;
    return std::string(reinterpret_cast<const char*>(log.GetDataPtr()),
                       static_cast<size_t>(log.GetDataLen()));
}

// Ticks of activeTicks that leave `left` ticks on a 60-second clock.
int ActiveFor(int left, int limit = 60) {
    return limit * 100 - left + 250;
}

class Zarn : public ::testing::Test {
protected:
    Zarn() {
        playbackSpeed = 1.0f;
        SOUND_DETONATE_FAIL = 2001;
        SOUND_DETONATE_SUCCEED = 2002;
        SOUND_VOICE_BONUSSECONDS = 2003;
        SOUND_BUTTON_RELEASE = 2004;
        SOUND_VOICE_25K = 2025;
        SOUND_VOICE_50K = 2050;
        SOUND_VOICE_GO = 2005;
        app.profile.tipFlags = ~0u;
        board.game->tipsSeenMask = ~0u;
        board.game->tickCount = 10;
        board.game->lastCommandTick = 10;
        SetBoardPicture(*board.game, NoMovePicture());
    }
    ~Zarn() override {
        for (int* id : {&SOUND_DETONATE_FAIL, &SOUND_DETONATE_SUCCEED, &SOUND_VOICE_BONUSSECONDS,
                        &SOUND_BUTTON_RELEASE, &SOUND_VOICE_25K, &SOUND_VOICE_50K, &SOUND_VOICE_GO})
            *id = -1;
    }
    void Set(int col, int row, const char* token) { SetPieceToken(*board.game, col, row, token); }
    void Move(int gems) {
        board.game->moveRecords.resize(1);
        board.game->moveRecords[0].stats[Stat::GemsCleared] = gems;
    }

    DistinctSoundIds ids;
    TestGameApp app;
    ZarnBoard board;
};

// --- Clock and slices ---

struct ClockCase {
    const char* name;
    bool bonusOwned;
    int limitAfter;
    int leftAfter;
};

class ClockTable : public Zarn, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTable, TheLastTickTakesTheBonusWhenItIsOwned) {
    const ClockCase& c = GetParam();
    board.game->boostsMask = c.bonusOwned ? 1 : 0;
    board.game->activeTicks = ActiveFor(1);
    ASSERT_EQ(board.game->GetTicksLeft(), 1);
    board.game->UpdateTick();
    EXPECT_EQ(board.game->GetTimeLimit(), c.limitAfter);
    // The clock jumped to 501 and this tick has run one of them.
    EXPECT_EQ(board.game->GetTicksLeft(), c.leftAfter);
    EXPECT_EQ(board.zarn->bonusTimeApplied, c.bonusOwned);
    EXPECT_EQ(std::count(app.voices.begin(), app.voices.end(), SOUND_VOICE_BONUSSECONDS),
              c.bonusOwned ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTable,
                         ::testing::Values(ClockCase{"BonusOwned", true, 65, 500},
                                           ClockCase{"NoBonus", false, 60, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// "GO" is said when the clock reaches 200 ticks, once: a scramble that holds the clock there does not
// say it again on every tick.
TEST_F(Zarn, GoIsSaidOnceThoughTheClockStandsAt200) {
    board.game->activeTicks = 199;
    board.game->UpdateTick();
    ASSERT_EQ(board.game->activeTicks, 200);
    board.zarn->scrambleTicks = 50;
    for (int i = 0; i < 5; ++i)
        board.game->UpdateTick();
    EXPECT_EQ(board.game->activeTicks, 200);
    EXPECT_EQ(std::count(app.voices.begin(), app.voices.end(), SOUND_VOICE_GO), 1);
}

struct SliceCase {
    const char* name;
    bool bonusOwned, bonusApplied, ziroRareru;
    int left;
    int slice;
};

class SliceTable : public Zarn, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(SliceTable, PointsGoToTheSliceOfTheClock) {
    const SliceCase& c = GetParam();
    board.game->boostsMask = c.bonusOwned ? 1 : 0;
    board.zarn->bonusTimeApplied = c.bonusApplied;
    board.zarn->ziroRareru = c.ziroRareru;
    board.game->activeTicks = ActiveFor(c.left, board.game->GetTimeLimit());
    EXPECT_EQ(board.zarn->GetStatSliceIndex(), c.slice);
    board.game->speedMatchCount = 7;
    board.AddPoints(600, 200, 10, Color::White, -1, true, true, -1);
    EXPECT_EQ(board.zarn->pointsBreakdown[c.slice], 50);
    EXPECT_EQ(board.zarn->speedBonusBreakdown[c.slice], 7);
    EXPECT_EQ(board.zarn->lastSpeedBonusTotal, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliceTable,
                         ::testing::Values(SliceCase{"FirstSeconds", false, false, false, 6000, 12},
                                           SliceCase{"BeforeTheStart", false, false, false, 6000, 12},
                                           SliceCase{"Middle", false, false, false, 3001, 7},
                                           SliceCase{"LastFive", false, false, false, 500, 1},
                                           SliceCase{"LastTick", false, false, false, 1, 1},
                                           SliceCase{"FirstSecondsWithBonus", true, false, false, 6000, 13},
                                           SliceCase{"LastTickBeforeBonus", true, false, false, 1, 2},
                                           SliceCase{"BonusSeconds", true, true, false, 500, 1},
                                           SliceCase{"AfterTimeUp", false, false, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The mode record ---

TEST_F(Zarn, TheModeRecordRoundTripsThroughTheSaveState) {
    board.game->boostsMask = 0x1B;
    board.zarn->boostsUsed = 0x0A;
    board.zarn->lastSpeedBonusTotal = 42;
    for (int i = 0; i < 14; ++i) {
        board.zarn->pointsBreakdown[i] = 1000 * i + 1;
        board.zarn->speedBonusBreakdown[i] = 10 * i + 2;
    }
    board.zarn->multiplierGemThreshold = -3;
    board.zarn->multiplierGemAllowed = false;
    board.game->multiplier = 3;
    board.zarn->multiplierTimes = {58, 31};
    board.zarn->multiplierColors = {6, 2};
    board.zarn->scrambleTicks = 120;
    board.zarn->lastMultiplierGemTick = 4321;
    board.zarn->lastCoinTick = 1234;
    Buffer state;
    ASSERT_TRUE(board.game->WriteSaveState(state));
    ZarnBoard copy;
    ASSERT_TRUE(copy.game->ReadSaveState(state, false));
    EXPECT_EQ(copy.game->boostsMask, 0x1B);
    EXPECT_EQ(copy.zarn->boostsUsed, 0x0Au);
    EXPECT_EQ(copy.zarn->lastSpeedBonusTotal, 42);
    EXPECT_TRUE(
        std::equal(copy.zarn->pointsBreakdown, copy.zarn->pointsBreakdown + 14, board.zarn->pointsBreakdown));
    EXPECT_TRUE(std::equal(copy.zarn->speedBonusBreakdown, copy.zarn->speedBonusBreakdown + 14,
                           board.zarn->speedBonusBreakdown));
    EXPECT_EQ(copy.zarn->multiplierGemThreshold, -3);
    EXPECT_FALSE(copy.zarn->multiplierGemAllowed);
    EXPECT_EQ(copy.zarn->multiplierTimes, board.zarn->multiplierTimes);
    EXPECT_EQ(copy.zarn->multiplierColors, board.zarn->multiplierColors);
    EXPECT_EQ(copy.zarn->scrambleTicks, 120);
    EXPECT_EQ(copy.zarn->lastMultiplierGemTick, 4321);
    EXPECT_EQ(copy.zarn->lastCoinTick, 1234);
    Buffer again;
    ASSERT_TRUE(copy.game->WriteSaveState(again));
    EXPECT_EQ(StreamBytes(again), StreamBytes(state));
}

TEST_F(Zarn, AModeRecordOfMultiplierOneHoldsNoPairsAndItsExactBytes) {
    board.game->boostsMask = 0x11;
    board.zarn->scrambleTicks = 9;
    board.zarn->lastCoinTick = 77;
    board.zarn->multiplierGemThreshold = 20;
    Buffer record;
    board.game->WriteModeState(record);
    Bytes expected;
    expected.I32(0x11).I32(0).I32(0);
    for (int i = 0; i < 14; ++i)
        expected.I32(0).I32(0);
    expected.I16(20).U8(1).I32(1).U8(0).I32(9).I32(0).I32(77).I32(9);
    // The closing phase: not begun.
    expected.U8(0).I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(StreamBytes(record), expected.v);
}

// A game saved after its time ran out comes back in its closing phase, which goes on where it stood
// (no second "TIME UP"); a record written before the phase was kept reads it as not begun.
TEST_F(Zarn, AGameSavedAfterTimeUpComesBackInItsClosingPhase) {
    Set(1, 1, "r*");
    board.game->activeTicks = ActiveFor(0);
    board.game->timeUp = true;
    board.game->score = 4321;
    board.game->GameOver(true);
    board.zarn->endTicks = 40;
    board.zarn->endCoinDelay = 12;
    ASSERT_TRUE(board.zarn->ziroRareru);
    Buffer state;
    ASSERT_TRUE(board.game->WriteSaveState(state));

    Buffer record;
    board.game->WriteModeState(record);
    const std::vector<uint8_t> bytes = StreamBytes(record);
    Bytes closing;
    closing.U8(3).I32(40).I32(1).I32(4321).I32(12);
    ASSERT_GE(bytes.size(), closing.v.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(closing.v.size()), bytes.end()),
              closing.v);

    ZarnBoard copy;
    ASSERT_TRUE(copy.game->ReadSaveState(state, false));
    EXPECT_TRUE(copy.game->timeUp);
    EXPECT_TRUE(copy.zarn->ziroRareru);
    EXPECT_EQ(copy.zarn->endTicks, 40);
    EXPECT_EQ(copy.zarn->ziroRareruGems, 1);
    EXPECT_EQ(copy.zarn->scoreAtTimeUp, 4321);
    EXPECT_EQ(copy.zarn->endCoinDelay, 12);
    const size_t voices = app.voices.size();
    copy.game->GameOver(true);
    EXPECT_EQ(app.voices.size(), voices) << "the time-up voice is not heard again";

    // The same state cut back to the items an older record ends with.
    std::vector<uint8_t> older = StreamBytes(state);
    older.resize(older.size() - closing.v.size());
    Buffer olderState = BufferOf(older);
    ZarnBoard before;
    before.game->timeUp = true;
    before.zarn->endTicks = 99;
    ASSERT_TRUE(before.game->ReadSaveState(olderState, false));
    EXPECT_FALSE(before.game->timeUp);
    EXPECT_FALSE(before.zarn->ziroRareru);
    EXPECT_EQ(before.zarn->endTicks, 0);
}

TEST_F(Zarn, ACorruptMultiplierReadsAtMostSevenPairsAndAShortRecordReadsZeros) {
    Bytes bytes;
    bytes.I32(0).I32(0).I32(0);
    for (int i = 0; i < 14; ++i)
        bytes.I32(0).I32(0);
    bytes.I16(20).U8(1).I32(1000000).U8(0).I32(5);
    for (int k = 0; k < 30; ++k)
        bytes.I16(k).U8(k);
    Buffer corrupt = BufferOf(bytes.v);
    board.game->ReadModeState(corrupt);
    EXPECT_EQ(board.zarn->multiplierTimes.size(), 7u);
    EXPECT_EQ(board.zarn->multiplierColors.size(), 7u);
    // The bytes after the seventh pair are read as the last three items.
    EXPECT_EQ(board.zarn->lastMultiplierGemTick, 0x08070007);

    Bytes shortRecord;
    shortRecord.I32(3).I32(1);
    Buffer cut = BufferOf(shortRecord.v);
    board.game->ReadModeState(cut);
    EXPECT_EQ(board.game->boostsMask, 3);
    EXPECT_EQ(board.zarn->boostsUsed, 1u);
    EXPECT_EQ(board.zarn->scrambleTicks, 0);
    EXPECT_TRUE(board.zarn->multiplierTimes.empty());
}

// --- Boosts ---

TEST_F(Zarn, EveryBoostOwnedPlacesItsGemsOnTheFirstRefillAndIsConsumedOnce) {
    for (int& c : app.profile.offlineBoostGames)
        c = 2;
    ZarnBoard owned;
    EXPECT_EQ(owned.game->boostsMask, 0x1F);
    owned.game->ResetGameState();
    owned.NewGame();
    Piece* detonator = owned.game->GetPieceAt(7, 0);
    Piece* scrambler = owned.game->GetPieceAt(7, 7);
    ASSERT_TRUE(detonator && scrambler);
    for (auto [gem, kind] : {std::pair{detonator, KIND_DETONATOR}, {scrambler, KIND_SCRAMBLER}}) {
        EXPECT_TRUE(gem->kind & kind);
        EXPECT_EQ(gem->colour, -1);
        EXPECT_FALSE(gem->canSwap);
    }
    int multipliers = 0, mysteries = 0;
    for (Piece* gem : owned.game->grid) {
        if (gem->kind == KIND_MULTIPLIER) {
            ++multipliers;
            EXPECT_LT(gem->row, 4);
        }
        if (gem->kind & KIND_MYSTERY) ++mysteries;
    }
    EXPECT_EQ(multipliers, 1);
    EXPECT_EQ(mysteries, 1);
    EXPECT_EQ(owned.zarn->boostsUsed, 0x1Fu);
    for (int c : app.profile.offlineBoostGames)
        EXPECT_EQ(c, 1);
    EXPECT_FALSE(owned.zarn->boostGemsPending);
}

TEST_F(Zarn, OnlyTheFreeMultiplierChangesOneGemToExactlyAMultiplierGem) {
    app.profile.offlineBoostGames[Boost::FreeMultiplier] = 1;
    ZarnBoard owned;
    owned.game->ResetGameState();
    owned.NewGame();
    int changed = 0;
    for (Piece* gem : owned.game->grid)
        if (gem->kind != 0) {
            ++changed;
            EXPECT_EQ(gem->kind, static_cast<uint32_t>(KIND_MULTIPLIER));
        }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(app.profile.offlineBoostGames[Boost::FreeMultiplier], 0);
}

TEST_F(Zarn, SignedInTheBoostsComeFromTheAccountAndAreReportedThere) {
    app.social.mLoggedIn = true;
    app.social.mBoostCounts[Boost::Scrambler] = 3;
    app.social.mHighScore = -1;
    app.profile.offlineBoostGames[Boost::Detonator] = 1;
    ZarnBoard online;
    EXPECT_EQ(online.game->boostsMask, 1 << Boost::Scrambler);
    EXPECT_EQ(online.bestScoreAtStart, 0);
    online.zarn->UseBoost(Boost::Scrambler);
    online.zarn->UseBoost(Boost::Detonator);
    EXPECT_EQ(app.social.boostsUsed, std::vector<int>{Boost::Scrambler});
    EXPECT_EQ(app.profile.offlineBoostGames[Boost::Detonator], 1);
}

TEST_F(Zarn, CoinsAreDrawnForGemsOfTheCoinColourOnlyAfterTheGapAndNeverAfterTimeUp) {
    std::vector<Piece*> fresh = {board.game->GetPieceAt(0, 0), board.game->GetPieceAt(0, 1),
                                 board.game->GetPieceAt(0, 2)};
    for (Piece* p : fresh) {
        p->colour = 1;
        p->kind = 0;
    }
    board.zarn->boostGemsPending = false;
    auto draws = [&]() {
        std::string before = board.game->random.SaveState();
        board.game->PrepareNewPieces(fresh);
        return before != board.game->random.SaveState();
    };
    board.game->activeTicks = 999;
    EXPECT_FALSE(draws());
    board.zarn->ziroRareru = true;
    board.game->activeTicks = 5000;
    EXPECT_FALSE(draws());
    board.zarn->ziroRareru = false;
    // A gem that already carries a flag is drawn for but never becomes a coin.
    fresh[0]->kind = KIND_DIVUR_ADAZ;
    fresh.resize(1);
    EXPECT_TRUE(draws());
    EXPECT_EQ(fresh[0]->kind, static_cast<uint32_t>(KIND_DIVUR_ADAZ));
    fresh = {board.game->GetPieceAt(0, 1), board.game->GetPieceAt(0, 2)};
    for (int i = 0; i < 64 && board.zarn->lastCoinTick == 0; ++i)
        board.game->PrepareNewPieces(fresh);
    ASSERT_EQ(board.zarn->lastCoinTick, 5000);
    int coins = 0;
    for (Piece* p : fresh)
        if (p->kind == KIND_COIN) {
            ++coins;
            EXPECT_EQ(p->coinValue, 3);
        }
    EXPECT_EQ(coins, 1);
}

struct MultiplierCase {
    const char* name;
    int multiplier;
    bool gemOnBoard;
    int gems;
    int lastMade;
    bool wanted;
};

class MultiplierTable : public Zarn, public ::testing::WithParamInterface<MultiplierCase> {};

TEST_P(MultiplierTable, AMultiplierGemComesOfALargeMove) {
    const MultiplierCase& c = GetParam();
    board.game->multiplier = c.multiplier;
    if (c.gemOnBoard) board.game->GetPieceAt(2, 2)->kind = KIND_MULTIPLIER;
    board.zarn->multiplierGemThreshold = 20;
    board.game->activeTicks = 3000;
    board.zarn->lastMultiplierGemTick = c.lastMade;
    Move(c.gems);
    std::vector<Piece*> none;
    EXPECT_EQ(board.game->WantsMultiplierGem(none), c.wanted);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiplierTable,
                         ::testing::Values(MultiplierCase{"Eleven", 1, false, 11, 0, false},
                                           MultiplierCase{"Twelve", 1, false, 12, 0, true},
                                           MultiplierCase{"TwelveTooSoon", 1, false, 12, 2100, false},
                                           MultiplierCase{"TwelveAfterTheGap", 1, false, 12, 2000, true},
                                           MultiplierCase{"SevenAndAGem", 7, true, 30, 0, false},
                                           MultiplierCase{"ThresholdMet", 2, false, 20, 2900, true},
                                           MultiplierCase{"ThresholdMissed", 2, false, 19, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Detonator and Scrambler ---

struct DetonatorCase {
    const char* name;
    int coinCol;
    int first, second;
};

class DetonatorTable : public Zarn, public ::testing::WithParamInterface<DetonatorCase> {};

TEST_P(DetonatorTable, TheDetonatorSetsOffEverySpecialGemInBoardOrder) {
    const DetonatorCase& c = GetParam();
    Set(2, 3, "r*");
    Set(5, 3, "g*");
    Set(c.coinCol, 3, "w$");
    Set(0, 7, "D");
    board.game->idleTicks = 5;
    int coinsBefore = board.game->gameStats[Stat::Coins];
    Piece* detonator = board.game->GetPieceAt(7, 0);
    EXPECT_TRUE(board.game->RequestSwap(detonator, 7, 0, false, true));
    EXPECT_EQ(board.game->GetPieceAt(3, 2)->destroyCountdown, c.first);
    EXPECT_EQ(board.game->GetPieceAt(3, 5)->destroyCountdown, c.second);
    EXPECT_GT(board.game->gameStats[Stat::Coins], coinsBefore);
    EXPECT_FALSE(board.game->GetPieceAt(3, c.coinCol)->kind & KIND_COIN);
    EXPECT_EQ(board.game->GetPieceAt(7, 0), nullptr);
    EXPECT_EQ(app.CountSound(SOUND_DETONATE_SUCCEED), 1);
    EXPECT_EQ(CommandsOf(SplitCommandStream(board.game->commandStream), 20).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetonatorTable,
                         ::testing::Values(DetonatorCase{"CoinFirst", 0, 26, 51},
                                           DetonatorCase{"CoinLast", 7, 1, 26}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Zarn, ADetonatorWithNothingToSetOffFailsAndStays) {
    Set(0, 7, "D");
    Piece* detonator = board.game->GetPieceAt(7, 0);
    EXPECT_TRUE(board.game->RequestSwap(detonator, 7, 0, false, true));
    EXPECT_EQ(board.game->GetPieceAt(7, 0), detonator);
    EXPECT_EQ(app.CountSound(SOUND_DETONATE_FAIL), 1);
    EXPECT_EQ(board.game->moveRecords.size(), 1u);
}

TEST_F(Zarn, TheScramblerScramblesTwiceThenIsGone) {
    Set(7, 7, "S");
    board.game->idleTicks = 5;
    Piece* scrambler = board.game->GetPieceAt(7, 7);
    EXPECT_TRUE(board.game->RequestSwap(scrambler, 7, 7, false, true));
    EXPECT_EQ(board.zarn->scrambleTicks, 200);
    EXPECT_TRUE(board.game->IsPaused());
    EXPECT_FALSE(board.game->IsSettled());
    EXPECT_EQ(board.game->GetPieceAt(7, 7), scrambler);
    // A second press before the pause has fallen below 150 is refused.
    board.zarn->scrambleTicks = 150;
    std::vector<std::string> before = BoardPicture(*board.game);
    EXPECT_TRUE(board.game->RequestSwap(scrambler, 7, 7, false, true));
    EXPECT_EQ(app.CountSound(SOUND_BADMOVE), 1);
    EXPECT_EQ(board.game->scrambleCount, 1);
    board.zarn->scrambleTicks = 149;
    for (Piece* g : board.game->grid)
        if (g) g->moveCurve.SetFixed(0);
    EXPECT_TRUE(board.game->RequestSwap(scrambler, 7, 7, false, true));
    EXPECT_EQ(board.game->GetPieceAt(7, 7), nullptr);
    EXPECT_EQ(board.game->scrambleCount, 0);
    auto scrambles = CommandsOf(SplitCommandStream(board.game->commandStream), 21);
    ASSERT_EQ(scrambles.size(), 2u);
    EXPECT_EQ(scrambles[0].args[0], 63);
}

TEST_F(Zarn, TheScramblerRefusesABoardNeverAtRestOrWithTooFewGems) {
    Set(7, 7, "S");
    Piece* scrambler = board.game->GetPieceAt(7, 7);
    board.game->idleTicks = 0;
    EXPECT_TRUE(board.game->RequestSwap(scrambler, 7, 7, false, true));
    board.game->idleTicks = 5;
    std::vector<std::string> few(8, ". . . . . . . .");
    few[0] = "r g b r g b r g";
    few[7] = ". . . . . . . S";
    SetBoardPicture(*board.game, few);
    EXPECT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(7, 7), 7, 7, false, true));
    EXPECT_EQ(app.CountSound(SOUND_BADMOVE), 2);
    EXPECT_EQ(board.zarn->scrambleTicks, 0);
    EXPECT_EQ(board.game->scrambleCount, 2);
}

// --- Playback ---

// A played-back match without a special gem shrinks its gems away over the stream's removal curves: a match
// with a swapped gem over the quick one, any other over the 30-tick one, on this board as on the base board.
TEST_F(Zarn, APlayedMatchShrinksItsGemsOverTheStreamsRemovalCurves) {
    const struct {
        int flags;
        const char* curve;
    } cases[] = {
        {0, "b+1,1.22,0.033333,1,#+Kx      uw*7u   ,~###"},
        {2, "b+1,1.2,0.333333,1,#+Ky         ~~###"},
    };
    for (const auto& c : cases) {
        ZarnBoard player;
        SetBoardPicture(*player.game, NoMovePicture());
        Bytes stream;
        stream.U8(2).U8(c.flags).U8(3).U8(0).U8(0).U8(1).U8(0).U8(2).U8(0); // cells 0, 1, 2, nothing made
        player.game->commandStream.WriteBytes(stream.v.data(), static_cast<int>(stream.v.size()));
        player.game->streamPlayback = player.game->replaying = true;
        const float pace = player.game->GetSwapSpeedFactor();
        player.PlaybackTick();
        CurvedVal expected;
        expected.SetDefinition(c.curve);
        expected.mStep *= pace;
        expected.Step();
        for (int cell = 0; cell < 3; ++cell) {
            Piece* gem = player.game->grid[cell];
            ASSERT_NE(gem, nullptr) << c.flags;
            EXPECT_DOUBLE_EQ(gem->scaleCurve.mStep, expected.mStep) << c.flags << " cell " << cell;
            EXPECT_DOUBLE_EQ(gem->scaleCurve.GetValue(), expected.GetValue()) << c.flags << " cell " << cell;
        }
    }
}

// A played-back match whose set made a special gem draws its plain gems into it, whether or not a
// Varo Rade fires in the set.
TEST_F(Zarn, APlayedMatchDrawsItsGemsIntoItsSpecialGemWhereAVaroRadeFiresToo) {
    for (int flags : {2, 2 | 8}) {
        ZarnBoard player;
        SetBoardPicture(*player.game, NoMovePicture());
        Bytes stream;
        stream.U8(2).U8(flags).U8(3).U8(0).U8(0).U8(1).U8(1).U8(2).U8(0); // cells 0, 1, 2; 1 a Divur Adaz
        player.game->commandStream.WriteBytes(stream.v.data(), static_cast<int>(stream.v.size()));
        player.game->streamPlayback = player.game->replaying = true;
        player.PlaybackTick();
        ASSERT_TRUE(player.game->grid[1]->kind & KIND_DIVUR_ADAZ) << flags;
        for (int cell : {0, 2}) {
            Piece* gem = player.game->grid[cell];
            EXPECT_EQ(gem->destCol, 1) << flags << " cell " << cell;
            EXPECT_EQ(gem->destRow, 0) << flags << " cell " << cell;
            EXPECT_TRUE(gem->moveCurve.IsActive()) << flags << " cell " << cell;
        }
    }
}

// In stream playback a tick is the stream's: of the timed game's own steps of a tick only the end coins'
// countdown runs (the bonus seconds at the last tick of the clock, the scramble's countdown do not).
TEST_F(Zarn, AStreamTickRunsOnlyTheEndCoinsCountdownOfTheTimedGamesSteps) {
    board.game->streamPlayback = board.game->replaying = true;
    board.game->boostsMask = 1;
    board.game->ticksLeftShown = 1;
    board.zarn->endCoinDelay = 5;
    board.zarn->scrambleTicks = 5;
    board.game->Tick();
    EXPECT_FALSE(board.zarn->bonusTimeApplied);
    EXPECT_EQ(std::count(app.voices.begin(), app.voices.end(), SOUND_VOICE_BONUSSECONDS), 0);
    EXPECT_EQ(board.zarn->endCoinDelay, 4);
    EXPECT_EQ(board.zarn->scrambleTicks, 5);
}

// --- Time up and the closing phase ---

TEST_F(Zarn, SpecialGemsAtTimeUpGoOffAt175_200And225) {
    Set(1, 1, "r*");
    Set(4, 2, "g+");
    Set(6, 5, "bx");
    board.game->GameOver(true);
    EXPECT_TRUE(board.zarn->ziroRareru);
    EXPECT_EQ(board.game->GetPieceAt(1, 1)->destroyCountdown, 175);
    EXPECT_EQ(board.game->GetPieceAt(2, 4)->destroyCountdown, 200);
    EXPECT_EQ(board.game->GetPieceAt(5, 6)->destroyCountdown, 225);
    EXPECT_EQ(board.zarn->ziroRareruGems, 3);
    EXPECT_EQ(board.game->gameOverTicks, 0);
    // Gems that cascades make later are scheduled 25 ticks apart from the next call.
    board.zarn->endTicks = 300;
    board.game->GetPieceAt(1, 1)->destroyCountdown = 0;
    board.game->GameOver(true);
    EXPECT_EQ(board.game->GetPieceAt(1, 1)->destroyCountdown, 25);
    EXPECT_EQ(board.game->GetPieceAt(2, 4)->destroyCountdown, 50);
}

TEST_F(Zarn, CoinsAtTimeUpAreCashedAt170And185ThenTheGameEnds) {
    Set(1, 1, "r$");
    Set(5, 6, "w$");
    board.game->timeUp = true;
    std::vector<int> cashedAt;
    for (int tick = 0; tick < 400 && board.game->gameOverTicks == 0; ++tick) {
        int before = board.game->gameStats[Stat::Coins];
        board.game->GameOver(true);
        if (board.game->gameStats[Stat::Coins] != before) cashedAt.push_back(tick);
        if (board.zarn->endCoinDelay > 0) --board.zarn->endCoinDelay;
        if (board.zarn->ziroRareru) ++board.zarn->endTicks;
    }
    EXPECT_EQ(cashedAt, (std::vector<int>{170, 185}));
    EXPECT_EQ(board.game->gameOverTicks, 1);
    EXPECT_EQ(board.game->score, 0);
    EXPECT_FALSE(board.game->GetPieceAt(1, 1)->kind & KIND_COIN);
}

struct PayoutCase {
    const char* name;
    int multiplier, score;
    int coins;
    std::vector<std::string> shown;
};

class PayoutTable : public Zarn, public ::testing::WithParamInterface<PayoutCase> {};

TEST_P(PayoutTable, TheMultiplierIsPaidInCoinsStepByStep) {
    const PayoutCase& c = GetParam();
    board.game->multiplier = c.multiplier;
    board.game->score = c.score;
    board.zarn->ziroRareru = true;
    board.game->timeUp = true;
    board.zarn->FinishGame();
    EXPECT_EQ(board.game->gameOverTicks, 1);
    EXPECT_EQ(board.zarn->multiplierCoins, c.coins);
    int coinsBefore = app.profile.stats[Stat::Coins];
    std::vector<std::string> shown;
    // Each "x m" rises from the multiplier's place (240, 260) at 1.6 art pixels a tick: one update
    // after it appears it stands at 258.4.
    std::vector<float> firstRise;
    for (int i = 0; i < 1000; ++i) {
        const size_t before = board.pointsManager->texts.size();
        board.UpdateCoinCountUp();
        const std::vector<Points*> made(board.pointsManager->texts.begin() + before,
                                        board.pointsManager->texts.end());
        for (Points* p : made)
            shown.push_back(WStringToString(p->text));
        board.pointsManager->Update();
        for (Points* p : made)
            firstRise.push_back(p->y);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(firstRise, std::vector<float>(c.shown.size(), 260.0f - 1.6f));
    EXPECT_EQ(app.profile.stats[Stat::Coins] - coinsBefore, c.coins);
    EXPECT_EQ(board.game->multiplier, c.coins ? 0 : c.multiplier);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayoutTable,
    ::testing::Values(PayoutCase{"FourAndFiftyThousand", 4, 50000, 400, {"x4", "x3", "x2", "x1"}},
                      PayoutCase{"BelowAThousand", 4, 999, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Statistics ---

struct EndStatsCase {
    const char* name;
    bool finished;
    int score;
    bool hint, badMove;
    int perfectAfter, luckyAfter, finishedAfter;
};

class EndStatsTable : public Zarn, public ::testing::WithParamInterface<EndStatsCase> {};

TEST_P(EndStatsTable, TheStreaksFollowTheGame) {
    const EndStatsCase& c = GetParam();
    app.profile.perfectGameStreak = 3;
    app.profile.luckyStreak = 2;
    app.profile.gamesFinished = 10;
    // The awards, which restart streaks, stay out of this table.
    delete board.badges;
    board.badges = nullptr;
    board.game->gameOverTicks = c.finished ? 1 : 0;
    board.game->score = c.score;
    board.zarn->hintUsed = c.hint;
    board.zarn->badMoveMade = c.badMove;
    board.UpdateEndStats();
    EXPECT_EQ(app.profile.perfectGameStreak, c.perfectAfter);
    EXPECT_EQ(app.profile.luckyStreak, c.luckyAfter);
    EXPECT_EQ(app.profile.gamesFinished, c.finishedAfter);
    EXPECT_EQ(LogText(app), "Name,Level,Minutes\r\n");
    EXPECT_FALSE(board.rankUpPending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndStatsTable,
    ::testing::Values(EndStatsCase{"LeftAfterABadMove", false, 5000, false, true, 0, 0, 10},
                      EndStatsCase{"LeftClean", false, 5000, false, false, 3, 0, 10},
                      EndStatsCase{"FinishedAtExactlyAThousand", true, 1000, false, false, 3, 0, 11},
                      EndStatsCase{"FinishedPerfect", true, 60000, false, false, 4, 3, 11},
                      EndStatsCase{"FinishedWithAHint", true, 60000, true, false, 0, 3, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Zarn, ARankRiseIsLoggedAndShownAsTheRankBar) {
    app.profile.offlineLifetimePoints = 800000;
    app.profile.stats[Stat::SecondsPlayed] = 600;
    board.game->gameOverTicks = 1;
    board.UpdateEndStats();
    EXPECT_EQ(app.profile.offlineRank, 2);
    EXPECT_TRUE(board.rankUpPending);
    EXPECT_EQ(LogText(app), "Name,Level,Minutes\r\nRANK,2,10\r\n");

    // From 200 end-wait ticks the rank bar opens, and at the next update the badges open over it; while
    // the bar is open the board's update goes no further and the end wait stands still. The bar's OK
    // button (200) closes it through the board.
    app.mWidgetManager->AddWidget(&board);
    board.endWaitTicks = 200;
    board.badgePending = true;
    board.Update();
    ASSERT_NE(app.GetDialog(RankBarWidget::kDialogId), nullptr);
    EXPECT_EQ(app.GetDialog(BadgeAwardDialog::kDialogId), nullptr);
    EXPECT_FALSE(board.rankUpPending);
    board.Update();
    ASSERT_NE(app.GetDialog(BadgeAwardDialog::kDialogId), nullptr);
    EXPECT_NE(app.GetDialog(RankBarWidget::kDialogId), nullptr);
    EXPECT_FALSE(board.badgePending);
    board.coinCountUp = 1;
    board.Update();
    EXPECT_EQ(board.endWaitTicks, 200);
    board.ButtonDepress(RankBarWidget::kOkButtonId);
    EXPECT_EQ(app.GetDialog(RankBarWidget::kDialogId), nullptr);
    EXPECT_EQ(app.CountSound(SOUND_BUTTON_RELEASE), 1);
    board.Update();
    EXPECT_EQ(board.endWaitTicks, 200) << "the badges are still open";
    app.KillDialog(BadgeAwardDialog::kDialogId);
    board.Update();
    EXPECT_EQ(board.endWaitTicks, 201);
    app.mWidgetManager->RemoveWidget(&board);
}

TEST_F(Zarn, WithSpeedyAtItsTopLevelNothingIsCounted) {
    app.profile.badgeLevels[Badge::Speedy] = 4;
    board.game->speedLevel = 9;
    board.game->EndSpeedChain();
    EXPECT_EQ(board.game->gameStats[Stat::SpeedChains], 0);
    app.profile.badgeLevels[Badge::Speedy] = 0;
    board.game->speedLevel = 9;
    board.game->EndSpeedChain();
    EXPECT_EQ(board.game->gameStats[Stat::SpeedChains], 1);
    EXPECT_EQ(app.profile.stats[Stat::SpeedChains], 1);
}

// A long-lived or edited profile may hold a counter at the end of its range: what a game adds to it
// stops there, as the game's own counts do, instead of wrapping (which the sanitizer tree stops at).
TEST_F(Zarn, CountersAtTheEndOfTheirRangeStayThere) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    Profile& p = app.profile;
    // The awards, which restart streaks and use up speed chains, stay out of this.
    delete board.badges;
    board.badges = nullptr;
    Piece* coin = board.game->GetPieceAt(3, 3);
    ASSERT_NE(coin, nullptr);
    const struct {
        const char* what;
        std::vector<int32_t*> counters;
        std::function<void()> add;
    } cases[] = {
        {"a statistic",
         {&p.stats[Stat::GemsCleared], &board.game->gameStats[Stat::GemsCleared]},
         [&] { board.game->AddStat(Stat::GemsCleared, 7, -1, true); }},
        {"a coin gem's coins",
         {&p.stats[Stat::Coins], &board.game->gameStats[Stat::Coins]},
         [&] { board.game->CollectCoin(coin); }},
        {"the closing coins",
         {&p.stats[Stat::Coins], &board.game->gameStats[Stat::Coins]},
         [&] { board.zarn->CashMultiplierCoins(100); }},
        {"a speed chain",
         {&p.stats[Stat::SpeedChains], &board.game->gameStats[Stat::SpeedChains]},
         [&] {
             board.game->speedLevel = 9;
             board.game->EndSpeedChain();
         }},
        {"a finished game",
         {&p.gamesFinished, &p.gamesOver100k, &p.luckyStreak, &p.perfectGameStreak},
         [&] {
             board.game->gameOverTicks = 1;
             board.game->score = 200000;
             board.UpdateEndStats();
         }},
    };
    for (const auto& c : cases) {
        for (int32_t* counter : c.counters)
            *counter = kMax;
        c.add();
        for (int32_t* counter : c.counters)
            EXPECT_EQ(*counter, kMax) << c.what;
    }
    // The lifetime points are 64 bits wide, and end there too.
    p.offlineLifetimePoints = std::numeric_limits<int64_t>::max() - 5;
    board.game->score = 200000;
    board.game->EndGame();
    EXPECT_EQ(p.offlineLifetimePoints, std::numeric_limits<int64_t>::max());
}

TEST_F(Zarn, LeavingInMidGameReportsAnAbortedGameOnce) {
    app.social.mLoggedIn = true;
    app.profile.luckyStreak = 4;
    app.mWidgetManager->AddWidget(&board);
    app.mWidgetManager->RemoveWidget(&board);
    EXPECT_EQ(app.social.gamesAborted, 1);
    EXPECT_EQ(app.profile.luckyStreak, 0);
    board.game->gameOverTicks = 5;
    app.mWidgetManager->AddWidget(&board);
    app.mWidgetManager->RemoveWidget(&board);
    EXPECT_EQ(app.social.gamesAborted, 1);
}

// --- Presentation ---

TEST_F(Zarn, TheBoostIconsTakeTheSlotsInOrderAndAskForTheirTooltips) {
    board.game->boostsMask = (1 << Boost::FreeMultiplier) | (1 << Boost::Scrambler);
    app.mWidgetManager->AddWidget(&board);
    // The second slot's top-left is (185, 295); its icon is 110 wide by default.
    app.mWidgetManager->mLastMouseX = 200;
    app.mWidgetManager->mLastMouseY = 300;
    board.UpdateTooltips();
    ASSERT_EQ(app.tooltips.requests.size(), 1u);
    const RequestedTooltip& t = app.tooltips.requests[0];
    EXPECT_EQ(t.title, L"Scrambler");
    EXPECT_EQ(t.body, L"^FFAACC^Scrambles all gems on the board.");
    EXPECT_EQ(t.width, 280);
    EXPECT_EQ(t.direction, 2);
    EXPECT_EQ(t.delay, 10);
    EXPECT_EQ(t.anchor.mX, 185 + 110 - 32);
    EXPECT_EQ(t.anchor.mY, 295 + 55);
    app.mWidgetManager->RemoveWidget(&board);
}

TEST_F(Zarn, TwoMilestonesInOneUpdatePlayOneVoiceAndNoneInTheLastSeconds) {
    board.game->activeTicks = ActiveFor(3000);
    board.game->scoreShown = board.game->score = 60000;
    board.UpdateMusicAndMilestones(0);
    EXPECT_EQ(board.lastMilestone, 0);
    EXPECT_EQ(std::count(app.voices.begin(), app.voices.end(), SOUND_VOICE_25K), 1);
    EXPECT_EQ(std::count(app.voices.begin(), app.voices.end(), SOUND_VOICE_50K), 0);
    EXPECT_TRUE(board.milestoneCurve.IsActive());
    board.game->activeTicks = ActiveFor(600);
    board.game->scoreShown = board.game->score = 80000;
    board.milestoneCurve.SetFixed(-1);
    board.UpdateMusicAndMilestones(2);
    EXPECT_EQ(board.lastMilestone, 0);
    EXPECT_FALSE(board.milestoneCurve.IsActive());
    EXPECT_EQ(ZarnBoard::GetMilestoneIndex(500000), 15);
    EXPECT_EQ(ZarnBoard::GetMilestoneIndex(24999), 0);
}

TEST_F(Zarn, AnnouncementsOnlyWithMoreThanSixSecondsLeftOrTheLastTick) {
    for (auto [left, announced] : {std::pair{601, true}, {600, false}, {2, false}, {1, true}}) {
        board.complementIndex[0] = -1;
        board.game->activeTicks = ActiveFor(left);
        board.Announce(1);
        EXPECT_EQ(board.complementIndex[0] == 1, announced) << left;
    }
}

// --- Pausing ---

enum class PauseCause { Player, FocusLost, MenuDialog, RestartQuestion };

struct PauseCase {
    const char* name;
    PauseCause cause;
};

class PauseTable : public Zarn, public ::testing::WithParamInterface<PauseCase> {
protected:
    PauseTable() {
        // Mid-game on a board with moves, whatever the pause does to the drawing.
        SetBoardPicture(*board.game,
                        {"r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
                         "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"});
        board.game->activeTicks = ActiveFor(3000);
        app.mWidgetManager->AddWidget(&board);
    }
    ~PauseTable() override {
        Hold(false);
        app.mWidgetManager->RemoveWidget(&board);
    }
    void Hold(bool on) {
        switch (GetParam().cause) {
        case PauseCause::Player:
            board.game->inputPaused = on;
            break;
        case PauseCause::FocusLost:
            app.mHasFocus = !on;
            break;
        case PauseCause::MenuDialog:
        case PauseCause::RestartQuestion: {
            const int id = GetParam().cause == PauseCause::MenuDialog ? 21 : 22;
            if (on && !app.GetDialog(id))
                app.AddDialog(id, new Quor3Dialog(nullptr, nullptr, id, true, L"MENU", L"", L"", 0));
            else if (!on && app.GetDialog(id))
                app.KillDialog(id);
            break;
        }
        }
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            board.Update();
    }
};

// The clock runs on while the board darkens to three quarters (22 ticks at 0.035 a tick), then stands
// still however long the pause lasts, and runs again once the pause is over.
TEST_P(PauseTable, TheClockStandsStillWhilePausedAndRunsAgainAfter) {
    Updates(10);
    ASSERT_EQ(board.game->GetTicksLeft(), 2990);
    Hold(true);
    Updates(30);
    const int held = board.game->GetTicksLeft();
    EXPECT_EQ(held, 2990 - 21);
    EXPECT_GE(board.game->pauseFade, 0.75f);
    Updates(1000);
    EXPECT_EQ(board.game->GetTicksLeft(), held);
    EXPECT_FLOAT_EQ(board.game->pauseFade, 1.0f);
    EXPECT_FLOAT_EQ(board.game->pauseTextFade, 1.0f);
    Hold(false);
    Updates(100);
    EXPECT_EQ(board.game->GetTicksLeft(), held - 100);
    EXPECT_FLOAT_EQ(board.game->pauseFade, 0.0f);
}

// The closing phase is not held by anything that pauses the game: its bonus runs to the end.
TEST_P(PauseTable, TheClosingPhaseRunsThroughAPause) {
    board.game->activeTicks = ActiveFor(0);
    board.game->timeUp = true;
    board.game->GameOver(true);
    ASSERT_TRUE(board.zarn->ziroRareru);
    Hold(true);
    const int ticks = board.game->tickCount, active = board.game->activeTicks, end = board.zarn->endTicks;
    Updates(100);
    EXPECT_EQ(board.game->pauseFade, 0.0f);
    EXPECT_GT(board.game->tickCount, ticks + 50);
    EXPECT_GT(board.game->activeTicks, active + 50);
    EXPECT_GT(board.zarn->endTicks, end + 50);
}

INSTANTIATE_TEST_SUITE_P(Causes, PauseTable,
                         ::testing::Values(PauseCase{"Player", PauseCause::Player},
                                           PauseCase{"FocusLost", PauseCause::FocusLost},
                                           PauseCase{"MenuDialog", PauseCause::MenuDialog},
                                           PauseCase{"RestartQuestion", PauseCause::RestartQuestion}),
                         [](const auto& info) { return std::string(info.param.name); });

// The hint button alone, its normal cel half-transparent white (a second drawing over the first
// would show), on a board in the widget tree drawn over opaque black.
class ZarnButtons : public ::testing::Test {
protected:
    ZarnButtons() {
        hint.Create(3 * kCel, 20);
        std::fill(hint.GetBits(), hint.GetBits() + kCel * 20 * 3, 0x80FFFFFFu);
        IMAGE_INGAMEUI_HINT_BUTTON_ZARN = &hint;
        board = std::make_unique<ZarnBoard>();
        board->Resize(0, 0, 1920, 1200);
        app.mWidgetManager->AddWidget(board.get());
    }
    ~ZarnButtons() override {
        board->game->gameOverTicks = 1; // nothing to save
        app.mWidgetManager->RemoveWidget(board.get());
        board.reset();
        IMAGE_INGAMEUI_HINT_BUTTON_ZARN = nullptr;
    }
    // The colour at (x, 5) of a frame drawn by the widget tree.
    uint32_t Frame(int x) {
        MemoryImage shot;
        shot.Create(1920, 1200);
        Graphics g(&shot);
        g.SetColor(Color(0, 0, 0));
        g.FillRect(0, 0, 1920, 1200);
        app.mWidgetManager->DrawAllTo(&g);
        return shot.GetBits()[5 * 1920 + x];
    }
    static constexpr int kCel = 240;
    TestGameApp app;
    MemoryImage hint;
    std::unique_ptr<ZarnBoard> board;
};

TEST_F(ZarnButtons, TheButtonsSlideAwayWithTheirPanelAndAreDrawnOnce) {
    // The button's place, 160 art pixels left of its (unset) layout position: (-160, 0) at art 1200.
    MemoryImage once;
    once.Create(1920, 1200);
    Graphics g(&once);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, 1920, 1200);
    g.SetColor(Color::White);
    g.DrawImageSrc(Rect(0, 0, kCel, 20), &hint, -160, 0);
    const uint32_t drawnOnce = once.GetBits()[5 * 1920 + 10];
    g.DrawImageSrc(Rect(0, 0, kCel, 20), &hint, -160, 0);
    ASSERT_NE(once.GetBits()[5 * 1920 + 10], drawnOnce);
    const uint32_t black = 0xFF000000u;

    ASSERT_EQ(board->hintButton->mX, -160);
    EXPECT_EQ(Frame(10), drawnOnce);
    EXPECT_EQ(Frame(79), drawnOnce);

    // A tenth of the slide moves the panel and the button 70 pixels to the left.
    board->boardSlide.SetFixed(0.1);
    board->Update();
    EXPECT_EQ(board->hintButton->mX, -230);
    EXPECT_EQ(Frame(5), drawnOnce);
    EXPECT_EQ(Frame(10), black);

    // The game is over and the board has slid away: nothing of the button stays on the screen.
    board->game->gameOverTicks = 1;
    board->boardSlide.SetFixed(1);
    board->Update();
    EXPECT_EQ(board->hintButton->mX, -860);
    EXPECT_EQ(Frame(5), black);
    EXPECT_EQ(Frame(79), black);
}

TEST_F(ZarnButtons, AHintHoldsTheHintButtonForTwoAndAHalfSecondsAndNotTheMenu) {
    board->SetButtonsDisabled(false);
    board->ButtonDepress(0);
    EXPECT_EQ(board->game->buttonLockTicks, 250);
    EXPECT_TRUE(board->hintButton->mDisabled);
    EXPECT_FALSE(board->menuButton->mDisabled);
    // A tip's replay in the meantime disables every button; its end leaves the hint held.
    board->SetButtonsDisabled(true);
    board->SetButtonsDisabled(false);
    EXPECT_TRUE(board->hintButton->mDisabled);
    for (int tick = 1; tick < 250; ++tick)
        board->game->UpdateTick();
    EXPECT_TRUE(board->hintButton->mDisabled);
    board->game->UpdateTick();
    EXPECT_EQ(board->game->buttonLockTicks, 0);
    EXPECT_FALSE(board->hintButton->mDisabled);
    // Disabled buttons stay so when the lock runs out.
    board->ButtonDepress(0);
    board->SetButtonsDisabled(true);
    for (int tick = 0; tick < 250; ++tick)
        board->game->UpdateTick();
    EXPECT_TRUE(board->hintButton->mDisabled);
}

// HINT clicked through the widget manager, then again 2.0 s (200 updates of the running game) later: the
// second click meets the held button and gives no second hint; once 2.5 s have passed a click gives one.
TEST_F(ZarnButtons, HintClickedTwiceTwoSecondsApartGivesOneHint) {
    // One tick per update, as in a program's first game (the pace is the process's, and a board of another
    // test may have left it slowed).
    playbackSpeed = 1.0f;
    // Every tip seen: a special gem the random board makes holds no clock for its tip.
    board->game->tipsSeenMask = ~0u;
    board->game->startCountdown = 1; // the game starts at the next update and frees its buttons
    app.UpdateOnce();
    ASSERT_FALSE(board->hintButton->mDisabled);
    ASSERT_EQ(board->game->pauseFade, 0.0f);
    const Point at = board->hintButton->GetAbsPos();
    auto click = [&] {
        app.mWidgetManager->MouseMove(at.mX + 200, at.mY + 10);
        app.mWidgetManager->MouseDown(at.mX + 200, at.mY + 10, 1);
        app.mWidgetManager->MouseUp(at.mX + 200, at.mY + 10, 1);
    };
    auto run = [&](int updates) {
        for (int i = 0; i < updates; ++i)
            app.UpdateOnce();
    };
    click();
    ASSERT_EQ(board->game->buttonLockTicks, 250) << "the first click gives a hint";
    run(200);
    EXPECT_EQ(board->game->buttonLockTicks, 50);
    click();
    EXPECT_EQ(board->game->buttonLockTicks, 50) << "no second hint 2.0 s later";
    run(50);
    EXPECT_FALSE(board->hintButton->mDisabled);
    click();
    EXPECT_EQ(board->game->buttonLockTicks, 250) << "2.5 s later a click gives one";
}

// A font that keeps what is written with it.
class RecordingFont : public Font {
public:
    explicit RecordingFont(std::vector<std::string>& log) : mLog(log) {}
    void DrawString(Graphics*, int x, int y, const std::wstring& text, const Color& color,
                    const Rect&) override {
        mLog.push_back(WStringToString(text) + "@" + std::to_string(x) + "," + std::to_string(y) + "/" +
                       std::to_string(color.mAlpha));
    }
    int StringWidth(const std::wstring&) override { return 0; }
    Font* Duplicate() override { return new RecordingFont(mLog); }
    std::vector<std::string>& mLog;
};

class ZarnDraw : public Zarn {
protected:
    ZarnDraw()
        : target(1920, 1200), g(&target), speedText(texts), speedScore(texts), speedBonus(texts),
          scoreFont(texts) {
        multiplierIcon.Create(110, 110);
        scramblerIcon.Create(100, 100);
        IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER = &multiplierIcon;
        IMAGE_BOOST_ICON_UI_SCRAMBLE = &scramblerIcon;
        FONT_SPEED_TEXT = &speedText;
        FONT_SPEED_SCORE = &speedScore;
        FONT_SPEED_BONUS = &speedBonus;
        FONT_SCORE = &scoreFont;
        board.game->boostCurve.SetFixed(0);
    }
    ~ZarnDraw() override {
        IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER = IMAGE_BOOST_ICON_UI_SCRAMBLE = nullptr;
        FONT_SPEED_TEXT = FONT_SPEED_SCORE = FONT_SPEED_BONUS = FONT_SCORE = nullptr;
    }
    Testing::RecordingImage target;
    Graphics g;
    std::vector<std::string> texts;
    RecordingFont speedText, speedScore, speedBonus, scoreFont;
    MemoryImage multiplierIcon, scramblerIcon;
};

TEST_F(ZarnDraw, OwnedBoostIconsTakeTheSlotsInIndexOrder) {
    board.game->boostsMask = (1 << Boost::FreeMultiplier) | (1 << Boost::Scrambler);
    board.DrawScorePanel(&g);
    std::vector<std::string> blts;
    for (const std::string& c : target.mCalls)
        if (c.rfind("Blt(", 0) == 0) blts.push_back(c);
    ASSERT_EQ(blts.size(), 2u);
    EXPECT_EQ(blts[0].substr(0, 11), "Blt(85,275)");
    EXPECT_NE(blts[0].find("110"), std::string::npos);
    EXPECT_EQ(blts[1].substr(0, 12), "Blt(185,295)");
    EXPECT_NE(blts[1].find("100"), std::string::npos);
}

TEST_F(ZarnDraw, TheHighScorePanelAndTheNewBestScore) {
    board.bestScoreAtStart = 0;
    board.DrawSidePanels(&g);
    EXPECT_TRUE(texts.empty());
    board.bestScoreAtStart = 40000;
    board.game->score = 40000;
    board.DrawSidePanels(&g);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "HIGH SCORE@240,640/255");
    EXPECT_EQ(texts[1], "40,000@240,680/255");
    texts.clear();
    board.game->score = 40001;
    board.game->scoreShown = 100;
    board.DrawSidePanels(&g);
    EXPECT_EQ(texts, std::vector<std::string>{"NEW BEST SCORE@240,660/255"});
}

TEST_F(ZarnDraw, TheMedalShowsTheNextMilestoneOrMax) {
    board.milestoneCurve.SetFixed(0);
    board.lastMilestone = 0;
    board.DrawMilestoneMedal(&g);
    board.lastMilestone = 14;
    board.DrawMilestoneMedal(&g);
    EXPECT_EQ(texts, (std::vector<std::string>{"Next 50k@240,570/255", "MAX@240,570/255"}));
    texts.clear();
    board.milestoneCurve.SetFixed(-1);
    board.DrawMilestoneMedal(&g);
    EXPECT_TRUE(texts.empty());
}

TEST_F(ZarnDraw, TheClosingPhaseBannerReplacesTheTimer) {
    board.zarn->ziroRareru = true;
    board.zarn->ziroRareruGems = 2;
    board.DrawTimer(&g);
    EXPECT_EQ(texts, std::vector<std::string>{"ZIRO RARERU@1036,1153/255"});
    texts.clear();
    board.game->gameOverTicks = 55;
    board.DrawTimer(&g);
    EXPECT_EQ(texts, std::vector<std::string>{"ZIRO RARERU@1036,1153/127"});
}

} // namespace

} // namespace Sorvan::Test
