#include "framework/anim/PIEffect.h"

#include "framework/anim/AnimHost.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <cstring>

namespace Sorvan {

void PIEffectDef::ResetCaches() {
    auto path = [](PIPath& p) { p.ResetCache(); };
    auto value = [](PIValue& v) { v.ResetCache(); };
    for (PIEmitterType& t : emitterTypes) {
        for (PIValue& v : t.values)
            value(v);
        for (PIParticleType& pt : t.particleTypes)
            for (PIValue& v : pt.values)
                value(v);
    }
    for (PILayerDef& l : layers) {
        path(l.path);
        value(l.angle);
        for (PIEmitterDef& e : l.emitters) {
            path(e.path);
            for (PIValue& v : e.values)
                value(v);
            for (PIPath& p : e.points)
                path(p);
        }
        auto shape = [&](PIPath& where, PIValue& onOff, PIValue& angle, std::vector<PIPath>& points) {
            path(where);
            value(onOff);
            value(angle);
            for (PIPath& p : points)
                path(p);
        };
        for (PIDeflector& d : l.deflectors)
            shape(d.path, d.onOff, d.angle, d.points);
        for (PIBlocker& b : l.blockers)
            shape(b.path, b.onOff, b.angle, b.points);
        for (PIForce& f : l.forces) {
            path(f.path);
            for (PIValue* v : {&f.strength, &f.direction, &f.onOff, &f.angle, &f.width, &f.height})
                value(*v);
        }
    }
}

PIEmitter* PILayer::GetEmitter(int index) {
    if (index < 0 || index >= static_cast<int>(emitters.size())) return nullptr;
    return &emitters[index];
}

PIEmitter* PILayer::FindEmitter(const std::string& name) {
    if (emitters.empty()) return nullptr;
    if (name.empty()) return &emitters[0];
    std::string wanted = UpperCase(name);
    for (PIEmitter& e : emitters)
        if (e.def && UpperCase(e.def->name) == wanted) return &e;
    return nullptr;
}

PIEffect::PIEffect() : mDef(new PIEffectDef()) {
    if (AnimHost* host = GetAnimHost()) host->AddLiveEffect(this);
}

PIEffect::PIEffect(const PIEffect& other)
    : mChecksum(other.mChecksum), mVersion(other.mVersion), mFileName(other.mFileName),
      mStartState(other.mStartState), mNotes(other.mNotes), mWidth(other.mWidth), mHeight(other.mHeight),
      mBackgroundColor(other.mBackgroundColor), mFramesPerSecond(other.mFramesPerSecond),
      mStartFrame(other.mStartFrame), mLastFrame(other.mLastFrame), mProperties(other.mProperties),
      mDef(other.mDef), mError(other.mError), mLoaded(other.mLoaded), mSpeed(other.mSpeed),
      mTint(other.mTint), mEmitAfter(other.mEmitAfter), mRandSeeds(other.mRandSeeds), mReseed(other.mReseed),
      mDrawTransform(other.mDrawTransform), mEmitterTransform(other.mEmitterTransform),
      mFileLabel(other.mFileLabel) {
    ++mDef->refCount;
    if (AnimHost* host = GetAnimHost()) host->AddLiveEffect(this);
    BuildRunningState(&other);
    ResetParticles();
}

PIEffect::~PIEffect() {
    if (AnimHost* host = GetAnimHost()) host->RemoveLiveEffect(this);
    ResetParticles();
    ReleaseDef();
    if (mFile) PakFClose(mFile);
}

void PIEffect::ReleaseDef() {
    if (!mDef) return;
    if (--mDef->refCount <= 0) {
        delete mDef;
        mDef = nullptr;
    }
}

void PIEffect::BuildRunningState(const PIEffect* source) {
    mLayers.assign(mDef->layers.size(), PILayer());
    for (size_t l = 0; l < mLayers.size(); ++l) {
        PILayer& layer = mLayers[l];
        const PILayerDef& ld = mDef->layers[l];
        layer.def = &ld;
        layer.emitters.assign(ld.emitters.size(), PIEmitter());
        for (size_t e = 0; e < ld.emitters.size(); ++e) {
            PIEmitter& em = layer.emitters[e];
            const PIEmitterDef& ed = ld.emitters[e];
            em.def = &ed;
            const PIEmitter* from = nullptr;
            if (source && l < source->mLayers.size() && e < source->mLayers[l].emitters.size())
                from = &source->mLayers[l].emitters[e];
            size_t types = 0;
            if (ed.emitterTypeIndex >= 0 && ed.emitterTypeIndex < static_cast<int>(mDef->emitterTypes.size()))
                types = mDef->emitterTypes[ed.emitterTypeIndex].particleTypes.size();
            em.particleStates.assign(types, PIEmissionState());
            if (from) {
                em.tintColor = from->tintColor;
                em.mask = from->mask;
                em.emitterStates.assign(from->emitterStates.size(), PIEmissionState());
            } else {
                em.tintColor = Color::ColorARGB(static_cast<int32_t>(ed.tint));
                em.emitterStates.assign(ed.extraEmitterTypes.size(), PIEmissionState());
            }
        }
    }
}

// --- Block reader ---

bool PIEffect::OpenBlockReader(const std::string& fileName) {
    CloseBlockReader();
    mChecksum = 0;
    mBlockPos = 1024;
    mBlockFill = 1024;
    mReadPastEnd = false;
    mStopReading = false;
    std::memset(mBlock, 0, sizeof mBlock);
    mFile = PakFOpen(fileName.c_str(), "rb");
    return mFile != nullptr;
}

void PIEffect::CloseBlockReader() {
    if (mFile) PakFClose(mFile);
    mFile = nullptr;
}

void* PIEffect::ReadBytes(void* destination, int n) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int i = 0; i < n; ++i) {
        if (mBlockPos == 1024) {
            mBlockPos = 0;
            size_t got = mFile ? PakFRead(mBlock, 1, 1024, mFile) : 0;
            mBlockFill = static_cast<int>(got);
            uint32_t sum = static_cast<uint32_t>(mChecksum);
            for (size_t k = 0; k < got / 4; ++k) {
                uint32_t w = static_cast<uint32_t>(mBlock[4 * k]) |
                             static_cast<uint32_t>(mBlock[4 * k + 1]) << 8 |
                             static_cast<uint32_t>(mBlock[4 * k + 2]) << 16 |
                             static_cast<uint32_t>(mBlock[4 * k + 3]) << 24;
                sum += static_cast<uint32_t>(k) ^ w;
            }
            mChecksum = static_cast<int32_t>(sum);
        }
        if (mBlockPos >= mBlockFill) mReadPastEnd = true;
        out[i] = mBlock[mBlockPos++];
    }
    return destination;
}

uint8_t PIEffect::ReadByte() {
    ReadBytes(mScratch, 1);
    return mScratch[0];
}

int16_t PIEffect::ReadShort() {
    ReadBytes(mScratch, 2);
    return static_cast<int16_t>(mScratch[0] | mScratch[1] << 8);
}

int32_t PIEffect::ReadLong() {
    ReadBytes(mScratch, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(mScratch[0]) | static_cast<uint32_t>(mScratch[1]) << 8 |
                                static_cast<uint32_t>(mScratch[2]) << 16 |
                                static_cast<uint32_t>(mScratch[3]) << 24);
}

float PIEffect::ReadFloat() {
    int32_t v = ReadLong();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

bool PIEffect::ReadBool() {
    return mCompact ? ReadByte() != 0 : ReadLong() != 0;
}

std::string PIEffect::ReadString() {
    int n = ReadByte();
    std::string s(static_cast<size_t>(n), '\0');
    if (n > 0) ReadBytes(s.data(), n);
    return s;
}

bool PIEffect::SetError(const std::string& text) {
    if (mError.empty()) mError = text;
    return false;
}

// --- Images ---

SharedImageRef PIEffect::GetImage(PITexture* texture, const std::string& fileName) {
    (void)texture;
    ProfilerScope profile("PIEffect::GetImage");
    std::string path = GetPathFrom(fileName, GetFileDir(mFileName, true));
    return GetAnimSharedImage(path, "", nullptr, true);
}

void PIEffect::PrepareImage(MemoryImage* image) {
    if (!image) return;
    image->SetTransparencyFlags(true, true);
    image->mFlags |= MemoryImage::FLAG_MINSUBDIVIDE | MemoryImage::FLAG_NOTRIREP;
}

std::string PIEffect::WriteImage(const std::string& suffix, int number, MemoryImage* image) {
    // The name is cut at the first "." of its file name: a folder such as "j.doe" stays whole.
    size_t dot = mWriteName.find('.', GetFileDir(mWriteName, true).size());
    std::string base = (dot == std::string::npos ? mWriteName : mWriteName.substr(0, dot)) + "_" +
                       std::to_string(number) + "_" + suffix;
    if (image) {
        const uint32_t* bits = image->GetBits();
        ImageLib::Image out;
        if (bits && out.Create(image->mWidth, image->mHeight)) {
            std::memcpy(out.mBits, bits, static_cast<size_t>(image->mWidth) * image->mHeight * 4);
            ImageLib::WritePNGImage(GetDiskPath(base + ".png"), &out);
        }
    }
    return GetFileName(base);
}

// --- Random numbers ---

float PIEffect::RandSigned() {
    return static_cast<float>((mRandom.Next() % 20000000) / 10000000.0 - 1.0);
}

float PIEffect::RandUnit() {
    return static_cast<float>((mRandom.Next() % 10000000) / 10000000.0);
}

float PIEffect::RandSign() {
    return (mRandom.Next() & 1) ? -1.0f : 1.0f;
}

float PIEffect::RandSignedSquared() {
    float a = RandSigned();
    float b = RandSigned();
    return a * b;
}

// --- Layers and properties ---

PILayer* PIEffect::GetLayer(int index) {
    if (index < 0 || index >= static_cast<int>(mLayers.size())) return nullptr;
    return &mLayers[index];
}

PILayer* PIEffect::FindLayer(const std::string& name) {
    if (mLayers.empty()) return nullptr;
    if (name.empty()) return &mLayers[0];
    std::string wanted = UpperCase(name);
    for (PILayer& l : mLayers)
        if (l.def && UpperCase(l.def->name) == wanted) return &l;
    return nullptr;
}

std::string PIEffect::GetProperty(const std::string& key, const std::string& defaultValue) const {
    auto it = mProperties.find(UpperCase(key));
    return it == mProperties.end() ? defaultValue : it->second;
}

int PIEffect::CountParticles() const {
    int n = 0;
    for (const PILayer& l : mLayers)
        for (const PIEmitter& e : l.emitters) {
            n += e.particles.count + e.emitterParticles.count;
            for (const PIParticle* p = e.emitterParticles.head; p; p = p->next)
                n += static_cast<const PIEmitterParticle*>(p)->particles.count;
        }
    return n;
}

} // namespace Sorvan
