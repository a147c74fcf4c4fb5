#include "game/boardgame/BoardGame.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const std::vector<std::string>& kStuck = NoMovePicture();

class Refill : public ::testing::Test {
protected:
    LoneGame board;
};

TEST_F(Refill, MoveFinderOrderAndTheVevozizizaMove) {
    SetBoardPicture(board, {"r r b r g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
                            "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "y y b y g b g b"});
    int move[4];
    ASSERT_TRUE(board.FindMove(move, false, nullptr));
    EXPECT_EQ(std::vector<int>(move, move + 4), (std::vector<int>{2, 0, 3, 0}));
    ASSERT_TRUE(board.FindMove(move, true, nullptr));
    EXPECT_EQ(std::vector<int>(move, move + 4), (std::vector<int>{2, 7, 3, 7}));
    // Only a Vevoziziza next to any gem remains a move.
    std::vector<std::string> stuck = kStuck;
    stuck[4] = "w g r w V r w g";
    SetBoardPicture(board, stuck);
    ASSERT_TRUE(board.FindMove(move, false, nullptr));
    EXPECT_EQ(std::vector<int>(move, move + 4), (std::vector<int>{4, 4, 5, 4}));
}

// Pictures with one move at most (the stripes of NoMovePicture, and a few gems of other colours): the
// move is the cell the line forms in, then the cell of the gem that moves into it (col, row each), and
// both orders of search find the same one.
struct MoveCase {
    const char* name;
    std::vector<std::string> picture;
    CellPos involving; // {-1, -1}: any move
    std::vector<int> move;
};

const std::vector<std::string> kVertical = {
    "r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r y g r", "r w g r w y r w", "w g r w y r w g",
};
const std::vector<std::string>& kMiddle = SingleMovePicture();
const std::vector<std::string> kVevozizizaInTheCorner = {
    "r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "V . r w g r w g",
};

const MoveCase kMoveCases[] = {
    {"AGemMovesIntoTheEndOfAColumn", kVertical, {-1, -1}, {5, 7, 4, 7}},
    {"AGemMovesIntoTheMiddleOfARow", kMiddle, {-1, -1}, {2, 3, 2, 4}},
    {"NoGemSlidesIntoAnEmptyCell",
     {"y y . y w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
      "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
     {-1, -1},
     {}},
    {"AMysteryGemEndsTheLine",
     {"r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r y? g y w g r w", "w g y w g r w g",
      "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
     {-1, -1},
     {}},
    {"AVevozizizaSwapsWithItsOnlyNeighbour", kVevozizizaInTheCorner, {-1, -1}, {0, 7, 0, 6}},
    {"AVevozizizaBetweenEmptyCellsHasNoMove",
     {"V . g r w g r w", ". g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
      "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
     {-1, -1},
     {}},
    {"InvolvingAGemOfTheLine", kMiddle, {3, 1}, {2, 3, 2, 4}},
    {"InvolvingTheGemThatMovesIn", kMiddle, {4, 2}, {2, 3, 2, 4}},
    {"NotInvolvingTheGemThatMovesOut", kMiddle, {3, 2}, {}},
    {"NotInvolvingAGemElsewhere", kMiddle, {7, 7}, {}},
    {"InvolvingTheVevozizizasPartner", kVevozizizaInTheCorner, {6, 0}, {0, 7, 0, 6}},
    {"InvolvingTheVevozizizaItself", kVevozizizaInTheCorner, {7, 0}, {0, 7, 0, 6}},
    {"NotInvolvingAGemBesideNoVevoziziza", kVevozizizaInTheCorner, {3, 3}, {}},
};

class MoveTable : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTable, FindMove) {
    const MoveCase& c = GetParam();
    LoneGame game;
    SetBoardPicture(game, c.picture);
    ASSERT_FALSE(game.HasMatch());
    const Piece* involving =
        c.involving.row < 0 ? nullptr : game.GetPieceAt(c.involving.row, c.involving.col);
    ASSERT_EQ(involving == nullptr, c.involving.row < 0);
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom up" : "top down");
        int move[4] = {-1, -1, -1, -1};
        EXPECT_EQ(game.FindMove(move, bottomUp, involving), !c.move.empty());
        if (!c.move.empty()) {
            EXPECT_EQ(std::vector<int>(move, move + 4), c.move);
        }
        EXPECT_EQ(game.FindMove(nullptr, bottomUp, involving), !c.move.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, MoveTable, ::testing::ValuesIn(kMoveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs of three of one colour anywhere, whatever kind the gems are; gems without a colour and
// empty cells break them.
TEST(Lines, RunsOfThreeOfOneColour) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
          "g r w g r w g r", "r w g r w g r w", "w g r w g y y y"},
         true},
        {{"r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
          "g r w g r w g y", "r w g r w g r y", "w g r w g r w y"},
         true},
        {{"r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "y$ y+ y? w g r w g", "w g r w g r w g",
          "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
         true},
        {{"y y V y y D y y", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
          "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
         false},
        {{"V w g r w g r w", "V g r w g r w g", "V r w g r w g r", "r w g r w g r w", "w g r w g r w g",
          "g r w g r w g r", "r w g r w g r w", "w g r w g r w g"},
         false},
    };
    for (const auto& [picture, line] : cases) {
        SCOPED_TRACE(picture[0] + " / " + picture[7]);
        LoneGame game;
        SetBoardPicture(game, picture);
        EXPECT_EQ(game.HasMatch(), line);
    }
}

} // namespace

} // namespace Sorvan::Test
