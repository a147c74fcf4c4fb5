// How particles age, move, bounce, turn and die, and the transform they are drawn with.
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIMath.h"
#include "framework/core/Profiler.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>

namespace Sorvan {

namespace {

PointD Origin(Transform& t) {
    const Matrix3& m = t.GetMatrix();
    return {m.m[0][2], m.m[1][2]};
}

// Even-odd rule over the quadrilateral's four corners.
bool InsideQuad(const PointD* c, const PointD& p) {
    bool inside = false;
    for (int k = 0; k < 4; ++k) {
        const PointD& a = c[k];
        const PointD& b = c[(k + 1) % 4];
        if (a.y == b.y) continue;
        double lo = a.y < b.y ? a.y : b.y, hi = a.y < b.y ? b.y : a.y;
        if (p.y < lo || p.y >= hi) continue;
        double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
    }
    return inside;
}

} // namespace

void PIEffect::UpdateParticleGroup(PILayer& layer, PIEmitter& e, PIParticleGroup& g, float ups) {
    ProfilerScope profile("PIEffect::UpdateParticleGroup");
    PILayerDef& YD = const_cast<PILayerDef&>(*layer.def);
    PIEmitterDef& D = const_cast<PIEmitterDef&>(*e.def);
    const float t = mTime;
    const bool sub = g.belongsToParticle;
    PIParticle* next = nullptr;
    for (PIParticle* P = g.head; P; P = next) {
        next = P->next;
        PIParticleType* PT = const_cast<PIParticleType*>(P->particleType);
        PIEmitterType& T = const_cast<PIEmitterType&>(*P->emitterType);
        auto el = [&](int emitterValue, int typeValue) {
            return sub ? T.values[typeValue].GetValue(t) : D.values[emitterValue].GetValue(t);
        };
        // 1-2. Age and life fraction.
        bool isNew = P->age == 0;
        P->age += mSpeed / 100;
        float L;
        if (PT && PT->attachedToEmitter) {
            const std::vector<PIValueKey>& keys = D.values[EM_ON_OFF].mKeys;
            float K = GetNextKeyTime(keys, t);
            int i = GetNextKeyIndex(keys, t);
            if (t <= K && i == 1) {
                L = (static_cast<float>(D.warmUpFrames) + t) / (K > 1 ? K : 1.0f);
                if (L > 1) L = 1;
            } else {
                L = 0.02f;
            }
        } else {
            L = P->age / P->life;
        }
        P->lifeFraction = L;
        // 3. Death.
        if (L >= 0.9999999f || P->life <= 1e-8f || (!e.visible && !D.emitsEmitters)) {
            bool dies;
            if (g.holdsEmitters) {
                dies = static_cast<PIEmitterParticle*>(P)->particles.count == 0;
                if (!dies) continue;
            } else {
                dies = !(PT && PT->attachedToEmitter && e.visible);
            }
            if (dies) {
                FreeParticle(g, P);
                continue;
            }
        }
        // 4. Frame.
        if (PT && PT->textureIndex >= 0 && PT->textureIndex < static_cast<int>(mDef->textures.size())) {
            int frames = mDef->textures[PT->textureIndex].frameCount;
            if (frames < 1) frames = 1;
            double f = P->firstFrame;
            if (PT->frameSkip != -1)
                f += std::trunc(static_cast<float>(mFramesPerSecond) * P->age /
                                static_cast<float>(static_cast<double>(PT->frameSkip) + 1));
            f = std::fmod(f, frames);
            P->frame = std::isfinite(f) ? (static_cast<int>(f) + frames) % frames : 0;
        }
        // 5. Motion.
        if (g.holdsEmitters || !PT->attachedToEmitter) {
            if (mFrameChanged) {
                float r1 = RandSignedSquared(), r2 = RandSignedSquared();
                float m;
                if (g.holdsEmitters) {
                    m = T.values[ET_EMITTER_PARTICLE_MOTION_RAND_OVER_LIFE].GetValue(L, 1) *
                        el(EM_MOTION_RAND_SCALE, ET_SUB_MOTION_RAND_SCALE) *
                        (T.values[ET_EMITTER_PARTICLE_MOTION_RAND].GetValue(t) + P->motionRandVariation);
                    if (m < 0) m = 0;
                    m *= 30;
                } else {
                    m = PT->values[PT_MOTION_RAND_OVER_LIFE].GetValue(L) *
                        el(EM_MOTION_RAND_SCALE, ET_SUB_MOTION_RAND_SCALE) *
                        (PT->values[PT_MOTION_RAND].GetValue(t) + P->motionRandVariation);
                    if (m < 0) m = 0;
                }
                P->velocity.x += m * r1;
                P->velocity.y += m * r2;
            }
            float gw;
            if (g.holdsEmitters)
                gw = (T.values[ET_EMITTER_PARTICLE_WEIGHT_OVER_LIFE].GetValue(L, 1) - 1) *
                     el(EM_WEIGHT_SCALE, ET_SUB_WEIGHT_SCALE) *
                     (T.values[ET_EMITTER_PARTICLE_WEIGHT].GetValue(t) + P->weightVariation) * 0.5f;
            else
                gw = (PT->values[PT_WEIGHT_OVER_LIFE].GetValue(L) - 1) *
                     el(EM_WEIGHT_SCALE, ET_SUB_WEIGHT_SCALE) *
                     (PT->values[PT_WEIGHT].GetValue(t) + P->weightVariation);
            P->velocity.y += gw * 100 * ((mFramesPerSecond - 100) * 0.0005f + 1) / ups;
            float U = g.holdsEmitters ? T.values[ET_EMITTER_PARTICLE_VELOCITY_OVER_LIFE].GetValue(L, 1)
                                      : PT->values[PT_VELOCITY_OVER_LIFE].GetValue(L, 0);
            double dx = P->velocity.x / ups * U, dy = P->velocity.y / ups * U;
            PointD after;
            if (!isNew && !YD.deflectors.empty()) {
                PointD before = Origin(P->transform);
                PointD old = P->position;
                P->position.x += dx;
                P->position.y += dy;
                UpdateParticleTransform(layer, e, &T, PT, g, P);
                after = Origin(P->transform);
                for (PIDeflector& F : YD.deflectors) {
                    if (GetStepValue(F.onOff.mKeys, t) < 0.99f) continue;
                    for (size_t k = 1; k < F.transformedPoints.size(); ++k) {
                        PointD A = F.transformedPoints[k - 1], B = F.transformedPoints[k];
                        A.x -= mDrawTransform.m[0][2];
                        A.y -= mDrawTransform.m[1][2];
                        B.x -= mDrawTransform.m[0][2];
                        B.y -= mDrawTransform.m[1][2];
                        float nx = static_cast<float>(B.x - A.x), ny = static_cast<float>(B.y - A.y);
                        NormalizeVector(&nx, &ny);
                        double Nx = -ny, Ny = nx;
                        double shift = F.thickness * P->deflectorFactor;
                        A.x += Nx * shift;
                        A.y += Ny * shift;
                        B.x += Nx * shift;
                        B.y += Ny * shift;
                        if (!SegmentIntersect(A, B, before, after, nullptr)) continue;
                        if (!(RandUnit() <= F.chance)) continue;
                        float b;
                        if (g.holdsEmitters)
                            b = F.bounceFactor *
                                T.values[ET_EMITTER_PARTICLE_BOUNCE_OVER_LIFE].GetValue(L, 1) *
                                el(EM_BOUNCE_SCALE, ET_SUB_BOUNCE_SCALE) *
                                (T.values[ET_EMITTER_PARTICLE_BOUNCE].GetValue(t) + P->bounceVariation);
                        else
                            b = F.bounceFactor * PT->values[PT_BOUNCE_OVER_LIFE].GetValue(L) *
                                el(EM_BOUNCE_SCALE, ET_SUB_BOUNCE_SCALE) *
                                (PT->values[PT_BOUNCE].GetValue(t) + P->bounceVariation);
                        double kdot = dx * Nx + dy * Ny;
                        double rx = dx - 2 * kdot * Nx, ry = dy - 2 * kdot * Ny;
                        double q = rx != 0 ? std::fabs(ry / rx) : 1.0;
                        if (!(q < 1)) q = 1;
                        ry *= std::sqrt(b > 0 ? b : 0.0f) * q + (1 - q);
                        P->velocity = {rx * 100, ry * 100};
                        if (b > 0.001f) P->position = old;
                        UpdateParticleTransform(layer, e, &T, PT, g, P);
                        after = Origin(P->transform);
                    }
                }
            } else {
                P->position.x += dx;
                P->position.y += dy;
                UpdateParticleTransform(layer, e, &T, PT, g, P);
                if (!YD.forces.empty()) after = Origin(P->transform);
            }
            for (PIForce& F : YD.forces) {
                if (GetStepValue(F.onOff.mKeys, t) < 0.99f) continue;
                if (!InsideQuad(F.transformed, after)) continue;
                float a = DegreesToRadians(-F.angle.GetValue(t)) + DegreesToRadians(-F.direction.GetValue(t));
                float s = mFramesPerSecond * 0.085f / 100 * ((mFramesPerSecond - 100) * 0.004f + 1) *
                          F.strength.GetValue(t);
                P->velocity.x += std::cos(a) * s * 100;
                P->velocity.y += std::sin(a) * s * 100;
            }
            if (!g.holdsEmitters && PT->alignToMotion && PT->keepAligned)
                P->rotation = static_cast<float>(DegreesToRadians(static_cast<float>(-PT->alignAngle)) -
                                                 std::atan2(dy, dx));
        }
        // 6. Attached particles.
        if (!g.holdsEmitters && PT->attachedToEmitter) {
            bool points = ((D.shape == SHAPE_LINE || D.shape == SHAPE_CIRCLE) && D.pointCount != 0) ||
                          (D.shape == SHAPE_RECTANGLE && D.pointCount != 0 && D.rowCount != 0);
            if (points) {
                PointD point = GetEmissionPoint(e, P, nullptr, nullptr);
                PointD at = GetEmitterPosition(e, true);
                P->origin = P->currentOrigin = at;
                P->offset = {point.x - at.x, point.y - at.y};
            }
            if (PT->keepAligned && !PT->followEmitter) {
                PointD tangent = D.path.GetDirection(t);
                P->rotation = tangent.x == 0 && tangent.y == 0
                                  ? 0.0f
                                  : static_cast<float>(-std::atan2(tangent.y, tangent.x));
                P->rotation += DegreesToRadians(static_cast<float>(-PT->alignAngle));
            }
            UpdateParticleTransform(layer, e, &T, PT, g, P);
        }
        // 7. Colour from the layer's image.
        if (PT) {
            bool sampleColor = (!P->drawn && PT->imageColorOnce) || PT->imageColorAlways;
            bool sampleAlpha = (!P->drawn && PT->imageAlphaOnce) || PT->imageAlphaAlways;
            if (sampleColor || sampleAlpha) {
                PointD c = Origin(P->transform);
                uint32_t h = 0;
                if (MemoryImage* image = layer.colorImage) {
                    double fx = std::trunc(c.x), fy = std::trunc(c.y);
                    if (fx > -1e9 && fx < 1e9 && fy > -1e9 && fy < 1e9) {
                        int x = layer.colorImageX + static_cast<int>(fx),
                            y = static_cast<int>(fy) + layer.colorImageY;
                        const uint32_t* bits = image->GetBits();
                        if (bits && x >= 0 && x < image->mWidth && y >= 0 && y < image->mHeight)
                            h = bits[static_cast<size_t>(y) * image->mWidth + x];
                    }
                }
                if (sampleColor) P->imageColor = (P->imageColor & 0xFF000000u) | (h & 0x00FFFFFFu);
                if (sampleAlpha) P->imageColor = (P->imageColor & 0x00FFFFFFu) | (h & 0xFF000000u);
            }
        }
        // 8. Spin.
        if (g.holdsEmitters) {
            P->rotation +=
                DegreesToRadians(-(T.values[ET_EMITTER_PARTICLE_SPIN_OVER_LIFE].GetValue(L, 1) - 1) *
                                 el(EM_SPIN_SCALE, ET_SUB_SPIN_SCALE) *
                                 (T.values[ET_EMITTER_PARTICLE_SPIN].GetValue(t) + P->spinVariation)) /
                ups * 160;
        } else if (!PT->keepAligned) {
            P->rotation += DegreesToRadians(-(PT->values[PT_SPIN_OVER_LIFE].GetValue(L) - 1) *
                                            el(EM_SPIN_SCALE, ET_SUB_SPIN_SCALE) *
                                            (PT->values[PT_SPIN].GetValue(t) + P->spinVariation)) /
                           ups;
        }
    }
}

void PIEffect::UpdateParticleTransform(PILayer& layer, PIEmitter& e, const PIEmitterType* typeC,
                                       const PIParticleType* ptC, PIParticleGroup& g, PIParticle* P) {
    (void)typeC;
    PIParticleType* PT = const_cast<PIParticleType*>(ptC);
    PIEmitterDef& D = const_cast<PIEmitterDef&>(*e.def);
    PILayerDef& YD = const_cast<PILayerDef&>(*layer.def);
    const float t = mTime;
    const float L = P->lifeFraction;
    const bool sub = g.belongsToParticle;
    Transform X;
    float kx = 1, ky = 1, m = 0;
    float emitterAngle = D.values[EM_ANGLE].GetValue(t);
    auto el = [&](int emitterValue, int typeValue) {
        PIEmitterType& T = const_cast<PIEmitterType&>(*P->emitterType);
        return sub ? T.values[typeValue].GetValue(t) : D.values[emitterValue].GetValue(t);
    };
    if (PT) {
        float w = 0, h = 0;
        if (PT->textureIndex >= 0 && PT->textureIndex < static_cast<int>(mDef->textures.size())) {
            const PITexture& tex = mDef->textures[PT->textureIndex];
            if (!tex.frames.empty()) {
                int f = P->frame < static_cast<int>(tex.frames.size()) ? P->frame : 0;
                if (MemoryImage* image = tex.frames[f].GetMemoryImage()) {
                    w = static_cast<float>(image->mWidth);
                    h = static_cast<float>(image->mHeight);
                }
            } else if (MemoryImage* image = tex.image.GetMemoryImage()) {
                Rect cel = image->GetCelRect(P->frame);
                w = static_cast<float>(cel.mWidth - (tex.padded ? 2 : 0));
                h = static_cast<float>(cel.mHeight - (tex.padded ? 2 : 0));
            }
        }
        if (PT->attachedToEmitter) {
            P->sizeX =
                (PT->values[PT_SIZE].GetValue(t) + P->sizeVariation) * el(EM_SIZE_SCALE, ET_SUB_SIZE_SCALE);
            P->sizeY = (PT->values[PT_SIZE_Y].GetValue(t) + P->sizeYVariation) *
                       el(EM_SIZE_Y_SCALE, ET_SUB_SIZE_Y_SCALE);
        }
        float sx = PT->values[PT_SIZE_OVER_LIFE].GetValue(L) * P->sizeX;
        float sy = PT->values[PT_SIZE_Y_OVER_LIFE].GetValue(L) * P->sizeY;
        if (!(sx > 0.1f)) sx = 0.1f;
        if (!(sy > 0.1f)) sy = 0.1f;
        m = w > h ? w : h;
        if (m > 0) {
            kx = sx / m * 2;
            ky = sy / m * 2;
        }
    }
    Matrix3 R;
    if (emitterAngle != 0) R.RotateDeg(emitterAngle);
    if (P->parent && P->parent->rotation != 0) R.RotateRad(-P->parent->rotation);
    if (PT) {
        X.Translate(static_cast<float>(-m * PT->centerX), static_cast<float>(-m * PT->centerY));
        if (PT->flipX) X.Scale(-1, 1);
        if (PT->flipY) X.Scale(1, -1);
    }
    if (kx != 1 || ky != 1) X.Scale(kx, ky);
    P->areaScale = kx * ky;
    if (P->rotation != 0) X.RotateRad(P->rotation);
    float f = PT ? PT->followAmount : 0;
    if (PT) {
        if (PT->followEmitter) {
            float turn =
                (P->parent ? P->parent->rotation - P->birthAngle : DegreesToRadians(emitterAngle)) * f;
            if (turn != 0) X.RotateRad(turn);
        }
        if (PT->attachedToEmitter && (!PT->keepAligned || PT->followEmitter)) X.RotateDeg(emitterAngle);
    }
    PointD pos = P->position;
    if (PT && PT->followEmitter) {
        Matrix3 Q;
        Q.RotateRad(P->birthAngle);
        PointD q = TransformPointD(TransformPointD(pos, Q), R);
        pos = {f * q.x + (1 - f) * pos.x, f * q.y + (1 - f) * pos.y};
    }
    X.Translate(static_cast<float>(pos.x), static_cast<float>(pos.y));
    if (PT && PT->attachedToEmitter)
        P->zoom =
            el(EM_ZOOM, ET_ZOOM) * const_cast<PIEmitterType&>(*P->emitterType).values[ET_ZOOM].GetValue(t, 1);
    if (P->zoom != 1) X.Scale(P->zoom, P->zoom);
    P->areaScale *= P->zoom * P->zoom;
    PointD o = P->origin;
    if (PT && PT->attachedToEmitter) {
        PointD at = GetEmitterPosition(e, !sub);
        PointD r = TransformPointD(P->offset, R);
        o = {at.x + r.x, at.y + r.y};
    } else if (PT && PT->followEmitter && !g.holdsEmitters) {
        PointD q;
        if (P->parent) {
            q = {P->parent->offset.x + P->parent->currentOrigin.x + P->parent->position.x,
                 P->parent->offset.y + P->parent->currentOrigin.y + P->parent->position.y};
        } else {
            PointD at = GetEmitterPosition(e, !sub);
            PointD r = TransformPointD(P->offset, R);
            q = {at.x + r.x, at.y + r.y};
        }
        o = {f * q.x + (1 - f) * P->origin.x, f * q.y + (1 - f) * P->origin.y};
    }
    P->currentOrigin = o;
    X.Translate(static_cast<float>(o.x), static_cast<float>(o.y));
    PointD lp = YD.path.GetPosition(t);
    X.Translate(static_cast<float>(lp.x - YD.initialPosition.x),
                static_cast<float>(lp.y - YD.initialPosition.y));
    float layerAngle = YD.angle.GetValue(t);
    if (layerAngle != 0) X.RotateDeg(layerAngle);
    P->transform = X;
}

} // namespace Sorvan
