#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageFont.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "platform/os/Clock.h"
#include "platform/os/ChildProcess.h"
#include "platform/window/MessageIds.h"

#include <cerrno>
#include <filesystem>
#include <poll.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <vector>

namespace Sorvan {

namespace {

const char* const kManifest = "properties\\resources.xml";

// One reload item: its kind and the three passes' work (count needs none).
struct ReloadItem {
    const char* kind;
    std::function<void()> reload;
    std::function<void()> acknowledge;
    // Images, fonts and sounds stop being reloaded and acknowledged once the application shuts down;
    // animations and particle effects, which come first, are reloaded whole.
    bool stopsAtShutdown = false;
};

// True once every writer of the pipe has gone (what it wrote is drained and dropped).
bool PipeClosed(int fd) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, 0);
        if (ready < 0) return errno != EINTR;
        if (ready == 0) return false;
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0 && errno != EINTR && errno != EAGAIN) return true;
    }
}

} // namespace

void SorvanAppBase::LoadResourceManifest() {
    if (!ReadResourceManifest()) ShowResourceError(true);
}

bool SorvanAppBase::ReadResourceManifest() {
    RegisterResourceBuildInfo(kManifest, mResourceToolPath, "resprops\\resprops.txt");
    return mResourceManager->ParseResourcesFile(kManifest);
}

void SorvanAppBase::ShowResourceError(bool exit) {
    ShowFatalError(mResourceManager->GetErrorText());
    // A fatal failure must not report success to whoever started the program.
    if (exit) ExitProgram(1);
}

void SorvanAppBase::ReloadResources() {
    mReloadingResources = true;
    mReloadDetail.clear();
    ResourceManager* manager = mResourceManager;
    if (manager && !manager->mResGenExePath.empty()) {
        mReloadStatus = "Generating Resources...";
        ReloadStatusChanged();
        // The tool is started from an argument vector, never a shell, so no file name can change what runs.
        std::vector<std::string> argv = {std::filesystem::absolute(manager->mResGenExePath).string(),
                                         manager->mResPropsFile};
        if (manager->mResGenVersion > 0) argv.push_back(FormatString("-ver=%d", manager->mResGenVersion));
        Platform::ChildProcess tool;
        if (tool.Start(argv)) {
            // The tool's end is seen as the end of the pipe it holds open, which does not depend on who
            // reaps the process.
            while (!mShutdown && !PipeClosed(tool.FromChildFd()))
                Sleep(20);
        } else {
            ShowMessageBox("Failed to execute Kilnpack at: " + manager->mResGenExePath, "Reload Error",
                           MB_ICONERROR);
        }
    }
    if (manager && !manager->GetResourceFileName().empty()) {
        mReloadStatus = "Reparsing resources.xml...";
        mReloadDetail.clear();
        ReloadStatusChanged();
        manager->ReparseResourcesFile(manager->GetResourceFileName());
    }

    // Pass 0: what changed, counted by kind.
    std::vector<ReloadItem> items;
    std::vector<QivAnim*> anims;
    std::vector<PIEffect*> effects;
    {
        ScopedLock lock(mCritSect);
        anims.assign(mQivAnimSet.begin(), mQivAnimSet.end());
        effects.assign(mPIEffectSet.begin(), mPIEffectSet.end());
    }
    for (QivAnim* anim : anims)
        items.push_back({"QivAnim",
                         [anim] {
                             Buffer state;
                             anim->SaveState(state);
                             anim->Unload();
                             state.SeekFront();
                             anim->LoadState(state);
                         },
                         nullptr});
    for (PIEffect* effect : effects) {
        if (effect->IsCachedInService()) continue;
        items.push_back({"PIEffect",
                         [effect] {
                             Buffer state;
                             effect->SaveState(state);
                             effect->Clear();
                             state.SeekFront();
                             effect->LoadState(state);
                         },
                         [effect] { effect->RefreshCacheEntry(); }});
    }
    if (mDDInterface) {
        std::vector<DDImage*> images;
        {
            ScopedLock lock(mDDInterface->mCritSect);
            images.assign(mDDInterface->mDDImageSet.begin(), mDDInterface->mDDImageSet.end());
        }
        for (DDImage* image : images) {
            const std::string name = image->mFilePath;
            if (name.empty() || name[0] == '!' || name.compare(0, 6, "IMAGE_") == 0) continue;
            // The cache keys are the full paths the loaders stored them under.
            std::string path = GetFullPath(name);
            if (DDImage::HasCachedData("*", path)) continue;
            items.push_back({"Image",
                             [this, image, name] {
                                 std::unique_ptr<ImageLib::Image> decoded(ImageLib::GetImage(name, true));
                                 if (!decoded) {
                                     // A shared image nobody holds any more is only waiting for its sweep.
                                     if (!mSharedImageStore.IsUnreferenced(image))
                                         ShowMessageBox("Failed to reload image: " + name, "Reload Error",
                                                        MB_ICONERROR);
                                     return;
                                 }
                                 image->DeleteNativeData();
                                 const int width = decoded->mWidth, height = decoded->mHeight;
                                 image->AdoptBits(decoded->TakeBits(), width, height, true);
                             },
                             [path] { DDImage::InvalidateCachedData("*", path); }, true});
        }
    }
    for (ImageFont* font : GetLiveFonts()) {
        if (!font->mFontData || font->mFontData->mSourceFile.empty()) continue;
        const std::string file = font->mFontData->mSourceFile;
        std::string path = GetFullPath(file);
        if (ImageFont::HasCachedData("*", path)) continue;
        items.push_back({"Font",
                         [this, font, file] {
                             auto fresh = std::make_unique<ImageFont>(file, this);
                             if (!fresh->mFontData || !fresh->mFontData->mInitialized) {
                                 ShowMessageBox("Failed to reload font: " + file, "Reload Error",
                                                MB_ICONERROR);
                                 return;
                             }
                             bool prepared = font->mActiveListValid;
                             font->mFontData->Release();
                             font->mFontData = fresh->mFontData;
                             font->mFontData->AddRef();
                             font->mActiveLayerList.clear();
                             font->mActiveListValid = false;
                             if (prepared) font->Prepare();
                         },
                         [path] { ImageFont::InvalidateCachedData("*", path); }, true});
    }
    if (auto* sound = dynamic_cast<DSoundManager*>(mSoundManager)) {
        for (unsigned id = 0; id < SoundManager::kMaxSounds; id++) {
            const std::string file = sound->GetSourceName(id);
            if (file.empty() || sound->HasCachedSound(file)) continue;
            items.push_back({"Sound",
                             [this, sound, id, file] {
                                 if (!sound->LoadSoundWithId(id, file))
                                     ShowMessageBox("Failed to reload sound: " + file, "Reload Error",
                                                    MB_ICONERROR);
                             },
                             [sound, file] { sound->RequestCachedSound(file); }, true});
        }
    }

    // Pass 1: reload, reporting the count before each item.
    std::map<std::string, int> totals, done;
    for (const ReloadItem& item : items)
        totals[item.kind]++;
    int doneAll = 0;
    for (const ReloadItem& item : items) {
        if (mShutdown && item.stopsAtShutdown) break;
        mReloadStatus = FormatString("Loading %ss...", item.kind);
        mReloadDetail = FormatString("%s %d of %d", item.kind, done[item.kind], totals[item.kind]);
        mReloadProgress = static_cast<float>(doneAll) / static_cast<float>(items.size());
        ReloadStatusChanged();
        done[item.kind]++;
        doneAll++;
        item.reload();
    }
    // Pass 2: the cache service forgets what was reloaded; its image, font and sound loops stop at
    // shut-down as pass 1's do.
    for (const ReloadItem& item : items) {
        if (mShutdown && item.stopsAtShutdown) break;
        if (item.acknowledge) item.acknowledge();
    }

    if (manager) manager->ReapplyConfigs();
    mReloadingResources = false;
}

} // namespace Sorvan
