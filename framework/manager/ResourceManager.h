#pragma once
#include "framework/anim/AnimEffectSource.h"
#include "framework/core/CriticalSection.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/manager/ResourceManagerHost.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

class XMLElement;
class XMLParser;
class MemoryImage;
class Font;
class ImageFont;
class Image;
class QivAnim;
class PIEffect;
class ResourceManager;

enum ResType {
    ResType_Image = 0,
    ResType_Sound = 1,
    ResType_Font = 2,
    ResType_QivAnim = 3,
    ResType_PIEffect = 4,
};
constexpr int kNumResTypes = 5;

// Raised only by the typed throwing getters; carries the manager's error text.
class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(const std::string& what) : mWhat(what) {}
    ResourceManagerException(const ResourceManagerException& other) = default;
    const char* what() const noexcept override { return mWhat.c_str(); }
    std::string mWhat;
};

class BaseRes;

// A counted handle that keeps one record loaded.
class ResourceRef {
public:
    ResourceRef() = default;
    ResourceRef(const ResourceRef& other);
    ~ResourceRef() { Release(); }
    ResourceRef& operator=(const ResourceRef& other);

    void Release();
    bool HasResource() const { return mBaseResP != nullptr; }
    SharedImageRef GetSharedImage() const;
    int GetSound() const;
    Font* GetFont() const;
    PIEffect* GetPIEffect() const;
    QivAnim* GetQivAnim() const;

    // Takes one reference on the record (the manager's lock held).
    void Attach(BaseRes* res);
    BaseRes* mBaseResP = nullptr;
};

// One resource of the manifest.
class BaseRes {
public:
    explicit BaseRes(ResType type) : mType(type) {}
    virtual ~BaseRes() = default;
    virtual void DeleteResource() {}
    virtual void ApplyConfig() {}
    void DeRef();

    ResourceManager* mResourceManager = nullptr;
    void* mGlobalPtr = nullptr;
    ResourceRef mResourceRef;
    int mRefCount = 0;
    bool mDirectLoaded = false; // the group's reference is held
    int mParseGeneration = 0;
    ResType mType;
    std::string mId;
    std::string mResGroup;
    std::string mPath;
    std::map<std::wstring, std::wstring> mXMLAttributes;
    bool mFromProgram = false;
    bool mLoading = false; // set while its loader runs, so a reference cycle is seen
};

class ImageRes : public BaseRes {
public:
    ImageRes() : BaseRes(ResType_Image) {}
    ~ImageRes() override;
    void DeleteResource() override;
    void ApplyConfig() override;

    SharedImageRef mImage;
    std::string mAlphaImage;
    std::string mAlphaGridImage;
    std::string mVariant;
    int mX = 0, mY = 0;
    bool mPalletize = true;
    bool mA4R4G4B4 = false;
    bool mA8R8G8B8 = false;
    bool mDither16 = false;
    bool mDDSurface = false;
    bool mPurgeBits = false;
    bool mMinimizeSubdivisions = false;
    bool mCubeMap = false;
    bool mVolumeMap = false;
    bool mNoTriRep = false;
    bool m2DBig = false;
    int mRows = 1, mCols = 1;
    uint32_t mAlphaColor = 0xFFFFFF;
    // The animation as the manifest gives it: the frame table is built only for an image whose size is
    // known, so the declared cel count never sizes it alone.
    AnimInfo mAnimInfo;
    int mBeginDelay = 0, mEndDelay = 0;

    // Each cel is at least one pixel: an animated grid holds no more rows than the image's height and no
    // more columns than its width (a single cel always fits).
    bool AnimationFits(const Image& image) const;
};

class SoundRes : public BaseRes {
public:
    SoundRes() : BaseRes(ResType_Sound) {}
    void DeleteResource() override;
    void ApplyConfig() override;

    int mSoundId = -1;
    double mVolume = -1.0;
    int mPanning = 0;
};

class FontRes : public BaseRes {
public:
    FontRes() : BaseRes(ResType_Font) {}
    ~FontRes() override;
    void DeleteResource() override;
    void ApplyConfig() override;

    Font* mFont = nullptr;
    Image* mImage = nullptr;
    std::string mImagePath;
    std::string mTags;
    bool mSysFont = false;
    bool mBold = false, mItalic = false, mUnderline = false, mShadow = false;
    int mSize = 0;
};

class QivAnimRes : public BaseRes {
public:
    QivAnimRes() : BaseRes(ResType_QivAnim) {}
    void DeleteResource() override;

    QivAnim* mQivAnim = nullptr;
};

class PIEffectRes : public BaseRes {
public:
    PIEffectRes() : BaseRes(ResType_PIEffect) {}
    void DeleteResource() override;

    PIEffect* mPIEffect = nullptr;
};

// The build tool that regenerates a manifest, registered per manifest file name.
struct ResourceBuildInfo {
    std::string mToolPath;
    std::string mPropsFile;
    int mVersion = 84;
};
void RegisterResourceBuildInfo(const std::string& manifest, const std::string& toolPath,
                               const std::string& propsFile);
// False when the manifest has no entry.
bool LookUpResourceBuildInfo(const std::string& manifest, ResourceBuildInfo* out);

// The registry and loader of the resources named in the manifest. Animations find their shared
// particle effects through it (AnimEffectSource), which the application installs.
class ResourceManager : public AnimEffectSource {
public:
    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::vector<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList, LessNoCase>;

    explicit ResourceManager(ResourceManagerHost* app);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual bool ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement& element);
    virtual bool ParseImageResource(XMLElement& element);
    virtual bool ParseFontResource(XMLElement& element);
    virtual bool ParseQivAnimResource(XMLElement& element);
    virtual bool ParsePIEffectResource(XMLElement& element);
    virtual bool ParseSetDefaults(XMLElement& element);
    virtual bool ParseResources();
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteMap(ResMap& map, const std::string& group);
    virtual bool DoLoadImage(ImageRes* res);
    virtual bool DoLoadFont(FontRes* res);
    virtual bool DoLoadSound(SoundRes* res);
    virtual bool DoLoadQivAnim(QivAnimRes* res);
    virtual bool DoLoadPIEffect(PIEffectRes* res);
    virtual bool DoLoadResource(BaseRes* res, bool* skipped);
    virtual bool LoadNextResource();
    virtual void ResourceLoaded(BaseRes* res) { (void)res; }
    virtual void StartLoadResources(const std::string& group);
    virtual bool LoadResources(const std::string& group);
    virtual SharedImageRef GetImageThrow(const std::string& id, bool allowMissing);
    virtual int GetSoundThrow(const std::string& id);
    virtual Font* GetFontThrow(const std::string& id);
    virtual QivAnim* GetQivAnimThrow(const std::string& id);
    virtual PIEffect* GetPIEffectThrow(const std::string& id);

    // Starts decoding the pictures of a group that will be loaded soon, beside the caller.
    void DecodeAhead(const std::string& group);
    bool ParseResourcesFile(const std::string& fileName);
    bool ReparseResourcesFile(const std::string& fileName);
    void ReapplyConfigs();
    bool HadError();
    std::string GetErrorText();
    bool Fail(const std::string& message);
    // Records the not-found text of a throwing getter and throws it.
    [[noreturn]] void ThrowNotFound(const char* format, const std::string& id);
    void ClearError();

    void SetResourceGlobalPtr(const std::string& id, void* global);
    int* GetImageOffsetPtr(const std::string& id);
    SharedImageRef GetImage(const std::string& id);
    int GetSound(const std::string& id);
    SharedImageRef PeekImage(const std::string& id);
    int PeekSound(const std::string& id);
    void DeleteImage(const std::string& id);
    bool DeleteSound(const std::string& id);
    int GetNumResources(const std::string& group);
    std::string FindIdByPath(const std::string& path);
    ResourceRef GetResourceRef(const std::string& id, ResType type);
    ResourceRef GetImageRef(const std::string& id) { return GetResourceRef(id, ResType_Image); }
    ResourceRef GetSoundRef(const std::string& id) { return GetResourceRef(id, ResType_Sound); }
    ResourceRef GetFontRef(const std::string& id) { return GetResourceRef(id, ResType_Font); }
    ResourceRef GetResourceRefByPath(const std::string& path);

    // AnimEffectSource: the effect record of a path or id, held for as long as the answer lives.
    std::shared_ptr<AnimEffectResource> GetEffectByPath(const std::string& path) override;
    std::shared_ptr<AnimEffectResource> GetEffectById(const std::string& id) override;

    // The art resolution the images are authored for (1200) and the one the program runs at.
    void SetArtResolutions(int authored, int art) {
        mAuthoredArtRes = authored;
        mArtRes = art;
    }
    // The record of an id, or null (no lock: the caller holds it or owns the manager alone).
    BaseRes* FindRes(ResType type, const std::string& id);
    ResMap& GetMap(ResType type) { return mResMaps[type]; }
    CriticalSection& GetLock() { return mLoadCrit; }
    ResourceManagerHost* GetHost() { return mApp; }
    const std::string& GetResourceFileName() const { return mResourceFileName; }

    // The path an image or font record loads from at the running art resolution.
    std::string RedirectArtPath(const std::string& path, const char* folder) const;
    bool CheckAnimationFits(const ImageRes* res, const Image& image);
    bool LoadAlphaImage(ImageRes* res, MemoryImage* image);
    bool LoadAlphaGridImage(ImageRes* res, MemoryImage* image);

    ResMap mResMaps[kNumResTypes];
    std::string mResourceFileName;
    std::string mResGenExePath;
    int mResGenVersion = 0;
    std::string mResPropsFile;
    std::unique_ptr<XMLParser> mXMLParser;
    std::string mError;
    bool mHasFailed = false;
    ResourceManagerHost* mApp;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    bool mAllowMissingProgramResources = false;
    bool mAllowAlreadyDefinedResources = false;
    bool mHadAlreadyDefinedError = false;
    int mCurrentParseGeneration = 0;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;
    size_t mCurResGroupListItr = 0;
    int mAuthoredArtRes = 0;
    int mArtRes = 0;
    CriticalSection mLoadCrit;

    // The file a picture record loads from (its art set chosen for the display), or "!ref:" and an id.
    std::string ImageLoadPath(const ImageRes* res) const;
    // The variant the shared-image store keeps a picture record's image under, given its load path.
    static std::string StoreVariant(const ImageRes* res, const std::string& path);
    // The descriptor a font record loads from (its art set's own when the record names one).
    std::string FontLoadPath(const FontRes* res) const;

private:
    // Pictures decoded and fonts built beside the callers before their records take them: several at a
    // time and without the manager's lock, so that no thread waits on the lock while another decodes.
    // DoLoadImage then finds the picture in the shared-image store, DoLoadFont the font here.
    struct Prefetch;
    struct PrefetchDeleter {
        void operator()(Prefetch* prefetch) const;
    };
    std::unique_ptr<Prefetch, PrefetchDeleter> mPrefetch;
    // Queues the pictures and fonts of these records that can be made apart; the caller holds the lock.
    void PrefetchImages(const ResList& records);
    // Waits for the picture or font of the group's next record, building it here when no one has begun
    // it, and decoding others meanwhile; a font begun by a helper is not waited for under the lock.
    void WaitForNextPrefetch();
    // A record about to be loaded on demand: its picture is decoded here first, without the lock.
    void DecodeApart(ResType type, const std::string& id, const std::string& path);
    // The font a helper built for this record, or null when none was queued or it is not finished yet
    // (the caller holds the lock, which the helper may need): the caller builds it then.
    ImageFont* TakePrefetchedFont(FontRes* res);
    // Whether the calling thread holds the application's image-load lock, which a helper's decode needs.
    bool HoldsImageLoadLock();
    // Before a record's picture is looked up in the store: a decode of the same file already begun is
    // waited for, and one not begun is dropped (the record decodes it itself), so that whether the picture
    // is fresh is settled when the record asks. The caller holds the lock, so nothing new is queued.
    void SettleDecodesOf(const std::string& path, const std::string& variant);
    // True once for a picture a decode ahead brought into the store and no record has finished yet.
    bool ClaimPrefetched(MemoryImage* image);
    // Lets the prefetched picture of a record go once the record holds it.
    void ReleasePrefetched(BaseRes* res);
    bool DoParseResources();
    // Records that the manifest ended before its groups and root were closed (unless the reader failed).
    bool FailCutShort();
    bool ParseRecordElement(XMLElement& element, std::unique_ptr<BaseRes> res, BaseRes** out);
    // Animations and effects: only the common attributes.
    bool ParsePlainResource(XMLElement& element, std::unique_ptr<BaseRes> res);
    BaseRes* FindByPath(const std::string& path);
};

} // namespace Sorvan
