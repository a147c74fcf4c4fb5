#include "framework/core/FormatString.h"
#include "game/board/BoardBackdrop.h"
#include "game/player/Profile.h"
#include "game/player/BoostTables.h"
#include "game/board/Board.h"
#include "game/board/ColorCycle.h"
#include "game/board/Effects.h"
#include "game/board/Points.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/player/BoostTables.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

namespace Sorvan {

namespace {

constexpr float kMaxAward = 2.0e9f;

// Three keys per rainbow colour, each a mix of the rainbow colour and the award's colour.
std::vector<Color> RainbowKeys(const Color& tint) {
    std::vector<Color> keys;
    for (int i = 0; i < kRainbowColorCount; ++i)
        for (float t : {0.25f, 0.5f, 0.75f})
            keys.push_back(ColorLerp(RainbowColor(i), tint, t));
    return keys;
}

} // namespace

Points* Board::AddPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                         bool applyMultiplier, int moveId) {
    if (streamPlayback) return nullptr;
    if (RecordCommand(BoardCommand::Points)) {
        commandStream.WriteShort(StreamX(static_cast<float>(x)));
        commandStream.WriteShort(StreamY(static_cast<float>(y)));
        commandStream.WriteLong(points);
        commandStream.WriteLong(static_cast<int32_t>(colour.ToInt()));
        commandStream.WriteShort(static_cast<int16_t>(group));
        commandStream.WriteBoolean(applyMultiplier);
    }
    return ShowPoints(x, y, points, colour, group, countsForLevel, applyMultiplier, moveId);
}

Points* Board::ShowPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                          bool applyMultiplier, int moveId) {
    if (points < 1) return nullptr;
    float factor = applyMultiplier ? GetPointsFactor() * static_cast<float>(multiplier) : 1.0f;
    // Played-back streams come from outside and may carry any points and multiplier: awards saturate.
    float product = static_cast<float>(points) * factor;
    int awarded = product < kMaxAward ? static_cast<int>(product) : static_cast<int>(kMaxAward);
    int raw = points;
    Points* text = nullptr;
    if (x >= 0 && y >= 0) {
        double size = std::pow(static_cast<double>(multiplier), 0.45) * raw;
        int sizeValue = size < kMaxAward ? static_cast<int>(size) : static_cast<int>(kMaxAward);
        Points* joined = group != -1 && pointsManager ? pointsManager->FindGroup(group) : nullptr;
        if (joined) {
            joined->value = SaturatingSum(joined->value, awarded);
            joined->fade = 1.0f;
            joined->targetScale = std::min(1.0f, joined->targetScale + 0.05f);
            joined->life = 1.0f;
            joined->raw = SaturatingSum(joined->raw, raw);
            joined->sizeValue = SaturatingSum(joined->sizeValue, sizeValue);
            joined->text = FormatWString(L"%d", joined->value);
            text = joined;
        } else {
            float t1 = std::clamp(
                (static_cast<float>(raw) - TWEAK_FLOAT(10, 50.0f)) / TWEAK_FLOAT(11, 1000.0f), 0.0f, 1.0f);
            float scale = TWEAK_FLOAT(12, 0.6f) +
                          (TWEAK_FLOAT(13, 1.0f) - TWEAK_FLOAT(12, 0.6f)) * std::min(1.0f, 2 * t1);
            text = new Points(FONT_FLOATERS, FormatString("%d", awarded), x, std::max(y, 120), 1.0f, colour);
            text->groupId = group;
            text->tag = moveId;
            text->value = awarded;
            text->raw = raw;
            text->sizeValue = sizeValue;
            text->targetScale = scale;
            text->scaleSpring = TWEAK_FLOAT(14, 0.15f);
            text->scaleDamping = TWEAK_FLOAT(15, 0.8f);
            text->vy =
                std::min(TWEAK_FLOAT(16, 0.962f), TWEAK_FLOAT(17, 0.46f) + TWEAK_FLOAT(18, 0.0015f) * raw);
            text->cycles[0].keys = RainbowKeys(colour);
            text->cycles[0].speed = 0.25f;
            text->cycles[1].keys = RainbowKeys(colour);
            text->cycles[1].speed = 0.75f;
            if (pointsManager) pointsManager->Add(text);
        }
    }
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
        AddStat(Stat::Points, SaturatingSum(0, stat), moveId, !SignedIn());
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
        AddStat(Stat::Points, static_cast<int>(pointsFactor * static_cast<float>(c)), moveId, !SignedIn());
    }
    score = SaturatingSum(score, awarded);
    return text;
}

void Board::PieceMatched(Piece* gem) {
    if (gem->removalCounted) return;
    gem->removalCounted = true;
    AddStat(Stat::GemsCleared, 1, gem->moveId, true);
    if (gem->moveId != -1) {
        int v = GetMoveStat(gem->moveId, Stat::GemsCleared);
        gameStats[Stat::MostGemsInOneMove] = std::max(gameStats[Stat::MostGemsInOneMove], v);
        if (!watchingWebReplay)
            if (Profile* profile = GetProfile())
                profile->stats[Stat::MostGemsInOneMove] =
                    std::max(profile->stats[Stat::MostGemsInOneMove], v);
    }
    if (gem->kind & KIND_MULTIPLIER) OnMultiplierRaised(gem);
    if (gem->kind & KIND_COIN) {
        gem->alphaCurve.SetFixed(0);
        CollectCoin(gem);
    }
}

void Board::OnMultiplierRaised(Piece* gem) {
    int old = multiplier;
    if (!timeUp) {
        if (background) background->SetOldMultiplier(multiplier);
        const int* ups[4] = {&SOUND_MULTIPLIER_UP2_1, &SOUND_MULTIPLIER_UP2_2, &SOUND_MULTIPLIER_UP2_3,
                             &SOUND_MULTIPLIER_UP2_4};
        soundQueue.push_back(*ups[std::clamp(multiplier - 1, 0, 3)]);
        ++multiplier;
        multiplierFly.SetDefinitionRef(nullptr, TWEAK_CURVE(21, "b+0,1,0.01,1,~###         ~####"));
        // The badge's fade, scale, whitening and hop follow its flight; their shapes are ours.
        multiplierTextFade.SetDefinitionRef(&multiplierFly,
                                            TWEAK_CURVE(22, "b+0,1,0,1,~###      ~###    ####"));
        multiplierScale.SetDefinitionRef(&multiplierFly, TWEAK_CURVE(23, "b+1,2,0,1,####    ~###      ####"));
        multiplierWhiten.SetDefinitionRef(&multiplierFly,
                                          TWEAK_CURVE(24, "b+0,1,0,1,####  ~###        ####"));
        multiplierHop.SetDefinitionRef(&multiplierFly, TWEAK_CURVE(25, "b+0,-80,0,1,####    ~###    ####"));
        multiplierFade.SetFixed(0);
        int dy = gem->colour == 6 ? TWEAK_INT(26, -10) : gem->colour == 4 ? TWEAK_INT(27, 12) : 0;
        multiplierSource[0] = static_cast<int>(gem->x) + 64;
        multiplierSource[1] = static_cast<int>(gem->y) + 64 + dy;
        static const Color colours[7] = {Color(255, 128, 128), Color(255, 255, 255), Color(128, 255, 128),
                                         Color(255, 255, 128), Color(255, 128, 255), Color(255, 192, 128),
                                         Color(128, 255, 255)};
        multiplierColour = gem->colour >= 0 && gem->colour < 7 ? colours[gem->colour] : Color::White;
    }
    AddPoints(static_cast<int>(gem->x) + 64, static_cast<int>(gem->y) + 64, (old + 1) * 1000,
              GemTintColors[gem->colour + 1], gem->matchId, false, false, -1);
}

int Board::CollectCoin(Piece* gem) {
    PlayBoardSound(SOUND_COINS_CASHED);
    if (!gem->fired)
        AddPoints(static_cast<int>(gem->x) + 64, static_cast<int>(gem->y) + 64, TWEAK_INT(28, 250),
                  GemTintColors[gem->colour + 1], gem->matchId, true, true, -1);
    if (effectsAbove) effectsAbove->AddEffect(new CoinFlyEffect(this, gem));
    ++coinsInFlight;
    coinGlowRising = true;
    static const int values[4] = {10, 25, 50, 100};
    int value = values[std::clamp(gem->coinValue, 0, 3)];
    gameStats[Stat::Coins] += value;
    if (!watchingWebReplay && !replaying && !SignedIn())
        if (Profile* profile = GetProfile()) profile->stats[Stat::Coins] += value;
    if (!replaying) coinsCollected += value;
    return value;
}

void Board::OnCoinArrived() {
    if (!watchingWebReplay && !streamPlayback) coinsShown += 100;
    --coinsInFlight;
    if (coinGlow >= 1.0) coinGlow = 4.0;
}

void Board::RefreshCoinBalance() {
    coinsShown = coinsAtStart = GetBoardHost().GetCoinBalance();
}

void Board::UpgradeCoin(Piece* gem) {
    PlayBoardSound(SOUND_COIN_CREATED);
    if (!(gem->kind & KIND_COIN)) {
        gem->kind = KIND_COIN;
        gem->colour = SignedIn() ? 3 : 1;
        gem->freshTicks = TWEAK_INT(29, 25);
    }
    gem->coinValue = 3;
}

} // namespace Sorvan
