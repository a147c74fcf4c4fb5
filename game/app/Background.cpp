#include "game/app/Background.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "game/app/BkgQivAnim.h"
#include "game/app/Quor3App.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace Sorvan {

namespace {

const std::string kAuthored = "images\\1200";

bool IsAnimationPath(const std::string& path) {
    return UpperCase(path).find(".QAN") != std::string::npos;
}

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    folder.clear();
    name = path;
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) {
        folder = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
}

// Every backdrop alive; created and destroyed on the main thread only.
std::mutex gLiveLock;
std::set<Background*> gLive;

} // namespace

void Background::WaitForAllLoads() {
    std::lock_guard<std::mutex> lock(gLiveLock);
    for (Background* background : gLive) {
        background->WaitForPicture();
        background->WaitForAnimation();
    }
}

Background::Background(const std::string& path) : mPath(path) {
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.insert(this);
    }
    mPictureBusy = true;
    mPictureLoader.DoTask(PictureTask, this);
}

Background::~Background() {
    {
        std::lock_guard<std::mutex> lock(gLiveLock);
        gLive.erase(this);
    }
    mPictureLoader.WaitForTask();
    mAnimationLoader.WaitForTask();
    delete TakeAnimation();
    RemoveAllWidgets(true);
    mHeldResources.clear();
    SoundManager* sounds = gSorvanAppBase ? gSorvanAppBase->mSoundManager : nullptr;
    if (sounds)
        for (int id : mLoadedSounds)
            sounds->ReleaseSound(id);
    std::lock_guard<std::mutex> lock(mLock);
    mPicture = SharedImageRef();
}

void Background::PictureTask(void* background) {
    auto* self = static_cast<Background*>(background);
    self->LoadPicture();
    self->mPictureBusy = false;
}

void Background::AnimationTask(void* background) {
    auto* self = static_cast<Background*>(background);
    self->LoadAnimation();
    self->mAnimationBusy = false;
}

void Background::WaitForPicture() {
    if (mPictureBusy) mPictureLoader.WaitForTask();
}

void Background::WaitForAnimation() {
    if (mAnimationBusy) mAnimationLoader.WaitForTask();
}

int Background::GetLoadState() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mLoadState;
}

SharedImageRef Background::GetPicture() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mPicture;
}

BkgQivAnim* Background::TakeAnimation() {
    std::lock_guard<std::mutex> lock(mLock);
    BkgQivAnim* animation = mAnimation;
    mAnimation = nullptr;
    return animation;
}

std::string Background::PicturePath(const std::string& path, int artRes) {
    std::string folder, name;
    SplitPath(path, folder, name);
    if (folder.compare(0, kAuthored.size(), kAuthored) == 0)
        folder = "images\\" + std::to_string(artRes) + folder.substr(kAuthored.size());
    return folder.empty() ? name : folder + "\\" + name;
}

std::string Background::AnimationSearchPath(const std::string& path, int artRes) {
    std::string folder, name;
    SplitPath(path, folder, name);
    if (folder.compare(0, kAuthored.size(), kAuthored) == 0) folder = folder.substr(kAuthored.size());
    const std::string target = "images\\" + std::to_string(artRes) + folder;
    // From the animation's own folder up to the root, then down to the art resolution's folder.
    const size_t depth =
        std::count_if(target.begin(), target.end(), [](char c) { return c == '\\' || c == '/'; });
    std::string search;
    for (size_t i = 0; i <= depth; ++i)
        search += "..\\";
    return search + target;
}

void Background::LoadPicture() {
    SharedImageRef picture;
    if (gSorvanAppBase) {
        ResourceManager* manager = gSorvanAppBase->mResourceManager;
        std::string folder, name;
        SplitPath(mPath, folder, name);
        std::string id;
        if (manager) {
            // The manifest names the scene's picture by its authored path.
            const std::string authored =
                IsAnimationPath(mPath) && folder.compare(0, kAuthored.size(), kAuthored) == 0
                    ? kAuthored + folder.substr(kAuthored.size()) + "\\" + name
                    : mPath;
            id = manager->FindIdByPath(authored);
        }
        if (!id.empty()) picture = manager->PeekImage(id);
        if (!picture.GetMemoryImage() && !id.empty()) {
            ResourceRef held = manager->GetImageRef(id);
            picture = held.GetSharedImage();
            if (held.HasResource()) {
                std::lock_guard<std::mutex> lock(mLock);
                mHeldResources.push_back(held);
            }
        }
        if (!picture.GetMemoryImage())
            picture = gSorvanAppBase->GetSharedImage(PicturePath(mPath, GetArtRes()), "", nullptr, true);
    }
    std::lock_guard<std::mutex> lock(mLock);
    mPicture = picture;
    mLoadState = std::max(mLoadState, static_cast<int>(kPictureDone));
}

void Background::LoadAnimation() {
    if (!IsAnimationPath(mPath)) {
        std::lock_guard<std::mutex> lock(mLock);
        ++mLoadState;
        return;
    }
    const int art = GetArtRes();
    auto* animation = new BkgQivAnim(this);
    animation->mImageSearchPaths = {AnimationSearchPath(mPath, art)};
    animation->mImageScale = static_cast<float>(art * TWEAK_DOUBLE(1, 1.0) / 1200 * mScaleFactor);
    animation->mDrawScale = static_cast<float>(art * TWEAK_DOUBLE(2, 1.0) / 1200);
    animation->LoadByName(mPath);
    // The main sprite is chosen when it is first asked for; a file that could not be read has none.
    if (animation->EnsureMainInstance()) PreloadSamples(animation);
    std::lock_guard<std::mutex> lock(mLock);
    mAnimation = animation;
    ++mLoadState;
}

void Background::PreloadSamples(QivAnim* animation) {
    if (!animation->mDef) return;
    const auto preload = [this](const QASpriteDef& sprite) {
        for (const QAFrame& frame : sprite.mFrames)
            for (const QACommand& command : frame.mCommands) {
                if (UpperCase(command.mCommand) != "PLAYSAMPLE") continue;
                std::string name = command.mParam.substr(0, command.mParam.find(','));
                LoadSound(TrimString(name));
            }
    };
    if (animation->mDef->mMainSprite) preload(*animation->mDef->mMainSprite);
    for (const QASpriteDef& sprite : animation->mDef->mSprites)
        preload(sprite);
}

int Background::LoadSound(const std::string& name) {
    if (!gSorvanAppBase) return -1;
    ResourceManager* manager = gSorvanAppBase->mResourceManager;
    if (manager) {
        std::string id = manager->FindIdByPath("sounds\\backgrounds\\" + name);
        if (id.empty()) id = manager->FindIdByPath("sounds\\" + name);
        if (!id.empty()) {
            int sound = manager->PeekSound(id);
            if (sound >= 0) return sound;
            ResourceRef held = manager->GetSoundRef(id);
            if (held.HasResource()) {
                sound = held.GetSound();
                std::lock_guard<std::mutex> lock(mLock);
                mHeldResources.push_back(held);
                if (sound >= 0) return sound;
            }
        }
    }
    SoundManager* sounds = gSorvanAppBase->mSoundManager;
    if (!sounds) return -1;
    for (const std::string& path : {"sounds\\backgrounds\\" + name, "sounds\\" + name}) {
        int sound = sounds->LoadSound(path);
        if (sound >= 0) {
            std::lock_guard<std::mutex> lock(mLock);
            mLoadedSounds.push_back(sound);
            return sound;
        }
    }
    return -1;
}

void Background::OnPlaySample(const std::string& sampleName, int pan, double volume, double steps) {
    int sound = LoadSound(sampleName);
    if (sound == -1) sound = SOUND_BADMOVE;
    if (gQuor3App) gQuor3App->PlaySoundEffect(sound, pan, volume, steps);
}

bool Background::OnCommandForSprite(int, QASpriteInst* instance, const std::string& command,
                                    const std::string&) {
    const std::string upper = UpperCase(command);
    if (upper == "WAITFORSCORE") {
        if (mScoreStage > mPassedStages) {
            if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BACKGROUND_CHANGE, 0, 1.0, 0);
            ++mPassedStages;
            mFlash.SetDefinitionRef(
                nullptr, TWEAK_CURVE(3, "b;0,0.5,0.02,1,####~~###  B####zh###  C####~P###  B####"));
        } else if (instance) {
            instance->mFrame -= 1; // holds on this frame until the stage rises
        }
    } else if (upper == "WAITFOREVER") {
        if (instance) instance->mFrame -= 1;
    }
    return false;
}

void Background::StartAnimationLoad() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mLoadState != kPictureDone) return;
        mLoadState = kAnimationLoading;
    }
    mAnimationBusy = true;
    mAnimationLoader.DoTask(AnimationTask, this);
}

QivAnim* Background::EnsureAnimation(bool wait) {
    if (wait) {
        WaitForPicture();
        StartAnimationLoad();
        WaitForAnimation();
    }
    std::lock_guard<std::mutex> lock(mLock);
    return mAnimation;
}

bool Background::HasLoadedAnimation() const {
    std::lock_guard<std::mutex> lock(mLock);
    return !mAnimationBusy && mAnimation && mAnimation->mLoaded;
}

QivAnim* Background::FinishLoading() {
    // A backdrop made without a 3-D device never loads its animation and shows its picture; a new
    // game, which finishes its backdrops' loading at once, leaves such a backdrop as it is.
    if (!mLoadAnimation || !gSorvanAppBase || !gSorvanAppBase->Is3DAccelerated()) return nullptr;
    return EnsureAnimation(true);
}

void Background::RestartForNewGame() {
    mSpeed.SetFixed(1);
    mScoreStage = 0;
    mPassedStages = 0;
    if (QivAnim* animation = FinishLoading()) animation->PlayFromFrame(0);
}

void Background::Update() {
    Widget::Update();
    if (gSorvanAppBase && gSorvanAppBase->Is3DAccelerated() && mLoadAnimation &&
        GetLoadState() == kPictureDone && (mVisible || !mParent))
        StartAnimationLoad();
    BkgQivAnim* animation = nullptr;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mAnimationBusy) animation = mAnimation;
    }
    if (!animation) return;
    // An animation file that could not be loaded never draws: the picture stays on show.
    if (!mRunning && (!animation->mLoaded || !animation->EnsureMainInstance())) return;
    if (!mRunning && mVisible && gSorvanAppBase && gSorvanAppBase->mLoaded) {
        animation->PlayFromFrame(0);
        animation->Resize(0, 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
        // A picture was on show: the motion starts from standstill instead of jumping in.
        if (GetPicture().GetMemoryImage())
            mSpeed.SetDefinitionRef(nullptr, TWEAK_CURVE(4, "b;0,1,0.002,1,####         ~~###"));
        else
            mSpeed.SetFixed(1);
        mRunning = true;
        if (!mKeepPicture) {
            std::lock_guard<std::mutex> lock(mLock);
            mPicture = SharedImageRef();
        }
    }
    if (!mRunning) return;
    const bool smooth = gSorvanAppBase->mVSyncUpdates;
    gSorvanAppBase->mVSyncUpdates = true;
    const float speed = static_cast<float>(mSpeed.GetValue());
    animation->UpdateF(speed);
    mFrameAccumulator += speed;
    while (mFrameAccumulator >= 1) {
        animation->Update();
        mFrameAccumulator -= 1;
    }
    gSorvanAppBase->mVSyncUpdates = smooth;
    if (speed > 0) MarkDirty();
}

void Background::Draw(Graphics* g) {
    WaitForPicture();
    SharedImageRef pictureRef = GetPicture();
    MemoryImage* picture = pictureRef.GetMemoryImage();
    if (!picture) WaitForAnimation();
    BkgQivAnim* animation = nullptr;
    {
        std::lock_guard<std::mutex> lock(mLock);
        animation = mAnimation;
    }
    if (animation && animation->mLoaded && mRunning) {
        animation->Draw(g);
    } else if (picture) {
        if (picture->mHeight == mHeight)
            g->DrawImage(picture, 0, 0);
        else
            g->DrawImageStretched(picture, 0, 0, picture->mWidth * 2, picture->mHeight * 2);
    } else {
        g->SetColor(Color(64, 0, 0));
        g->FillRect(0, 0, mWidth * 2, mHeight);
    }
    const double flash = mFlash.GetValue();
    if (flash > 0) {
        g->PushState();
        g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
        g->SetColor(Color(255, 255, 255, static_cast<int>(flash * 255)));
        g->FillRect(0, 0, mWidth, mHeight);
        g->PopState();
    }
}

MemoryImage* Background::GetFlatImage() {
    WaitForAnimation();
    if (!GetPicture().GetMemoryImage()) {
        WaitForPicture();
        BkgQivAnim* animation = TakeAnimation();
        if (animation && gSorvanAppBase) {
            SharedImageRef flat = gSorvanAppBase->GetSharedImage("", "!flatBkg", nullptr, true);
            if (MemoryImage* image = flat.GetMemoryImage()) {
                image->Create(ScaleForArtRes(1920), ScaleForArtRes(1200));
                image->Clear();
                image->mFlags = 17;
                Graphics g(image);
                animation->Draw(&g);
            }
            mRunning = false;
            mFrameAccumulator = 0;
            mSpeed = CurvedVal();
            std::lock_guard<std::mutex> lock(mLock);
            mPicture = flat;
        } else if (animation) {
            std::lock_guard<std::mutex> lock(mLock);
            mAnimation = animation;
            animation = nullptr;
        }
        delete animation;
    }
    return GetPicture().GetMemoryImage();
}

} // namespace Sorvan
