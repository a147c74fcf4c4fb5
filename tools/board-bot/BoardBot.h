#pragma once
#include "framework/core/MersenneTwister.h"
#include "game/board/Board.h"
#include "game/board/ZarnBoard.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sorvan {

class BotBoard;

// The base game with its screen's clock and levels.
class BotGame : public BoardGame {
public:
    int GetTimeLimit() override;
    // Without levels the game is one level long, as a timed game is: no transition recolours it.
    int GetLevelPoints() override;

    const BotBoard* screen = nullptr;
};

// The base board with a one-minute clock (the timed board comes later), noting when the end
// sequence has finished.
class BotBoard : public Board {
public:
    BotBoard() : BotBoard(std::make_unique<BotGame>()) {}
    // As the timed board does: the board's own picture, then its gems and counters.
    void Draw(Graphics* g) override {
        Board::Draw(g);
        DrawCounters(g);
    }
    void OnGameOverWaitEnded() override {
        gameOverWaitEnded = true;
        Board::OnGameOverWaitEnded();
    }

    int timeLimit = 60;
    bool levels = true;
    bool gameOverWaitEnded = false;

protected:
    // A board of a game of the bot's kind with rules of its own.
    explicit BotBoard(std::unique_ptr<BotGame> botGame) : Board(std::move(botGame)) {
        static_cast<BotGame*>(game)->screen = this;
    }
};

inline int BotGame::GetTimeLimit() {
    return screen ? screen->timeLimit : BoardGame::GetTimeLimit();
}

inline int BotGame::GetLevelPoints() {
    return !screen || screen->levels ? BoardGame::GetLevelPoints() : 0;
}

// The game's own timed board, noting when it goes back to the menu.
class ZarnBotBoard : public ZarnBoard {
public:
    void ReturnToMenu() override {
        ++returnsToMenu;
        ZarnBoard::ReturnToMenu();
    }

    int returnsToMenu = 0;
};

// A seeded player: once per update it may queue a move (a swap that matches, a random neighbour
// swap that is mostly illegal, a Vevoziziza swap; often while gems still fall, when the board
// refuses it) and it answers an open tip dialog after a while. Its choices come from its own
// generator and the board's state only.
class BoardBot {
public:
    explicit BoardBot(uint32_t seed) { random.Seed(seed); }

    void Act(Board& board);

    MersenneTwister random;
    int movesQueued = 0;
    int movesRefused = 0;
    int tipsAnswered = 0;
};

// MD5 (hex) over the tick, score, multiplier, next gem id, settled ticks and every cell's id,
// colour, kind, position and fall speed.
std::string BoardHash(const Board& board);

} // namespace Sorvan
