#include "framework/anim/AnimHost.h"
#include "framework/core/PathUtils.h"
#include "game/board/Board.h"
#include "game/boardgame/SaveStateIO.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/StreamCommands.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace Sorvan::Test {

namespace {

// A piece record of a gem with a new gem's fields but its id, place, colour and kind.
Bytes& NewGem(Bytes& e, int id, float x, float y, int colour, uint32_t kind) {
    e.I32(id).F32(x).F32(y).I32(0).F32(0);
    e.U8(1).F64(1.0).U8(1).F64(1.0).U8(0); // scale and alpha constant 1, selection unset
    e.F32(0).U8(0).U8(0).U8(1).U8(0).U8(1).U8(0);
    e.I16(0).I32(-1).I32(-1).I32(-1);
    e.U8(0);                 // move curve unset
    e.U8(0).U8(0);           // destination cell
    e.I32(0).I32(-1).I32(0); // match, swap and fall ticks
    e.U8(0xFF).U8(static_cast<uint8_t>(colour)).I32(kind);
    e.I16(0).U8(0).U8(0).I16(0);
    return e.Zeros(9 * 4);
}

std::vector<uint8_t> StateOf(Board& board) {
    Buffer out;
    EXPECT_TRUE(board.game->WriteSaveState(out));
    return StreamBytes(out);
}

// Two gems, a swap sliding one into the other, the move it started and one queued swap, at tick 5.
class SmallBoard : public ::testing::Test {
protected:
    void SetUp() override {
        anim.mUpdateCount = 1000;
        board.game->ResetGameState();
        board.game->tickCount = 5;
        a = new Piece(*board.game);
        a->col = 2, a->row = 3;
        a->x = 780, a->y = 459;
        a->colour = 4;
        board.game->grid[3 * 8 + 2] = a;
        b = new Piece(*board.game);
        b->col = 3, b->row = 3;
        b->x = 908, b->y = 459;
        b->colour = 1;
        b->kind = KIND_DIVUR_ADAZ;
        board.game->grid[3 * 8 + 3] = b;
        SwapAnim swap;
        swap.pieceA = a;
        swap.pieceB = b;
        swap.dCol = 1;
        swap.progress.SetDefinition("b+-1,1,0.05,1,~###         ~####");
        swap.progress.mPosition = 0.25;
        board.game->swapAnims.push_back(swap);
        MoveRecord move;
        move.tick = 4;
        move.pieceId = a->id;
        move.row = 3, move.col = 3;
        move.moveNumber = 7;
        move.stats[Stat::Moves] = 1;
        board.game->moveRecords.push_back(move);
        board.game->swapQueue.push_back({4, a->id, 3, 3, false, true});
    }

    TestGameApp app;
    SimpleAnimHost anim;
    BotBoard board;
    Piece* a = nullptr;
    Piece* b = nullptr;
};

TEST_F(SmallBoard, WritesTheLaidOutBytes) {
    Bytes e;
    e.I32(37803).I32(11).I32(1).I32(5);
    for (int cell = 0; cell < 64; ++cell) {
        e.U8(cell == 26 || cell == 27 ? 1 : 0);
        if (cell == 26) NewGem(e, 1, 780, 459, 4, 0);
        if (cell == 27) NewGem(e, 2, 908, 459, 1, KIND_DIVUR_ADAZ);
    }
    for (int i = 0; i < 8; ++i)
        e.F32(0);
    for (int i = 0; i < 8; ++i)
        e.I32(-1);
    e.Str(board.game->random.SaveState());
    // The swap: ids, offsets, a full curve (its points, mode, type, step, values, elapsed updates, last
    // and previous value, range, six flags, previous position and position), an unset curve, flags.
    e.I16(1).I32(1).I32(2).U8(1).U8(0);
    e.U8(2).Str("~###         ~####").U8(0).U8(6);
    e.F64(static_cast<float>(0.05)).F64(-1).F64(1).I32(0);
    e.F64(0).F64(0).F64(0).F64(1).U8(0).U8(0).U8(0).U8(0).U8(1).U8(0).F64(0).F64(0.25); // '+': a spline
    e.U8(0).U8(1).U8(0).U8(0);
    e.I16(1).I32(4).I32(1).U8(3).U8(3).I32(7);
    for (int s = 0; s < Stat::Count; ++s)
        e.I32(s == Stat::Moves ? 1 : 0);
    e.I32(1).I32(4).I32(1).U8(3).U8(3).U8(0).U8(1);
    for (int s = 0; s < Stat::Count; ++s)
        e.I32(0);
    e.I32(0).I32(0).F32(0).I32(0).I16(0).I16(1).I32(0);               // score .. next match group
    e.I32(0).I32(0).I32(2).I32(0).I32(0).I32(-1000).I32(1000).I32(0); // settle delay .. speed matches
    e.U8(1).F64(1.0);                                                 // pace
    e.I32(0).F32(0).I16(0);                                           // Zurazod Aduvo's timer, mode text
    e.U8(0).U8(0).U8(1).F64(1.0).F32(50).I32(0);                      // speed-bonus curves, decay, total
    e.F32(0).I32(0).I32(0).I32(0);                                    // speed bar and levels
    e.Zeros(5).U8(0).U8(3).F32(0).U8(0).I16(-1); // colour sequence, game-over wait, boost curve, last colour
    e.I32(1).Str("ZarnRozovi").I32(0);           // the whole game: nothing recorded yet
    e.I32(3);
    std::vector<uint8_t> got = StateOf(board);
    ASSERT_EQ(got.size(), e.v.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], e.v[i]) << "byte " << i;
}

TEST_F(SmallBoard, ReadsIntoAFreshBoardAndWritesTheSameBytes) {
    std::vector<uint8_t> state = StateOf(board);
    BotBoard fresh;
    Buffer in = BufferOf(state);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_EQ(StateOf(fresh), state);
    ASSERT_EQ(fresh.game->swapAnims.size(), 1u);
    EXPECT_EQ(fresh.game->swapAnims[0].pieceA, fresh.game->grid[26]);
    EXPECT_EQ(fresh.game->swapAnims[0].pieceB, fresh.game->grid[27]);
    EXPECT_FALSE(fresh.game->swapAnims[0].finished);
    EXPECT_EQ(fresh.game->nextPieceId, 3);
    EXPECT_EQ(fresh.game->moveRecords[0].snapshot.GetDataLen(), 0);
}

// The game-over wait is the float after the colour sequence's length; a damaged one counts as none.
TEST_F(SmallBoard, TheGameOverWaitComesBack) {
    std::vector<uint8_t> running = StateOf(board);
    board.game->gameOverTicks = 123;
    std::vector<uint8_t> ended = StateOf(board);
    ASSERT_EQ(ended.size(), running.size());
    // After it: the boost curve (unset), the last colour, the whole game and the next gem id.
    const size_t at = ended.size() - (1 + 2 + 20 + 4) - 4;
    const float wait = 123;
    EXPECT_EQ(std::memcmp(&ended[at], &wait, 4), 0);
    for (size_t i = 0; i < ended.size(); ++i)
        if (i < at || i >= at + 4) {
            ASSERT_EQ(ended[i], running[i]) << "byte " << i;
        }

    BotBoard fresh;
    Buffer in = BufferOf(ended);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_EQ(fresh.game->gameOverTicks, 123);
    EXPECT_EQ(StateOf(fresh), ended);

    for (float damaged : {-5.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        std::memcpy(&ended[at], &damaged, 4);
        Buffer bad = BufferOf(ended);
        BotBoard other;
        other.game->gameOverTicks = 7;
        ASSERT_TRUE(other.game->ReadSaveState(bad, false));
        EXPECT_EQ(other.game->gameOverTicks, 0) << damaged;
    }
}

TEST_F(SmallBoard, TickZeroCarriesNoWholeGame) {
    board.game->tickCount = 0;
    std::vector<uint8_t> state = StateOf(board);
    board.game->tickCount = 5;
    EXPECT_EQ(StateOf(board).size(), state.size() + 4 + 12 + 4);
    BotBoard fresh;
    fresh.game->wholeGame.queuedSwaps.push_back({});
    Buffer in = BufferOf(state);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_TRUE(fresh.game->wholeGame.queuedSwaps.empty());
}

TEST_F(SmallBoard, CurvesComeBackAsWritten) {
    a->alphaCurve.SetFixed(0.1);
    a->moveCurve.SetDefinition("b30,1,0.01,1,~###         ~####"); // time-driven
    std::vector<uint8_t> state = StateOf(board);
    BotBoard fresh;
    anim.mUpdateCount = 1300; // read later: the curve has run the same time
    Buffer in = BufferOf(state);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_EQ(fresh.game->grid[26]->alphaCurve.GetValue(), 0.1);
    EXPECT_TRUE(fresh.game->grid[26]->moveCurve.mTimeDriven);
    EXPECT_EQ(anim.mUpdateCount - fresh.game->grid[26]->moveCurve.mStartUpdate,
              1000 - a->moveCurve.mStartUpdate);
    EXPECT_EQ(StateOf(fresh), state);
}

// The counter wraps: a curve started at its far end, or a state naming such a start, reads and
// writes back without overflow.
TEST_F(SmallBoard, CurveStartsAtTheCounterEndsComeBack) {
    a->moveCurve.SetDefinition("b30,1,0.01,1,~###         ~####");
    a->moveCurve.mStartUpdate = std::numeric_limits<int32_t>::min();
    std::vector<uint8_t> state = StateOf(board);
    BotBoard fresh;
    anim.mUpdateCount = 1300;
    Buffer in = BufferOf(state);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_EQ(StateOf(fresh), state);
}

TEST_F(SmallBoard, OlderVersionsRead) {
    board.game->coinsAtStart = 40;
    board.game->speedBar = 0.5f;
    board.game->scrambleCount = 1;
    for (int version : {9, 10}) {
        Buffer old;
        ASSERT_TRUE(board.game->WriteSaveStateVersion(old, version));
        BotBoard fresh;
        fresh.game->coinsAtStart = 7;
        fresh.game->coinsShown = 9;
        fresh.game->speedBar = 0.25f;
        ASSERT_TRUE(fresh.game->ReadSaveState(old, false)) << version;
        EXPECT_EQ(fresh.game->coinsAtStart, 7) << "only version 11 carries the coins";
        EXPECT_EQ(fresh.game->coinsShown, 9) << "nor sets the coins shown from them";
        EXPECT_EQ(fresh.game->speedBar, version == 10 ? 0.5f : 0.25f);
        EXPECT_EQ(fresh.game->scrambleCount, version == 10 ? 1 : 2);
        EXPECT_EQ(fresh.game->grid[27]->kind, static_cast<uint32_t>(KIND_DIVUR_ADAZ));
    }
}

// A refused state leaves the board exactly as it was.
TEST_F(SmallBoard, RefusedStatesChangeNothing) {
    std::vector<uint8_t> good = StateOf(board);
    BotBoard target;
    Buffer in = BufferOf(good);
    ASSERT_TRUE(target.game->ReadSaveState(in, false));
    target.game->grid[26]->colour = 6; // differs from the good state
    std::vector<uint8_t> before = StateOf(target);

    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> s = good;
        for (int i = 0; i < 4; ++i)
            s[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return s;
    };
    // The second gem's id follows the first gem's record and its presence byte.
    Bytes one;
    NewGem(one, 1, 0, 0, 0, 0);
    size_t secondId = 16 + 26 + 1 + one.v.size() + 1;
    ASSERT_EQ(good[secondId], 2);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"magic", patched(0, 37804)}, {"version 12", patched(4, 12)},         {"version 8", patched(4, 8)},
        {"format", patched(8, 2)},    {"duplicate id", patched(secondId, 1)},
    };
    for (size_t n = 0; n < good.size(); ++n)
        cases.push_back(
            {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n))});
    for (const auto& [what, bytes] : cases) {
        Buffer bad = BufferOf(bytes);
        EXPECT_FALSE(target.game->ReadSaveState(bad, false)) << what << " " << bytes.size();
        ASSERT_EQ(StateOf(target), before) << what << " " << bytes.size();
    }
}

// A swap record naming a gem the state lacks is dropped rather than kept with a missing gem.
TEST_F(SmallBoard, SwapsOfUnknownGemsAreDropped) {
    board.game->swapAnims[0].pieceB = nullptr;
    std::vector<uint8_t> state = StateOf(board);
    std::string generator = board.game->random.SaveState();
    // The swap count follows the cells, the column fields and the generator.
    Bytes one;
    NewGem(one, 1, 0, 0, 0, 0);
    size_t at = 16 + 64 + 2 * one.v.size() + 64 + 2 + generator.size();
    ASSERT_EQ(state[at], 1);
    state[at + 2] = 99; // piece A's id
    BotBoard fresh;
    Buffer in = BufferOf(state);
    ASSERT_TRUE(fresh.game->ReadSaveState(in, false));
    EXPECT_TRUE(fresh.game->swapAnims.empty());
}

// A board with a saved-game name writes its game there, and the next board resumes it.
TEST(SavedGame, ANewGameResumesTheSavedOne) {
    Testing::ScratchFolder folder;
    std::string previousFolder = GetAppDataFolder();
    SetAppDataFolder(folder.Path());
    struct SavingBoard : BotBoard {
        std::wstring GetSavedGameName() override { return L"game.sav"; }
    };
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    SeedRand(3);
    SavingBoard first;
    first.game->ResetGameState();
    first.NewGame();
    for (int i = 0; i < 300; ++i)
        first.Update();
    ASSERT_TRUE(first.SaveGame());
    ASSERT_TRUE(folder.Exists("game.sav"));
    std::vector<uint8_t> saved = StateOf(first);

    app.mFreshBoard = false;
    SavingBoard second;
    second.game->ResetGameState();
    second.NewGame();
    EXPECT_EQ(StateOf(second), saved);

    folder.WriteFile("game.sav", "not a game");
    SavingBoard third;
    EXPECT_FALSE(third.LoadSavedGame());
    EXPECT_TRUE(third.DeleteSavedGame());
    EXPECT_FALSE(folder.Exists("game.sav"));
    EXPECT_FALSE(third.DeleteSavedGame());
    EXPECT_FALSE(BotBoard().SaveGame()) << "no name, no file";
    SetAppDataFolder(previousFolder);
}

// States of a whole bot game: a sample of truncations of each is refused without a trace.
TEST(SaveState, TruncatedGameStatesAreRefused) {
    const RecordedGame& game = RecordedBotGame(1, false);
    BotBoard target;
    std::vector<uint8_t> before = StateOf(target);
    for (size_t i = 0; i < game.states.size(); i += 20) {
        std::vector<uint8_t> bytes = StreamBytes(game.states[i].second);
        for (size_t n = 0; n < bytes.size(); n += 97) {
            Buffer cut = BufferOf(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
            ASSERT_FALSE(target.game->ReadSaveState(cut, false)) << n;
        }
    }
    EXPECT_EQ(StateOf(target), before);
}

} // namespace

} // namespace Sorvan::Test
