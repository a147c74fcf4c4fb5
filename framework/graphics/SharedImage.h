#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Sorvan {

class CriticalSection;
class MemoryImage;
class SharedImageStore;

// One image shared by name; the store that made it frees it once no reference is left.
class SharedImage {
public:
    MemoryImage* mImage = nullptr;
    // References are copied and dropped on loader threads as well as the main one, without the store's lock.
    std::atomic<int> mRefCount{0};
    bool mLoading = false;
    SharedImageStore* mStore = nullptr; // told when the count drops to 0

    SharedImage() = default;
    std::string ToString() const;
    // ToString copied into a debugging tool's buffer of `size` bytes.
    void ToStringProxy(char* buffer, int size) const;
};

// A reference to a shared image, or to an unshared image that it may own.
class SharedImageRef {
public:
    SharedImage* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;

    SharedImageRef() = default;
    explicit SharedImageRef(SharedImage* shared);
    SharedImageRef(const SharedImageRef& other);
    ~SharedImageRef() { Release(); }
    SharedImageRef& operator=(const SharedImageRef& other);

    void Release();
    void AssignShared(SharedImage* shared);
    void AssignUnshared(MemoryImage* image);
    MemoryImage* GetMemoryImage() const;
    operator MemoryImage*() const { return GetMemoryImage(); }
    MemoryImage* GetSharedImageImage() const { return mSharedImage ? mSharedImage->mImage : nullptr; }
    std::string ToString() const;
    void ToStringProxy(char* buffer, int size) const;
};

// Where a store's images come from: the application installs itself with SetSharedImageHost.
class SharedImageHost {
public:
    virtual ~SharedImageHost() = default;
    // Loads the image of a name (variant starting with "!": an empty image for the display).
    virtual MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                         bool commitBits) = 0;
    // Resolves "name|id" names through the resource manager; false when the id is not an image.
    virtual bool ResolveSharedImage(const std::string& id, SharedImageRef* out) {
        (void)id, (void)out;
        return false;
    }
    // The lock every picture load takes (the application's image-load lock), or null. A store marks a new
    // entry loading and fills it only while holding it.
    virtual CriticalSection* GetImageLoadLock() { return nullptr; }
};

// The application's registry of shared images: one entry per (name, variant), compared upper-cased.
// The application owns one, hands GetSharedImage through to it and calls Sweep once per update.
class SharedImageStore {
public:
    // Without a host, files are decoded by LoadImageFile.
    explicit SharedImageStore(SharedImageHost* host = nullptr);
    ~SharedImageStore();
    SharedImageStore(const SharedImageStore&) = delete;
    SharedImageStore& operator=(const SharedImageStore&) = delete;

    void SetSharedImageHost(SharedImageHost* host) { mHost = host; }
    SharedImageHost* GetSharedImageHost() const { return mHost; }
    // The host's image-load lock, under which new entries are filled; null without one.
    CriticalSection* GetImageLoadLock() const { return mHost ? mHost->GetImageLoadLock() : nullptr; }

    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant = "",
                                  bool* isNew = nullptr, bool commitBits = true);
    SharedImageRef SetSharedImage(const std::string& name, const std::string& variant, MemoryImage* image,
                                  bool* isNew = nullptr);
    SharedImageRef FindSharedImage(const std::string& name, const std::string& variant = "");
    // Frees every entry no reference points to; runs only after a count dropped to 0.
    void SweepSharedImages();

    // Whether the image is held by an entry no reference points to (it goes at the next sweep).
    bool IsUnreferenced(const MemoryImage* image);

    // Frees every image now; references still held keep their entry and see no image.
    void DeleteImages();

    void MarkNeedsSweep() { mNeedsSweep = true; }
    bool NeedsSweep() const { return mNeedsSweep; }
    size_t Size();

    // The decoder used when no host is given: the file through the image library into a MemoryImage.
    static MemoryImage* LoadImageFile(const std::string& name, bool commitBits);

private:
    using Key = std::pair<std::string, std::string>;
    std::recursive_mutex mLock;
    std::condition_variable_any mLoaded;
    std::map<Key, SharedImage> mImages;
    SharedImageHost* mHost;
    std::atomic<bool> mNeedsSweep{false};
};

} // namespace Sorvan
