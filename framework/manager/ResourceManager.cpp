#include "framework/manager/ResourceManager.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/XMLParser.h"

#include <mutex>

namespace Sorvan {

namespace {

std::map<std::string, ResourceBuildInfo>& BuildInfoRegistry() {
    static std::map<std::string, ResourceBuildInfo> registry;
    return registry;
}

std::mutex& BuildInfoLock() {
    static std::mutex lock;
    return lock;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !LessNoCase()(a, b) && !LessNoCase()(b, a);
}

} // namespace

void RegisterResourceBuildInfo(const std::string& manifest, const std::string& toolPath,
                               const std::string& propsFile) {
    std::lock_guard<std::mutex> lock(BuildInfoLock());
    ResourceBuildInfo& info = BuildInfoRegistry()[manifest];
    info.mToolPath = toolPath;
    info.mPropsFile = propsFile;
    info.mVersion = 84;
}

bool LookUpResourceBuildInfo(const std::string& manifest, ResourceBuildInfo* out) {
    std::lock_guard<std::mutex> lock(BuildInfoLock());
    auto it = BuildInfoRegistry().find(manifest);
    if (it == BuildInfoRegistry().end()) return false;
    *out = it->second;
    return true;
}

// --- ResourceRef ---

ResourceRef::ResourceRef(const ResourceRef& other) {
    if (other.mBaseResP) Attach(other.mBaseResP);
}

ResourceRef& ResourceRef::operator=(const ResourceRef& other) {
    if (this == &other) return *this;
    BaseRes* target = other.mBaseResP;
    if (target) {
        // Taken first, so assigning a handle to one of its own record's copies never unloads it.
        ScopedLock lock(target->mResourceManager->GetLock());
        target->mRefCount++;
        Release();
        mBaseResP = target;
    } else {
        Release();
    }
    return *this;
}

// Counts change under the manager's lock: the loading thread and the main thread both take and drop
// references, and a lost count would unload a resource still in use or keep one for ever.
void ResourceRef::Attach(BaseRes* res) {
    ScopedLock lock(res->mResourceManager->GetLock());
    res->mRefCount++;
    mBaseResP = res;
}

void ResourceRef::Release() {
    BaseRes* res = mBaseResP;
    if (!res) return;
    ScopedLock lock(res->mResourceManager->GetLock());
    mBaseResP = nullptr;
    res->DeRef();
}

SharedImageRef ResourceRef::GetSharedImage() const {
    if (!mBaseResP || mBaseResP->mType != ResType_Image) return SharedImageRef();
    ScopedLock lock(mBaseResP->mResourceManager->GetLock());
    return static_cast<ImageRes*>(mBaseResP)->mImage;
}

int ResourceRef::GetSound() const {
    if (!mBaseResP || mBaseResP->mType != ResType_Sound) return -1;
    return static_cast<SoundRes*>(mBaseResP)->mSoundId;
}

Font* ResourceRef::GetFont() const {
    if (!mBaseResP || mBaseResP->mType != ResType_Font) return nullptr;
    return static_cast<FontRes*>(mBaseResP)->mFont;
}

PIEffect* ResourceRef::GetPIEffect() const {
    if (!mBaseResP || mBaseResP->mType != ResType_PIEffect) return nullptr;
    return static_cast<PIEffectRes*>(mBaseResP)->mPIEffect;
}

QivAnim* ResourceRef::GetQivAnim() const {
    if (!mBaseResP || mBaseResP->mType != ResType_QivAnim) return nullptr;
    return static_cast<QivAnimRes*>(mBaseResP)->mQivAnim;
}

void BaseRes::DeRef() {
    ScopedLock lock(mResourceManager->GetLock());
    if (mRefCount <= 0) return;
    if (--mRefCount == 0) DeleteResource();
}

// --- ResourceManager ---

ResourceManager::ResourceManager(ResourceManagerHost* app) : mApp(app) {}

ResourceManager::~ResourceManager() {
    // Pictures still being decoded apart are finished with before any record goes.
    mPrefetch.reset();
    ScopedLock lock(mLoadCrit);
    for (ResMap& map : mResMaps) {
        for (auto& [id, res] : map)
            res->DeleteResource();
        // A record's reference target may live in another map; drop every handle before any record goes.
        for (auto& [id, res] : map)
            res->mResourceRef.mBaseResP = nullptr;
    }
    for (ResMap& map : mResMaps)
        map.clear();
}

// The error text, the group lists and the maps are read and written under the manager's lock: the
// loading thread records its errors while the main thread's getters, reparses and deletes run, and
// two threads writing one string at once corrupt it.
bool ResourceManager::HadError() {
    ScopedLock lock(mLoadCrit);
    return mHasFailed;
}

std::string ResourceManager::GetErrorText() {
    ScopedLock lock(mLoadCrit);
    return mError;
}

void ResourceManager::ClearError() {
    ScopedLock lock(mLoadCrit);
    mError.clear();
    mHasFailed = false;
}

bool ResourceManager::Fail(const std::string& message) {
    ScopedLock lock(mLoadCrit);
    if (mHasFailed) return false;
    mHasFailed = true;
    mError = message;
    if (mXMLParser) {
        int line = mXMLParser->GetCurrentLineNum();
        if (line > 0) mError += " on Line " + std::to_string(line);
        std::string file = mXMLParser->GetFileName();
        if (!file.empty()) mError += " in File '" + file + "'";
    }
    return false;
}

BaseRes* ResourceManager::FindRes(ResType type, const std::string& id) {
    ResMap& map = mResMaps[type];
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second.get();
}

void ResourceManager::ReapplyConfigs() {
    ScopedLock lock(mLoadCrit);
    for (ResMap& map : mResMaps)
        for (auto& [id, res] : map)
            res->ApplyConfig();
}

void ResourceManager::StartLoadResources(const std::string& group) {
    ScopedLock lock(mLoadCrit);
    mError.clear();
    mHasFailed = false;
    mCurResGroup = group;
    mCurResGroupList = &mResGroupMap[group];
    mCurResGroupListItr = 0;
    // The group's pictures are decoded ahead, beside the loader.
    PrefetchImages(*mCurResGroupList);
}

bool ResourceManager::LoadNextResource() {
    WaitForNextPrefetch();
    ScopedLock lock(mLoadCrit);
    if (mHasFailed || !mCurResGroupList) return false;
    // The loading thread's group carries on past a damaged file: one bad file must not leave the rest
    // of the game unloaded, and its progress still counts every record.
    bool tolerant = EqualNoCase(mCurResGroup, "LoadingThread");
    while (mCurResGroupListItr < mCurResGroupList->size()) {
        BaseRes* res = (*mCurResGroupList)[mCurResGroupListItr++];
        bool skipped = true;
        bool result = true;
        if (res->mRefCount == 0) result = DoLoadResource(res, &skipped);
        res->mRefCount++;
        res->mDirectLoaded = true;
        if (skipped) continue;
        if (!result && tolerant) {
            OutputDebugText("Resource load failed in group " + mCurResGroup + ": " + mError + "\n");
            mError.clear();
            mHasFailed = false;
            return true;
        }
        return result;
    }
    return false;
}

bool ResourceManager::DoLoadResource(BaseRes* res, bool* skipped) {
    *skipped = false;
    if (res->mFromProgram) {
        *skipped = true;
        return true;
    }
    static const char* const kSections[kNumResTypes] = {
        "ResourceManager::DoLoadResource(ResType_Image)",
        "ResourceManager::DoLoadResource(ResType_Sound)",
        "ResourceManager::DoLoadResource(ResType_Font)",
        "ResourceManager::DoLoadResource(ResType_QivAnim)",
        "ResourceManager::DoLoadResource(ResType_PIEffect)",
    };
    if (res->mType < 0 || res->mType >= kNumResTypes) return false;
    ProfilerBegin(kSections[res->mType]);
    bool ok = false;
    switch (res->mType) {
    case ResType_Image:
        ok = DoLoadImage(static_cast<ImageRes*>(res));
        break;
    case ResType_Sound:
        ok = DoLoadSound(static_cast<SoundRes*>(res));
        break;
    case ResType_Font:
        ok = DoLoadFont(static_cast<FontRes*>(res));
        break;
    case ResType_QivAnim:
        ok = DoLoadQivAnim(static_cast<QivAnimRes*>(res));
        break;
    case ResType_PIEffect:
        ok = DoLoadPIEffect(static_cast<PIEffectRes*>(res));
        break;
    }
    ProfilerEnd(kSections[res->mType]);
    return ok;
}

bool ResourceManager::LoadResources(const std::string& group) {
    ClearError();
    // Queues the group's pictures and fonts on the decode helpers; the records then load in manifest
    // order, each picture's record waiting for its own decode when its turn comes, and the first
    // failure stops the group. Each step takes the lock for itself: a record waits for its decode
    // without it, since a font's helper may need it.
    StartLoadResources(group);
    while (LoadNextResource()) {
    }
    return !HadError();
}

void ResourceManager::DeleteMap(ResMap& map, const std::string& group) {
    ScopedLock lock(mLoadCrit);
    for (auto& [id, res] : map) {
        if ((group.empty() || EqualNoCase(res->mResGroup, group)) && res->mDirectLoaded) {
            res->mDirectLoaded = false;
            res->DeRef();
        }
    }
}

void ResourceManager::DeleteResources(const std::string& group) {
    ScopedLock lock(mLoadCrit);
    for (ResMap& map : mResMaps)
        DeleteMap(map, group);
}

void ResourceManager::SetResourceGlobalPtr(const std::string& id, void* global) {
    ScopedLock lock(mLoadCrit);
    for (ResMap& map : mResMaps) {
        auto it = map.find(id);
        if (it != map.end()) it->second->mGlobalPtr = global;
    }
}

int* ResourceManager::GetImageOffsetPtr(const std::string& id) {
    static int sZeros[2] = {0, 0};
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<ImageRes*>(FindRes(ResType_Image, id));
    return res ? &res->mX : sZeros;
}

// An on-demand load holds the group's reference, once.
static void TakeGroupReference(BaseRes* res) {
    if (res->mDirectLoaded) return;
    res->mRefCount++;
    res->mDirectLoaded = true;
}

SharedImageRef ResourceManager::GetImage(const std::string& id) {
    DecodeApart(ResType_Image, id, std::string());
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<ImageRes*>(FindRes(ResType_Image, id));
    if (!res) return SharedImageRef();
    TakeGroupReference(res);
    if (res->mImage.GetMemoryImage()) return res->mImage;
    if (res->mFromProgram || !DoLoadImage(res)) return SharedImageRef();
    return res->mImage;
}

int ResourceManager::GetSound(const std::string& id) {
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<SoundRes*>(FindRes(ResType_Sound, id));
    if (!res) return -1;
    TakeGroupReference(res);
    if (res->mSoundId != -1) return res->mSoundId;
    if (res->mFromProgram || !DoLoadSound(res)) return -1;
    return res->mSoundId;
}

SharedImageRef ResourceManager::PeekImage(const std::string& id) {
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<ImageRes*>(FindRes(ResType_Image, id));
    return res ? res->mImage : SharedImageRef();
}

int ResourceManager::PeekSound(const std::string& id) {
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<SoundRes*>(FindRes(ResType_Sound, id));
    return res ? res->mSoundId : -1;
}

void ResourceManager::DeleteImage(const std::string& id) {
    ScopedLock lock(mLoadCrit);
    BaseRes* res = FindRes(ResType_Image, id);
    if (res && res->mDirectLoaded) {
        res->mDirectLoaded = false;
        res->DeRef();
    }
}

bool ResourceManager::DeleteSound(const std::string& id) {
    ScopedLock lock(mLoadCrit);
    BaseRes* res = FindRes(ResType_Sound, id);
    if (!res) return false;
    res->DeleteResource();
    return true;
}

int ResourceManager::GetNumResources(const std::string& group) {
    ScopedLock lock(mLoadCrit);
    int count = 0;
    for (ResMap& map : mResMaps) {
        for (auto& [id, res] : map) {
            if (group.empty())
                count++;
            else if (EqualNoCase(res->mResGroup, group) && !res->mFromProgram)
                count++;
        }
    }
    return count;
}

BaseRes* ResourceManager::FindByPath(const std::string& path) {
    for (ResMap& map : mResMaps)
        for (auto& [id, res] : map)
            if (EqualNoCase(res->mPath, path)) return res.get();
    return nullptr;
}

std::string ResourceManager::FindIdByPath(const std::string& path) {
    std::string converted = path;
    for (char& c : converted)
        if (c == '/') c = '\\';
    ScopedLock lock(mLoadCrit);
    BaseRes* res = FindByPath(converted);
    return res ? res->mId : std::string();
}

ResourceRef ResourceManager::GetResourceRef(const std::string& id, ResType type) {
    DecodeApart(type, id, std::string());
    ScopedLock lock(mLoadCrit);
    ResourceRef ref;
    if (type < 0 || type >= kNumResTypes) return ref;
    BaseRes* res = FindRes(type, id);
    if (!res) return ref;
    if (res->mRefCount == 0) {
        bool skipped = false;
        DoLoadResource(res, &skipped);
    }
    ref.Attach(res);
    return ref;
}

ResourceRef ResourceManager::GetResourceRefByPath(const std::string& path) {
    DecodeApart(ResType_Image, std::string(), path);
    ScopedLock lock(mLoadCrit);
    ResourceRef ref;
    BaseRes* res = FindByPath(path);
    if (!res) return ref;
    if (res->mRefCount == 0) {
        bool skipped = false;
        DoLoadResource(res, &skipped);
    }
    ref.Attach(res);
    return ref;
}

void ResourceManager::ThrowNotFound(const char* format, const std::string& id) {
    Fail(FormatString(format, id.c_str()));
    throw ResourceManagerException(mError);
}

// The record's object when it holds one; a miss records its text and throws.
template <class Res, class Value>
static Value ThrowingGet(ResourceManager* manager, ResType type, const std::string& id, const char* format,
                         Value Res::*field, Value none) {
    ScopedLock lock(manager->GetLock());
    auto* res = static_cast<Res*>(manager->FindRes(type, id));
    if (res && res->*field != none) return res->*field;
    manager->ThrowNotFound(format, id);
    return none;
}

SharedImageRef ResourceManager::GetImageThrow(const std::string& id, bool allowMissing) {
    ScopedLock lock(mLoadCrit);
    auto* res = static_cast<ImageRes*>(FindRes(ResType_Image, id));
    if (res && res->mImage.GetMemoryImage()) return res->mImage;
    if (!res && allowMissing) return SharedImageRef();
    ThrowNotFound("Image resource not found: %s", id);
    return SharedImageRef();
}

int ResourceManager::GetSoundThrow(const std::string& id) {
    return ThrowingGet(this, ResType_Sound, id, "Sound resource not found: %s", &SoundRes::mSoundId, -1);
}

Font* ResourceManager::GetFontThrow(const std::string& id) {
    return ThrowingGet<FontRes, Font*>(this, ResType_Font, id, "Font resource not found: %s", &FontRes::mFont,
                                       nullptr);
}

QivAnim* ResourceManager::GetQivAnimThrow(const std::string& id) {
    return ThrowingGet<QivAnimRes, QivAnim*>(this, ResType_QivAnim, id, "QivAnim resource not found: %s",
                                             &QivAnimRes::mQivAnim, nullptr);
}

PIEffect* ResourceManager::GetPIEffectThrow(const std::string& id) {
    return ThrowingGet<PIEffectRes, PIEffect*>(this, ResType_PIEffect, id, "PIEffect resource not found: %s",
                                               &PIEffectRes::mPIEffect, nullptr);
}

namespace {

class EffectResourceHold : public AnimEffectResource {
public:
    explicit EffectResourceHold(ResourceRef ref) : mRef(std::move(ref)) {}
    PIEffect* GetPIEffect() override { return mRef.GetPIEffect(); }
    ResourceRef mRef;
};

std::shared_ptr<AnimEffectResource> HoldEffect(ResourceRef ref) {
    if (!ref.HasResource() || ref.mBaseResP->mType != ResType_PIEffect) return nullptr;
    return std::make_shared<EffectResourceHold>(std::move(ref));
}

} // namespace

std::shared_ptr<AnimEffectResource> ResourceManager::GetEffectByPath(const std::string& path) {
    return HoldEffect(GetResourceRefByPath(path));
}

std::shared_ptr<AnimEffectResource> ResourceManager::GetEffectById(const std::string& id) {
    return HoldEffect(GetResourceRef(id, ResType_PIEffect));
}

} // namespace Sorvan
