#pragma once
#include <string>
#include <vector>

namespace Sorvan {
class Board;
class Piece;
} // namespace Sorvan

namespace Sorvan::Test {

// Boards as pictures: 8 rows of 8 tokens separated by spaces. "." is an empty cell; a colour letter
// (r w g y p o b for colours 0 to 6) is a plain gem, followed by "*" for a Divur Adaz, "+" for a
// Varo Rade, "#" for both, "x" for a Multiplier Gem, "$" for a coin and "?" for a Mystery Gem; "V"
// is a Vevoziziza, "D" a Detonator and "S" a Scrambler. Gems are placed at rest in their cells and
// take ids in row order.
void SetBoardPicture(Board& board, const std::vector<std::string>& rows);
std::vector<std::string> BoardPicture(const Board& board);
// Replaces the gem of one cell with a token's gem (the board is set again from its picture).
void SetPieceToken(Board& board, int col, int row, const std::string& token);
// The picture of one gem's token.
std::string PieceToken(const Piece* gem);
// Diagonal stripes of three colours: no line and no move anywhere.
const std::vector<std::string>& NoMovePicture();
// No line anywhere and a single move, swapping the gems at (2, 0) and (3, 0).
const std::vector<std::string>& OneMovePicture();

} // namespace Sorvan::Test
