#include "framework/core/MersenneTwister.h"
#include "game/player/Profile.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

constexpr float kPi = 3.14159265f;

// The bursts of a blast and of a shattered gem: flame sparks along a direction, shards of the gem's
// colour, a ring of sparks and loose sparks. Visual only: they draw from the process-wide generator.
void FlameSparks(EffectsManager* m, float cx, float cy, float dirX, float dirY, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_STEAM);
        float speed = TWEAK_FLOAT(85, 3.0f) + RandSigned() * TWEAK_FLOAT(86, 1.5f);
        e->x = cx + RandSigned() * 32;
        e->y = cy + RandSigned() * 32;
        e->dx = dirX * speed + RandSigned() * TWEAK_FLOAT(88, 1.0f);
        e->dy = dirY * speed + RandSigned() * TWEAK_FLOAT(88, 1.0f);
        e->color = Color(255, 96, 32, 64);
        e->scale = TWEAK_FLOAT(89, 0.6f) + std::fabs(RandSigned()) * 0.4f;
        e->dscale = TWEAK_FLOAT(90, 0.01f);
        e->additive = true;
        m->AddEffect(e);
    }
}

void Shards(EffectsManager* m, float cx, float cy, float dirX, float dirY, int colour, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_SHARD);
        float speed = TWEAK_FLOAT(102, 4.0f) * std::fabs(RandSigned()) + 1;
        e->x = cx + RandSigned() * 40;
        e->y = cy + RandSigned() * 40;
        e->dx = dirX * speed + RandSigned() * TWEAK_FLOAT(103, 3.0f);
        e->dy = dirY * speed + RandSigned() * TWEAK_FLOAT(103, 3.0f) - TWEAK_FLOAT(104, 2.0f);
        e->gravity = TWEAK_FLOAT(105, 0.15f);
        e->color = GemTintColors[std::clamp(colour, -1, 7) + 1];
        e->scale = TWEAK_FLOAT(106, 0.5f) + std::fabs(RandSigned()) * 0.3f;
        e->dangle = RandSigned() * 0.1f;
        e->param0 = RandSigned() * kPi;
        e->param1 = RandSigned() * kPi;
        e->param2 = RandSigned() * 0.2f;
        e->param3 = RandSigned() * 0.2f;
        m->AddEffect(e);
    }
}

void SparkRing(EffectsManager* m, float cx, float cy, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_STEAM);
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
        float speed = TWEAK_FLOAT(130, 2.5f);
        e->x = cx;
        e->y = cy;
        e->dx = std::cos(a) * speed;
        e->dy = std::sin(a) * speed;
        e->color = Color(255, 160, 64, 96);
        e->scale = TWEAK_FLOAT(131, 0.5f);
        e->additive = true;
        m->AddEffect(e);
    }
}

} // namespace

Zap* Board::NewZap(BoardGame& owner, Piece* gem, int kind) {
    (void)owner; // this screen's game
    return new LightningZap(this, gem, kind);
}

void Board::FlameDetonationEffects(int x, int y, int n) {
    if (TWEAK_INT(141, 1) && QIVANIM_DIVURADAZEXPLODE && effectsAbove) {
        auto* e = new QivAnimEffect(QIVANIM_DIVURADAZEXPLODE);
        e->x = static_cast<float>(x);
        e->y = static_cast<float>(y);
        e->scale = 2.0f;
        e->Play();
        effectsAbove->AddEffect(e);
    }
    if (effectsAbove)
        effectsAbove->AddDistortion(static_cast<float>(x), static_cast<float>(y),
                                    TWEAK_FLOAT(142, 1.0f) * static_cast<float>(n) + 1.0f);
}

void Board::FlameFlash(int x, int y) {
    if (effectsAbove) {
        auto* flash = new Effect(FX_LIGHT);
        flash->x = static_cast<float>(x);
        flash->y = static_cast<float>(y);
        flash->flags = Effect::FLAG_BOUNCE_ALPHA;
        flash->z = TWEAK_FLOAT(79, 0.08f);
        flash->param0 = TWEAK_FLOAT(80, 45.1f);
        flash->param1 = TWEAK_FLOAT(81, -0.5f);
        flash->alpha = TWEAK_FLOAT(82, 0.3f);
        flash->dalpha = TWEAK_FLOAT(83, 0.06f);
        flash->scale = TWEAK_FLOAT(84, 300.0f);
        effectsAbove->AddEffect(flash);
    }
}

void Board::BlastBurst(Piece* g, float dirX, float dirY) {
    if (!effectsAbove) return;
    float cx = g->x + 64, cy = g->y + 64;
    FlameSparks(effectsAbove, cx, cy, dirX, dirY, TWEAK_INT(87, 14));
    Shards(effectsAbove, cx, cy, dirX, dirY, g->colour, TWEAK_INT(101, 25));
    SparkRing(effectsAbove, cx, cy, TWEAK_INT(129, 14));
}

void Board::ShatterEffects(float gx, float gy, float dirX, float dirY, int colour) {
    if (effectsAbove) {
        FlameSparks(effectsAbove, gx, gy, dirX, dirY, TWEAK_INT(148, 14));
        Shards(effectsAbove, gx, gy, dirX, dirY, colour, TWEAK_INT(165, 25));
        SparkRing(effectsAbove, gx, gy, TWEAK_INT(193, 14));
        for (int i = 0, n = TWEAK_INT(201, 15); i < n; ++i) {
            auto* spark = new Effect(FX_SPARK);
            spark->x = gx + RandSigned() * 48;
            spark->y = gy + RandSigned() * 48;
            effectsAbove->AddEffect(spark);
        }
        DistortionRecord* wave = effectsAbove->AddDistortion(gx, gy, 1.0f);
        wave->phase.SetDefinitionRef(nullptr, TWEAK_CURVE(208, "b+0,1,0.02,1,#.<_         ~~Vf1"));
        wave->radius.SetDefinitionRef(nullptr, TWEAK_CURVE(209, "b+0,175,0.02,1,#59{         ~~###"));
        wave->radius.mValue1 *= TWEAK_FLOAT(207, 0.8f);
        wave->strength.SetDefinitionRef(nullptr, TWEAK_CURVE(210, "b+0,1,0.02,1,####  >~###       c####"));
    }
}

void Board::ZapSparkles(int col, int row) {
    if (effectsAbove) {
        for (int i = 0; i < 20; ++i) {
            auto* sparkle = new Effect(FX_SPARKLE);
            sparkle->x = static_cast<float>(kBoardLeft + kCellSize * col + kCellSize / 2) + RandSigned() * 40;
            sparkle->y = static_cast<float>(kBoardTop + kCellSize * row + kCellSize / 2) + RandSigned() * 40;
            sparkle->dx *= TWEAK_FLOAT(214, 1.0f);
            sparkle->dy *= TWEAK_FLOAT(215, 1.0f);
            effectsAbove->AddEffect(sparkle);
        }
    }
}

void Board::StepLightningDim() {
    lightningDim = std::max(0.0f, lightningDim - 0.02f);
    if (!game->zaps.empty()) lightningDim = std::min(1.0f, lightningDim + TWEAK_FLOAT(211, 0.05f));
}

void Board::HyperFlareEffect(Piece* gem) {
    if (!effectsAbove) return;
    auto* flare = new Effect(FX_HYPER_FLARE);
    flare->x = gem->x + 64;
    flare->y = gem->y + 64;
    flare->curveA.SetDefinitionRef(nullptr, TWEAK_CURVE(54, "b+0,255,0.006667,1,#6=B     $~###    }####"));
    flare->curveB.SetDefinitionRef(nullptr, TWEAK_CURVE(55, "b+0,4,0.006667,1,#6tu kP###    :M%fw   z~###"));
    flare->dangle = TWEAK_FLOAT(56, 1.0f);
    flare->dalpha = 0;
    flare->layer = 1;
    flare->additive = true;
    effectsAbove->AddEffect(flare);
}

void Board::ZapLight(Piece* other) {
    if (!effectsAbove) return;
    auto* light = new Effect(FX_LIGHT);
    light->x = other->x + 64;
    light->y = other->y + 64;
    light->flags = Effect::FLAG_BOUNCE_ALPHA;
    light->z = TWEAK_FLOAT(57, 0.08f);
    light->alpha = TWEAK_FLOAT(58, 0.0f);
    light->dalpha = TWEAK_FLOAT(59, 0.1f);
    light->scale = TWEAK_FLOAT(60, 140.0f);
    light->param0 = TWEAK_FLOAT(61, 16.1f);
    light->param1 = TWEAK_FLOAT(62, -0.8f);
    effectsAbove->AddEffect(light);
}

void Board::ChainStrikeLight(Piece* target) {
    if (effectsAbove) {
        Effect* light = new Effect(FX_LIGHT);
        light->flags = Effect::FLAG_BOUNCE_ALPHA;
        light->x = target->x + 64;
        light->y = target->y + 64;
        light->z = TWEAK_FLOAT(37, 0.08f);
        light->param0 = TWEAK_FLOAT(38, 16.1f);
        light->param1 = TWEAK_FLOAT(39, -0.8f);
        light->alpha = TWEAK_FLOAT(40, 0.0f);
        light->dalpha = TWEAK_FLOAT(41, 0.1f);
        light->scale = TWEAK_FLOAT(42, 140.0f);
        effectsAbove->AddEffect(light);
    }
}

void Board::DrawZaps(Graphics* g) {
    for (Zap* zap : game->zaps)
        if (auto* drawn = dynamic_cast<LightningZap*>(zap)) drawn->Draw(g);
}

} // namespace Sorvan
