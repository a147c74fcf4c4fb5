#include "framework/core/PathUtils.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/display/DDInterface.h"
#include "framework/display/RTPool.h"
#include "framework/graphics/DDImage.h"
#include "framework/manager/ResourceManager.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <memory>

namespace Sorvan {

DDImage* SorvanAppBase::GetImage(const std::string& file, bool commitBits, bool plain) {
    std::string fullPath = GetFullPath(file);
    if (DDImage* cached = DDImage::LoadFromCache(fullPath, "GetImage")) {
        cached->mFilePath = file;
        if (!plain) cached->mFlags |= MemoryImage::FLAG_NOTRIREP;
        return cached;
    }
    // One decode at a time, whichever thread asks. A caller may hold the resource manager's lock (its
    // loaders do); nothing below takes that lock, so the order is always the manager's first. The image
    // made below joins the display's sets under the display's lock, so that lock comes after this one;
    // the display takes this one first wherever it loads a picture (DDInterface::LoadingLock).
    ScopedLock lock(mImageLoadCrit);
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::GetImage(file, true));
    if (!decoded) return nullptr;
    auto* image = new DDImage();
    if (!plain) image->mFlags |= MemoryImage::FLAG_NOTRIREP;
    const int width = decoded->mWidth, height = decoded->mHeight;
    image->AdoptBits(decoded->TakeBits(), width, height, commitBits);
    image->mFilePath = file;
    if (mWriteToImageCache) image->StoreInCache(fullPath, "GetImage");
    return image;
}

MemoryImage* SorvanAppBase::LoadSharedImage(const std::string& name, const std::string& variant,
                                            bool commitBits) {
    if (!variant.empty() && variant[0] == '!') {
        auto* image = new DDImage();
        if (!commitBits) image->mFlags |= MemoryImage::FLAG_NOTRIREP;
        return image;
    }
    // A shared image asked for with committed bits (a backdrop, a 3-D texture) is a plain one and keeps its
    // triangle representation; the others (font strips) go without. The bits are committed at first use.
    return GetImage(name, false, commitBits);
}

bool SorvanAppBase::Is3DAccelerated() {
    return mDDInterface && mDDInterface->Is3DMode();
}

bool SorvanAppBase::Is3DAccelerationSupported() {
    return mDDInterface && mDDInterface->mTestD3D && !mDDInterface->m3DTestFailed;
}

bool SorvanAppBase::Is3DAccelerationRecommended() {
    return Is3DAccelerationSupported() && !mDDInterface->m3DTestWarned;
}

RTPool* SorvanAppBase::GetRTPool() {
    // The display going after the pool asks for it to forget its surfaces: there are none left to forget.
    if (!mRTPool && !mRTPoolGone) mRTPool = new RTPool();
    return mRTPool;
}

CriticalSection* SorvanAppBase::GetResourceManagerLock() {
    return mResourceManager ? &mResourceManager->GetLock() : nullptr;
}

bool SorvanAppBase::ResolveSharedImage(const std::string& id, SharedImageRef* out) {
    if (!mResourceManager) return false;
    ResourceRef ref = mResourceManager->GetImageRef(id);
    if (!ref.HasResource()) return false;
    *out = ref.GetSharedImage();
    return true;
}

void SorvanAppBase::AddLiveEffect(PIEffect* effect) {
    ScopedLock lock(mCritSect);
    mPIEffectSet.insert(effect);
}

void SorvanAppBase::RemoveLiveEffect(PIEffect* effect) {
    ScopedLock lock(mCritSect);
    mPIEffectSet.erase(effect);
}

void SorvanAppBase::AddLiveAnim(QivAnim* anim) {
    ScopedLock lock(mCritSect);
    mQivAnimSet.insert(anim);
}

void SorvanAppBase::RemoveLiveAnim(QivAnim* anim) {
    ScopedLock lock(mCritSect);
    mQivAnimSet.erase(anim);
}

} // namespace Sorvan
