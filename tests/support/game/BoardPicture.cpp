#include "tests/support/game/BoardPicture.h"

#include "game/boardgame/BoardGame.h"

#include <sstream>
#include <stdexcept>

namespace Sorvan::Test {

namespace {

const char kColours[] = "rwgypob";

struct Suffix {
    char c;
    uint32_t kind;
};
const Suffix kSuffixes[] = {
    {'*', KIND_DIVUR_ADAZ}, {'+', KIND_VARO_RADE}, {'#', KIND_DIVUR_ADAZ | KIND_VARO_RADE},
    {'x', KIND_MULTIPLIER}, {'$', KIND_COIN},      {'?', KIND_MYSTERY}};

} // namespace

void SetBoardPicture(BoardGame& board, const std::vector<std::string>& rows) {
    if (rows.size() != 8) throw std::invalid_argument("a board picture has 8 rows");
    for (Piece*& gem : board.grid) {
        if (gem) board.DeletePiece(gem);
        gem = nullptr;
    }
    for (int row = 0; row < 8; ++row) {
        std::istringstream in(rows[row]);
        std::string token;
        for (int col = 0; col < 8; ++col) {
            if (!(in >> token)) throw std::invalid_argument("a board picture row has 8 tokens: " + rows[row]);
            if (token == ".") continue;
            auto* gem = new Piece(board);
            gem->row = row;
            gem->col = col;
            gem->x = static_cast<float>(kBoardLeft + kCellSize * col);
            gem->y = static_cast<float>(kBoardTop + kCellSize * row);
            if (token == "V") {
                gem->kind = KIND_VEVOZIZIZA;
            } else if (token == "D" || token == "S") {
                gem->kind = token == "D" ? KIND_DETONATOR : KIND_SCRAMBLER;
                gem->canSwap = false;
            } else {
                const char* c = std::char_traits<char>::find(kColours, 7, token[0]);
                if (!c) throw std::invalid_argument("unknown gem token: " + token);
                gem->colour = static_cast<int>(c - kColours);
                for (size_t k = 1; k < token.size(); ++k) {
                    bool known = false;
                    for (const Suffix& s : kSuffixes)
                        if (s.c == token[k]) {
                            gem->kind |= s.kind;
                            known = true;
                        }
                    if (!known) throw std::invalid_argument("unknown gem token: " + token);
                }
                if (gem->kind & KIND_COIN) gem->coinValue = 3;
            }
            board.grid[row * 8 + col] = gem;
        }
    }
}

std::string PieceToken(const Piece* gem) {
    if (!gem) return ".";
    if (gem->kind & KIND_VEVOZIZIZA) return "V";
    if (gem->kind & KIND_DETONATOR) return "D";
    if (gem->kind & KIND_SCRAMBLER) return "S";
    std::string token(1, gem->colour >= 0 && gem->colour < 7 ? kColours[gem->colour] : '-');
    if ((gem->kind & (KIND_DIVUR_ADAZ | KIND_VARO_RADE)) == (KIND_DIVUR_ADAZ | KIND_VARO_RADE))
        token += '#';
    else if (gem->kind & KIND_DIVUR_ADAZ)
        token += '*';
    else if (gem->kind & KIND_VARO_RADE)
        token += '+';
    if (gem->kind & KIND_MULTIPLIER) token += 'x';
    if (gem->kind & KIND_COIN) token += '$';
    if (gem->kind & KIND_MYSTERY) token += '?';
    return token;
}

std::vector<std::string> BoardPicture(const BoardGame& board) {
    std::vector<std::string> rows;
    for (int row = 0; row < 8; ++row) {
        std::string line;
        for (int col = 0; col < 8; ++col) {
            if (col) line += ' ';
            line += PieceToken(board.grid[row * 8 + col]);
        }
        rows.push_back(line);
    }
    return rows;
}

const std::vector<std::string>& CheckerPicture() {
    static const std::vector<std::string> picture = {
        "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
        "g b g b g b g b", "b g b g b g b g", "g b g b g b g b", "b g b g b g b g",
    };
    return picture;
}

const std::vector<std::string>& NoMovePicture() {
    static const std::vector<std::string> picture = {
        "r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
        "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
    };
    return picture;
}

const std::vector<std::string>& OneMovePicture() {
    static const std::vector<std::string> picture = {
        "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
        "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
    };
    return picture;
}

const std::vector<std::string>& SingleMovePicture() {
    static const std::vector<std::string> picture = {
        "r w g r w g r w", "w g r w g r w g", "g r w g r w g r", "r y g y w g r w",
        "w g y w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
    };
    return picture;
}

void SetPieceToken(BoardGame& board, int col, int row, const std::string& token) {
    std::vector<std::string> rows = BoardPicture(board);
    std::vector<std::string> tokens;
    std::string t;
    for (char ch : rows[static_cast<size_t>(row)] + " ") {
        if (ch == ' ') {
            tokens.push_back(t);
            t.clear();
        } else {
            t += ch;
        }
    }
    tokens[static_cast<size_t>(col)] = token;
    std::string line;
    for (size_t i = 0; i < 8; ++i)
        line += (i ? " " : "") + tokens[i];
    rows[static_cast<size_t>(row)] = line;
    SetBoardPicture(board, rows);
}

} // namespace Sorvan::Test
