#pragma once
#include <string>
#include <vector>

namespace Sorvan {
class BoardGame;
class Piece;
} // namespace Sorvan

namespace Sorvan::Test {

// Boards as pictures: 8 rows of 8 tokens separated by spaces. "." is an empty cell; a colour letter
// (r w g y p o b for colours 0 to 6) is a plain gem, followed by "*" for a Divur Adaz, "+" for a
// Varo Rade, "#" for both, "x" for a Multiplier Gem, "$" for a coin and "?" for a Mystery Gem; "V"
// is a Vevoziziza, "D" a Detonator and "S" a Scrambler. Gems are placed at rest in their cells and
// take ids in row order.
void SetBoardPicture(BoardGame& board, const std::vector<std::string>& rows);
std::vector<std::string> BoardPicture(const BoardGame& board);
// Replaces the gem of one cell with a token's gem (the board is set again from its picture).
void SetPieceToken(BoardGame& board, int col, int row, const std::string& token);
// The picture of one gem's token.
std::string PieceToken(const Piece* gem);
// A checkerboard of two colours: no line and no move anywhere.
const std::vector<std::string>& CheckerPicture();
// Diagonal stripes of three colours: no line and no move anywhere.
const std::vector<std::string>& NoMovePicture();
// No line anywhere; every move lies in the top row: a red gem into (2, 0) from (3, 0) or from below,
// or a white one into (3, 0) from below.
const std::vector<std::string>& OneMovePicture();

// The stripes of NoMovePicture with three yellow gems: no line anywhere and one move, the yellow gem
// at (2, 4) up into the row of those at (1, 3) and (3, 3).
const std::vector<std::string>& SingleMovePicture();

// The centre of a cell's column and row, art pixels.
inline int CentreX(int col) {
    return 524 + 128 * col + 64;
}
inline int CentreY(int row) {
    return 75 + 128 * row + 64;
}

} // namespace Sorvan::Test
