#include "framework/core/MersenneTwister.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Board.h"
#include "tests/support/game/RecordedGame.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace Sorvan::Test {

namespace {

bool SameBytes(const Buffer& a, const Buffer& b) {
    return a.GetDataLen() == b.GetDataLen() &&
           std::memcmp(a.GetDataPtr(), b.GetDataPtr(), static_cast<size_t>(a.GetDataLen())) == 0;
}

// Notes what the board holds at the moment the tip replay hands the game back.
class TipBoard : public BotBoard {
public:
    void SetButtonsDisabled(bool on) override {
        BotBoard::SetButtonsDisabled(on);
        if (on || !watching) return;
        watching = false;
        returned = true;
        WriteSaveState(stateOnReturn);
        maskOnReturn = tipsSeenMask;
        tipsOnReturn = tipQueue.size();
        streamOnReturn = commandStream.GetDataLen();
        swapsOnReturn = wholeGame.queuedSwaps.size();
        checksOnReturn = wholeGame.checks.size();
    }

    bool watching = false;
    bool returned = false;
    Buffer stateOnReturn;
    uint32_t maskOnReturn = 0;
    size_t tipsOnReturn = 0;
    int streamOnReturn = 0;
    size_t swapsOnReturn = 0, checksOnReturn = 0;
};

// A tip's REPLAY shows the move again tick for tick and returns to the game exactly where it stood,
// leaving nothing of the replay in the game's record.
TEST(TipReplay, ShowsTheMoveAgainAndReturnsExactly) {
    TestGameApp app;
    playbackSpeed = 1.0f;
    uint32_t seed = 2; // a game whose first tip is shown
    SeedRand(seed);
    auto* board = new TipBoard();
    board->levels = false; // its stream is played back at the end
    board->Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(board);
    app.mBoard = board;
    board->ResetGameState();
    board->NewGame();
    BoardBot bot(seed ^ 0x5bd1e995u);

    std::map<int, std::string> hashes;
    int pressedAt = -1;
    Buffer stateBefore;
    uint32_t maskBefore = 0;
    size_t tipsBefore = 0;
    int streamBefore = 0;
    size_t swapsBefore = 0, checksBefore = 0;
    int replayedTicks = 0, lastTick = -1, tipsDuringReplay = 0;
    bool differs = false;
    for (int update = 0; update < 30000 && !board->gameOverWaitEnded && !differs; ++update) {
        bool offered = app.GetDialog(18) && !board->tipQueue.empty();
        if (pressedAt < 0 && offered && board->tipQueue.front().replayPoint.initialState.GetDataLen() > 0) {
            pressedAt = board->mUpdateCnt;
            ASSERT_TRUE(board->WriteSaveState(stateBefore));
            maskBefore = board->tipsSeenMask;
            tipsBefore = board->tipQueue.size();
            streamBefore = board->commandStream.GetDataLen();
            swapsBefore = board->wholeGame.queuedSwaps.size();
            checksBefore = board->wholeGame.checks.size();
            app.KillDialog(18);
            board->watching = true;
            board->StartReplay(board->tipQueue.front().replayPoint);
        } else if (board->replaying) {
            if (offered) {
                board->DialogButtonDepress(18, 1000);
                ++tipsDuringReplay;
            }
        } else {
            bot.Act(*board);
        }
        app.UpdateOnce();
        if (board->mUpdateCnt == lastTick) continue;
        lastTick = board->mUpdateCnt;
        if (board->replaying && board->tipReplayStarted) {
            if (board->mUpdateCnt <= pressedAt) {
                auto it = hashes.find(board->mUpdateCnt);
                differs = it == hashes.end() || it->second != BoardHash(*board);
                EXPECT_FALSE(differs) << "replayed tick " << board->mUpdateCnt;
                ++replayedTicks;
            }
        } else if (pressedAt < 0) {
            hashes[board->mUpdateCnt] = BoardHash(*board);
        }
    }
    ASSERT_GE(pressedAt, 0) << "no tip was offered";
    ASSERT_TRUE(board->returned);
    EXPECT_GT(replayedTicks, 20);
    EXPECT_GE(tipsDuringReplay, 1) << "the same tip stops the replay";
    EXPECT_TRUE(SameBytes(board->stateOnReturn, stateBefore));
    EXPECT_EQ(board->maskOnReturn, maskBefore);
    EXPECT_EQ(board->tipsOnReturn, tipsBefore);
    EXPECT_EQ(board->streamOnReturn, streamBefore);
    EXPECT_EQ(board->swapsOnReturn, swapsBefore);
    EXPECT_EQ(board->checksOnReturn, checksBefore);
    EXPECT_FALSE(board->replaying);
    EXPECT_TRUE(board->gameOverWaitEnded);

    // The game's stream still plays back to where the game ended.
    Buffer blob;
    ASSERT_TRUE(board->WriteReplayBlob(blob));
    GridPicture final = PictureOf(*board);
    RemoveBoard(app, board);
    BotBoard* playback = AddBoard(app);
    playback->watchingWebReplay = true;
    ASSERT_TRUE(playback->LoadReplayBlob(blob));
    RunUpdates(app, *playback, 20000, [](BotBoard& b) { return !b.replaying; });
    EXPECT_FALSE(playback->desync);
    EXPECT_TRUE(PictureOf(*playback) == final);
    RemoveBoard(app, playback);
}

} // namespace

} // namespace Sorvan::Test
