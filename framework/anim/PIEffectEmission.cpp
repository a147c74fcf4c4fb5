// Where a new particle is born, and the particle and emission-state records.
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIMath.h"
#include "framework/graphics/MemoryImage.h"

#include <cmath>
#include <cstring>

namespace Sorvan {

PointD PIEffect::GetEmissionPoint(PIEmitter& e, PIParticle* particle, float* angle, bool* rejected) {
    PIEmitterDef& D = const_cast<PIEmitterDef&>(*e.def);
    const double pi = kPIPi, halfPi = kPIHalfPi, twoPi = kPITwoPi;
    PointD p;
    float t = mTime;
    int index = particle ? particle->index : 0;
    auto side = [&]() -> double {
        if (!D.sideFlip) return 1;
        if (D.sideRandom) return RandSign();
        return -1;
    };
    switch (D.shape) {
    case SHAPE_LINE: {
        size_t n = D.points.size();
        if (n < 2) break;
        std::vector<PointD> at(n);
        for (size_t i = 0; i < n; ++i)
            at[i] = D.points[i].GetPosition(t);
        auto weight = [&](size_t i) {
            double dx = at[i + 1].x - at[i].x, dy = at[i + 1].y - at[i].y;
            return dx * dx + dy * dy;
        };
        int total = 0;
        for (size_t i = 0; i + 1 < n; ++i)
            total = TruncToInt(weight(i) + total);
        float target;
        if (D.pointCount > 0) {
            // One point has no spacing: it takes the start of the line.
            target = D.pointCount > 1 ? static_cast<float>(static_cast<double>(index % D.pointCount) * total /
                                                           (D.pointCount - 1))
                                      : 0.0f;
        } else {
            target = RandUnit() * static_cast<float>(total);
        }
        int acc = 0;
        size_t pair = n - 2;
        double w = 1;
        for (size_t i = 0; i + 1 < n; ++i) {
            double d2 = weight(i);
            if (acc <= target && target <= acc + d2) {
                pair = i;
                w = d2 > 0 ? (target - acc) / d2 : 0;
                break;
            }
            acc = TruncToInt(acc + d2);
        }
        p = {at[pair + 1].x * w + at[pair].x * (1 - w), at[pair + 1].y * w + at[pair].y * (1 - w)};
        double s = side();
        if (angle) {
            double dx = at[pair + 1].x - at[pair].x, dy = at[pair + 1].y - at[pair].y;
            *angle = static_cast<float>(*angle + (std::atan2(dy, dx) + halfPi + s * halfPi));
        }
        break;
    }
    case SHAPE_ELLIPSE: {
        double w = D.values[EM_WIDTH].GetValue(t), h = D.values[EM_HEIGHT].GetValue(t);
        double a;
        if (D.pointCount > 0) {
            a = (index % D.pointCount) * twoPi / D.pointCount;
            if (a > pi) a -= twoPi;
        } else {
            a = RandSigned() * pi;
        }
        // A flat ellipse (h or w 0) pulls with an infinite power, which sends every point to the two ends.
        double pulled = a;
        if (h < w) {
            double g = (w / h - 1) * 0.3 + 1;
            if (a < -halfPi)
                pulled = std::pow((a + pi) / halfPi, g) * halfPi + pi;
            else if (a < 0)
                pulled = -std::pow(-a / halfPi, g) * halfPi;
            else if (a < halfPi)
                pulled = std::pow(a / halfPi, g) * halfPi;
            else
                pulled = pi - std::pow((pi - a) / halfPi, g) * halfPi;
        } else if (h > w) {
            double g = (h / w - 1) * 0.3 + 1;
            if (a < -halfPi)
                pulled = -halfPi - std::pow((-halfPi - a) / halfPi, g) * halfPi;
            else if (a < 0)
                pulled = std::pow((a + halfPi) / halfPi, g) * halfPi - halfPi;
            else if (a < halfPi)
                pulled = halfPi - std::pow((halfPi - a) / halfPi, g) * halfPi;
            else
                pulled = std::pow((a - halfPi) / halfPi, g) * halfPi + halfPi;
        }
        // A negative side (or -0) can make the power negative, and 0 to a negative power is infinite: the
        // point would be NaN, so that angle stays unpulled.
        if (std::isfinite(pulled)) a = pulled;
        p = {std::cos(a) * w, std::sin(a) * h};
        if (angle) *angle = static_cast<float>(*angle + side() * halfPi + a);
        break;
    }
    case SHAPE_RECTANGLE: {
        double w = D.values[EM_WIDTH].GetValue(t), h = D.values[EM_HEIGHT].GetValue(t);
        double x, y;
        if (D.pointCount > 0) {
            int column = index % D.pointCount;
            int row = D.rowCount > 0 ? (index / D.pointCount) % D.rowCount : 0;
            x = D.pointCount > 1 ? (static_cast<double>(column) / (D.pointCount - 1) - 0.5) * w : 0;
            y = D.rowCount > 1 ? (static_cast<double>(row) / (D.rowCount - 1) - 0.5) * h : 0;
        } else {
            x = RandSigned() * w * 0.5;
            y = RandSigned() * h * 0.5;
        }
        MemoryImage* mask = e.mask.GetMemoryImage();
        if (mask && rejected && mask->mWidth > 0 && mask->mHeight > 0) {
            // A side of width 0 puts every point on the mask's middle line.
            double u = w != 0 ? x / w + 0.5 : 0.5, v = h != 0 ? y / h + 0.5 : 0.5;
            double fx = std::fmin(mask->mWidth * u, mask->mWidth - 1.0);
            double fy = std::fmin(mask->mHeight * v, mask->mHeight - 1.0);
            int px = fx > 0 ? static_cast<int>(fx) : 0, py = fy > 0 ? static_cast<int>(fy) : 0;
            const uint32_t* bits = mask->GetBits();
            bool opaque = bits && (bits[static_cast<size_t>(py) * mask->mWidth + px] >> 24) >= 128;
            if ((opaque && D.maskInverted) || (!opaque && !D.maskInverted)) *rejected = true;
        }
        p = {x, y};
        break;
    }
    case SHAPE_CIRCLE: {
        double r = D.values[EM_WIDTH].GetValue(t);
        double a = D.pointCount > 0 ? (index % D.pointCount) * twoPi / D.pointCount : RandSigned() * pi;
        p = {std::cos(a) * r, std::sin(a) * r};
        if (angle) *angle = static_cast<float>(*angle + side() * halfPi + a);
        break;
    }
    default:
        break;
    }
    PointD at = GetEmitterPosition(e, false);
    p = {at.x + p.x + e.offset.x, at.y + p.y + e.offset.y};
    p = TransformPointD(p, e.transform);
    return TransformPointD(p, mEmitterTransform);
}

namespace {

void PutFloat(Buffer& b, float v) {
    b.WriteBytes(&v, 4);
}
void PutDouble(Buffer& b, double v) {
    b.WriteBytes(&v, 8);
}
float GetFloat(Buffer& b) {
    float v;
    b.ReadBytes(&v, 4);
    return v;
}
double GetDouble(Buffer& b) {
    double v;
    b.ReadBytes(&v, 8);
    return v;
}

bool LayerHasDeflectors(const PILayer& layer) {
    return layer.def && !layer.def->deflectors.empty();
}

} // namespace

void WriteEmissionState(const PIEmissionState& s, Buffer& b) {
    PutFloat(b, s.accumulator);
    PutFloat(b, s.numberVariation);
    b.WriteLong(s.emitted);
    b.WriteLong(s.updates);
}

void ReadEmissionState(PIEmissionState& s, Buffer& b) {
    s.accumulator = GetFloat(b);
    s.numberVariation = GetFloat(b);
    s.emitted = b.ReadLong();
    s.updates = b.ReadLong();
}

void WriteParticle(const PIParticle& p, Buffer& b, const PILayer& layer) {
    const PIParticleType* pt = p.particleType;
    PutFloat(b, p.age);
    PutFloat(b, p.life);
    PutFloat(b, p.lifeFraction);
    PutFloat(b, p.zoom);
    for (const PointD* v : {&p.position, &p.velocity, &p.origin}) {
        PutDouble(b, v->x);
        PutDouble(b, v->y);
    }
    if (pt && pt->followEmitter) {
        PutDouble(b, p.offset.x);
        PutDouble(b, p.offset.y);
        PutFloat(b, p.birthAngle);
    }
    PutFloat(b, p.rotation);
    const float variations[9] = {p.lifeVariation,       p.sizeVariation,   p.sizeYVariation,
                                 p.velocityVariation,   p.weightVariation, p.spinVariation,
                                 p.motionRandVariation, p.bounceVariation, p.zoomVariation};
    int16_t mask = 0;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(variations[i]) >= 0.00001f) mask = static_cast<int16_t>(mask | (1 << i));
    b.WriteShort(mask);
    for (int i = 0; i < 9; ++i)
        if (mask & (1 << i)) PutFloat(b, variations[i]);
    PutFloat(b, p.sizeX);
    PutFloat(b, p.sizeY);
    if (pt && pt->randomColor) PutFloat(b, p.colorPosition);
    if (pt && pt->randomStartFrame) b.WriteShort(static_cast<int16_t>(p.firstFrame));
    if (LayerHasDeflectors(layer)) PutFloat(b, p.deflectorFactor);
}

void ReadParticle(PIParticle& p, Buffer& b, PIEffect& effect, const PILayer& layer) {
    const PIParticleType* pt = p.particleType;
    p.age = GetFloat(b);
    p.life = GetFloat(b);
    p.lifeFraction = GetFloat(b);
    p.zoom = GetFloat(b);
    for (PointD* v : {&p.position, &p.velocity, &p.origin}) {
        v->x = GetDouble(b);
        v->y = GetDouble(b);
    }
    if (pt && pt->followEmitter) {
        p.offset.x = GetDouble(b);
        p.offset.y = GetDouble(b);
        p.birthAngle = GetFloat(b);
    }
    p.rotation = GetFloat(b);
    int mask = b.ReadShort();
    float* variations[9] = {&p.lifeVariation,       &p.sizeVariation,   &p.sizeYVariation,
                            &p.velocityVariation,   &p.weightVariation, &p.spinVariation,
                            &p.motionRandVariation, &p.bounceVariation, &p.zoomVariation};
    for (int i = 0; i < 9; ++i)
        *variations[i] = (mask & (1 << i)) ? GetFloat(b) : 0.0f;
    p.sizeX = GetFloat(b);
    p.sizeY = GetFloat(b);
    if (pt && pt->randomColor) p.colorPosition = GetFloat(b);
    if (pt && pt->randomStartFrame) b.ReadShort();
    if (LayerHasDeflectors(layer)) p.deflectorFactor = GetFloat(b);
    p.firstFrame = pt && pt->randomStartFrame ? static_cast<int32_t>(effect.mRandom.Next() & 0x7FFF) : 0;
}

} // namespace Sorvan
