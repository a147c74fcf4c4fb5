#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/Profiler.h"

#include <cmath>

namespace Sorvan {

namespace {

constexpr int16_t kStateVersion = 1;

void AlignWrite(Buffer& b) {
    int rest = static_cast<int>(b.GetWriteBitPos() & 7);
    if (rest) b.WriteNumBits(0, 8 - rest);
}

int32_t ToFixed(double v) {
    double scaled = v * 65536.0;
    if (!(scaled > -2147483648.0 && scaled < 2147483647.0)) return 0;
    return static_cast<int32_t>(scaled);
}

} // namespace

bool QivAnim::SaveState(Buffer& b) {
    ProfilerScope profile("QivAnim::SaveState");
    AlignWrite(b);
    int64_t lengthAt = b.GetWriteBitPos() / 8;
    b.WriteLong(0);
    b.WriteShort(kStateVersion);
    b.WriteBoolean(mLoaded);
    if (mLoaded) {
        EnsureMainInstance();
        b.WriteString(mFileName);
        b.WriteLong(static_cast<int32_t>(mStructureSignature.GetCheckSum()));
        b.WriteBoolean(mMirrored);
        b.WriteBoolean(mPlaying);
        b.WriteBoolean(mPaused);
        QASpriteDef* main = GetMainSprite();
        b.WriteString(main && main->mName ? *main->mName : std::string());
        SaveInstance(b, mMainInst.get());
        b.WriteBoolean(mRandomSeeded);
        if (mRandomSeeded) b.WriteString(mRandom.SaveState());
    }
    int64_t length = b.GetWriteBitPos() / 8 - lengthAt - 4;
    uint8_t* at = b.GetDataPtr() + lengthAt;
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(static_cast<uint64_t>(length) >> (8 * i));
    return true;
}

void QivAnim::SaveInstance(Buffer& b, QASpriteInst* instance) {
    b.WriteLong(ToFixed(instance->mFrame));
    b.WriteLong(instance->mDelay);
    b.WriteLong(instance->mLastFrame);
    b.WriteShort(static_cast<int16_t>(instance->mParticleEffects.size()));
    for (QAParticleEffect& record : instance->mParticleEffects) {
        record.mEffect->SaveState(b);
        b.WriteString(record.mName);
        b.WriteBoolean(record.mBehind);
        b.WriteBoolean(record.mAttachEmitter);
        b.WriteBoolean(record.mTransform);
        b.WriteLong(ToFixed(record.mX));
        b.WriteLong(ToFixed(record.mY));
    }
    for (QAObjectInst& object : instance->mObjects)
        if (object.mChild) SaveInstance(b, object.mChild.get());
}

bool QivAnim::LoadState(Buffer& b) {
    ProfilerScope profile("QivAnim::LoadState");
    b.SetReadBitPos((b.GetReadBitPos() + 7) / 8 * 8);
    int64_t start = b.GetReadBitPos() / 8;
    uint32_t length = static_cast<uint32_t>(b.ReadLong());
    int64_t endBit = std::min<int64_t>((start + 4 + static_cast<int64_t>(length)) * 8, b.GetDataBitSize());
    int version = b.ReadShort();
    if (!b.ReadBoolean()) return true;

    std::string fileName = b.ReadString();
    uint32_t checksum = static_cast<uint32_t>(b.ReadLong());
    mMirrored = b.ReadBoolean();
    if (mLoaded) {
        ResetSpriteInst(mMainInst.get());
        RemoveAllParticles();
        mPlaying = false;
    } else {
        LoadQan(fileName);
    }
    mPlaying = b.ReadBoolean();
    mPaused = b.ReadBoolean();
    if (checksum != mStructureSignature.GetCheckSum()) {
        b.SetReadBitPos(endBit);
        return false;
    }
    EnsureMainInstance(b.ReadString());
    // Reaching the work area may have run commands; the saved effects replace whatever they started.
    RemoveAllParticles();
    if (mMainInst) LoadInstance(b, mMainInst.get());
    if (version > 0) {
        mRandomSeeded = b.ReadBoolean();
        if (mRandomSeeded) mRandom.LoadState(b.ReadString());
    }
    mTransformsDirty = true;
    if (b.GetReadBitPos() < endBit) b.SetReadBitPos(endBit);
    return true;
}

void QivAnim::LoadInstance(Buffer& b, QASpriteInst* instance) {
    float frame = static_cast<float>(b.ReadLong() / 65536.0);
    int frameCount = instance->mSprite ? static_cast<int>(instance->mSprite->mFrames.size()) : 1;
    // A frame outside the timeline cannot be shown: such a state starts the timeline over.
    instance->mFrame = frame >= 0 && frame < static_cast<float>(frameCount) ? frame : 0.0f;
    instance->mDelay = b.ReadLong();
    instance->mLastFrame = b.ReadLong();
    instance->mLoopCount = 0;
    instance->mOnNewFrame = false;
    int count = b.ReadShort();
    for (int i = 0; i < count; ++i) {
        QAParticleEffect record;
        record.mEffect = std::make_unique<PIEffect>();
        record.mEffect->LoadState(b, false);
        record.mName = b.ReadString();
        record.mBehind = b.ReadBoolean();
        record.mAttachEmitter = b.ReadBoolean();
        record.mTransform = b.ReadBoolean();
        record.mX = b.ReadLong() / 65536.0;
        record.mY = b.ReadLong() / 65536.0;
        record.mUpdateStamp = mUpdateCnt;
        // An effect whose state did not fit its file is kept, reset. One whose file could not be loaded
        // is not: such an effect saves no state, and the instance's effect count would then announce a
        // record the next saved state does not hold.
        if (record.mEffect->mError.empty()) instance->mParticleEffects.push_back(std::move(record));
    }
    for (QAObjectInst& object : instance->mObjects)
        if (object.mChild) LoadInstance(b, object.mChild.get());
}

} // namespace Sorvan
