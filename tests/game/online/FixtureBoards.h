#pragma once
#include "game/board/ZarnBoard.h"
#include "game/player/Profile.h"

#include <memory>

namespace Sorvan::Test {

// The finished one-minute game the online tests report and show: score 12345, slice i worth 100 x i
// points and i speed bonus, multipliers at 20 and 45 s, 70 coins and the boosts 5Sec, FreeMult and
// Scramble. Each test adds the statistics it reads.
inline std::unique_ptr<ZarnBoard> MakeFixtureBoard() {
    auto board = std::make_unique<ZarnBoard>();
    board->game->score = 12345;
    for (int i = 0; i < 14; ++i) {
        board->zarn->pointsBreakdown[i] = 100 * i;
        board->zarn->speedBonusBreakdown[i] = i;
    }
    board->zarn->multiplierTimes = {20, 45};
    board->zarn->multiplierColors = {3, 1};
    board->game->coinsCollected = 70;
    board->game->boostsMask = 0b10011;
    return board;
}

// The same game as the score report sends it: its statistics, top speed 6 and a finished game at
// multiplier 3 (370 coins earned).
inline std::unique_ptr<ZarnBoard> MakeReportedBoard() {
    auto board = MakeFixtureBoard();
    const int stats[][2] = {{Stat::SecondsPlayed, 60},
                            {Stat::GemsCleared, 410},
                            {Stat::Moves, 95},
                            {Stat::GoodMoves, 90},
                            {Stat::Matches, 120},
                            {Stat::DivurAdazDetonated, 4},
                            {Stat::ZurazodAduvoExplosions, 2},
                            {Stat::VaroRadeDetonated, 3},
                            {Stat::VevozizizaDetonated, 1}};
    for (const auto& [stat, value] : stats)
        board->game->gameStats[stat] = value;
    board->game->speedLevelMax = 6;
    board->game->multiplier = 3;
    board->game->gameOverTicks = 1;
    return board;
}

} // namespace Sorvan::Test
