#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Sorvan {

BoardGame::~BoardGame() {
    for (Zap* zap : zaps)
        delete zap;
    zaps.clear();
    for (Piece*& gem : grid)
        gem = nullptr;
    std::vector<Piece*> live;
    for (auto& entry : piecesById)
        live.push_back(entry.second);
    piecesById.clear();
    for (Piece* gem : live)
        delete gem;
}

Piece* BoardGame::FindPieceAtPoint(int x, int y) const {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    for (Piece* gem : grid)
        if (gem && gem->x <= fx && fx < gem->x + kCellSize && gem->y <= fy && fy < gem->y + kCellSize)
            return gem;
    return nullptr;
}

Piece* BoardGame::FindPieceById(int id) const {
    auto it = piecesById.find(id);
    return it == piecesById.end() ? nullptr : it->second;
}

Piece* BoardGame::FindSelectedPiece() const {
    for (Piece* gem : grid)
        if (gem && gem->selected) return gem;
    return nullptr;
}

int BoardGame::CountVevoziziza() const {
    int n = 0;
    for (Piece* gem : grid)
        if (gem && (gem->kind & KIND_VEVOZIZIZA)) ++n;
    return n;
}

int BoardGame::BoardColFromX(int x) {
    return x >= kBoardLeft && x < kBoardLeft + 8 * kCellSize ? (x - kBoardLeft) / kCellSize : -1;
}

int BoardGame::BoardRowFromY(int y) {
    return y >= kBoardTop && y < kBoardTop + 8 * kCellSize ? (y - kBoardTop) / kCellSize : -1;
}

float BoardGame::GetFallSpeedFactor() {
    return 1 + (static_cast<float>(swapSpeed.GetValue()) - 1) * TWEAK_FLOAT(8, 0.65f);
}

float BoardGame::GetSwapSpeedFactor() {
    return static_cast<float>(swapSpeed.GetValue());
}

bool BoardGame::IsTimeUp() {
    return timeUp;
}

int BoardGame::GetTicksLeft() {
    if (streamPlayback) return ticksLeftShown;
    int limit = GetTimeLimit();
    if (limit == 0) return -1;
    int left = limit * 100 - std::max(0, activeTicks - TWEAK_INT(9, 250));
    return std::max(0, left);
}

bool BoardGame::CanShowTip(int tip) {
    return (tipsSeenMask & (1u << tip)) == 0 && zurazod == 0 && !timeUp;
}

bool BoardGame::HasDueSwap() const {
    for (const QueuedSwap& q : swapQueue)
        if (q.tick >= tickCount) return true;
    return false;
}

void BoardGame::AddStat(int index, int amount, int moveId, bool toProfile) {
    gameStats[index] = SaturatingSum(gameStats[index], amount);
    if (!watchingWebReplay && !replaying && toProfile)
        if (Profile* profile = events->GetProfile())
            profile->stats[index] = SaturatingSum(profile->stats[index], amount);
    if (moveId == -1) return;
    for (MoveRecord& record : moveRecords)
        if (record.moveNumber == moveId) record.stats[index] = SaturatingSum(record.stats[index], amount);
}

void BoardGame::MaxStat(int index, int value, int moveId) {
    gameStats[index] = std::max(gameStats[index], value);
    if (!watchingWebReplay)
        if (Profile* profile = events->GetProfile())
            profile->stats[index] = std::max(profile->stats[index], value);
    if (moveId == -1) return;
    for (MoveRecord& record : moveRecords)
        if (record.moveNumber == moveId) record.stats[index] = std::max(record.stats[index], value);
}

int BoardGame::GetMoveStat(int moveId, int index) const {
    for (const MoveRecord& record : moveRecords)
        if (record.moveNumber == moveId) return record.stats[index];
    return 0;
}

int BoardGame::SumMoveStat(int index) const {
    int sum = 0;
    for (const MoveRecord& record : moveRecords)
        sum += record.stats[index];
    return sum;
}

int BoardGame::MaxMoveStat(int index) const {
    int best = 0;
    bool any = false;
    for (const MoveRecord& record : moveRecords) {
        best = any ? std::max(best, record.stats[index]) : record.stats[index];
        any = true;
    }
    return best;
}

int BoardGame::MoveScore(const MoveRecord& record) const {
    auto s = [&record](int index) { return record.stats[index]; };
    int score =
        static_cast<int>(std::max(std::pow(std::max(s(Stat::Cascades) - 1, 0), TWEAK_DOUBLE(270, 1.5)), 0.0));
    score += std::max(2 * s(Stat::DivurAdazDetonated) - 1, 0);
    score += std::max(static_cast<int>(2.5 * s(Stat::VaroRadeDetonated)) - 1, 0);
    score += std::max(3 * s(Stat::VevozizizaDetonated) - 1, 0);
    score += s(Stat::DivurAdazMade) + s(Stat::VaroRadeMade) + 2 * s(Stat::VevozizizaMade);
    score += std::max(8 * s(Stat::LargestMatch) - 40, 0);
    score += static_cast<int>(std::pow(static_cast<double>(s(Stat::GemsCleared)) / TWEAK_DOUBLE(271, 15.0),
                                       TWEAK_DOUBLE(272, 1.5)));
    return score;
}

bool BoardGame::IsPaused() {
    if (streamPlayback) return (stateBits & 2) == 0;
    return events->IsTipShowing() || !zaps.empty();
}

bool BoardGame::CanUpdateBoard() {
    if (streamPlayback) return (stateBits & 1) != 0;
    return !IsPaused() || (!tipQueue.empty() && fallCount == 0);
}

void BoardGame::RejectPlayback() {
    commandStream.SetReadBitPos(commandStream.GetDataBitSize());
    desync = true;
    replaying = false;
}

void BoardGame::ResetGameState() {
    speedDecay = 50.0f;
    reservedValue = 0;
    activeTicks = idleTicks = pendingCount = 0;
    lastMatchTick = -1000;
    speedWindow = 1000;
    speedMatches = 0;
    speedMatchCount = 0;
    swapSpeed.SetFixed(1.0);
    speedBar = 0;
    speedLevel = speedLevelMax = 0;
    zurazod = 0;
    speedLevelLast = 0;
    chainScaleCurve.SetFixed(1.0);
    scoreAnim = 0;
    nextGroupId = 0;
    sequenceFloat = 0;
    reservedCount = 0;
    fallCount = 0;
    multiplier = 1;
    score = scoreShown = 0;
    levelPoints = level = 0;
    scrambleCount = 2;
    sequenceIndex = sequenceBest = 0;
    sequenceLength = 3;
    for (int i = 0; i < sequenceLength; ++i)
        colourSequence[i] = 0;
    lastSwapColour = -1;
    coinsShown = 0;
    coinsAtStart = std::max(0, CoinsAtGameStart());
    gemsPopupShown = cascadePopupShown = 0;
    idleHintTicks = 0;
    for (float& speed : columnSpeed)
        speed = 0;
    for (int32_t& id : columnMoveId)
        id = -1;
    events->OnGameStateReset();
}

int BoardGame::CoinsAtGameStart() {
    int coins = 0;
    if (events->AccountCoinsAtStart(coins)) return coins;
    Profile* profile = events->GetProfile();
    return profile ? profile->stats[Stat::Coins] : 0;
}

void BoardGame::NewGame() {
    DrawBackdrop();
    PickColourSequence();
    FillBoard(false);
}

void BoardGame::Restart() {
    ++level;
    levelPoints = 0;
    events->ClearEffects();
    RecolourBoard(false);
}

} // namespace Sorvan
