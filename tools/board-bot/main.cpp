// Plays one bot game headless and prints its result: sorvan-board-bot [SEED]
#include "game/app/Quor3App.h"
#include "tools/board-bot/BotGame.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    uint32_t seed = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1;
    Sorvan::Quor3App app;
    Sorvan::BotGameResult r = Sorvan::PlayBotGame(app, seed);
    std::printf("seed %u: %d updates, %d ticks, score %d, %d moves, %d tips, %s, stream %s\n", seed,
                r.updates, r.ticks, r.score, r.movesQueued, r.tipsAnswered,
                r.finished ? "finished" : "unfinished", r.streamMD5.c_str());
    return r.finished ? 0 : 1;
}
