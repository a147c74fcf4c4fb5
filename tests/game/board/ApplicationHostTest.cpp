#include "framework/core/PathUtils.h"
#include "game/board/Effects.h"
#include "game/board/ZarnBoard.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

// What the board asks of the application through the host the application installs.

namespace Sorvan::Test {

namespace {

// A played move leaves its state and the game so far in the data folder, and the game's end leaves
// its replay there. With the folder read-only the writes fail and the game goes on as if they had not
// been asked for.
TEST(DeveloperFiles, AMoveAndAGameEndWriteThemAndAFailedWriteCostsNothing) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        Testing::ScratchFolder folder;
        const std::string before = GetAppDataFolder();
        const auto play = [&] {
            SetAppDataFolder(folder.Path());
            if (readOnly && ::chmod(folder.Path().c_str(), 0555) != 0) return false;
            TestGameApp app;
            ZarnBoard board;
            board.game->tipsSeenMask = ~0u;
            SetBoardPicture(*board.game, OneMovePicture());
            bool moved = board.game->RequestSwap(board.game->GetPieceAt(0, 2), 0, 3, false, true);
            bool swapping = board.game->swapAnims.size() == 1;
            board.zarn->score = 5000;
            board.zarn->timeUp = board.zarn->ziroRareru = true;
            board.zarn->FinishGame();
            bool ended = board.game->gameOverTicks == 1;
            Buffer state = board.game->stateAtMove;
            SetAppDataFolder(before);
            bool written = folder.Exists("debug.sav") && folder.Exists("debug_wholegame.rpl") &&
                           folder.Exists("debug.rpl");
            bool asMoved = folder.Read("debug.sav") ==
                           std::string(reinterpret_cast<const char*>(state.GetDataPtr()), state.GetDataLen());
            return moved && swapping && ended &&
                   (readOnly ? !folder.Exists("debug.sav") && !written : written && asMoved);
        };
        EXPECT_TRUE(Testing::AsOrdinaryUser(folder.Path(), play));
        ::chmod(folder.Path().c_str(), 0755);
    }
}

// A board going away hands the effects below its gems, which are no child of its own, to the
// application's deferred deletion, as it does its other widgets.
TEST(BoardGone, ItsEffectsBelowTheGemsGoToTheDeferredDeletion) {
    TestGameApp app;
    auto* board = new ZarnBoard;
    Widget* below = board->effectsBelow;
    delete board;
    EXPECT_EQ(std::count_if(app.mDeferredDeletes.begin(), app.mDeferredDeletes.end(),
                            [&](const auto& entry) { return entry.second == below; }),
              1);
}

} // namespace

} // namespace Sorvan::Test
