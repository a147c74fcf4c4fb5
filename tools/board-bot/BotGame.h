#pragma once
#include "tools/board-bot/BoardBot.h"

#include <functional>
#include <string>

namespace Sorvan {

class SorvanAppBase;
class Quor3App;

// One whole bot game on a BotBoard in the application's widget manager, update by update as the
// main loop runs them: the process-wide generator is seeded first (the board takes its seed from
// it), then the board is added, reset and started; the game runs until its end sequence finished or
// maxUpdates ran. afterUpdate sees the board after each update.
struct BotGameResult {
    int updates = 0;
    int ticks = 0;
    int score = 0;
    bool finished = false;
    int movesQueued = 0;
    int tipsAnswered = 0;
    std::string streamMD5;
};

// beforeStart sees the board before it is added.
BotGameResult PlayBotGame(SorvanAppBase& app, uint32_t seed, int maxUpdates = 20000,
                          const std::function<void(BotBoard&)>& afterUpdate = nullptr,
                          const std::function<void(BotBoard&)>& beforeStart = nullptr);

// The same on the game's timed board, built as a game starts (construct, add to the manager, reset,
// new game), until it went back to the menu; finished means it did.
BotGameResult PlayZarnBotGame(SorvanAppBase& app, uint32_t seed, int maxUpdates = 20000,
                              const std::function<void(ZarnBotBoard&)>& afterUpdate = nullptr,
                              const std::function<void(ZarnBotBoard&)>& beforeStart = nullptr);

// A bot game on a new timed board that stays in the game's widget manager as its board, played update by
// update until the board puts up its result screen or maxUpdates ran: the post-game screen's tests and
// benches start from here. afterUpdate sees the board after each update. The caller removes and deletes
// the board.
ZarnBotBoard* PlayToTheResultScreen(Quor3App& app, int width, int height, int maxUpdates = 20000,
                                    const std::function<void(ZarnBotBoard&)>& afterUpdate = nullptr);

} // namespace Sorvan
