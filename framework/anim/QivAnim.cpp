#include "framework/anim/QivAnim.h"

#include "framework/anim/AnimEffectSource.h"
#include "framework/anim/AnimHost.h"
#include "framework/anim/PIEffect.h"
#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <strings.h>

namespace Sorvan {

QAParticleEffect::QAParticleEffect() = default;
QAParticleEffect::QAParticleEffect(QAParticleEffect&&) noexcept = default;
QAParticleEffect& QAParticleEffect::operator=(QAParticleEffect&&) noexcept = default;
QAParticleEffect::~QAParticleEffect() = default;

QASpriteInst::~QASpriteInst() = default;

QivAnim::QivAnim(QivAnimListener* listener) : mListener(listener) {
    Unload();
    mImageSearchPaths = {"", "images\\"};
    if (AnimHost* host = GetAnimHost()) host->AddLiveAnim(this);
}

QivAnim::QivAnim(const QivAnim& other) : Widget() {
    if (AnimHost* host = GetAnimHost()) host->AddLiveAnim(this);
    // The widget's values, not its links: a copy starts outside any widget tree.
    mX = other.mX, mY = other.mY, mWidth = other.mWidth, mHeight = other.mHeight;
    mUpdateCnt = other.mUpdateCnt;
    mHasAlpha = other.mHasAlpha, mClip = other.mClip, mPriority = other.mPriority, mZOrder = other.mZOrder;
    mVisible = other.mVisible, mMouseVisible = other.mMouseVisible, mDisabled = other.mDisabled;
    mHasTransparencies = other.mHasTransparencies, mColors = other.mColors, mMouseInsets = other.mMouseInsets;
    mDoFinger = other.mDoFinger, mWantsFocus = other.mWantsFocus;

    mListenerId = other.mListenerId;
    mListener = other.mListener;
    mImageSearchPaths = other.mImageSearchPaths;
    mVersion = other.mVersion;
    mStructureSignature = other.mStructureSignature;
    mDrawScale = other.mDrawScale;
    mImageScale = other.mImageScale;
    mLoaded = other.mLoaded;
    mImageOffset = other.mImageOffset;
    mModFileTarget = other.mModFileTarget;
    mFileName = other.mFileName;
    mRemaps = other.mRemaps;
    mFrameRate = other.mFrameRate;
    mAnimX = other.mAnimX, mAnimY = other.mAnimY, mAnimWidth = other.mAnimWidth,
    mAnimHeight = other.mAnimHeight;
    mError = other.mError;
    mLastLabel = other.mLastLabel;
    mImages = other.mImages;
    mDef = other.mDef;
    if (mDef) ++mDef->mRefCount;
    if (other.mLoaded || other.mMainInst) mMainInst = std::make_unique<QASpriteInst>();
    mRandom = other.mRandom;
    mRandomSeeded = other.mRandomSeeded;
    mParticleOffsetX = other.mParticleOffsetX, mParticleOffsetY = other.mParticleOffsetY;
    mTransform = other.mTransform;
    mColor = other.mColor;
    mAdditive = other.mAdditive;
    mTransformsDirty = true;
    mPlaying = other.mPlaying;
    mMirrored = other.mMirrored;
    mInterpolate = other.mInterpolate;
    mNewImage = other.mNewImage;
    mPaused = other.mPaused;
    mDebugTint = other.mDebugTint;
}

QivAnim::~QivAnim() {
    if (AnimHost* host = GetAnimHost()) host->RemoveLiveAnim(this);
    Unload();
}

void QivAnim::ReleaseDef() {
    if (!mDef) return;
    if (mDef->mRefCount > 0)
        --mDef->mRefCount;
    else
        delete mDef;
    mDef = nullptr;
}

void QivAnim::Unload() {
    mMirrored = false;
    mColor = Color::White;
    mLoaded = false;
    mRandomSeeded = false;
    mPlaying = false;
    mFrameRate = 0;
    mError.clear();
    mImages.clear();
    mModFileTarget.clear();
    mRemaps.clear();
    mStructureSignature.Clear();
    mMainInst.reset(); // before the definition its instances point into
    ReleaseDef();
    mTransformsDirty = true;
}

bool QivAnim::LoadByName(const std::string& fileName) {
    Clear();
    mMirrored = false;
    // The extension is the file name's: a "." in a folder above it ("j.doe/anim") makes none.
    const std::string name = GetFileName(fileName);
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : LowerCase(name.substr(dot));
    if (ext == ".qan") return LoadQan(fileName);
    if (ext == ".txt") {
        if (LoadModFile(fileName)) return true;
        if (mError.empty()) mError = "Mod file loading error";
        return false;
    }
    if (!ext.empty()) return false;
    if (LoadQan(fileName + ".qan")) return true;
    return LoadModFile(fileName + ".txt");
}

// --- The instance tree ---

bool QivAnim::EnsureMainInstance(const std::string& name) {
    if (!mMainInst || !mDef) return false;
    if (mMainInst->mSprite && name.empty()) return true;
    if (mDef->mMainSprite) {
        InitSpriteInst(mMainInst.get(), mDef->mMainSprite.get());
        mTransformsDirty = true;
        return true;
    }
    if (mDef->mSprites.empty()) return false;
    std::string wanted = name.empty() ? std::string("main") : name;
    QASpriteDef* chosen = &mDef->mSprites[0];
    for (QASpriteDef& sprite : mDef->mSprites)
        if (sprite.mName && strcasecmp(sprite.mName->c_str(), wanted.c_str()) == 0) {
            chosen = &sprite;
            break;
        }
    if (chosen != mMainInst->mSprite) {
        if (mMainInst->mSprite) mMainInst = std::make_unique<QASpriteInst>();
        InitSpriteInst(mMainInst.get(), chosen);
        mTransformsDirty = true;
    }
    return true;
}

void QivAnim::InitSpriteInst(QASpriteInst* instance, QASpriteDef* sprite) {
    instance->mFrame = 0;
    instance->mLoopCount = 0;
    instance->mDelay = 0;
    instance->mSprite = sprite;
    instance->mLastFrame = -1;
    instance->mOnNewFrame = true;
    instance->mObjects.clear();
    instance->mObjects.resize(sprite->mObjects.size());
    for (size_t i = 0; i < sprite->mObjects.size(); ++i) {
        QAObjectInst& object = instance->mObjects[i];
        object.mName = sprite->mObjects[i].mName;
        if (QASpriteDef* childSprite = sprite->mObjects[i].mSprite) {
            object.mChild = std::make_unique<QASpriteInst>();
            object.mChild->mParent = instance;
            InitSpriteInst(object.mChild.get(), childSprite);
        }
    }
    if (instance == mMainInst.get()) SkipToWorkArea();
}

void QivAnim::SkipToWorkArea() {
    QASpriteInst* main = mMainInst.get();
    if (!main || !main->mSprite) return;
    bool playing = mPlaying, paused = mPaused;
    mPlaying = true;
    mPaused = false;
    // A timeline that cannot move (frame rate 0, a stop frame) would never get there, and one that
    // needs more than 100 seconds of updates to get there is a damaged file.
    int guard = 10000;
    while (main->mFrame < static_cast<float>(main->mSprite->mWorkAreaStart) && mPlaying && guard-- > 0) {
        float before = main->mFrame;
        Update();
        if (AnimUpdatesInFractions()) UpdateF(1.0f);
        if (main->mFrame == before && main->mDelay == 0) break;
    }
    mPlaying = playing;
    mPaused = paused;
}

void QivAnim::ResetSpriteInst(QASpriteInst* instance) {
    if (!instance) return;
    instance->mFrame = 0;
    instance->mLoopCount = 0;
    instance->mDelay = 0;
    instance->mLastFrame = -1;
    instance->mOnNewFrame = true;
    for (QAParticleEffect& effect : instance->mParticleEffects)
        if (effect.mEffect) effect.mEffect->ResetParticles();
    for (QAObjectInst& object : instance->mObjects)
        ResetSpriteInst(object.mChild.get());
    mTransformsDirty = true;
}

void QivAnim::ResetMain() {
    if (!EnsureMainInstance()) return;
    ResetSpriteInst(mMainInst.get());
    RemoveAllParticles();
    mPlaying = false;
    SkipToWorkArea();
}

// --- Playing ---

void QivAnim::RunFrameCommands(QASpriteInst* instance, const QAObjectPos* pos) {
    QAFrame& frame = instance->mSprite->mFrames[static_cast<size_t>(instance->mFrame)];
    ProcessCommands(frame, instance, pos);
    for (const QAObjectPos& p : frame.mObjects)
        if (p.mIsSprite)
            if (QASpriteInst* child = instance->mObjects[p.mObjectNum].mChild.get())
                RunFrameCommands(child, &p);
}

bool QivAnim::PlayFromFrame(int frame) {
    if (!EnsureMainInstance()) return false;
    QASpriteInst* main = mMainInst.get();
    if (frame < 0 || frame >= static_cast<int>(main->mSprite->mFrames.size())) {
        mPlaying = false;
        return false;
    }
    if (static_cast<float>(frame) != main->mFrame) ResetMain();
    mPaused = false;
    mPlaying = true;
    main->mDelay = 0;
    main->mFrame = static_cast<float>(frame);
    main->mLoopCount = 0;
    RemoveAllParticles();
    RunFrameCommands(main);
    MarkDirty();
    return true;
}

bool QivAnim::PlayLabel(const std::string& label) {
    mPlaying = false;
    if (!mDef) return false;
    int frame = 0;
    if (mDef->mMainSprite) {
        if (!EnsureMainInstance()) return false;
        auto it = mDef->mMainSprite->mLabels.find(UpperCase(label));
        if (it == mDef->mMainSprite->mLabels.end()) return false;
        frame = it->second;
        mLastLabel = label;
    } else {
        if (!EnsureMainInstance(label)) return false;
        frame = mMainInst->mSprite->mWorkAreaStart;
    }
    return PlayFromFrame(frame);
}

namespace {
bool AnyParticles(const QASpriteInst* instance) {
    if (!instance) return false;
    if (!instance->mParticleEffects.empty()) return true;
    for (const QAObjectInst& object : instance->mObjects)
        if (AnyParticles(object.mChild.get())) return true;
    return false;
}
} // namespace

bool QivAnim::IsAnimating() {
    return mPlaying || AnyParticles(mMainInst.get());
}

void QivAnim::Update() {
    if (!mLoaded) return;
    ProfilerScope profile("QivAnim::Update");
    Widget::Update();
    if (!EnsureMainInstance()) return;
    if (!AnimUpdatesInFractions()) UpdateF(1.0f);
    UpdateTransforms(mMainInst.get(), nullptr, mColor, false);
    mTransformsDirty = false;
    if (!mPaused) {
        UpdateParticles(mMainInst.get(), nullptr);
        CleanParticles(mMainInst.get(), false);
    }
}

void QivAnim::UpdateF(float fraction) {
    if (mPaused || !mPlaying || !mMainInst || !mMainInst->mSprite) return;
    mTransformsDirty = true;
    AdvanceFrames(mMainInst.get(), nullptr, fraction);
    ProcessFrames(mMainInst.get(), nullptr);
    MarkDirty();
}

void QivAnim::AdvanceFrames(QASpriteInst* instance, const QAObjectPos* pos, float fraction) {
    QASpriteDef* sprite = instance->mSprite;
    int count = static_cast<int>(sprite->mFrames.size());
    int before = static_cast<int>(instance->mFrame);
    QAFrame& frame = sprite->mFrames[before];
    if (frame.mStop) return;
    float scale = pos ? pos->mTimeScale : 1.0f;
    // The step in double: ten preload steps of two frames land on frame 20, not just below it.
    double step = static_cast<double>(sprite->mFrameRate) * (GetAnimFrameTime() / 1000.0) * fraction / scale;
    // Nested tiny time scales or a negative rate from a damaged file must not leave the timeline.
    if (!(step > -1e9 && step < 1e9)) step = 0;
    double f = std::max(0.0, instance->mFrame + step);
    // A long step (a high frame rate, a small time scale) wraps as often as it needs, in one go.
    auto wrap = [&](int base, int span) {
        if (static_cast<int64_t>(f) < base + span) return;
        double laps = std::floor((f - base) / span);
        f -= laps * span;
        if (f >= base + span || f < base) f = base;
        instance->mLoopCount = static_cast<int>(std::min<double>(instance->mLoopCount + laps, 0x3FFFFFFF));
    };
    if (instance == mMainInst.get()) {
        int start = sprite->mWorkAreaStart, duration = sprite->mWorkAreaDuration;
        if (sprite->mFrames.back().mStop) {
            if (f >= start + duration) {
                instance->mOnNewFrame = true;
                instance->mFrame = static_cast<float>(start + duration);
                if (duration != 0) {
                    mPlaying = false;
                    if (mListener) mListener->OnAnimStopped(mListenerId);
                    return;
                }
                ++instance->mLoopCount;
                f = start + duration;
            }
        } else {
            wrap(start, duration + 1);
        }
    } else {
        wrap(0, count);
    }
    instance->mFrame = static_cast<float>(f);
    // Float rounding may land a hair past the last frame.
    if (instance->mFrame >= static_cast<float>(count))
        instance->mFrame = std::nextafter(static_cast<float>(count), 0.0f);
    if (instance->mFrame < 0) instance->mFrame = 0; // float rounding at the wrap
    instance->mOnNewFrame = static_cast<int>(instance->mFrame) != before;
    if (instance->mOnNewFrame && instance->mDelay > 0) {
        instance->mOnNewFrame = false;
        --instance->mDelay;
        instance->mFrame = static_cast<float>(before);
        return;
    }
    for (const QAObjectPos& p : frame.mObjects)
        if (p.mIsSprite)
            if (QASpriteInst* child = instance->mObjects[p.mObjectNum].mChild.get())
                AdvanceFrames(child, &p, fraction / scale);
}

void QivAnim::ProcessFrames(QASpriteInst* instance, const QAObjectPos* pos) {
    QASpriteDef* sprite = instance->mSprite;
    int n = static_cast<int>(instance->mFrame);
    QAFrame& frame = sprite->mFrames[n];
    if (instance->mOnNewFrame) ProcessCommands(frame, instance, pos);
    if (!frame.mStop) {
        int count = static_cast<int>(sprite->mFrames.size());
        for (const QAObjectPos& p : frame.mObjects) {
            if (!p.mIsSprite) continue;
            QASpriteInst* child = instance->mObjects[p.mObjectNum].mChild.get();
            if (!child) continue;
            // The parent's absolute frame, kept as the int it is stored in even after years of looping.
            int c = static_cast<int>(static_cast<int64_t>(count) * instance->mLoopCount + n);
            if (c != child->mLastFrame &&
                c != static_cast<int>(static_cast<int64_t>(child->mLastFrame) + 1)) {
                child->mFrame = 0;
                child->mLoopCount = 0;
                child->mDelay = 0;
                child->mOnNewFrame = true;
            }
            ProcessFrames(child, &p);
            child->mLastFrame = c;
        }
    } else if (instance == mMainInst.get() && mPlaying) {
        // Only while still playing: the advance that reached this stop frame has told the listener
        // already, and one stop told twice would have it act twice.
        mPlaying = false;
        if (mListener) mListener->OnAnimStopped(mListenerId);
    }
}

// --- Particle effects over time ---

void QivAnim::UpdateParticles(QASpriteInst* instance, const QAObjectPos* pos) {
    if (!instance || !instance->mSprite) return;
    for (size_t i = 0; i < instance->mParticleEffects.size();) {
        QAParticleEffect& record = instance->mParticleEffects[i];
        PIEffect* effect = record.mEffect.get();
        float x = 0, y = 0;
        if (!record.mAttachEmitter) {
            const Matrix3& t = instance->mTransform;
            x = t.m[0][0] * static_cast<float>(record.mX) + t.m[0][1] * static_cast<float>(record.mY) +
                t.m[0][2];
            y = t.m[1][0] * static_cast<float>(record.mX) + t.m[1][1] * static_cast<float>(record.mY) +
                t.m[1][2];
        }
        Matrix3 m;
        m.Translate(x, y);
        if (mMirrored) {
            float half = static_cast<float>(mAnimWidth / 2);
            m.Translate(-half, 0);
            m.Scale(-1, 1);
            m.Translate(half, 0);
        }
        m.Scale(mDrawScale, mDrawScale);
        effect->mDrawTransform = m;
        if (record.mTransform && pos) effect->mSpeed = 1.0f / pos->mTimeScale;
        effect->Update();
        record.mUpdateStamp = mUpdateCnt;
        if (!effect->IsActive())
            instance->mParticleEffects.erase(instance->mParticleEffects.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
    const QAFrame& frame = instance->mSprite->mFrames[static_cast<size_t>(instance->mFrame)];
    for (const QAObjectPos& p : frame.mObjects)
        if (p.mIsSprite) UpdateParticles(instance->mObjects[p.mObjectNum].mChild.get(), &p);
}

void QivAnim::CleanParticles(QASpriteInst* instance, bool force) {
    if (!instance) return;
    auto& effects = instance->mParticleEffects;
    for (size_t i = 0; i < effects.size();) {
        if (force || effects[i].mUpdateStamp != mUpdateCnt)
            effects.erase(effects.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
    for (QAObjectInst& object : instance->mObjects)
        CleanParticles(object.mChild.get(), force);
}

} // namespace Sorvan
