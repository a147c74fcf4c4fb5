#include "game/app/CrystalBall.h"

#include "framework/anim/PIEffect.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "game/app/Quor3App.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sorvan {

namespace {

Matrix3 ScaleMatrix(float sx, float sy) {
    Matrix3 m;
    m.Scale(sx, sy);
    return m;
}

// The effects keep running for ever: emitters that are on at the end go on emitting, and an effect
// that has died out anyway starts again.
void KeepLooping(PIEffect* effect) {
    if (!effect) return;
    effect->mEmitAfter = true;
    if (!effect->IsActive()) effect->ResetParticles();
}

} // namespace

void CrystalLens::Compute(float z, float s) {
    for (int i = 0; i < kRings; ++i) {
        float radius = static_cast<float>(i) / static_cast<float>(10 - TWEAK_DOUBLE(10, 2.5));
        const float e = static_cast<float>(1 + TWEAK_DOUBLE(11, 1.0) * (1 - z));
        float texture = std::pow(radius, e);
        radius = s * radius;
        v[i] = static_cast<float>((TWEAK_DOUBLE(12, 0.25) * z + TWEAK_DOUBLE(13, 0.75)) -
                                  TWEAK_DOUBLE(14, 0.5) * texture * (1 - z));
        u[i] = static_cast<float>((TWEAK_DOUBLE(15, 0.25) * z + TWEAK_DOUBLE(16, 0.75)) * texture);
        r[i] = radius;
    }
    // The rim only shows once the zoom passes 0.9.
    v[kRings - 1] = static_cast<float>(1 - TWEAK_DOUBLE(17, 10.0) * (1 - z));
    for (int j = 0; j <= kSegments; ++j) {
        const float a = 2 * std::numbers::pi_v<float> * (static_cast<float>(j) + 0.5f) / kSegments;
        S[j] = std::sin(a);
        C[j] = std::cos(a);
        W[j] = static_cast<float>(1 + TWEAK_DOUBLE(18, 0.2) * z *
                                          std::pow(std::fabs(std::sin(2 * a)), TWEAK_DOUBLE(19, 6.0)));
    }
}

void CrystalLens::BuildMesh(TriVertex* out, float z, float a, float cx, float cy, int pictureWidth,
                            int pictureHeight) const {
    const float x0 = 600 * a + 360 * a * z; // half of 1200 A growing to half of 1920 A
    float k = x0 / (600 * a) / 1.6f, l = 1;
    if (pictureWidth > static_cast<int>(TWEAK_DOUBLE(21, 1920) * a)) {
        k = k * static_cast<float>(TWEAK_DOUBLE(22, 1920)) * a / static_cast<float>(pictureWidth);
        l = static_cast<float>(TWEAK_DOUBLE(23, 1200)) * a / static_cast<float>(pictureHeight);
    }
    for (int j = 0; j < kSegments; ++j)
        for (int i = 0; i < kRings; ++i) {
            const float t = W[j] * u[i], radius = W[j] * r[i];
            TriVertex& vertex = out[j * kRings + i];
            vertex.x = cx + x0 * radius * C[j];
            vertex.y = cy + 600 * a * radius * S[j];
            vertex.z = 0;
            vertex.rhw = 1;
            const int alpha = static_cast<int>(std::max(0.0f, v[i]) * 255);
            vertex.color = (static_cast<uint32_t>(alpha) << 24) | 0xFFFFFFu;
            vertex.specular = 0;
            vertex.u = 0.5f + 0.5f * C[j] * t * k;
            vertex.v = 0.5f + 0.5f * S[j] * t * l;
        }
}

CrystalBall::CrystalBall(int id, const std::wstring& label, ButtonListener* listener)
    : ButtonWidget(id, listener) {
    mClip = false;
    mLabel = label;
    mDoFinger = !label.empty();
    mSize.SetFixed(0.17);
    if (PIEFFECT_CRYSTALBALL) mCrystalEffect = PIEFFECT_CRYSTALBALL->Duplicate();
    if (PIEFFECT_CRYSTALRAYS) mRaysEffect = PIEFFECT_CRYSTALRAYS->Duplicate();
    KeepLooping(mCrystalEffect);
    KeepLooping(mRaysEffect);
    if (gSorvanAppBase && gSorvanAppBase->Is3DAccelerated()) {
        mFloatX.SetDefinition("b;-3,3,0.003333,1,####     $~###    }####");
        mFloatY.SetDefinition("b;-3,3,0.005,1,####     $~###    }####");
        mFloatX.SetRepeat();
        mFloatY.SetRepeat();
        // Out of step with the other balls.
        mFloatX.mStartUpdate -= Rand() % 100;
        mFloatY.mStartUpdate -= Rand() % 100;
    }
}

CrystalBall::~CrystalBall() {
    delete mCrystalEffect;
    delete mRaysEffect;
}

void CrystalBall::Update() {
    ButtonWidget::Update();
    for (PIEffect* effect : {mCrystalEffect, mRaysEffect})
        if (effect) {
            effect->Update();
            KeepLooping(effect);
        }
    mOverAmount = mIsOver ? std::min(1.0f, mOverAmount + 0.05f) : std::max(0.0f, mOverAmount - 0.05f);
    // The sphere turns its cels and the effects move with every update; without them only a change shows.
    bool moves = mCrystalEffect || mRaysEffect || IMAGE_CRYSTALBALL || mOverAmount != mShownOverAmount;
    for (CurvedVal* curve : {&mZoom, &mSize, &mFloatX, &mFloatY, &mRecordsArrow, &mOptionsArrow})
        moves = moves || curve->IsActive();
    mShownOverAmount = mOverAmount;
    if (moves) MarkDirty();
}

void CrystalBall::Resize(int x, int y, int width, int height) {
    ButtonWidget::Resize(x, y, width, height);
    const float z = static_cast<float>(mZoom.GetValue());
    float s = static_cast<float>(mSize.GetValue());
    if (mDepth > 0) s = static_cast<float>(TWEAK_DOUBLE(5, 0.00195) / mDepth * s);
    const float k1 = static_cast<float>(5.3 * s * (0.5 * z + 1)),
                k2 = static_cast<float>(5.3 * s * (0.2 * z + 1));
    for (PIEffect* effect : {mCrystalEffect, mRaysEffect})
        if (effect) effect->SetDrawTransform(ScaleMatrix(k1, k2));
}

void CrystalBall::Draw(Graphics* g) {
    if (mParent && mWidth == 0) return;
    const float a = ArtResRatioF();
    Graphics3D* g3 = g->Get3D();
    if (g3) {
        Matrix3 offset;
        offset.Translate(mSubPixelX, mSubPixelY);
        g3->PushTransform(offset);
    }
    g->PushState();
    const float z = static_cast<float>(mZoom.GetValue());
    g->TranslateF(static_cast<float>(mWidth / 2) + (1 - z) * static_cast<float>(mFloatX.GetValue()) * a,
                  static_cast<float>(mHeight / 2) + (1 - z) * static_cast<float>(mFloatY.GetValue()) * a);

    float s = static_cast<float>(mSize.GetValue());
    if (mDepth > 0) s = static_cast<float>(TWEAK_DOUBLE(5, 0.00195) / mDepth * s);
    const float k1 = static_cast<float>(TWEAK_DOUBLE(6, 5.3) * s * (TWEAK_DOUBLE(7, 0.5) * z + 1));
    const float k2 = static_cast<float>(TWEAK_DOUBLE(8, 5.3) * s * (TWEAK_DOUBLE(9, 0.2) * z + 1));

    const int grey = static_cast<int>(std::max(0.0f, (1 - z) * 255));
    for (PIEffect* effect : {mCrystalEffect, mRaysEffect})
        if (effect) effect->SetTint(Color(grey, grey, grey));
    if (mRaysEffect) {
        mRaysEffect->SetDrawTransform(ScaleMatrix(k1 * a, k2 * a));
        mRaysEffect->Draw(g);
    }

    g->SetColor(Color(255, 255, 255));
    g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
    Transform scale;
    scale.Scale(k1, k2);
    if (MemoryImage* shadow = IMAGE_CRYSTALBALL_SHADOW) g->DrawImageTransformF(shadow, scale, 0, 0);
    if (MemoryImage* ball = IMAGE_CRYSTALBALL) {
        const int cel = (mUpdateCnt / 4) % 40;
        const int cols = std::max(1, ball->mNumCols);
        const Rect src(cel % cols * ball->GetCelWidth(), cel / cols * ball->GetCelHeight(),
                       ball->GetCelWidth(), ball->GetCelHeight());
        g->DrawImageTransformSrcF(ball, scale, src, 0, 0);
    }
    if (IsButtonDown() && IMAGE_CRYSTALBALL_GLOW) {
        g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
        g->DrawImageTransformF(IMAGE_CRYSTALBALL_GLOW, scale, 0, 0);
        g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
    }

    mLens.Compute(z, s);
    if (mPicture && TWEAK_INT(20, 1) != 0 && g3) {
        TriVertex mesh[CrystalLens::kSegments * CrystalLens::kRings];
        mLens.BuildMesh(mesh, z, a, g->mTransX, g->mTransY, mPicture->mWidth, mPicture->mHeight);
        TriVertex strip[(CrystalLens::kSegments + 1) * 2];
        g3->SetTexture(0, mPicture);
        for (int f = 0; f < CrystalLens::kRings - 1; ++f) {
            for (int b = 0; b <= CrystalLens::kSegments; ++b) {
                const int j = b % CrystalLens::kSegments;
                strip[2 * b] = mesh[j * CrystalLens::kRings + f];
                strip[2 * b + 1] = mesh[j * CrystalLens::kRings + f + 1];
            }
            g3->DrawTriangleStrip(kMeshVertexFormat, strip, CrystalLens::kSegments * 2, Color(255, 255, 255),
                                  Graphics::DRAWMODE_NORMAL, 0, 0);
        }
    }

    if (mCrystalEffect) {
        mCrystalEffect->SetDrawTransform(ScaleMatrix(k1 * a, k2 * a));
        mCrystalEffect->Draw(g);
    }

    if (g3) {
        g3->PopTransform();
    } else if (z != 0 && mPicture) {
        // Without the lens the picture fades in flat, in its place on the screen and as large as the
        // backdrop draws it: the lighter backdrop's still picture, half its height, doubled.
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(z * 255)));
        const int x = ScaleForArtRes(TWEAK_INT(24, -160)) - static_cast<int>(g->mTransX);
        const int y = -static_cast<int>(g->mTransY);
        if (mPicture->mHeight * 2 == ScaleForArtRes(1200))
            g->DrawImageStretched(mPicture, x, y, mPicture->mWidth * 2, mPicture->mHeight * 2);
        else
            g->DrawImage(mPicture, x, y);
        g->SetColorizeImages(false);
    }
    g->PopState();

    static CurvedVal hoverGrowth;
    if (!hoverGrowth.IsSet()) hoverGrowth.SetDefinition("b+1,1.3,0,1,####         ~~###");
    const float grown = static_cast<float>(4 * s * hoverGrowth.ValueAt(mOverAmount));
    const float fade = static_cast<float>((1 - TWEAK_DOUBLE(25, 2.0) * z) * mBrightness);

    if (fade < 1 && IMAGE_MENU_ARROW) {
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>((1 - std::max(0.0f, fade)) * 255)));
        if (mRecordsArrow.GetValue() > 0) {
            Transform mirrored;
            mirrored.Scale(-grown, grown);
            g->DrawImageTransformF(IMAGE_MENU_ARROW, mirrored,
                                   static_cast<float>(mWidth / 2 + (1 - mRecordsArrow.GetValue()) * 200 * a),
                                   static_cast<float>(mHeight / 2));
        } else if (mOptionsArrow.GetValue() > 0) {
            Transform plain;
            plain.Scale(grown, grown);
            g->DrawImageTransformF(IMAGE_MENU_ARROW, plain,
                                   static_cast<float>(mWidth / 2 - (1 - mOptionsArrow.GetValue()) * 200 * a),
                                   static_cast<float>(mHeight / 2));
        }
        g->SetColorizeImages(false);
    }

    if (!mLabel.empty() && fade > 0 && FONT_PLAYBUTTONS) {
        auto* font = dynamic_cast<ImageFont*>(FONT_PLAYBUTTONS);
        if (font) {
            SetFontLayerColor(font, "GLOWOUTLINE", Color(255, 255, 255));
            SetFontLayerColor(font, "BOTTOMGLOW", Color(224, 64, 160));
            SetFontLayerColor(font, "MAIN", Color(128, 0, 64, 160));
        }
        g->PushState();
        g->SetFont(FONT_PLAYBUTTONS);
        g->SetColor(Color(255, 255, 255, static_cast<int>(std::min(1.0f, fade) * 255)));
        ScaleGraphicsAbout(g, grown, grown, static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
        if (g3) {
            // The scaled text would be cut at the ball's edges.
            const Rect clip = g->GetClipRect();
            g->mClipRect = Rect(clip.mX - 100, clip.mY, clip.mWidth + 200, clip.mHeight);
        }
        g->DrawString(mLabel, mWidth / 2 - g->StringWidth(mLabel) / 2,
                      mHeight / 2 + ScaleForArtRes(TWEAK_INT(28, 34)));
        if (g3)
            g3->PopTransform();
        else
            g->PopState();
        g->PopState();
    }
}

} // namespace Sorvan
