#pragma once
#include "framework/core/MersenneTwister.h"
#include "game/board/Board.h"
#include "game/board/ZarnBoard.h"

#include <cstdint>
#include <string>

namespace Sorvan {

// The base board with a one-minute clock (the timed board comes later), noting when the end
// sequence has finished.
class BotBoard : public Board {
public:
    int GetTimeLimit() override { return timeLimit; }
    // Without levels the game is one level long, as a timed game is: no transition recolours it.
    int GetLevelPoints() override { return levels ? Board::GetLevelPoints() : 0; }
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
};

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
