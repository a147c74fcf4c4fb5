#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/anim/QivAnimListener.h"
#include "framework/core/WorkerThread.h"
#include "framework/graphics/SharedImage.h"
#include "framework/manager/ResourceManager.h"
#include "framework/widget/Widget.h"
#include "game/board/BoardBackdrop.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan {

class BkgQivAnim;
class MemoryImage;
class QivAnim;

// The full-screen backdrop behind the menu and the board: a still picture shown at once and, on a
// 3-D display, an animation of the same scene that takes over once loaded. Both load on worker
// threads; what they publish is guarded by a lock. The animation holds on "waitForScore" marks
// until the board raises the score stage, and each advance flashes white with a sound.
class Background : public BoardBackdrop, public QivAnimListener {
public:
    enum { kPictureLoading, kPictureDone, kAnimationLoading, kAnimationDone };

    explicit Background(const std::string& path);
    ~Background() override;

    void Update() override;
    void Draw(Graphics* g) override;

    // The backdrop as one still picture: a running animation is frozen into the shared image
    // "!flatBkg" and replaces the picture. Null when there is none; the background keeps it alive.
    MemoryImage* GetFlatImage() override;
    // The board's multiplier before the last raise: the score stage the animation may advance to.
    void SetOldMultiplier(int multiplier) override { mScoreStage = multiplier; }
    const std::string& GetPath() const override { return mPath; }
    void StartEndFade(const char* const* curve) override { mFadeCurve.SetDefinitionRef(nullptr, curve); }
    // The animation, or null; with wait, both loads are carried out first.
    QivAnim* EnsureAnimation(bool wait);
    // A new game's backdrop: full speed at once, no score stage raised or passed, and, where backdrops
    // animate, its animation loaded now and started again from its first frame.
    void RestartForNewGame();
    // Where backdrops animate, the animation loaded now (waiting for both loaders); null elsewhere.
    QivAnim* FinishLoading();
    // The animation has been read from its file (false while it loads, and for a file that failed).
    bool HasLoadedAnimation() const;
    // A background sample by name: the manifest's, else the file; -1 when none is found.
    int LoadSound(const std::string& name);

    void OnPlaySample(const std::string& sampleName, int pan, double volume, double steps) override;
    bool OnCommandForSprite(int id, QASpriteInst* instance, const std::string& command,
                            const std::string& parameter) override;

    // The picture's path at an art resolution ("images\1200\x\y.qan" → "images\<res>\x\y").
    static std::string PicturePath(const std::string& path, int artRes);
    // Where the animation's images lie, seen from its own folder, at an art resolution.
    static std::string AnimationSearchPath(const std::string& path, int artRes);

    // The loaders' work; public so that tests can run them on their own thread.
    void LoadPicture();
    void LoadAnimation();

    int GetLoadState() const;
    SharedImageRef GetPicture() const;

    // Waits until no backdrop is loading: its loaders call into the application, so the application
    // waits for them before it is taken apart.
    static void WaitForAllLoads();

    std::string mPath;
    CurvedVal mFadeCurve; // the fade at the end of a game
    bool mKeepPicture = false;
    bool mLoadAnimation = true;
    double mScaleFactor = 1.0;
    int mScoreStage = 0;
    int mPassedStages = 0;
    float mFrameAccumulator = 0;
    CurvedVal mSpeed;
    CurvedVal mFlash;
    bool mRunning = false;

private:
    static void PictureTask(void* background);
    static void AnimationTask(void* background);
    void WaitForPicture();
    void WaitForAnimation();
    void StartAnimationLoad();
    void PreloadSamples(QivAnim* animation);
    BkgQivAnim* TakeAnimation();

    mutable std::mutex mLock; // the picture, the animation and the load state cross threads
    SharedImageRef mPicture;
    BkgQivAnim* mAnimation = nullptr;
    int mLoadState = kPictureLoading;
    std::vector<ResourceRef> mHeldResources; // images and sounds taken from the manifest
    std::vector<int> mLoadedSounds;          // loaded from files, released through the sound manager
    std::atomic<bool> mPictureBusy{false}, mAnimationBusy{false};
    // Declared last, so their threads are joined before the members they fill are destroyed.
    WorkerThread mPictureLoader, mAnimationLoader;
};

} // namespace Sorvan
