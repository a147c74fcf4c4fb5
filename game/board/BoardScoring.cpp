#include "framework/core/FormatString.h"
#include "game/board/BoardBackdrop.h"
#include "game/board/Board.h"
#include "game/board/ColorCycle.h"
#include "game/board/Effects.h"
#include "game/board/Points.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/player/BoostTables.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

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

void Board::ShowPointsText(const PointsText& shown, bool joined) {
    Points* text = joined && pointsManager ? pointsManager->FindGroup(shown.group) : nullptr;
    if (text) {
        text->Join();
    } else {
        Color colour = Color::ColorARGBExact(shown.tint);
        text = new Points(FONT_FLOATERS, "", shown.x, shown.y, 1.0f, colour);
        static_cast<PointsTextLife&>(*text) = shown.life;
        text->groupId = shown.group;
        text->tag = shown.tag;
        text->vy =
            std::min(TWEAK_FLOAT(16, 0.962f), TWEAK_FLOAT(17, 0.46f) + TWEAK_FLOAT(18, 0.0015f) * shown.raw);
        text->cycles[0].keys = RainbowKeys(colour);
        text->cycles[0].speed = 0.25f;
        text->cycles[1].keys = RainbowKeys(colour);
        text->cycles[1].speed = 0.75f;
        if (pointsManager) pointsManager->Add(text);
    }
    text->value = shown.value;
    text->raw = shown.raw;
    text->sizeValue = shown.sizeValue;
    text->text = FormatWString(L"%d", shown.value);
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
