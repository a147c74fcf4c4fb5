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
    lastPointsText = nullptr;
    game->AwardPoints(x, y, points, colour.ToInt(), group, countsForLevel, applyMultiplier, moveId);
    return lastPointsText;
}

Points* Board::ShowPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                          bool applyMultiplier, int moveId) {
    lastPointsText = nullptr;
    game->ScoreAward(x, y, points, colour.ToInt(), group, countsForLevel, applyMultiplier, moveId);
    return lastPointsText;
}

void Board::ShowPointsText(int x, int y, int raw, int awarded, uint32_t tint, int group, int moveId) {
    Color colour = Color::ColorARGBExact(tint);
    Points* text = nullptr;
    if (x >= 0 && y >= 0) {
        double size = std::pow(static_cast<double>(game->multiplier), 0.45) * raw;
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
    lastPointsText = text;
}

void Board::ShowMultiplierRaised(Piece* gem) {
    if (background) background->SetOldMultiplier(game->multiplier);
    const int* ups[4] = {&SOUND_MULTIPLIER_UP2_1, &SOUND_MULTIPLIER_UP2_2, &SOUND_MULTIPLIER_UP2_3,
                         &SOUND_MULTIPLIER_UP2_4};
    soundQueue.push_back(*ups[std::clamp(game->multiplier - 1, 0, 3)]);
    // The flight's value is its progress, 0 at the gem to 1 on the panel, where it stays: the panel's text
    // shows only at 1. The badge's fade, scale, whitening and hop follow its flight; their shapes are ours.
    multiplierFly.SetDefinitionRef(nullptr, TWEAK_CURVE(21, "b+0,1,0.01,1,####         ~~###"));
    multiplierTextFade.SetDefinitionRef(&multiplierFly, TWEAK_CURVE(22, "b+0,1,0,1,~###      ~###    ####"));
    multiplierScale.SetDefinitionRef(&multiplierFly, TWEAK_CURVE(23, "b+1,2,0,1,####    ~###      ####"));
    multiplierWhiten.SetDefinitionRef(&multiplierFly, TWEAK_CURVE(24, "b+0,1,0,1,####  ~###        ####"));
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

void Board::StartCoinFlight(Piece* gem) {
    if (effectsAbove) effectsAbove->AddEffect(new CoinFlyEffect(this, gem));
    coinGlowRising = true;
}

void Board::OnCoinArrived() {
    if (!game->watchingWebReplay && !game->streamPlayback) game->coinsShown += 100;
    --game->coinsInFlight;
    if (coinGlow >= 1.0) coinGlow = 4.0;
}

void Board::RefreshCoinBalance() {
    game->coinsShown = game->coinsAtStart = GetBoardHost().GetCoinBalance();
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
