#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/SoundManager.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Sorvan {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           StringToLower(text.substr(0, prefix.size())) == StringToLower(prefix);
}

std::vector<std::string> SplitTags(const std::string& tags) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : tags) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

void ApplyTags(ImageFont* font, const std::string& tags) {
    // The font keeps its tags upper-cased and compares them as given: hand them over upper-cased, so a
    // tag applied twice is added once.
    for (const std::string& tag : SplitTags(tags))
        font->AddTag(StringToUpperCopy(tag));
    font->Prepare();
}

struct ImageLibFree {
    void operator()(ImageLib::Image* image) const { delete image; }
};

// Marks a record while its loader runs, so a "!ref:" chain that comes back to it fails instead of recursing.
class LoadingMark {
public:
    explicit LoadingMark(BaseRes* res) : mRes(res) { mRes->mLoading = true; }
    ~LoadingMark() { mRes->mLoading = false; }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

private:
    BaseRes* mRes;
};

} // namespace

// --- records ---

ImageRes::~ImageRes() = default;

bool ImageRes::AnimationFits(const Image& image) const {
    return (mRows <= 1 || mRows <= image.mHeight) && (mCols <= 1 || mCols <= image.mWidth);
}

void ImageRes::DeleteResource() {
    mResourceRef.Release();
    if (mGlobalPtr) *static_cast<MemoryImage**>(mGlobalPtr) = nullptr;
    mImage.Release();
}

void ImageRes::ApplyConfig() {
    if (mResourceRef.HasResource()) return;
    MemoryImage* image = mImage.GetMemoryImage();
    if (!image) return;
    image->mFlags = mNoTriRep ? static_cast<uint32_t>(MemoryImage::FLAG_NOTRIREP) : 0u;
    image->mNumRows = mRows;
    image->mNumCols = mCols;
    if (mDither16) image->mDither16 = true;
    if (mA4R4G4B4) image->mFlags |= MemoryImage::FLAG_A4R4G4B4;
    if (mA8R8G8B8) image->mFlags |= MemoryImage::FLAG_A8R8G8B8;
    if (mMinimizeSubdivisions) image->mFlags |= MemoryImage::FLAG_MINSUBDIVIDE;
    if (mCubeMap)
        image->mFlags |= MemoryImage::FLAG_CUBEMAP;
    else if (mVolumeMap)
        image->mFlags |= MemoryImage::FLAG_VOLUMEMAP;
    // A grid the image cannot hold is the manager's error to tell; the image keeps the animation it had.
    if (mAnimInfo.mAnimType != AnimInfo::ANIM_NONE && AnimationFits(*image)) {
        delete image->mAnimInfo;
        image->mAnimInfo = new AnimInfo(mAnimInfo);
        image->mAnimInfo->Compute(std::max(mRows, mCols), mBeginDelay, mEndDelay);
    }
    image->CommitBits();
    image->mPurgeBits = mPurgeBits;
    if (mDDSurface) {
        image->CommitBits();
        if (!image->mHasAlpha) {
            if (auto* dd = dynamic_cast<DDImage*>(image)) dd->mWantDDSurface = true;
            image->mPurgeBits = true;
        }
    }
    if (image->mPurgeBits) image->PurgeBits();
}

FontRes::~FontRes() {
    delete mFont;
    delete mImage;
}

void FontRes::DeleteResource() {
    mResourceRef.Release();
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
    if (mGlobalPtr) *static_cast<Font**>(mGlobalPtr) = nullptr;
}

void FontRes::ApplyConfig() {
    if (!mFont || mSysFont || mTags.empty()) return;
    if (auto* font = dynamic_cast<ImageFont*>(mFont)) ApplyTags(font, mTags);
}

void SoundRes::DeleteResource() {
    if (mResourceRef.HasResource()) {
        mResourceRef.Release();
    } else if (mSoundId >= 0) {
        if (SoundManager* sound = mResourceManager->GetHost()->GetResourceSoundManager())
            sound->ReleaseSound(mSoundId);
    }
    mSoundId = -1;
    if (mGlobalPtr) *static_cast<int*>(mGlobalPtr) = -1;
}

void SoundRes::ApplyConfig() {
    if (mSoundId == -1 || mResourceRef.HasResource()) return;
    SoundManager* sound = mResourceManager->GetHost()->GetResourceSoundManager();
    if (!sound) return;
    if (mVolume >= 0) sound->SetBaseVolume(mSoundId, mVolume);
    if (mPanning != 0) sound->SetBasePan(mSoundId, mPanning);
}

void QivAnimRes::DeleteResource() {
    if (mResourceRef.HasResource())
        mResourceRef.Release();
    else
        delete mQivAnim;
    mQivAnim = nullptr;
    if (mGlobalPtr) *static_cast<QivAnim**>(mGlobalPtr) = nullptr;
}

void PIEffectRes::DeleteResource() {
    if (mResourceRef.HasResource())
        mResourceRef.Release();
    else
        delete mPIEffect;
    mPIEffect = nullptr;
    if (mGlobalPtr) *static_cast<PIEffect**>(mGlobalPtr) = nullptr;
}

// --- loaders ---

std::string ResourceManager::RedirectArtPath(const std::string& path, const char* folder) const {
    std::string prefix = FormatString("%s\\%d\\", folder, mAuthoredArtRes);
    if (!StartsWithNoCase(path, prefix)) return path;
    return FormatString("%s\\%d\\%s", folder, mArtRes, path.c_str() + prefix.size());
}

bool ResourceManager::CheckAnimationFits(const ImageRes* res, const Image& image) {
    if (res->mAnimInfo.mAnimType == AnimInfo::ANIM_NONE || res->AnimationFits(image)) return true;
    return Fail(FormatString("Invalid animation of %s; %d rows and %d cols of cels do not fit its %d x %d "
                             "pixels (check rows & cols values).",
                             res->mId.c_str(), res->mRows, res->mCols, image.mWidth, image.mHeight));
}

bool ResourceManager::LoadAlphaImage(ImageRes* res, MemoryImage* image) {
    std::unique_ptr<ImageLib::Image, ImageLibFree> alpha(ImageLib::GetImage(res->mAlphaImage, true, -1));
    if (!alpha) return Fail(FormatString("Failed to load image: %s", res->mAlphaImage.c_str()));
    if (alpha->mWidth != image->mWidth || alpha->mHeight != image->mHeight)
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaImage.c_str()));
    uint32_t* bits = image->GetBits();
    const uint32_t* alphaBits = alpha->mBits;
    size_t count = static_cast<size_t>(image->mWidth) * image->mHeight;
    for (size_t i = 0; i < count; i++)
        bits[i] = (bits[i] & 0x00FFFFFF) | ((alphaBits[i] & 0xFF) << 24);
    image->BitsChanged();
    return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* res, MemoryImage* image) {
    std::unique_ptr<ImageLib::Image, ImageLibFree> alpha(ImageLib::GetImage(res->mAlphaGridImage, true, -1));
    if (!alpha) return Fail(FormatString("Failed to load image: %s", res->mAlphaGridImage.c_str()));
    // A grid of no rows or columns has no cel size; it is refused like a grid of the wrong size.
    int celWidth = res->mCols >= 1 ? image->mWidth / res->mCols : -1;
    int celHeight = res->mRows >= 1 ? image->mHeight / res->mRows : -1;
    if (alpha->mWidth != celWidth || alpha->mHeight != celHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", res->mPath.c_str(),
                                 res->mAlphaGridImage.c_str()));
    uint32_t* bits = image->GetBits();
    for (int row = 0; row < res->mRows; row++) {
        for (int col = 0; col < res->mCols; col++) {
            for (int y = 0; y < celHeight; y++) {
                uint32_t* dest =
                    bits + static_cast<size_t>(row * celHeight + y) * image->mWidth + col * celWidth;
                const uint32_t* src = alpha->mBits + static_cast<size_t>(y) * celWidth;
                for (int x = 0; x < celWidth; x++)
                    dest[x] = (dest[x] & 0x00FFFFFF) | ((src[x] & 0xFF) << 24);
            }
        }
    }
    image->BitsChanged();
    return true;
}

// A manifest picture whose path begins with "!" is a blank one that the program fills; the store makes a
// blank picture only for a variant that begins with "!", and would otherwise decode a file of that name,
// which does not exist, and fail the group. The record's own variant still keeps its pictures apart.
std::string ResourceManager::StoreVariant(const ImageRes* res, const std::string& path) {
    return path.compare(0, 1, "!") == 0 ? "!" + res->mVariant : res->mVariant;
}

bool ResourceManager::DoLoadImage(ImageRes* res) {
    ScopedLock lock(mLoadCrit);
    if (res->mLoading) return Fail("Circular resource reference: " + res->mId);
    LoadingMark mark(res);
    const std::string path = ImageLoadPath(res);

    if (path.compare(0, 5, "!ref:") == 0) {
        std::string refId = path.substr(5);
        res->mResourceRef = GetImageRef(refId);
        SharedImageRef image = res->mResourceRef.GetSharedImage();
        if (!image.GetMemoryImage()) {
            // The reference just taken is given back (an obvious fault otherwise): kept by this failed
            // record, it would count the target as in use, so neither the target's own group nor a later
            // reference would try to load it again, and its group would load "successfully" without it.
            res->mResourceRef.Release();
            return Fail("Ref Image not found: " + refId);
        }
        res->mImage = image;
        return true;
    }

    // The picture decoded ahead for this record is let go however the load ends: kept after a failed
    // decode, it would hold the store's empty entry, and no later load could decode the file again.
    struct LetGoOfPrefetched {
        ResourceManager& manager;
        ImageRes* res;
        ~LetGoOfPrefetched() { manager.ReleasePrefetched(res); }
    } letGo{*this, res};
    SharedImageStore& store = mApp->GetSharedImageStore();
    std::string fullPath = GetFullPath(path);
    const std::string variant = StoreVariant(res, path);
    SettleDecodesOf(path, variant);
    SharedImageRef image = store.FindSharedImage(path, variant);
    bool present = image.GetMemoryImage() != nullptr;
    // A picture decoded ahead for this load is finished here as if it had just been decoded.
    bool isNew = present && ClaimPrefetched(image.GetMemoryImage());
    if (isNew) present = false;
    if (!present && !isNew) {
        if (DDImage* cached = DDImage::LoadFromCache(fullPath, "ResMan")) {
            image = store.SetSharedImage(path, variant, cached);
            present = true;
        }
    }

    if (!present && !isNew) {
        ImageLib::AlphaColor = res->mAlphaColor;
        bool writeToCache = mApp->GetWriteToImageCache();
        mApp->SetWriteToImageCache(false);
        image = store.GetSharedImage(path, variant, &isNew, true);
        mApp->SetWriteToImageCache(writeToCache);
        ImageLib::AlphaColor = 0xFFFFFF;
    }

    MemoryImage* memoryImage = image.GetMemoryImage();
    if (!memoryImage) return Fail(FormatString("Failed to load image: %s", path.c_str()));

    if (isNew) {
        bool merged = CheckAnimationFits(res, *memoryImage) &&
                      (res->mAlphaImage.empty() || LoadAlphaImage(res, memoryImage)) &&
                      (res->mAlphaGridImage.empty() || LoadAlphaGridImage(res, memoryImage));
        if (!merged) {
            // The image without its alpha must not stay shared, or the next load would take it as done.
            image.Release();
            store.SweepSharedImages();
            return false;
        }
    } else if (!CheckAnimationFits(res, *memoryImage)) {
        return false;
    }
    if (res->mPalletize && !present) {
        auto* dd = dynamic_cast<DDImage*>(memoryImage);
        if (dd && dd->mSurface)
            memoryImage->mWantPal = true;
        else
            memoryImage->Palletize();
    }
    res->mImage = image;
    res->ApplyConfig();
    if (res->mGlobalPtr) *static_cast<MemoryImage**>(res->mGlobalPtr) = memoryImage;
    if (!present)
        if (auto* dd = dynamic_cast<DDImage*>(memoryImage)) dd->StoreInCache(fullPath, "ResMan");
    ReleasePrefetched(res);
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* res) {
    ScopedLock lock(mLoadCrit);
    if (res->mLoading) return Fail("Circular resource reference: " + res->mId);
    LoadingMark mark(res);
    std::string path = FontLoadPath(res);

    Font* font = nullptr;
    if (res->mSysFont) {
        auto* sysFont = new SysFont(path, res->mSize, res->mBold, res->mItalic, res->mUnderline);
        sysFont->mDrawShadow = res->mShadow;
        font = sysFont;
    } else if (!res->mImagePath.empty()) {
        DDImage* image = mApp->GetImage(res->mImagePath, true, true);
        if (!image) return Fail(FormatString("Failed to load image: %s", res->mImagePath.c_str()));
        delete res->mImage;
        res->mImage = image;
        font = new ImageFont(image, path);
    } else if (path.compare(0, 5, "!ref:") != 0) {
        std::string fullPath = GetFullPath(path);
        ImageFont* imageFont = ImageFont::LoadFromCache(fullPath, "ResMan");
        if (!imageFont) {
            imageFont = TakePrefetchedFont(res);
            if (!imageFont) imageFont = new ImageFont(path, mApp->GetFontHost());
            imageFont->StoreInCache(fullPath, "ResMan");
        }
        font = imageFont;
    } else {
        std::string refId = path.substr(5);
        res->mResourceRef = GetFontRef(refId);
        Font* target = res->mResourceRef.GetFont();
        if (!target) {
            res->mResourceRef.Release(); // given back, as an image reference is (DoLoadImage)
            return Fail("Ref Font not found: " + refId);
        }
        font = target->Duplicate();
    }

    if (auto* imageFont = dynamic_cast<ImageFont*>(font)) {
        if (!imageFont->mFontData || !imageFont->mFontData->mInitialized) {
            delete font;
            return Fail(FormatString("Failed to load font: %s", path.c_str()));
        }
        imageFont->mTagVector.clear();
        imageFont->mActiveListValid = false;
        if (!res->mTags.empty()) ApplyTags(imageFont, res->mTags);
    }
    delete res->mFont;
    res->mFont = font;
    if (res->mGlobalPtr) *static_cast<Font**>(res->mGlobalPtr) = font;
    res->ApplyConfig();
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* res) {
    ScopedLock lock(mLoadCrit);
    if (res->mLoading) return Fail("Circular resource reference: " + res->mId);
    LoadingMark mark(res);
    if (res->mPath.compare(0, 5, "!ref:") == 0) {
        std::string refId = res->mPath.substr(5);
        res->mResourceRef = GetSoundRef(refId);
        int id = res->mResourceRef.GetSound();
        if (id == -1) {
            res->mResourceRef.Release(); // given back, as an image reference is (DoLoadImage)
            return Fail("Ref sound not found: " + refId);
        }
        res->mSoundId = id;
        return true;
    }
    SoundManager* sound = mApp->GetResourceSoundManager();
    int id = sound ? sound->GetFreeSoundId() : -1;
    if (id < 0) return Fail("Out of free sound ids");
    if (!sound->LoadSoundWithId(id, res->mPath))
        return Fail(FormatString("Failed to load sound: %s", res->mPath.c_str()));
    res->mSoundId = id;
    if (res->mGlobalPtr) *static_cast<int*>(res->mGlobalPtr) = id;
    res->ApplyConfig();
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::DoLoadQivAnim(QivAnimRes* res) {
    ScopedLock lock(mLoadCrit);
    auto anim = std::make_unique<QivAnim>();
    if (StartsWithNoCase(res->mPath, FormatString("images\\%d\\", mAuthoredArtRes)) && mAuthoredArtRes > 0) {
        float scale = static_cast<float>(mArtRes) / static_cast<float>(mAuthoredArtRes);
        anim->mDrawScale = scale;
        anim->mImageScale = scale;
    }
    anim->LoadByName(res->mPath);
    if (!anim->mError.empty())
        return Fail("QivAnim loading error: " + anim->mError + " on file " + res->mPath);
    delete res->mQivAnim;
    res->mQivAnim = anim.release();
    return true;
}

bool ResourceManager::DoLoadPIEffect(PIEffectRes* res) {
    ScopedLock lock(mLoadCrit);
    auto effect = std::make_unique<PIEffect>();
    effect->LoadIP3(res->mPath);
    if (!effect->GetError().empty())
        return Fail("PIEffect loading error: " + effect->GetError() + " on file " + res->mPath);
    delete res->mPIEffect;
    res->mPIEffect = effect.release();
    return true;
}

} // namespace Sorvan
