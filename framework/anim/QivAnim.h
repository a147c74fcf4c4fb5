#pragma once
#include "framework/anim/QivAnimListener.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/Buffer.h"
#include "framework/widget/Widget.h"

#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class AnimEffectResource;
class Graphics;
class PIEffect;
struct QASpriteDef;

// --- The definition: decoded once from a .qan file and shared by a player and its copies ---

struct QACommand {
    std::string mCommand;
    std::string mParam;
};

// An object's state in one frame.
struct QAObjectPos {
    const std::string* mName = nullptr;
    int mObjectNum = 0;
    bool mIsSprite = false;
    bool mAdditive = false;
    int mResNum = 0;        // image (QAImage) or sprite of the definition
    int mPreloadFrames = 0; // only in the frame in which the object appears
    int mFrameNum = 0;      // cel of the image, or image of the record's list
    float mTimeScale = 1.0f;
    Matrix3 mTransform;
    bool mHasSrcRect = false;
    Rect mSrcRect;
    Color mColor = Color::White;
};

struct QAFrame {
    std::span<QAObjectPos> mObjects; // ascending object number; held in the sprite's object pool
    bool mStop = false;
    std::vector<QACommand> mCommands;
};

struct QAObjectDef {
    const std::string* mName = nullptr;
    QASpriteDef* mSprite = nullptr; // null for an image
};

struct QASpriteDef {
    QASpriteDef() = default;
    QASpriteDef(const QASpriteDef&) = delete; // its frames point into its own pool
    QASpriteDef& operator=(const QASpriteDef&) = delete;
    QASpriteDef(QASpriteDef&&) = default;
    QASpriteDef& operator=(QASpriteDef&&) = default;

    const std::string* mName = nullptr; // null before version 4
    std::vector<QAFrame> mFrames;
    int mWorkAreaStart = 0;
    int mWorkAreaDuration = 0;
    std::map<std::string, int> mLabels; // upper-case label -> frame
    std::vector<QAObjectDef> mObjects;  // by object number
    float mFrameRate = 0;
    std::vector<QAObjectPos> mObjectPool; // every frame's objects, frame after frame, in one block
};

struct QAAnimDef {
    std::unique_ptr<QASpriteDef> mMainSprite;
    std::vector<QASpriteDef> mSprites; // sized once per load, so pointers into it stay valid
    std::deque<std::string> mNames;    // sprite and object names; records point at these texts
    int mRefCount = 0;                 // additional players sharing it
};

// One image record of the file; held by each player (copies share the images).
struct QAImage {
    std::vector<SharedImageRef> mImages;
    int mAuthoredWidth = -1, mAuthoredHeight = -1;
    int mCols = 1, mRows = 1;
    std::string mName;
    int mDrawMode = 0; // 0 normal, 1 additive
    Matrix3 mTransform;
};

// --- The running tree ---

struct QAParticleEffect {
    QAParticleEffect();
    QAParticleEffect(QAParticleEffect&&) noexcept;
    QAParticleEffect& operator=(QAParticleEffect&&) noexcept;
    ~QAParticleEffect();

    std::shared_ptr<AnimEffectResource> mResource; // keeps a shared effect's resource loaded; may be empty
    std::unique_ptr<PIEffect> mEffect;
    std::string mName;
    int mUpdateStamp = 0; // the widget update count at its last update
    bool mBehind = false;
    bool mAttachEmitter = false;
    bool mTransform = false;
    double mX = 0, mY = 0;
};

struct QAObjectInst {
    const std::string* mName = nullptr;
    std::unique_ptr<QASpriteInst> mChild; // for a sprite object
    Matrix3 mTransform;                   // applied before the object's frame transform
    Color mColor = Color::White;
    bool mAskBefore = true;
    bool mAskAfter = true;
};

struct QASpriteInst {
    QASpriteInst() = default;
    QASpriteInst(const QASpriteInst&) = delete;
    QASpriteInst& operator=(const QASpriteInst&) = delete;
    virtual ~QASpriteInst();

    QASpriteInst* mParent = nullptr;
    int mDelay = 0;
    float mFrame = 0;
    int mLoopCount = 0;
    bool mOnNewFrame = true;
    int mLastFrame = -1; // a child's parent frame (absolute) at its last update
    Matrix3 mTransform;  // accumulated before drawing
    Color mColor = Color::White;
    std::vector<QAObjectInst> mObjects;
    QASpriteDef* mSprite = nullptr;
    std::vector<QAParticleEffect> mParticleEffects;
};

// --- The player ---

// Plays a .qan animation as a widget: backgrounds, menu decorations and board effects. The file's
// animation rectangle (mAnimX, mAnimY, mAnimWidth, mAnimHeight, authored pixels) is its size; the
// widget's own rectangle is left to its owner.
class QivAnim : public Widget {
public:
    explicit QivAnim(QivAnimListener* listener = nullptr);
    QivAnim(const QivAnim& other);
    QivAnim& operator=(const QivAnim&) = delete;
    ~QivAnim() override;

    QivAnim* Duplicate() const { return new QivAnim(*this); }

    // --- Widget ---
    void Update() override;
    void UpdateF(float fraction) override;
    void Draw(Graphics* g) override;

    // --- Its own virtual operations ---
    virtual void DrawSprite(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                            const Color& color, bool additive, bool noInterpolation);
    virtual void DrawSpriteMirrored(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                                    const Color& color, bool additive, bool noInterpolation);
    virtual void Clear() { Unload(); }
    virtual void SetQanFileName(const std::string& fileName) { mModFileTarget = fileName; }
    virtual void AddRemap(const std::string& from, const std::string& to) { mRemaps.emplace_back(from, to); }
    virtual bool LoadQan(const std::string& fileName);
    virtual bool LoadModFile(const std::string& fileName);
    virtual SharedImageRef LoadImage(const std::string& directory, const std::string& displayName,
                                     const std::string& fileName);
    virtual bool LoadSpriteImage(QAImage& image, const std::string& directory, const std::string& displayName,
                                 const std::string& fileName);
    virtual void OnImageLoaded(QAImage& image) { (void)image; }

    // --- Loading ---
    void Unload();
    // ".qan", ".txt" (a modification script) or no extension (the .qan, else the script).
    bool LoadByName(const std::string& fileName);
    std::string ApplyRemaps(const std::string& name) const;

    // --- Playing ---
    // Chooses the sprite the main instance plays: the definition's main sprite, else the sprite of
    // that name ("main" for an empty name), else the first. False without one.
    bool EnsureMainInstance(const std::string& name = "");
    bool PlayFromFrame(int frame);
    bool PlayLabel(const std::string& label);
    void ResetMain();
    bool IsAnimating();

    // --- Saved state ---
    bool SaveState(Buffer& b);
    bool LoadState(Buffer& b);

    // --- Steps of playing and drawing, public for the program's subclasses and tests ---
    void InitSpriteInst(QASpriteInst* instance, QASpriteDef* sprite);
    void SkipToWorkArea();
    void ResetSpriteInst(QASpriteInst* instance);
    void RunFrameCommands(QASpriteInst* instance, const QAObjectPos* pos = nullptr);
    void AdvanceFrames(QASpriteInst* instance, const QAObjectPos* pos, float fraction);
    void ProcessFrames(QASpriteInst* instance, const QAObjectPos* pos);
    void ProcessCommands(QAFrame& frame, QASpriteInst* instance, const QAObjectPos* pos);
    void UpdateParticles(QASpriteInst* instance, const QAObjectPos* pos);
    void CleanParticles(QASpriteInst* instance, bool force);
    void CalcObjectPos(QASpriteInst* instance, int index, bool noInterpolation, Matrix3* transform,
                       Color* color);
    void UpdateTransforms(QASpriteInst* instance, const Matrix3* parentTransform, const Color& color,
                          bool noInterpolation);
    void DrawParticles(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                       const Color& color, bool front);
    static Matrix3 AffineMultiply(const Matrix3& a, const Matrix3& b);
    static Matrix3 AffineLerp(const Matrix3& a, const Matrix3& b, float t);

    // The sprite the main instance plays, or null.
    QASpriteDef* GetMainSprite() const { return mMainInst ? mMainInst->mSprite : nullptr; }

    // --- Fields ---
    int mListenerId = 0;
    QivAnimListener* mListener;
    std::vector<std::string> mImageSearchPaths;
    int mVersion = 0;
    Buffer mStructureSignature; // names, frame counts and object kinds of every sprite
    float mDrawScale = 1.0f;
    float mImageScale = 1.0f; // loaded image size relative to the authored size
    bool mLoaded = false;
    int mImageOffset = 0;
    std::string mModFileTarget;
    std::string mFileName;
    std::vector<std::pair<std::string, std::string>> mRemaps;
    int mFrameRate = 0;
    int mAnimX = 0, mAnimY = 0, mAnimWidth = 0, mAnimHeight = 0;
    std::string mError;
    std::string mLastLabel;
    std::vector<QAImage> mImages;
    std::unique_ptr<QASpriteInst> mMainInst;
    QAAnimDef* mDef = nullptr;
    MersenneTwister mRandom;
    bool mRandomSeeded = false;
    double mParticleOffsetX = 0, mParticleOffsetY = 0;
    Matrix3 mTransform;
    Color mColor = Color::White;
    bool mAdditive = false;
    bool mTransformsDirty = true;
    bool mPlaying = false;
    bool mMirrored = false;
    bool mInterpolate = true;
    bool mNewImage = false;
    bool mPaused = false;
    bool mDebugTint = false;

private:
    bool ReadSprite(Buffer& b, QASpriteDef& sprite);
    bool CheckSpriteNesting();
    void ReleaseDef();
    void RemoveAllParticles() { CleanParticles(mMainInst.get(), true); }
    void RunDelayCommand(QASpriteInst* instance, const std::string& param);
    void RunPlaySampleCommand(const std::string& param);
    void RunAddParticleEffectCommand(QASpriteInst* instance, const QAObjectPos* pos,
                                     const std::string& param);
    bool PlaceObject(QASpriteInst* instance, size_t index, const Matrix3* parentTransform, const Color& color,
                     bool noInterpolation, Matrix3* m, Color* drawColor);
    void DrawInstance(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform, const Color& color,
                      bool additive, bool noInterpolation, bool mirrored);
    void DrawImageObject(Graphics* g, const QAObjectPos& pos, Matrix3 m, Color color, bool additive,
                         bool mirrored);
    void SaveInstance(Buffer& b, QASpriteInst* instance);
    void LoadInstance(Buffer& b, QASpriteInst* instance);
};

} // namespace Sorvan
