// One update of a running effect and the emission of new particles.
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIMath.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/Profiler.h"

#include <cmath>

namespace Sorvan {

namespace {

// Passes of one update: the pre-roll to startFrame and an emitter's warm-up each stop here whatever
// the effect's speed, frame rate and frame numbers are.
constexpr int kMaxPreRollPasses = 20000;
constexpr int kMaxWarmUpRuns = 10000;
// New particles of one particle type in one pass; what is owed beyond stays owed.
constexpr int kMaxEmittedPerPass = 10000;
// Live particles of one effect, emitter particles included. Emitters that are themselves particles
// multiply the per-pass limit, so a damaged file or state could otherwise grow an effect without end.
constexpr int kMaxLiveParticles = 50000;

bool IsOn(const PIValue& v, float t) {
    return GetStepValue(v.mKeys, t) > 0.99f;
}

} // namespace

void PIEffect::FreeParticle(PIParticleGroup& group, PIParticle* p) {
    group.Unlink(p);
    if (group.holdsEmitters) {
        FreeGroup(static_cast<PIEmitterParticle*>(p)->particles);
        mSubParticlePool.Free(p);
    } else {
        mParticlePool.Free(p);
    }
}

void PIEffect::FreeGroup(PIParticleGroup& group) {
    while (group.head)
        FreeParticle(group, group.head);
}

void PIEffect::ResetParticles() {
    for (PILayer& layer : mLayers)
        for (PIEmitter& e : layer.emitters) {
            FreeGroup(e.emitterParticles);
            FreeGroup(e.particles);
            for (PIEmissionState& s : e.emitterStates)
                s = PIEmissionState();
            for (PIEmissionState& s : e.particleStates)
                s = PIEmissionState();
            e.visible = false;
            e.emitting = true;
        }
    mTime = 0;
    mReseed = true;
}

void PIEffect::Clear() {
    ResetParticles();
    mLayers.clear();
    mError.clear();
    mDef->Clear();
    mClassNames.clear();
    mProperties.clear();
    mRandSeeds.clear();
    mVersion = 0;
    mLoaded = false;
}

PointD PIEffect::GetEmitterPosition(PIEmitter& e, bool transformed) {
    PointD p = const_cast<PIEmitterDef*>(e.def)->path.GetPosition(mTime);
    if (transformed) {
        p = TransformPointD(p, e.transform);
        p = TransformPointD(p, mEmitterTransform);
        p.x += e.offset.x;
        p.y += e.offset.y;
    }
    return p;
}

Matrix3 PIEffect::PlaceInLayer(Matrix3 m, const PointD& position, const PointD& layerPosition,
                               float layerAngle) const {
    m.Translate(static_cast<float>(position.x), static_cast<float>(position.y));
    m.Translate(static_cast<float>(layerPosition.x), static_cast<float>(layerPosition.y));
    if (layerAngle != 0) m.RotateDeg(layerAngle);
    Matrix3 full;
    Matrix3::Multiply(full, mDrawTransform, m);
    return full;
}

bool PIEffect::IsActive() {
    for (PILayer& layer : mLayers)
        for (PIEmitter& e : layer.emitters) {
            if (!e.enabled) continue;
            float x = GetNextKeyTime(e.def->values[EM_ON_OFF].mKeys, mTime);
            if (x >= mTime || e.emitting || e.emitterParticles.count > 0 || e.particles.count > 0)
                return true;
        }
    return false;
}

void PIEffect::Update() {
    ProfilerScope profile("PIEffect::Update");
    if (!mError.empty()) return;
    bool first = mTime == 0;
    if (mReseed) {
        int n = static_cast<int>(mRandSeeds.size());
        uint32_t seed =
            n >= 1 ? static_cast<uint32_t>(mRandSeeds[Rand() % n]) : static_cast<uint32_t>(Rand());
        mRandom.Seed(seed);
        mReseed = false;
    }
    if (first && mStartState.GetDataLen() > 0) {
        mStartState.SeekFront();
        LoadState(mStartState, true);
        mReseed = false;
        return;
    }
    for (int pass = 0;; ++pass) {
        float updatesPerSecond = 100 / mSpeed;
        mUpdatesPerSecond = updatesPerSecond;
        float old = mTime;
        mTime += first ? 0.0001f : static_cast<float>(mFramesPerSecond) / updatesPerSecond;
        mFrameChanged = std::trunc(mTime) != std::trunc(old);
        for (PILayer& layer : mLayers) {
            if (!layer.visible) continue;
            PILayerDef& ld = const_cast<PILayerDef&>(*layer.def);
            PointD layerPos = ld.path.GetPosition(mTime);
            float layerAngle = ld.angle.GetValue(mTime);
            for (PIDeflector& d : ld.deflectors) {
                Matrix3 m;
                m.RotateDeg(d.angle.GetValue(mTime));
                Matrix3 full = PlaceInLayer(m, d.path.GetPosition(mTime), layerPos, layerAngle);
                d.transformedPoints.resize(d.points.size());
                for (size_t k = 0; k < d.points.size(); ++k)
                    d.transformedPoints[k] = TransformPointD(d.points[k].GetPosition(mTime), full);
            }
            for (PIForce& f : ld.forces) {
                Matrix3 m;
                m.Scale(f.width.GetValue(mTime) * 0.5f, f.height.GetValue(mTime) * 0.5f);
                m.RotateDeg(f.angle.GetValue(mTime));
                Matrix3 full = PlaceInLayer(m, f.path.GetPosition(mTime), layerPos, layerAngle);
                static const PointD corners[5] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 0}};
                for (int k = 0; k < 5; ++k)
                    f.transformed[k] = TransformPointD(corners[k], full);
            }
            for (PIEmitter& e : layer.emitters)
                StepEmitter(layer, e, updatesPerSecond);
        }
        first = false;
        // No pre-roll at a speed of 0 or below; a clock that stops moving ends it too.
        if (!(mStartFrame > mTime) || !(mSpeed > 0) || !(mTime > old) || pass + 1 >= kMaxPreRollPasses) break;
    }
}

void PIEffect::StepEmitter(PILayer& layer, PIEmitter& e, float updatesPerSecond) {
    if (!e.enabled) return;
    PIEmitterDef& d = const_cast<PIEmitterDef&>(*e.def);
    if (d.emitterTypeIndex < 0 || d.emitterTypeIndex >= static_cast<int>(mDef->emitterTypes.size())) return;
    PIValue& onOff = d.values[EM_ON_OFF];
    int runs = 1;
    int total = 0;
    while (runs >= 1 && e.enabled && total++ < kMaxWarmUpRuns) {
        runs -= 1;
        bool on;
        if (IsOn(onOff, mTime)) {
            on = true;
            if (!e.visible && mFramesPerSecond != 0) {
                double more =
                    runs + static_cast<double>(d.warmUpFrames) * updatesPerSecond / mFramesPerSecond;
                runs = more > kMaxWarmUpRuns ? kMaxWarmUpRuns : (more < 0 ? 0 : static_cast<int>(more));
            }
        } else {
            on = false;
            runs = 0;
        }
        e.visible = on;
        float lastPlusOne = static_cast<float>(mLastFrame + 1);
        e.emitting = GetNextKeyTime(onOff.mKeys, 0) <= mTime &&
                     (mTime < GetStepTime(onOff.mKeys, lastPlusOne) || IsOn(onOff, lastPlusOne)) &&
                     (mEmitAfter || mTime < static_cast<float>(mLastFrame));
        if (d.emitsEmitters) {
            size_t extras = d.extraEmitterTypes.size() < e.emitterStates.size() ? d.extraEmitterTypes.size()
                                                                                : e.emitterStates.size();
            for (size_t k = 0; k < extras; ++k) {
                int t = d.extraEmitterTypes[k];
                if (t < 0 || t >= static_cast<int>(mDef->emitterTypes.size())) continue;
                UpdateParticleDef(&mDef->emitterTypes[t], nullptr, layer, e, e.emitterStates[k],
                                  e.emitterParticles, nullptr, updatesPerSecond);
            }
            UpdateParticleGroup(layer, e, e.emitterParticles, updatesPerSecond);
            for (PIParticle* p = e.emitterParticles.head; p; p = p->next) {
                auto* ep = static_cast<PIEmitterParticle*>(p);
                const PIEmitterType* type = ep->emitterType;
                for (size_t m = 0; m < type->particleTypes.size() && m < ep->states.size(); ++m)
                    UpdateParticleDef(type, &type->particleTypes[m], layer, e, ep->states[m], ep->particles,
                                      ep, updatesPerSecond);
                UpdateParticleGroup(layer, e, ep->particles, updatesPerSecond);
            }
        } else {
            const PIEmitterType& type = mDef->emitterTypes[d.emitterTypeIndex];
            for (size_t m = 0; m < type.particleTypes.size() && m < e.particleStates.size(); ++m)
                UpdateParticleDef(&type, &type.particleTypes[m], layer, e, e.particleStates[m], e.particles,
                                  nullptr, updatesPerSecond);
            UpdateParticleGroup(layer, e, e.particles, updatesPerSecond);
        }
    }
}

void PIEffect::UpdateParticleDef(const PIEmitterType* typeC, const PIParticleType* ptC, PILayer& layer,
                                 PIEmitter& e, PIEmissionState& s, PIParticleGroup& g, PIParticle* parent,
                                 float updatesPerSecond) {
    (void)layer;
    ProfilerScope profile("PIEffect::UpdateParticleDef");
    // Values keep evaluation caches, so reading them changes the shared definition.
    PIEmitterType& T = const_cast<PIEmitterType&>(*typeC);
    PIParticleType* PT = const_cast<PIParticleType*>(ptC);
    PIEmitterDef& D = const_cast<PIEmitterDef&>(*e.def);
    const float t = mTime;
    const bool sub = g.belongsToParticle;
    auto el = [&](int emitterValue, int typeValue) {
        return sub ? T.values[typeValue].GetValue(t) : D.values[emitterValue].GetValue(t);
    };
    float parentLife = parent ? parent->lifeFraction : 0.0f;

    if (!g.holdsEmitters && s.updates % 25 == 0) {
        float variation = PT ? PT->values[PT_NUMBER_VARIATION].GetValue(t) : 0.0f;
        s.numberVariation = RandSigned() * (s.updates == 0 ? 0.5f : 0.75f) * 0.5f * variation;
    }
    s.updates += 1;

    float r;
    if (g.holdsEmitters) {
        r = T.values[ET_EMITTER_PARTICLE_NUMBER].GetValue(t) * el(EM_NUMBER_SCALE, ET_SUB_NUMBER_SCALE);
    } else {
        r = (PT->values[PT_NUMBER].GetValue(t) + s.numberVariation) *
            el(EM_NUMBER_SCALE, ET_SUB_NUMBER_SCALE) *
            T.values[ET_SUB_NUMBER_OVER_PARENT_LIFE].GetValue(parentLife, 1);
        if (r < 0) r = 0;
        if (sub && parent && parent->lifeFraction >= 1) r = 0;
    }
    r *= e.emissionScale;

    if (g.holdsEmitters) {
        r *= 30;
    } else if (!sub) {
        float w = D.values[EM_WIDTH].GetValue(t), h = D.values[EM_HEIGHT].GetValue(t);
        switch (D.shape) {
        case SHAPE_LINE:
            if (D.pointCount != 0)
                r *= static_cast<float>(D.pointCount);
            else {
                int length = 0;
                for (size_t k = 1; k < D.points.size(); ++k) {
                    PointD a = D.points[k - 1].GetPosition(t), b = D.points[k].GetPosition(t);
                    double dx = b.x - a.x, dy = b.y - a.y;
                    length = TruncToInt(length + std::sqrt(dx * dx + dy * dy));
                }
                r *= static_cast<float>(length) / 35;
            }
            break;
        case SHAPE_ELLIPSE:
            r *= D.pointCount != 0 ? static_cast<float>(D.pointCount)
                                   : static_cast<float>(std::sqrt((w * w + h * h) * 0.5) * 6.28318 / 35);
            break;
        case SHAPE_RECTANGLE:
            r *= D.pointCount != 0 ? static_cast<float>(int64_t(D.pointCount) * D.rowCount)
                                   : w * h / 900 * 0.25f + 1;
            break;
        case SHAPE_CIRCLE:
            r *= D.pointCount != 0 ? static_cast<float>(D.pointCount)
                                   : static_cast<float>(std::sqrt(w * w) * 6.28318 / 35);
            break;
        default:
            break;
        }
    }

    s.accumulator += r / updatesPerSecond;
    if ((!D.emitsEmitters && !e.visible) || !e.emitting) s.accumulator = 0;

    bool emissionPoints = true;
    if (!g.holdsEmitters && PT->attachedToEmitter) {
        int64_t n;
        if (D.shape == SHAPE_LINE || D.shape == SHAPE_CIRCLE)
            n = D.pointCount;
        else if (D.shape == SHAPE_RECTANGLE)
            n = int64_t(D.pointCount) * D.rowCount;
        else
            n = 1;
        if (n == 0) {
            n = 1;
            emissionPoints = false;
        }
        int have = 0;
        for (PIParticle* q = g.head; q; q = q->next)
            have += q->particleType == PT;
        s.accumulator = static_cast<float>(n - have);
    }

    int made = 0;
    while (s.accumulator >= 1 && made++ < kMaxEmittedPerPass &&
           mParticlePool.LiveCount() + mSubParticlePool.LiveCount() < kMaxLiveParticles) {
        s.accumulator -= 1;
        PIParticle* q;
        if (g.holdsEmitters) {
            auto* ep = static_cast<PIEmitterParticle*>(mSubParticlePool.Alloc());
            ep->states.assign(T.particleTypes.size(), PIEmissionState());
            q = ep;
        } else {
            q = mParticlePool.Alloc();
        }
        q->parent = parent;
        q->particleType = PT;
        q->emitterType = &T;
        q->index = s.emitted;
        s.emitted = static_cast<int32_t>(static_cast<uint32_t>(s.emitted) +
                                         1u); // a restored count may stand at the top

        // b. Direction.
        float base, range;
        if (g.holdsEmitters || PT->useEmitterAngle) {
            base = el(EM_EMISSION_ANGLE, ET_SUB_EMISSION_ANGLE);
            range = el(EM_EMISSION_RANGE, ET_SUB_EMISSION_RANGE);
        } else {
            base = PT->values[PT_EMISSION_ANGLE].GetValue(t);
            range = PT->values[PT_EMISSION_RANGE].GetValue(t);
        }
        float a = base + RandSigned() * range * 0.5f;
        float birth = parent ? parent->rotation : DegreesToRadians(-D.values[EM_ANGLE].GetValue(t));
        float dir = DegreesToRadians(-a) + birth;
        q->birthAngle = birth;

        // c. Start frame.
        q->firstFrame = PT && PT->randomStartFrame ? static_cast<int32_t>(mRandom.Next() & 0x7FFF) : 0;
        // d. Zoom.
        q->zoom = el(EM_ZOOM, ET_ZOOM) * T.values[ET_ZOOM].GetValue(t, 1);
        // e. Variations.
        if (g.holdsEmitters) {
            q->lifeVariation = RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_LIFE_VARIATION].GetValue(t);
            q->sizeVariation = RandSigned() * T.values[ET_EMITTER_PARTICLE_SIZE_VARIATION].GetValue(t);
            q->sizeYVariation = q->sizeVariation;
            q->velocityVariation =
                RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_VELOCITY_VARIATION].GetValue(t);
            q->weightVariation =
                RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_WEIGHT_VARIATION].GetValue(t);
            q->spinVariation = RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_SPIN_VARIATION].GetValue(t);
            q->motionRandVariation =
                RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_MOTION_RAND_VARIATION].GetValue(t);
            q->bounceVariation =
                RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_BOUNCE_VARIATION].GetValue(t);
            q->zoomVariation = RandSignedSquared() * T.values[ET_EMITTER_PARTICLE_ZOOM_VARIATION].GetValue(t);
        } else {
            q->lifeVariation = RandSignedSquared() * PT->values[PT_LIFE_VARIATION].GetValue(t);
            q->sizeVariation = RandSignedSquared() * PT->values[PT_SIZE_VARIATION].GetValue(t);
            q->sizeYVariation = PT->uniformSize
                                    ? q->sizeVariation
                                    : RandSignedSquared() * PT->values[PT_SIZE_Y_VARIATION].GetValue(t);
            q->velocityVariation = RandSignedSquared() * PT->values[PT_VELOCITY_VARIATION].GetValue(t);
            q->weightVariation = RandSignedSquared() * PT->values[PT_WEIGHT_VARIATION].GetValue(t);
            q->spinVariation = RandSignedSquared() * PT->values[PT_SPIN_VARIATION].GetValue(t);
            q->motionRandVariation = RandSignedSquared() * PT->values[PT_MOTION_RAND_VARIATION].GetValue(t);
            q->bounceVariation = RandSignedSquared() * PT->values[PT_BOUNCE_VARIATION].GetValue(t);
            // f. Size.
            q->sizeX =
                (PT->values[PT_SIZE].GetValue(t) + q->sizeVariation) * el(EM_SIZE_SCALE, ET_SUB_SIZE_SCALE);
            q->sizeY = (PT->values[PT_SIZE_Y].GetValue(t) + q->sizeYVariation) *
                       el(EM_SIZE_Y_SCALE, ET_SUB_SIZE_Y_SCALE);
            if (sub && parent) {
                float over = T.values[ET_SUB_SIZE_OVER_PARENT_LIFE].GetValue(parentLife, 1);
                q->sizeX *= over * (parent->sizeVariation + 1);
                q->sizeY *= over * (parent->sizeYVariation + 1);
                q->zoom *= T.values[ET_SUB_ZOOM_OVER_PARENT_LIFE].GetValue(parentLife, 1) *
                           (parent->zoomVariation + 1);
            }
        }
        // g.
        q->colorPosition = RandUnit();
        q->age = 0;
        q->deflectorFactor = RandSigned();
        q->rotation = 0;
        // h. Life.
        if (g.holdsEmitters)
            q->life = (T.values[ET_EMITTER_PARTICLE_LIFE].GetValue(t) + q->lifeVariation) * 5 *
                      el(EM_LIFE_SCALE, ET_SUB_LIFE_SCALE);
        else
            q->life =
                (PT->values[PT_LIFE].GetValue(t) + q->lifeVariation) * el(EM_LIFE_SCALE, ET_SUB_LIFE_SCALE);
        // i. Place.
        PointD offset;
        if (sub && parent) {
            q->origin = {parent->position.x + parent->currentOrigin.x,
                         parent->position.y + parent->currentOrigin.y};
            q->currentOrigin = q->origin;
        } else {
            q->origin = GetEmitterPosition(e, true);
            q->currentOrigin = q->origin;
            if (emissionPoints) {
                bool rejected = false;
                PointD point = GetEmissionPoint(e, q, &dir, &rejected);
                if (rejected) {
                    if (g.holdsEmitters)
                        mSubParticlePool.Free(q);
                    else
                        mParticlePool.Free(q);
                    continue;
                }
                offset = {point.x - q->origin.x, point.y - q->origin.y};
            }
        }
        // j. Speed.
        float v;
        if (g.holdsEmitters)
            v = (T.values[ET_EMITTER_PARTICLE_VELOCITY].GetValue(t) + q->velocityVariation) *
                el(EM_VELOCITY_SCALE, ET_SUB_VELOCITY_SCALE) * 160;
        else
            v = (PT->values[PT_VELOCITY].GetValue(t) + q->velocityVariation) *
                el(EM_VELOCITY_SCALE, ET_SUB_VELOCITY_SCALE);
        q->velocity = {v * std::cos(dir), v * std::sin(dir)};
        // k. Rotation.
        if (!g.holdsEmitters) {
            if (PT->alignToMotion) {
                if (q->velocity.x != 0 || q->velocity.y != 0)
                    q->rotation = -dir;
                else if (PT->attachedToEmitter && PT->keepAligned && !PT->followEmitter)
                    q->rotation = DegreesToRadians(D.values[EM_ANGLE].GetValue(t));
                else
                    q->rotation = 0;
                q->rotation += DegreesToRadians(static_cast<float>(-PT->alignAngle));
            } else if (PT->randomAngle) {
                q->rotation =
                    DegreesToRadians(-(RandSigned() * static_cast<float>(PT->randomAngleRange) * 0.5f +
                                       static_cast<float>(PT->randomAngleOffset)));
            } else {
                q->rotation = DegreesToRadians(static_cast<float>(-PT->startAngle));
            }
        }
        // l. Offset, turned with the emitter.
        q->offset = offset;
        Matrix3 turn;
        turn.RotateDeg(D.values[EM_ANGLE].GetValue(t));
        PointD turned = TransformPointD(offset, turn);
        q->origin.x += turned.x;
        q->origin.y += turned.y;
        // m. Join the group.
        if (T.newestFirst)
            g.PushFront(q);
        else
            g.PushBack(q);
    }
}

} // namespace Sorvan
