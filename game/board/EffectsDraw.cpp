#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/display/RenderEffectPass.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sorvan {

namespace {

// The manager's alpha with the board's pause fade.
float ManagerAlpha(const EffectsManager* m) {
    return m->alpha * (m->board ? 1 - m->board->game->pauseFade : 1.0f);
}

Color WithAlpha(const Color& c, float alpha) {
    return Color(c.mRed, c.mGreen, c.mBlue, static_cast<int>(alpha));
}

// Pushed a magnitude below 0.25 out to 0.25, keeping the sign.
float AwayFromZero(float v, float least) {
    if (v >= 0 && v < least) return least;
    if (v < 0 && v > -least) return -least;
    return v;
}

// The vertex of DrawQuad: transformed position, diffuse, specular and two texture sets.
struct QuadVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u1, v1, u2, v2;
};
constexpr uint32_t kQuadVertexFormat = 0x004 | 0x040 | 0x080 | 0x200;

// A cel of the sparkle picture, scaled, centred on (cx, cy).
void DrawSparkleCel(GraphicsRecorder* rec, Graphics* g, float cx, float cy, float scale, int cel) {
    if (!IMAGE_SPARKLE) return;
    float w = static_cast<float>(IMAGE_SPARKLE->GetCelWidth()) * scale;
    float h = static_cast<float>(IMAGE_SPARKLE->GetCelHeight()) * scale;
    rec->DrawImageCelDest(g,
                          Rect(static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2),
                               static_cast<int>(w), static_cast<int>(h)),
                          IMAGE_SPARKLE, cel);
}

} // namespace

void DrawQuad(const Rect& rect, Graphics* g, Image* image, const Color& color, float uvScale) {
    Graphics3D* g3 = g->Get3D();
    if (!g3) return;
    Image* dest = g->GetDestImage();
    float sw = dest && dest->GetWidth() > 0 ? static_cast<float>(dest->GetWidth()) : 1.0f;
    float sh = dest && dest->GetHeight() > 0 ? static_cast<float>(dest->GetHeight()) : 1.0f;
    QuadVertex v[4];
    const float xs[4] = {0, 1, 0, 1}, ys[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        float px = static_cast<float>(rect.mX) + xs[i] * static_cast<float>(rect.mWidth);
        float py = static_cast<float>(rect.mY) + ys[i] * static_cast<float>(rect.mHeight);
        v[i] = {px - 0.5f, py - 0.5f, 0, 1, 0, 0, xs[i], ys[i], px / sw * uvScale, py / sh * uvScale};
    }
    g3->SetTexture(0, image);
    g3->DrawTriangleStrip(kQuadVertexFormat, v, 2, color, 0, 0, 0);
}

void ParticleEffect::Draw(Graphics* g) {
    if (!effect) return;
    float a = manager ? ManagerAlpha(manager) : 1.0f;
    effect->SetTint(Color(255, 255, 255, static_cast<int>(a * 255)));
    effect->Draw(g);
}

void QivAnimEffect::Draw(Graphics* g) {
    if (!anim) return;
    float a = manager ? ManagerAlpha(manager) : 1.0f;
    anim->mColor = Color(255, 255, 255, static_cast<int>(a * 255));
    anim->mTransformsDirty = true;
    anim->Draw(g);
}

void CoinFlyEffect::Draw(Graphics* g) {
    MemoryImage* coin = GetBoardHost().GetCoinImage();
    if (!coin) return;
    float v = static_cast<float>(curveB.GetValue());
    Transform t;
    t.Scale(v, v);
    int cel = static_cast<int>(coinPhase * 20);
    g->PushState();
    g->SetColorizeImages(true);
    g->SetDrawMode(0);
    g->SetColor(Color(255, 255, 255, static_cast<int>(curveA.GetValue() * 255)));
    int py = static_cast<int>(ScaleForArtResF(y) +
                              static_cast<float>(arc.GetValue()) * ScaleForArtResF(TWEAK_FLOAT(36, 150.0f)));
    int cols = coin->mNumCols > 0 ? coin->mNumCols : 1;
    Rect src(cel % cols * coin->GetCelWidth(), cel / cols * coin->GetCelHeight(), coin->GetCelWidth(),
             coin->GetCelHeight());
    g->DrawImageTransformSrc(coin, t, src, ScaleForArtResF(x), static_cast<float>(py));
    g->PopState();
}

void EffectsManager::Draw(Graphics* g) {
    DrawEffects(g, 0);
    QueueOverlay(1);
}

void EffectsManager::DrawOverlay(Graphics* g) {
    if (!distortions.empty() && !(board && board->game->watchingWebReplay)) DrawDistortion(g);
    DrawEffects(g, 1);
}

void EffectsManager::DrawEffects(Graphics* g, int layer) {
    if (board && board->game->gameOverTicks > 0 && board->boardSlide.GetValue() >= 1) return;
    for (auto& entry : effects) {
        Effect* e = entry.second;
        if (e->layer != layer) continue;
        float ox = 0, oy = 0;
        if (e->type != FX_PARTICLES && e->type != FX_ANIM && e->pieceId != -1) {
            Piece* gem = board ? board->game->FindPieceById(e->pieceId) : nullptr;
            if (!gem) continue;
            ox = gem->x + static_cast<float>(board->boardSlide.GetValue()) *
                              std::floor(static_cast<float>(GetArtRes()) * 1260 / 1200);
            oy = gem->y;
        }
        DrawEffect(g, e, ox, oy);
    }
}

void EffectsManager::DrawEffect(Graphics* g, Effect* e, float ox, float oy) {
    if (e->type == FX_COIN_FLY || e->type == FX_PARTICLES || e->type == FX_ANIM) {
        e->Draw(g);
        return;
    }
    float A = ManagerAlpha(this);
    float drawAlpha = A * std::min(e->alpha, 1.0f);
    float cx = ScaleForArtResF(e->x + ox), cy = ScaleForArtResF(e->y + oy);
    MemoryImage* img = e->image;
    GraphicsRecorder* rec = GetGraphicsRecorder();
    switch (e->type) {
    case FX_IMAGE:
        g->SetColorizeImages(true);
        g->SetColor(WithAlpha(e->color, drawAlpha * 255));
        if (e->additive) g->SetDrawMode(1);
        if (img)
            DrawImageScaledRotated(g, img->GetCelRect(e->frame), cx, cy, e->scale, e->scale, e->angle, img);
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    case FX_SPARKLET:
    case FX_FLAME: {
        g->SetColorizeImages(true);
        bool additive = TWEAK_INT(55, 1) != 0 ? TWEAK_INT(56, 1) != 0
                                              : (e->color.mRed | e->color.mGreen | e->color.mBlue) != 0;
        g->SetDrawMode(additive ? 1 : 0);
        g->SetColor(WithAlpha(e->color, drawAlpha * 200));
        if (img && e->type == FX_FLAME) {
            int cel = std::min(63, static_cast<int>(e->alpha * 64));
            g->SetColor(WithAlpha(e->color, static_cast<float>(e->color.mAlpha) * A));
            Rect src = img->GetCelRect(cel);
            Transform t;
            if (GetBoardHost().Is3DInUse()) {
                t.Scale(e->scale, e->scale);
                if (e->angle != 0) t.RotateRad(e->angle);
                rec->DrawImageTransformEx(src, true, t, g, img, cx, cy);
            } else {
                rec->DrawImageTransformSrc(img, g, t, src, cx, cy);
            }
        } else if (img) {
            DrawWholeImageScaledRotated(img, g, cx, cy, e->scale, e->scale, e->angle);
        }
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    }
    case FX_SPARK:
        g->SetDrawMode(1);
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(drawAlpha * 255)));
        if (IMAGE_GEM_FRUIT_SPARK)
            DrawWholeImageScaledRotated(IMAGE_GEM_FRUIT_SPARK, g, cx, cy, e->scale * drawAlpha,
                                        e->scale * drawAlpha, e->angle);
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    case FX_SHARD: {
        float a = A * e->alpha;
        if (a > 0) a = std::sqrt(a);
        g->SetColorizeImages(true);
        float least = TWEAK_FLOAT(43, 0.25f);
        float s0 = AwayFromZero(std::sin(e->param0), least), s1 = AwayFromZero(std::sin(e->param1), least);
        Transform t;
        t.RotateRad(e->angle);
        t.Scale(TWEAK_FLOAT(44, 1.4f) * s0 * e->scale, TWEAK_FLOAT(45, 1.4f) * s1 * e->scale);
        g->SetDrawMode(0);
        t.Scale(TWEAK_FLOAT(46, 1.15f) * e->scale, TWEAK_FLOAT(47, 1.15f) * e->scale);
        g->SetColor(Color(255, 255, 255, static_cast<int>(TWEAK_FLOAT(48, 255.0f) * a)));
        int cel = (mUpdateCnt * e->celSeed) % 8;
        if (cel < 0) cel += 8;
        if (IMAGE_SM_SHARDS)
            rec->DrawImageTransformSrc(IMAGE_SM_SHARDS, g, t, IMAGE_SM_SHARDS->GetCelRect(cel), cx, cy);
        float glint = std::fabs(s0 * s1);
        float n = std::clamp(2 - e->scale, 0.2f, 1.0f);
        g->SetColor(Color::ColorRGBAndAlpha(
            TWEAK_INT(49, 0xFFFFFF),
            static_cast<int>(TWEAK_FLOAT(50, 255.0f) * n * std::pow(glint, TWEAK_FLOAT(51, 5.0f)) * a)));
        g->SetDrawMode(1);
        if (IMAGE_SM_SHARDS_OUTLINE)
            rec->DrawImageTransformSrc(IMAGE_SM_SHARDS_OUTLINE, g, t,
                                       IMAGE_SM_SHARDS_OUTLINE->GetCelRect(cel), cx, cy);
        g->SetColor(Color::ColorRGBAndAlpha(
            TWEAK_INT(52, 0xFFFFFF),
            static_cast<int>(TWEAK_FLOAT(53, 255.0f) * std::pow(glint, TWEAK_FLOAT(54, 7.5f)) * a)));
        DrawSparkleCel(rec, g, cx, cy, e->scale, cel);
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    }
    case FX_SPARKLE:
        g->SetDrawMode(1);
        g->SetColorizeImages(true);
        g->SetColor(WithAlpha(e->color, drawAlpha * 255));
        DrawSparkleCel(rec, g, cx, cy, e->scale, e->frame);
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    case FX_STEAM:
        if (e->additive) g->SetDrawMode(1);
        g->SetColorizeImages(true);
        g->SetColor(WithAlpha(e->color, drawAlpha * 255));
        if (img)
            DrawImageScaledRotated(g, img->GetCelRect(e->frame), cx, cy, e->scale, e->scale, e->angle, img);
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    case FX_HYPER_FLARE: {
        g->SetDrawMode(1);
        g->SetColorizeImages(true);
        int c = static_cast<int>(e->curveA.GetValue() * A);
        g->SetColor(Color(c, c, c));
        float fc = static_cast<float>(c);
        float w = std::pow(static_cast<float>(e->curveB.GetValue()), TWEAK_FLOAT(57, 2.5f));
        if (IMAGE_HYPERFLARELINE) {
            const float passes[3][4] = {{160, 320, 0.1f, 15}, {250, 500, -0.2f, -45}, {300, 600, 0.05f, 60}};
            for (const auto& p : passes) {
                Transform t;
                t.Scale(fc / p[0], fc / p[1]);
                t.RotateDeg(e->angle * p[2] * w + p[3]);
                rec->DrawImageTransform(IMAGE_HYPERFLARELINE, g, t, cx, cy);
            }
        }
        if (IMAGE_HYPERFLARERING) {
            Transform t;
            float b = static_cast<float>(e->curveB.GetValue());
            t.Scale(TWEAK_FLOAT(58, 0.6f) * b, TWEAK_FLOAT(59, 0.6f) * b);
            rec->DrawImageTransform(IMAGE_HYPERFLARERING, g, t, cx, cy);
        }
        g->SetDrawMode(0);
        g->SetColorizeImages(false);
        break;
    }
    default:
        break;
    }
}

void EffectsManager::DrawDistortion(Graphics* g) {
    int hw = mWidth / 2, hh = mHeight / 2;
    MemoryImage* height = static_cast<MemoryImage*>(heightImage.mImage);
    if (height && (height->GetWidth() != hw || height->GetHeight() != hh)) {
        heightImage.Release();
        height = nullptr;
    }
    if (!height && g->Get3D()) {
        height = static_cast<MemoryImage*>(heightImage.Acquire(8, hw, hh, "HeightImage"));
        if (height) {
            Graphics hg(height);
            hg.SetColor(Color(128, 128, 128, 255));
            hg.FillRect(0, 0, hw, hh);
        }
    }
    if (!height) return;
    DrawDistortionPasses(g, height);
    Graphics hg(height);
    hg.SetColor(Color(128, 128, 128, 255));
    hg.FillRect(0, 0, hw, hh);
}

void EffectsManager::DrawDistortionPasses(Graphics* g, MemoryImage* height) {
    Graphics3D* g3 = g->Get3D();
    if (!g3 || !g3->SupportsTextureFormat4444()) return;
    Graphics hg(height);
    Graphics3D* h3 = hg.Get3D();
    for (Graphics3D* d : {h3, g3}) {
        if (!d) continue;
        d->SetTextureLinearFilter(0);
        d->SetTextureLinearFilter(1);
    }
    if (h3) {
        h3->SetTextureWrap(0, true);
        h3->SetTextureWrap(1, true);
    }
    Graphics* waveTarget = h3 ? &hg : g;
    float art = ArtResRatioF();
    {
        RenderEffectPass pass(waveTarget->Get3D()->GetEffect(EFFECT_WAVE), waveTarget);
        while (pass.mPass < pass.mPassCount) {
            for (DistortionRecord* d : distortions) {
                float o = static_cast<float>(d->phase.GetValue()),
                      u = static_cast<float>(d->strength.GetValue());
                float params[4] = {u * std::max(0.0f, 1 - 3 * std::fabs(o)),
                                   u * std::max(0.0f, 1 - 3 * std::fabs(o - 0.333f)),
                                   u * std::max(0.0f, 1 - 3 * std::fabs(o - 0.667f)),
                                   u * std::max(0.0f, 1 - 3 * std::fabs(o - 1))};
                RenderEffectPass::SetVector(pass.mEffect, "Params", params, 4);
                float r = static_cast<float>(d->radius.GetValue());
                float motion = static_cast<float>(d->motion.GetValue());
                float left = (motion * static_cast<float>(d->dirX) + static_cast<float>(d->x) - r) * art /
                             TWEAK_FLOAT(60, 2.0f);
                float top = (motion * static_cast<float>(d->dirY) + static_cast<float>(d->y) - r) * art /
                            TWEAK_FLOAT(61, 2.0f);
                int side = static_cast<int>(r * art);
                if (IMAGE_HEATWAVE) IMAGE_HEATWAVE->mFlags |= 8;
                DrawQuad(Rect(static_cast<int>(left), static_cast<int>(top), side, side), waveTarget,
                         IMAGE_HEATWAVE, Color::White, TWEAK_FLOAT(62, 2.0f));
            }
            pass.NextPass();
        }
    }
    RenderEffectPass screen(g3->GetEffect(EFFECT_SCREEN_DISTORT), g);
    float k = TWEAK_FLOAT(63, 0.02f);
    float params[4] = {k, k, 0, 0};
    RenderEffectPass::SetVector(screen.mEffect, "Params", params, 4);
    if (distortions.empty() && TWEAK_INT(64, 0) == 0) return;
    g3->SetTexture(1, height);
    RTPoolRef full;
    MemoryImage* copy = static_cast<MemoryImage*>(full.AcquireScreenCopy("DistortFull"));
    while (screen.mPass < screen.mPassCount) {
        if (copy) DrawQuad(Rect(0, 0, mWidth, mHeight), g, copy, Color(255, 255, 255, 64), 1.0f);
        screen.NextPass();
    }
    g3->SetTexture(1, nullptr);
    full.Release();
}

} // namespace Sorvan
