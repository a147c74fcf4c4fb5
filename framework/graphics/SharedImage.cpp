#include "framework/graphics/SharedImage.h"

#include "framework/core/CriticalSection.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <memory>

namespace Sorvan {

std::string SharedImage::ToString() const {
    return "RefCount(" + std::to_string(mRefCount.load()) +
           "):" + (mImage ? mImage->ToString() : std::string("NULL"));
}

void SharedImage::ToStringProxy(char* buffer, int size) const {
    CopyDebugText(buffer, size, ToString());
}

SharedImageRef::SharedImageRef(SharedImage* shared) : mSharedImage(shared) {
    if (mSharedImage) ++mSharedImage->mRefCount;
}

SharedImageRef::SharedImageRef(const SharedImageRef& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage) {
    if (mSharedImage) ++mSharedImage->mRefCount;
}

SharedImageRef& SharedImageRef::operator=(const SharedImageRef& other) {
    if (this == &other) return *this;
    SharedImage* shared = other.mSharedImage;
    if (shared) ++shared->mRefCount; // before Release, so self-sharing never hits 0
    Release();
    mSharedImage = shared;
    return *this;
}

void SharedImageRef::Release() {
    if (mOwnsUnshared) delete mUnsharedImage;
    mUnsharedImage = nullptr;
    if (mSharedImage) {
        // The store is read first: once the count is 0, a sweep on another thread may free the entry.
        SharedImageStore* store = mSharedImage->mStore;
        if (--mSharedImage->mRefCount == 0 && store) store->MarkNeedsSweep();
        mSharedImage = nullptr;
    }
}

void SharedImageRef::AssignShared(SharedImage* shared) {
    ++shared->mRefCount;
    Release();
    mSharedImage = shared;
}

void SharedImageRef::AssignUnshared(MemoryImage* image) {
    Release();
    mUnsharedImage = image;
}

MemoryImage* SharedImageRef::GetMemoryImage() const {
    if (mUnsharedImage) return mUnsharedImage;
    return mSharedImage ? mSharedImage->mImage : nullptr;
}

std::string SharedImageRef::ToString() const {
    if (mSharedImage) return "Shared:" + mSharedImage->ToString();
    if (mUnsharedImage) return "Unshared:" + mUnsharedImage->ToString();
    return "NULL";
}

void SharedImageRef::ToStringProxy(char* buffer, int size) const {
    CopyDebugText(buffer, size, ToString());
}

SharedImageStore::SharedImageStore(SharedImageHost* host) : mHost(host) {}

SharedImageStore::~SharedImageStore() {
    DeleteImages();
}

void SharedImageStore::DeleteImages() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& [key, entry] : mImages) {
        delete entry.mImage;
        entry.mImage = nullptr;
        entry.mStore = nullptr; // references that outlive the images no longer report to the store
    }
}

MemoryImage* SharedImageStore::LoadImageFile(const std::string& name, bool commitBits) {
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::GetImage(name, true));
    if (!decoded) return nullptr;
    auto* image = new MemoryImage(GetGraphicsHost());
    const int width = decoded->mWidth, height = decoded->mHeight;
    image->AdoptBits(decoded->TakeBits(), width, height, commitBits);
    image->mFilePath = name;
    return image;
}

SharedImageRef SharedImageStore::GetSharedImage(const std::string& name, const std::string& variant,
                                                bool* isNew, bool commitBits) {
    std::string plainName = name;
    size_t bar = name.find('|');
    if (bar != std::string::npos) {
        SharedImageRef resolved;
        if (mHost && mHost->ResolveSharedImage(name.substr(bar + 1), &resolved)) return resolved;
        plainName = name.substr(0, bar);
    }
    Key key(UpperCase(plainName), UpperCase(variant));
    SharedImageRef ref;
    SharedImage* entry = nullptr;
    // A new entry is marked loading and filled only under the host's image-load lock, taken before the
    // store's lock. Every fill then holds it, so a thread that holds it already (a 3-D object loading its
    // textures under the display's lock) never finds an entry another thread is filling: that thread
    // would be waiting for the very lock this one holds.
    std::unique_lock<CriticalSection> fillLock;
    for (;;) {
        std::unique_lock<std::recursive_mutex> lock(mLock);
        auto it = mImages.find(key);
        if (it != mImages.end()) {
            entry = &it->second;
            if (isNew) *isNew = false;
            ref.AssignShared(entry);
            // Another thread is filling this entry: wait for it.
            while (entry->mLoading)
                mLoaded.wait_for(lock, std::chrono::milliseconds(20));
            return ref;
        }
        CriticalSection* imageLoad = GetImageLoadLock();
        if (!imageLoad || fillLock.owns_lock()) {
            entry = &mImages[key];
            // Set once: references let go on other threads read it without the lock.
            entry->mStore = this;
            if (isNew) *isNew = true;
            ref.AssignShared(entry);
            entry->mLoading = true;
            break;
        }
        lock.unlock();
        fillLock = std::unique_lock<CriticalSection>(*imageLoad);
    }
    MemoryImage* image = nullptr;
    if (mHost)
        image = mHost->LoadSharedImage(plainName, variant, commitBits);
    else if (variant.empty() || variant[0] != '!')
        image = LoadImageFile(plainName, commitBits);
    else
        image = new MemoryImage(GetGraphicsHost());
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        entry->mImage = image;
        entry->mLoading = false;
    }
    mLoaded.notify_all();
    return ref;
}

SharedImageRef SharedImageStore::SetSharedImage(const std::string& name, const std::string& variant,
                                                MemoryImage* image, bool* isNew) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto [it, inserted] = mImages.try_emplace(Key(UpperCase(name), UpperCase(variant)));
    if (inserted) it->second.mStore = this;
    if (isNew) *isNew = inserted;
    if (it->second.mImage != image) {
        delete it->second.mImage;
        it->second.mImage = image;
    }
    return SharedImageRef(&it->second);
}

SharedImageRef SharedImageStore::FindSharedImage(const std::string& name, const std::string& variant) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto it = mImages.find(Key(UpperCase(name), UpperCase(variant)));
    return it == mImages.end() ? SharedImageRef() : SharedImageRef(&it->second);
}

void SharedImageStore::SweepSharedImages() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mNeedsSweep) return;
    for (auto it = mImages.begin(); it != mImages.end();) {
        if (it->second.mRefCount == 0 && !it->second.mLoading) {
            delete it->second.mImage;
            it = mImages.erase(it);
        } else {
            ++it;
        }
    }
    mNeedsSweep = false;
}

bool SharedImageStore::IsUnreferenced(const MemoryImage* image) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (const auto& [key, entry] : mImages)
        if (entry.mImage == image) return entry.mRefCount == 0;
    return false;
}

size_t SharedImageStore::Size() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mImages.size();
}

} // namespace Sorvan
