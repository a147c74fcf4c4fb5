#pragma once
#include "framework/resources/Buffer.h"
#include "game/board/Board.h"
#include "tools/board-bot/BoardBot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan::Test {

class TestGameApp;

// Colour and kind of every cell (colour -2 for an empty cell) and the score.
struct GridPicture {
    std::array<std::pair<int, uint32_t>, 64> cells{};
    int score = 0;
    bool operator==(const GridPicture& o) const { return cells == o.cells && score == o.score; }
};
GridPicture PictureOf(const Board& board);

// One whole bot game (see PlayBotGame) and what the replay tests compare against: the board hash
// after every tick, save states at every 25th tick that allows one, the ticks at which the board
// stood settled with no swap record, the whole-game record, the stream and its blob.
struct RecordedGame {
    uint32_t seed = 0;
    std::map<int, std::string> hashes;
    std::vector<std::pair<int, Buffer>> states;
    std::map<int, GridPicture> settled;
    ReplayRecord wholeGame;
    Buffer stream;
    Buffer blob;
    GridPicture final;
    int finalTick = 0;
    int tipsAnswered = 0;
    int level = 0;
};

// Played once per seed and tips setting and kept for the test binary's lifetime. With tips off the
// player has seen every tip, so no dialog pauses the game.
// Without levels no transition recolours the board (a timed game's stream never carries one).
const RecordedGame& RecordedBotGame(uint32_t seed, bool tips, bool levels = true);

// A board (a bot board unless named) added to the application's widget manager, as a game's board is
// before it starts.
void AddToApp(TestGameApp& app, Board* board);
template <class B = BotBoard> B* AddBoard(TestGameApp& app) {
    auto* board = new B();
    AddToApp(app, board);
    return board;
}
void RemoveBoard(TestGameApp& app, Board* board);

// Names the cases of a typed test after their type's kName (the boards a test body serves).
struct NamedTypes {
    template <class T> static std::string GetName(int) { return T::kName; }
};

// Runs application updates until done(board) or maxUpdates, calling afterUpdate after each.
void RunUpdates(TestGameApp& app, BotBoard& board, int maxUpdates, const std::function<bool(BotBoard&)>& done,
                const std::function<void(BotBoard&)>& afterUpdate = nullptr);

} // namespace Sorvan::Test
