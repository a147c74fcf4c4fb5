#include "game/board/Effects.h"

#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <cmath>

namespace Sorvan {

namespace {
constexpr float kPi = 3.14159265f;

// A gem's centre x and y with the board's slide, or false when the gem has gone.
bool GemCentre(Board* board, int pieceId, float& x, float& y) {
    Piece* gem = board ? board->game->FindPieceById(pieceId) : nullptr;
    if (!gem) return false;
    x = gem->x + 64 + static_cast<float>(board->boardSlide.GetValue()) * 1260;
    y = gem->y + 64;
    return true;
}

} // namespace

Effect::Effect(uint32_t effectType) : type(effectType) {
    switch (type) {
    case FX_SPARKLET:
    case FX_FLAME:
        image = IMAGE_FIREPARTICLE;
        {
            int g = TWEAK_INT(20, 64) + Rand() % TWEAK_INT(19, 64);
            int b = TWEAK_INT(22, 30) + Rand() % TWEAK_INT(21, 32);
            color = Color(255, g, b);
        }
        gravity = TWEAK_FLOAT(23, -0.0f);
        scale = TWEAK_FLOAT(24, 0.75f);
        dscale = TWEAK_FLOAT(25, 0.005f);
        angle = RandSigned() * kPi;
        dangle = TWEAK_FLOAT(26, 0.01f);
        if (type == FX_FLAME) {
            alpha = 0.01f;
            dalpha = TWEAK_FLOAT(27, 0.02f);
        }
        break;
    case FX_SPARK:
        gravity = ScaleForArtResF(TWEAK_FLOAT(16, 0.005f));
        dx = RandSigned() * ScaleForArtResF(TWEAK_FLOAT(17, 1.0f));
        dy = RandSigned() * ScaleForArtResF(TWEAK_FLOAT(18, 1.0f));
        scale = 0.2f;
        alpha = 1.0f;
        dalpha = -0.005f;
        angle = GetBoardHost().Is3DInUse() ? RandSigned() * kPi : 0;
        break;
    case FX_SHARD:
        alpha = 1.0f;
        frame = Rand() % 40;
        interval = 0;
        dalpha = std::fabs(RandSigned()) * TWEAK_FLOAT(10, -0.01f) + TWEAK_FLOAT(9, -0.005f);
        damping = 1.0f;
        celSeed = Rand() % 7 + 1;
        break;
    case FX_SPARKLE:
        interval = Rand() % 4 + 3;
        dx = ScaleForArtResF(static_cast<float>(Rand() % 20) * 0.1f - 1);
        dy = ScaleForArtResF(static_cast<float>(Rand() % 50) * 0.1f);
        color = Color(255, 255, 255);
        break;
    case FX_STEAM:
        image = IMAGE_FX_STEAM;
        gravity = ScaleForArtResF(TWEAK_FLOAT(3, -0.005f));
        angle = RandSigned() * kPi;
        dangle = RandSigned() * TWEAK_FLOAT(4, 0.04f);
        alpha = TWEAK_FLOAT(5, 0.85f);
        dalpha = 0;
        param0 = TWEAK_FLOAT(6, 0.5f);
        param1 = TWEAK_FLOAT(7, -0.02f);
        param2 = TWEAK_FLOAT(8, 0.95f);
        break;
    case FX_PARTICLES:
    case FX_ANIM:
    case FX_COIN_FLY:
        dalpha = 0;
        break;
    default:
        break;
    }
}

Effect::~Effect() {
    if (ownsImage) delete image;
}

void Effect::Update() {
    curveA.Step();
    curveB.Step();
}

ParticleEffect::ParticleEffect(PIEffect* loaded) : Effect(FX_PARTICLES) {
    if (loaded) effect = loaded->Duplicate();
}

ParticleEffect::~ParticleEffect() {
    delete effect;
}

void ParticleEffect::Update() {
    Effect::Update();
    if (!effect) {
        dead = true;
        return;
    }
    Matrix3 m;
    m.Scale(scale, scale);
    m.RotateRad(angle);
    if (pieceId != -1) {
        Board* board = manager ? manager->board : nullptr;
        if (!GemCentre(board, pieceId, x, y)) {
            // The gem has gone: the effect stops emitting and fades out by itself.
            effect->mEmitAfter = false;
            effect->mTime = static_cast<float>(effect->mLastFrame - 1);
            pieceId = -1;
        }
    }
    m.Translate(x, y);
    m.Scale(ScaleForArtResF(TWEAK_FLOAT(29, 1.0f)), ScaleForArtResF(TWEAK_FLOAT(28, 1.0f)));
    if (follow)
        effect->SetDrawTransform(m);
    else
        effect->SetEmitterTransform(m);
    effect->Update();
    if (!effect->IsActive()) dead = true;
}

QivAnimEffect::QivAnimEffect(QivAnim* loaded) : Effect(FX_ANIM) {
    anim = loaded ? loaded->Duplicate() : nullptr;
}

QivAnimEffect::~QivAnimEffect() {
    delete anim;
}

bool QivAnimEffect::PlayLabel(const std::string& name) {
    return anim && anim->PlayLabel(name);
}

bool QivAnimEffect::Play() {
    return anim && anim->PlayFromFrame(0);
}

void QivAnimEffect::Update() {
    Effect::Update();
    if (!anim) {
        dead = true;
        return;
    }
    int s = static_cast<int>(scale);
    float w = ScaleForArtResF(static_cast<float>(anim->mAnimWidth)) * static_cast<float>(s);
    float h = ScaleForArtResF(static_cast<float>(anim->mAnimHeight)) * static_cast<float>(s);
    Matrix3 m;
    m.Scale(static_cast<float>(s), static_cast<float>(s));
    m.Translate(-w / 2, -h / 2);
    m.RotateRad(angle);
    m.Translate(w / 2, h / 2);
    if (pieceId != -1) {
        Board* board = manager ? manager->board : nullptr;
        if (!GemCentre(board, pieceId, x, y)) pieceId = -1;
    }
    m.Translate(ScaleForArtResF(x) - w / 2, ScaleForArtResF(y) - h / 2);
    anim->mTransform = m;
    anim->mTransformsDirty = true;
    anim->Update();
    if (doubleSpeed) anim->Update();
    if (!anim->IsAnimating()) dead = true;
}

CoinFlyEffect::CoinFlyEffect(Board* owner, const Piece* gem) : Effect(FX_COIN_FLY), board(owner) {
    progress.SetDefinitionRef(nullptr, TWEAK_CURVE(30, "b+0,1,0.01,1,#### 0####    C~###    P~###"));
    curveB.SetDefinitionRef(&progress, TWEAK_CURVE(31, "b+0,1,0.01,1,P### ~~###      QPoi: O:###"));
    curveA.SetDefinitionRef(&progress, TWEAK_CURVE(33, "b+0,1,0.01,1,~###        Q~### O####"));
    if (gem) {
        arc.SetDefinitionRef(&progress, TWEAK_CURVE(32, "b+1,-1,0.01,1,P### %m###  kP###~?###     4####"));
        startX = gem->x + 64;
        startY = gem->y + 64;
        coinPhase = gem->spin;
    } else {
        arc.SetDefinitionRef(&progress, TWEAK_CURVE(34, "b+1,-1,0.01,1,P###         ~####"));
    }
    x = startX;
    y = startY;
}

void CoinFlyEffect::Update() {
    curveA.Step();
    curveB.Step();
    float p = static_cast<float>(progress.GetValue());
    x = startX - p * (startX - 240);
    y = startY - p * (startY - 570);
    coinPhase += TWEAK_FLOAT(35, 0.04f);
    if (coinPhase >= 1) coinPhase -= 1;
    progress.Step();
    arc.Step();
    if (progress.IsFinished()) {
        dead = true;
        if (board) board->OnCoinArrived();
    }
    GetBoardHost().UpdateFlyingCoinImage();
}

EffectsManager::EffectsManager(Board* owner) : board(owner) {
    mMouseVisible = false;
}

EffectsManager::~EffectsManager() {
    Clear();
    heightImage.Release();
    for (DistortionRecord* d : distortions)
        delete d;
}

void EffectsManager::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
}

void EffectsManager::AddEffect(Effect* effect) {
    effect->manager = this;
    effects.insert({effect->type, effect});
}

void EffectsManager::RemovePieceEffects(int pieceId) {
    for (auto it = effects.begin(); it != effects.end();) {
        if (it->second->pieceId == pieceId) {
            delete it->second;
            it = effects.erase(it);
        } else {
            ++it;
        }
    }
}

void EffectsManager::Clear() {
    for (auto& entry : effects)
        delete entry.second;
    effects.clear();
}

DistortionRecord* EffectsManager::AddDistortion(float x, float y, float sizeFactor) {
    auto* d = new DistortionRecord;
    d->x = x;
    d->y = y;
    d->phase.SetDefinitionRef(nullptr, TWEAK_CURVE(0, "b+0,1,0.013333,1,#.<_         ~~Vf2"));
    d->motion.SetFixed(0);
    d->strength.SetDefinitionRef(nullptr, TWEAK_CURVE(2, "b+0,1,0.013333,1,####  >~###       c####"));
    d->radius.SetDefinitionRef(nullptr, TWEAK_CURVE(1, "b+0,175,0.013333,1,#59{         ~~###"));
    d->radius.mValue1 *= sizeFactor;
    distortions.push_back(d);
    return d;
}

void EffectsManager::Update() {
    Widget::Update();
    if (board && board->game->pauseFade == 1.0f) return;
    if (BoardHost& host = GetBoardHost(); host.GetScreenWidth() > 0 || host.GetScreenHeight() > 0) {
        mWidth = host.GetScreenWidth();
        mHeight = host.GetScreenHeight();
    }
    for (size_t i = 0; i < distortions.size();) {
        DistortionRecord* d = distortions[i];
        bool stepped = d->phase.Step();
        stepped = d->motion.Step() || stepped;
        stepped = d->strength.Step() || stepped;
        stepped = d->radius.Step() || stepped;
        if (stepped) {
            ++i;
        } else {
            delete d;
            distortions.erase(distortions.begin() + static_cast<long>(i));
        }
    }
    for (auto it = effects.begin(); it != effects.end();) {
        Effect* e = it->second;
        UpdateEffect(e);
        if (e->dead) {
            delete e;
            it = effects.erase(it);
        } else {
            ++it;
        }
    }
}

void EffectsManager::UpdateEffect(Effect* e) {
    e->Update();
    if (e->doubleUpdate) e->Update();
    if (e->dead) return;
    int d = e->interval != 0 ? e->interval : 1;
    float fd = static_cast<float>(d);
    e->x += e->dx / fd;
    e->y += e->dy / fd;
    e->z += e->dz / fd;
    int count = mUpdateCnt;
    if (count % d == 0) {
        e->dx *= e->dxMult;
        e->dy = (e->dy + e->gravity) * e->dyMult;
        e->dz *= e->dzMult;
        if ((e->flags & Effect::FLAG_DELAY) && e->delay > 0) {
            e->delay -= 0.01f;
            if (e->delay < 0) e->delay = 0;
        } else {
            e->alpha += e->dalpha;
            e->scale += e->dscale;
        }
    }
    switch (e->type) {
    case FX_IMAGE:
        if (e->interval == 0 || count % e->interval == 0) {
            if (e->hueCycle) {
                e->hue = (e->hue + 8) % 256;
                e->color = Color::ColorARGB(static_cast<int32_t>(HSLToRGB(255, e->hue, 128) | 0xFF000000u));
            }
            e->angle += e->dangle;
        }
        break;
    case FX_SPARKLET:
    case FX_FLAME:
        e->scale += e->dscale;
        e->angle += e->dangle;
        if (e->type == FX_FLAME) {
            e->alpha += e->dalpha;
            if (e->alpha >= 1) e->dead = true;
            e->frame = static_cast<int>(e->alpha * 12);
        } else if (e->color.mRed + e->color.mGreen == 0) {
            e->scale += 0.02f;
            e->alpha -= 0.01f;
            if (e->alpha <= 0) e->dead = true;
        }
        break;
    case FX_SPARK:
        e->dy += e->gravity;
        if (GetBoardHost().Is3DInUse()) e->angle += e->dy * 0.02f;
        e->scale += 0.05f;
        if (e->scale > 0.5f) e->scale = 0.5f;
        break;
    case FX_SHARD:
        if (count % 2 == 0) e->frame = (e->frame + 1) % 40;
        e->dx *= e->damping;
        e->dy *= e->damping;
        e->angle += e->dangle;
        e->param0 += e->param2;
        e->param1 += e->param3 * TWEAK_FLOAT(41, 1.0f);
        break;
    case FX_SPARKLE:
        e->dx *= 0.98f;
        e->dy *= 0.98f;
        if (count % e->interval == 0) {
            e->frame = (e->frame + 1) % 40;
            if (e->frame == 14) e->dead = true;
        }
        break;
    case FX_STEAM: {
        float speed = std::sqrt(e->dx * e->dx + e->dy * e->dy);
        e->dx *= e->param2;
        if (e->param0 < speed)
            e->dy *= e->param2;
        else
            e->dalpha = e->param1;
        e->angle += e->dangle;
        e->scale += e->dscale;
        break;
    }
    case FX_HYPER_FLARE:
        e->angle += e->dangle;
        break;
    default:
        break;
    }
    if (e->scale < e->minScale) {
        e->scale = e->minScale;
        e->dead = true;
    } else if (e->scale > e->maxScale) {
        e->scale = e->maxScale;
        if (e->flags & Effect::FLAG_BOUNCE_SCALE) e->dscale = -e->dscale;
    }
    if (e->alpha > e->maxAlpha) {
        e->alpha = e->maxAlpha;
        if (e->flags & Effect::FLAG_BOUNCE_ALPHA)
            e->dalpha = -e->dalpha;
        else
            e->dead = true;
    } else if (e->alpha <= 0) {
        e->dead = true;
    }
    if ((e->curveA.IsSet() && e->curveA.IsFinished()) || (e->curveB.IsSet() && e->curveB.IsFinished()))
        e->dead = true;
}

} // namespace Sorvan
