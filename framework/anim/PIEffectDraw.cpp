// A running effect painted into a Graphics.
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIMath.h"
#include "framework/anim/PolygonTriangulation.h"
#include "framework/core/Profiler.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>

namespace Sorvan {

namespace {

void Line(Graphics* g, const PointD& a, const PointD& b) {
    g->DrawLine(TruncToInt(a.x), TruncToInt(a.y), TruncToInt(b.x), TruncToInt(b.y));
}

} // namespace

void PIEffect::Draw(Graphics* g) {
    ProfilerScope profile("PIEffect::Draw");
    for (PILayer& layer : mLayers)
        if (layer.visible) DrawLayer(layer, g);
}

void PIEffect::DrawLayer(PILayer& layer, Graphics* g) {
    PILayerDef& YD = const_cast<PILayerDef&>(*layer.def);
    const float t = mTime;
    g->PushState();
    g->SetColorizeImages(true);
    // The dark pass draws only additive particles of a type that asks for it; most effects have none, and
    // walking every particle list twice would cost as much again.
    bool anyDark = false;
    if (mDef)
        for (const PIEmitterType& type : mDef->emitterTypes)
            for (const PIParticleType& particleType : type.particleTypes)
                anyDark = anyDark || (particleType.additive && particleType.darkPass);
    for (PIEmitter& e : layer.emitters) {
        if (!e.enabled) continue;
        for (bool dark : {true, false}) {
            if (dark && !anyDark) continue;
            if (e.def->emitsEmitters) {
                for (PIParticle* p = e.emitterParticles.head; p; p = p->next)
                    DrawParticleGroup(layer, e, static_cast<PIEmitterParticle*>(p)->particles, g, dark);
            } else {
                DrawParticleGroup(layer, e, e.particles, g, dark);
            }
        }
    }
    g->SetDrawMode(Graphics::DRAWMODE_NORMAL);

    PointD layerPos = YD.path.GetPosition(t);
    float layerAngle = YD.angle.GetValue(t);
    for (PIBlocker& B : YD.blockers) {
        if (!(GetStepValue(B.onOff.mKeys, t) > 0.99f)) continue;
        Matrix3 m;
        float a = B.angle.GetValue(t);
        if (a != 0) m.RotateDeg(a);
        Matrix3 full = PlaceInLayer(m, B.path.GetPosition(t), layerPos, layerAngle);
        size_t n = B.points.size() < 512 ? B.points.size() : 512;
        std::vector<PointD> polygon(n);
        for (size_t k = 0; k < n; ++k)
            polygon[k] = TransformPointD(B.points[k].GetPosition(t), full);
        std::vector<PointD> triangles(3 * kMaxTriangles);
        int count = 0;
        TriangulatePolygon(static_cast<int>(n), polygon.data(), triangles.data(), &count);
        for (int k = 0; k < count; ++k) {
            const PointD* tri = &triangles[3 * k];
            MemoryImage* image = layer.colorImage;
            if (image && image->mWidth > 0 && image->mHeight > 0) {
                g->SetColor(Color::White);
                TriVertex v[3];
                for (int c = 0; c < 3; ++c) {
                    v[c].x = static_cast<float>(tri[c].x);
                    v[c].y = static_cast<float>(tri[c].y);
                    v[c].color = 0;
                    v[c].u = static_cast<float>((layer.colorImageX + tri[c].x) / image->mWidth);
                    v[c].v = static_cast<float>((layer.colorImageY + tri[c].y) / image->mHeight);
                }
                g->DrawTriangleTex(v, image);
            } else {
                g->SetColor(mBackgroundColor);
                Point pts[3];
                for (int c = 0; c < 3; ++c)
                    pts[c] = {TruncToInt(tri[c].x), TruncToInt(tri[c].y)};
                g->FillPolygon(pts, true);
            }
        }
    }

    for (PIDeflector& F : YD.deflectors) {
        if (!F.visibleInGame || !(GetStepValue(F.onOff.mKeys, t) > 0.99f)) continue;
        g->SetColor(Color(255, 0, 0));
        for (size_t k = 1; k < F.transformedPoints.size(); ++k) {
            const PointD &A = F.transformedPoints[k - 1], &B = F.transformedPoints[k];
            if (F.thickness > 1.5f) {
                // The band: the segment's ends moved by the thickness along its screen-space normal.
                float nx = static_cast<float>(B.x - A.x), ny = static_cast<float>(B.y - A.y);
                NormalizeVector(&nx, &ny);
                double ox = -ny * F.thickness, oy = nx * F.thickness;
                PointD a1{A.x + ox, A.y + oy}, a2{A.x - ox, A.y - oy}, b1{B.x + ox, B.y + oy},
                    b2{B.x - ox, B.y - oy};
                Line(g, a1, b1);
                Line(g, b1, b2);
                Line(g, b2, a2);
                Line(g, a2, a1);
            } else {
                Line(g, A, B);
            }
        }
    }

    for (PIForce& F : YD.forces) {
        if (!F.visibleInGame || !(GetStepValue(F.onOff.mKeys, t) > 0.99f)) continue;
        g->SetColor(Color(255, 0, 255));
        for (int k = 0; k < 4; ++k)
            Line(g, F.transformed[k], F.transformed[(k + 1) % 4]);
        Matrix3 m;
        m.RotateRad(DegreesToRadians(F.angle.GetValue(t) + F.direction.GetValue(t)));
        m.Translate(static_cast<float>(F.transformed[4].x), static_cast<float>(F.transformed[4].y));
        PointD arrow[3] = {TransformPointD({5, 0}, m), TransformPointD({-5, -10}, m),
                           TransformPointD({-5, 10}, m)};
        Line(g, arrow[0], arrow[1]);
        Line(g, arrow[1], arrow[2]);
        Line(g, arrow[2], arrow[0]);
    }
    g->PopState();
}

void PIEffect::DrawParticleGroup(PILayer& layer, PIEmitter& e, PIParticleGroup& group, Graphics* g,
                                 bool dark) {
    ProfilerScope profile("PIEffect::DrawParticleGroup");
    if (!e.visible) return;
    PIEmitterDef& D = const_cast<PIEmitterDef&>(*e.def);
    const float t = mTime;
    int C[4] = {mTint.mRed * layer.tint.mRed / 255, mTint.mGreen * layer.tint.mGreen / 255,
                mTint.mBlue * layer.tint.mBlue / 255, mTint.mAlpha * layer.tint.mAlpha / 255};
    bool recolour = !(C[0] == 255 && C[1] == 255 && C[2] == 255 && C[3] == 255);
    uint32_t tint = static_cast<uint32_t>(e.tintColor.mAlpha & 255) << 24 |
                    static_cast<uint32_t>(e.tintColor.mRed & 255) << 16 |
                    static_cast<uint32_t>(e.tintColor.mGreen & 255) << 8 |
                    static_cast<uint32_t>(e.tintColor.mBlue & 255);
    float emitterTint = D.values[EM_TINT_STRENGTH].GetValue(t);
    float emitterVisibility = D.values[EM_VISIBILITY].GetValue(t);
    for (PIParticle* P = group.head; P; P = P->next) {
        PIParticleType* PT = const_cast<PIParticleType*>(P->particleType);
        PIEmitterType& T = const_cast<PIEmitterType&>(*P->emitterType);
        if (!PT) continue;
        if (dark && !(PT->additive && PT->darkPass)) continue;
        if (PT->textureIndex < 0 || PT->textureIndex >= static_cast<int>(mDef->textures.size())) continue;
        g->SetDrawMode(PT->additive && !dark ? Graphics::DRAWMODE_ADDITIVE : Graphics::DRAWMODE_NORMAL);
        const PITexture& tex = mDef->textures[PT->textureIndex];
        MemoryImage* image;
        Rect src;
        if (!tex.frames.empty()) {
            int f = P->frame >= 0 && P->frame < static_cast<int>(tex.frames.size()) ? P->frame : 0;
            image = tex.frames[f].GetMemoryImage();
            if (!image) continue;
            src = Rect(0, 0, image->mWidth, image->mHeight);
        } else {
            image = tex.image.GetMemoryImage();
            if (!image) continue;
            src = image->GetCelRect(P->frame);
        }
        float L = P->lifeFraction;
        uint32_t c;
        size_t n = PT->colorPoints.size();
        if (n == 0) {
            c = 0xFFFFFFFF; // no colour points: one white point
        } else if (PT->randomColor && PT->randomColorPoint) {
            double k = std::trunc(P->colorPosition * static_cast<double>(n));
            unsigned index = k > 0 ? (k < static_cast<double>(n - 1) ? static_cast<unsigned>(k)
                                                                     : static_cast<unsigned>(n - 1))
                                   : 0;
            c = GetGradientEntry(PT->colorPoints, index);
        } else if (PT->randomColor) {
            c = GetGradientColor(PT->colorPoints, P->colorPosition);
        } else if (PT->colorByIndex) {
            int per = PT->particlesPerColor > 0 ? PT->particlesPerColor : 1;
            c = GetGradientEntry(PT->colorPoints, static_cast<unsigned>(P->index / per));
        } else {
            c = GetGradientColor(PT->colorPoints, RepeatFraction(L, PT->colorRepeat + 1));
        }
        if (PT->imageColorOnce) c = (c & 0xFF000000u) | (P->imageColor & 0x00FFFFFFu);
        if (PT->imageAlphaOnce) c = (c & 0x00FFFFFFu) | (P->imageColor & 0xFF000000u);
        float s = emitterTint * T.values[ET_TINT_STRENGTH].GetValue(t, 1);
        uint32_t h = BlendColor(c, tint, s);
        uint32_t l = PT->alphaPoints.empty()
                         ? 255u
                         : GetGradientColor(PT->alphaPoints, RepeatFraction(L, PT->alphaRepeat + 1));
        double product = static_cast<double>(emitterVisibility * PT->values[PT_VISIBILITY].GetValue(t) *
                                             T.values[ET_VISIBILITY].GetValue(t, 1)) *
                         static_cast<double>(l);
        int64_t whole = product > -9e18 && product < 9e18 ? static_cast<int64_t>(product) : 0;
        uint32_t A = static_cast<uint32_t>(whole & 0xFF);
        uint32_t colour = A << 24 | (dark ? 0u : (h & 0x00FFFFFFu));
        int ch[4] = {static_cast<int>((colour >> 16) & 255), static_cast<int>((colour >> 8) & 255),
                     static_cast<int>(colour & 255), static_cast<int>(A)};
        if (recolour)
            for (int k = 0; k < 4; ++k)
                ch[k] = ch[k] * C[k] / 255;
        if (ch[3] == 0) continue;
        g->SetColor(Color(ch[0], ch[1], ch[2], ch[3]));
        Matrix3 full;
        Matrix3::Multiply(full, mDrawTransform, P->transform.GetMatrix());
        Transform drawn;
        drawn.SetMatrix(full);
        g->DrawImageTransformSrc(image, drawn, src, 0, 0);
        P->drawn = true;
    }
}

} // namespace Sorvan
