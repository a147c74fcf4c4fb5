#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Sorvan {

void BoardGame::AwardPoints(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                            bool applyMultiplier, int moveId) {
    if (streamPlayback) return;
    RecordPoints(x, y, points, tint, group, applyMultiplier);
    ScoreAward(x, y, points, tint, group, countsForLevel, applyMultiplier, moveId);
}

void BoardGame::ScoreAward(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                           bool applyMultiplier, int moveId) {
    if (points < 1) return;
    int awarded = AwardFor(points, applyMultiplier);
    if (x >= 0 && y >= 0) {
        bool joined = false;
        const PointsText& text =
            pointsTexts.Raise(x, y, points, awarded, multiplier, tint, group, moveId, joined);
        events->ShowPointsText(text, joined);
    }
    ScorePoints(awarded, countsForLevel, moveId);
}

bool BoardGame::RecordPoints(int x, int y, int points, uint32_t tint, int group, bool applyMultiplier) {
    if (!RecordCommand(BoardCommand::Points)) return false;
    commandStream.WriteShort(StreamX(static_cast<float>(x)));
    commandStream.WriteShort(StreamY(static_cast<float>(y)));
    commandStream.WriteLong(points);
    commandStream.WriteLong(static_cast<int32_t>(tint));
    commandStream.WriteShort(static_cast<int16_t>(group));
    commandStream.WriteBoolean(applyMultiplier);
    return true;
}

int BoardGame::AwardFor(int points, bool applyMultiplier) {
    float factor = applyMultiplier ? GetPointsFactor() * static_cast<float>(multiplier) : 1.0f;
    // Played-back streams come from outside and may carry any points and multiplier: awards saturate.
    float product = static_cast<float>(points) * factor;
    return product < kMaxAward ? static_cast<int>(product) : static_cast<int>(kMaxAward);
}

void BoardGame::ScorePoints(int awarded, bool countsForLevel, int moveId) {
    float pointsFactor = GetPointsFactor();
    int n = static_cast<int>(static_cast<float>(awarded) / pointsFactor);
    bool ownMove = std::any_of(moveRecords.begin(), moveRecords.end(),
                               [moveId](const MoveRecord& r) { return r.moveNumber == moveId; });
    if (!ownMove && n > 0) {
        // Without a move record every step of ten adds the same: summed at once, however large.
        double exponent = TWEAK_DOUBLE(19, 0.8);
        auto steps = [&](int c) {
            return countsForLevel ? static_cast<int>((std::pow(c, exponent) - std::pow(0, exponent)) *
                                                     TWEAK_DOUBLE(20, 3.0))
                                  : 0;
        };
        int full = n / 10, rest = n % 10;
        levelPoints = SaturatingSum(levelPoints, static_cast<int64_t>(full) * steps(10) + steps(rest));
        int64_t stat = static_cast<int64_t>(full) * static_cast<int>(pointsFactor * 10.0f) +
                       (rest ? static_cast<int>(pointsFactor * static_cast<float>(rest)) : 0);
        AddStat(Stat::Points, SaturatingSum(0, stat), moveId, !events->SignedIn());
        n = 0;
    }
    while (n > 0) {
        int c = std::min(n, 10);
        int cur = static_cast<int>(static_cast<float>(GetMoveStat(moveId, Stat::Points)) / pointsFactor);
        if (countsForLevel) {
            double exponent = TWEAK_DOUBLE(19, 0.8);
            levelPoints += static_cast<int>((std::pow(cur + c, exponent) - std::pow(cur, exponent)) *
                                            TWEAK_DOUBLE(20, 3.0));
        }
        n -= c;
        AddStat(Stat::Points, static_cast<int>(pointsFactor * static_cast<float>(c)), moveId,
                !events->SignedIn());
    }
    score = SaturatingSum(score, awarded);
}

int BoardGame::CollectCoin(Piece* gem) {
    events->PlayBoardSound(BoardSound::CoinsCashed);
    if (!gem->fired)
        AwardPoints(static_cast<int>(gem->x) + 64, static_cast<int>(gem->y) + 64, TWEAK_INT(28, 250),
                    kGemTints[gem->colour + 1], gem->matchId, true, true, -1);
    events->StartCoinFlight(gem);
    ++coinsInFlight;
    static const int values[4] = {10, 25, 50, 100};
    int value = values[std::clamp(gem->coinValue, 0, 3)];
    gameStats[Stat::Coins] = SaturatingSum(gameStats[Stat::Coins], value);
    if (!watchingWebReplay && !replaying && !events->SignedIn())
        if (Profile* profile = events->GetProfile())
            profile->stats[Stat::Coins] = SaturatingSum(profile->stats[Stat::Coins], value);
    if (!replaying) coinsCollected += value;
    return value;
}

void BoardGame::OnMultiplierRaised(Piece* gem) {
    int old = multiplier;
    if (!timeUp) {
        events->ShowMultiplierRaised(gem);
        ++multiplier;
    }
    AwardPoints(static_cast<int>(gem->x) + 64, static_cast<int>(gem->y) + 64, (old + 1) * 1000,
                kGemTints[gem->colour + 1], gem->matchId, false, false, -1);
}

void BoardGame::PieceMatched(Piece* gem) {
    if (gem->removalCounted) return;
    gem->removalCounted = true;
    AddStat(Stat::GemsCleared, 1, gem->moveId, true);
    if (gem->moveId != -1) {
        int v = GetMoveStat(gem->moveId, Stat::GemsCleared);
        gameStats[Stat::MostGemsInOneMove] = std::max(gameStats[Stat::MostGemsInOneMove], v);
        if (!watchingWebReplay)
            if (Profile* profile = events->GetProfile())
                profile->stats[Stat::MostGemsInOneMove] =
                    std::max(profile->stats[Stat::MostGemsInOneMove], v);
    }
    if (gem->kind & KIND_MULTIPLIER) OnMultiplierRaised(gem);
    if (gem->kind & KIND_COIN) {
        gem->alphaCurve.SetFixed(0);
        CollectCoin(gem);
    }
}

void BoardGame::RemovePiece(Piece* gem) {
    PieceMatched(gem);
    if (RecordCommand(BoardCommand::RemoveGem)) WritePieceCell(gem);
    for (size_t i = 0; i < swapAnims.size();) {
        SwapAnim& swap = swapAnims[i];
        if (swap.pieceA != gem && swap.pieceB != gem) {
            ++i;
            continue;
        }
        Piece* a = swap.pieceA;
        Piece* b = swap.pieceB;
        if (swap.progress.GetValue() < 0) {
            int cellA = a->row * 8 + a->col;
            if (b) {
                int cellB = b->row * 8 + b->col;
                std::swap(a->col, b->col);
                std::swap(a->row, b->row);
                grid[cellA] = b;
                grid[cellB] = a;
            } else {
                grid[cellA] = nullptr;
                a->col += swap.dCol;
                a->row += swap.dRow;
                grid[a->row * 8 + a->col] = a;
            }
        }
        for (Piece* p : {a, b}) {
            if (!p) continue;
            p->x = static_cast<float>(p->col * kCellSize + kBoardLeft);
            p->y = static_cast<float>(p->row * kCellSize + kBoardTop);
        }
        swapAnims.erase(swapAnims.begin() + static_cast<long>(i));
    }
    for (int r = 0; r < gem->row; ++r)
        if (Piece* above = grid[r * 8 + gem->col]) above->moveId = std::max(above->moveId, gem->moveId);
    columnMoveId[gem->col] = std::max(columnMoveId[gem->col], gem->moveId);
    if (grid[gem->row * 8 + gem->col] == gem) grid[gem->row * 8 + gem->col] = nullptr;
    ErasePieceId(gem->id);
    delete gem;
}

} // namespace Sorvan
