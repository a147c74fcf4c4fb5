// A running effect written to a Buffer and read back, and its resource-cache entry.
#include "framework/anim/PIEffect.h"
#include "framework/anim/PIMath.h"
#include "framework/core/PathUtils.h"
#include "framework/resources/SorvanCache.h"

#include <algorithm>

namespace Sorvan {

namespace {

const char kCacheKey[] = "PIEffect0";

void PutMatrix(Buffer& b, const Matrix3& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b.WriteBytes(&m.m[r][c], 4);
}

void GetMatrix(Buffer& b, Matrix3& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b.ReadBytes(&m.m[r][c], 4);
}

int IndexOfType(const PIEmitterType* type, const std::vector<PIParticleType>& list,
                const PIParticleType* pt) {
    (void)type;
    if (list.empty() || !pt) return 0;
    return static_cast<int>(pt - list.data());
}

} // namespace

void PIEffect::WriteLayersState(Buffer& b) {
    for (PILayer& layer : mLayers)
        for (PIEmitter& e : layer.emitters) {
            const PIEmitterDef& D = *e.def;
            bool hasTransform = !Matrix3IsIdentity(e.transform);
            b.WriteBoolean(hasTransform);
            if (hasTransform) PutMatrix(b, e.transform);
            b.WriteBoolean(e.visible);
            b.WriteBoolean(e.emitting);
            for (const PIEmissionState& s : e.particleStates)
                WriteEmissionState(s, b);
            for (const PIEmissionState& s : e.emitterStates)
                WriteEmissionState(s, b);
            b.WriteLong(e.emitterParticles.count);
            for (PIParticle* p = e.emitterParticles.head; p; p = p->next) {
                auto* ep = static_cast<PIEmitterParticle*>(p);
                int position = 0;
                for (size_t k = 0; k < D.extraEmitterTypes.size(); ++k) {
                    int t = D.extraEmitterTypes[k];
                    if (t >= 0 && t < static_cast<int>(mDef->emitterTypes.size()) &&
                        &mDef->emitterTypes[t] == ep->emitterType) {
                        position = static_cast<int>(k);
                        break;
                    }
                }
                b.WriteShort(static_cast<int16_t>(position));
                WriteParticle(*ep, b, layer);
                for (const PIEmissionState& s : ep->states)
                    WriteEmissionState(s, b);
                b.WriteLong(ep->particles.count);
                for (PIParticle* q = ep->particles.head; q; q = q->next) {
                    b.WriteShort(static_cast<int16_t>(
                        IndexOfType(q->emitterType, q->emitterType->particleTypes, q->particleType)));
                    WriteParticle(*q, b, layer);
                }
            }
            b.WriteLong(e.particles.count);
            for (PIParticle* q = e.particles.head; q; q = q->next) {
                b.WriteShort(static_cast<int16_t>(
                    IndexOfType(q->emitterType, q->emitterType->particleTypes, q->particleType)));
                WriteParticle(*q, b, layer);
            }
        }
}

bool PIEffect::SaveState(Buffer& b) {
    if (!mError.empty()) return false;
    int64_t pos = b.GetWriteBitPos();
    if (pos & 7) b.WriteNumBits(0, static_cast<int>(8 - (pos & 7)));
    int64_t s = b.GetWriteBitPos() / 8;
    b.WriteLong(0);
    b.WriteShort(1);
    b.WriteString(mFileName);
    b.WriteLong(mChecksum);
    b.WriteBytes(&mTime, 4);
    b.WriteString(mRandom.SaveState());
    b.WriteBoolean(mEmitAfter);
    PutMatrix(b, mEmitterTransform);
    PutMatrix(b, mDrawTransform);
    if (mTime > 0) WriteLayersState(b);
    uint32_t length = static_cast<uint32_t>(b.GetWriteBitPos() / 8 - s - 4);
    uint8_t* data = b.GetDataPtr();
    for (int i = 0; i < 4; ++i)
        data[s + i] = static_cast<uint8_t>(length >> (8 * i));
    return true;
}

bool PIEffect::ReadLayersState(Buffer& b, int64_t endByte) {
    int types = static_cast<int>(mDef->emitterTypes.size());
    // Bytes left of the record, and of the buffer when the record claims more than it holds: every
    // count read must fit in them.
    auto left = [&]() { return std::min<int64_t>(endByte, b.GetDataLen()) - b.GetReadBitPos() / 8; };
    // A count, then per particle its type's position and its record; each gets its transform at once.
    auto readParticles = [&](PILayer& layer, PIEmitter& e, const PIEmitterType& type, PIParticleGroup& group,
                             PIParticle* parent) {
        int32_t count = b.ReadLong();
        if (count < 0 || count > left()) return false;
        for (int32_t k = 0; k < count; ++k) {
            int pos = b.ReadShort();
            if (pos < 0 || pos >= static_cast<int>(type.particleTypes.size())) return false;
            PIParticle* q = mParticlePool.Alloc();
            q->emitterType = &type;
            q->particleType = &type.particleTypes[pos];
            q->parent = parent;
            q->index = k;
            group.PushBack(q);
            ReadParticle(*q, b, *this, layer);
            UpdateParticleTransform(layer, e, &type, q->particleType, group, q);
        }
        return true;
    };
    for (PILayer& layer : mLayers)
        for (PIEmitter& e : layer.emitters) {
            const PIEmitterDef& D = *e.def;
            if (D.emitterTypeIndex < 0 || D.emitterTypeIndex >= types) return false;
            const PIEmitterType& T = mDef->emitterTypes[D.emitterTypeIndex];
            if (b.ReadBoolean()) GetMatrix(b, e.transform);
            e.visible = b.ReadBoolean();
            e.emitting = b.ReadBoolean();
            for (PIEmissionState& s : e.particleStates)
                ReadEmissionState(s, b);
            for (PIEmissionState& s : e.emitterStates)
                ReadEmissionState(s, b);
            int32_t emitters = b.ReadLong();
            if (emitters < 0 || emitters > left()) return false;
            for (int32_t i = 0; i < emitters; ++i) {
                int position = b.ReadShort();
                if (position < 0 || position >= static_cast<int>(D.extraEmitterTypes.size())) return false;
                int typeIndex = D.extraEmitterTypes[position];
                if (typeIndex < 0 || typeIndex >= types) return false;
                const PIEmitterType& PTy = mDef->emitterTypes[typeIndex];
                auto* ep = static_cast<PIEmitterParticle*>(mSubParticlePool.Alloc());
                ep->emitterType = &PTy;
                ep->index = i;
                e.emitterParticles.PushBack(ep); // joined first, so a failure below returns it with the rest
                ReadParticle(*ep, b, *this, layer);
                ep->states.assign(PTy.particleTypes.size(), PIEmissionState());
                for (PIEmissionState& s : ep->states)
                    ReadEmissionState(s, b);
                if (!readParticles(layer, e, PTy, ep->particles, ep)) return false;
            }
            if (!readParticles(layer, e, T, e.particles, nullptr)) return false;
        }
    return true;
}

bool PIEffect::LoadState(Buffer& b, bool startForm) {
    if (!mError.empty()) return false;
    ResetParticles();
    int64_t pos = b.GetReadBitPos();
    if (pos & 7) b.SetReadBitPos((pos + 7) & ~int64_t(7));
    int32_t length = b.ReadLong();
    int64_t end = b.GetReadBitPos() / 8 + (length > 0 ? length : 0);
    auto toEnd = [&]() { b.SetReadBitPos(end * 8); };
    int version = b.ReadShort();
    if (!startForm) {
        std::string fileName = b.ReadString();
        if (!mLoaded) LoadIP3(fileName);
        int32_t checksum = b.ReadLong();
        if (checksum != mChecksum || !mError.empty()) {
            toEnd();
            return false;
        }
    }
    float time;
    b.ReadBytes(&time, 4);
    if (!startForm) {
        mRandom.LoadState(b.ReadString());
        mReseed = false;
        mEmitAfter = b.ReadBoolean();
        GetMatrix(b, mEmitterTransform);
        GetMatrix(b, mDrawTransform);
    } else if (version == 0) {
        b.ReadBoolean();
        uint8_t skip[72];
        b.ReadBytes(skip, 72);
    }
    mTime = time;
    if (!(time > 0)) {
        toEnd();
        return true;
    }
    if (!ReadLayersState(b, end)) {
        // A record that does not fit this effect leaves it as a reset effect.
        ResetParticles();
        toEnd();
        return false;
    }
    return true;
}

std::string PIEffect::GetCacheName() const {
    return GetPathFromAppDirectory(mFileName);
}

void PIEffect::RegisterWithCache() {
    if (!SorvanCacheIsConnected()) return;
    std::string name = GetCacheName();
    uint8_t* data = SorvanCacheAllocData(name, kCacheKey, 4);
    if (!data) return;
    SorvanCacheSubmitData(data);
    SorvanCacheFreeData(data);
    SorvanCacheSetString(name, name, kCacheKey);
}

bool PIEffect::IsCachedInService() {
    return SorvanCacheHasData(GetCacheName(), kCacheKey);
}

bool PIEffect::RefreshCacheEntry() {
    return SorvanCacheDiscardData(GetCacheName(), kCacheKey);
}

} // namespace Sorvan
