#include "framework/core/PathUtils.h"
#include "game/board/Board.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

// What the board asks of the application through the host the application installs.

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kOneMove = OneMovePicture();

TEST(DebugMoveFiles, AreWrittenIntoTheApplicationDataFolderOnlyWhenAskedFor) {
    Testing::ScratchFolder folder;
    std::string before = GetAppDataFolder();
    SetAppDataFolder(folder.Path());
    TestGameApp app;
    for (bool wanted : {false, true}) {
        app.mBoolProperties["DebugMoveFiles"] = wanted;
        BotBoard board;
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game, kOneMove);
        ASSERT_TRUE(board.game->RequestSwap(board.game->GetPieceAt(0, 2), 0, 3, false, true));
        EXPECT_EQ(folder.Exists("debug.sav"), wanted);
        EXPECT_EQ(folder.Exists("debug_wholegame.rpl"), wanted);
    }
    SetAppDataFolder(before);
}

} // namespace

} // namespace Sorvan::Test
