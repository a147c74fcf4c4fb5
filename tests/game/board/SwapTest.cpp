#include "game/board/Board.h"
#include "tests/support/game/BoardPicture.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kOneMove = OneMovePicture();

class Swaps : public ::testing::Test {
protected:
    Swaps() {
        playbackSpeed = 1.0f;
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game, kOneMove);
    }
    BotBoard board;
};

TEST_F(Swaps, CountersCatchUp) {
    board.game->score = 100;
    board.game->scoreShown = 101;
    board.game->tickCount = 4;
    board.UpdateCounters();
    EXPECT_EQ(board.game->scoreShown, 99);
    board.game->tickCount = 8;
    board.UpdateCounters();
    EXPECT_EQ(board.game->scoreShown, 100);
}

} // namespace

} // namespace Sorvan::Test
