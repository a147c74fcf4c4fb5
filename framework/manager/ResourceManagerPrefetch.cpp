// Pictures decoded and fonts built beside the loading callers, several at a time and without the manager's
// lock (the application's own decodes still take turns under its image-load lock).
//
// The lock order with the loaders, which wait for these helpers: a helper decoding a picture never takes
// the manager's lock, so a thread holding it may wait for a picture. A picture named "name|id" resolves
// through the manager (and its lock), so it is never handed to a helper: its record loads it. A font's
// layer pictures may be named so, and nobody can tell before building it, so no thread that holds the
// manager's lock waits for a font a helper has begun: it builds that font itself, and the helper's is
// dropped when it is done.
//
// The application's image-load lock comes after the manager's, and every picture's decode takes it, the
// helpers' too. A thread may already hold it when it reaches a record (a 3-D object's texture named
// "name|id", loaded under the display's lock): such a thread never waits for a helper that is about to
// take it or inside it, and decodes the picture itself. A helper holds it from its decode's start until it
// is no longer in that state, so a thread holding the lock sees every helper either there or past it.
#include "framework/core/CriticalSection.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/SorvanCache.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Sorvan {

struct ResourceManager::Prefetch {
    struct Item {
        std::string path, variant;
        uint32_t alphaColor = 0xFFFFFF;
        bool palletize = false; // the record keeps it palettised
        bool isFont = false;    // a font record: `path` is its descriptor
        bool started = false, done = false;
        bool decoding = false;     // a picture's decode at or inside the image-load lock
        bool released = false;     // the record no longer waits for it
        SharedImageRef image;      // held until the record takes it
        ImageFont* font = nullptr; // owned until the record takes it
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<BaseRes*> queue; // not yet begun
    std::map<BaseRes*, Item> items;
    // Pictures a decode here brought into the store that no record has taken yet: the first record to
    // find one finishes it (alpha, palette) as if it had decoded it itself.
    std::map<MemoryImage*, SharedImageRef> fresh;
    std::vector<std::thread> workers;
    bool stopping = false;

    ~Prefetch() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            queue.clear();
        }
        changed.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        for (auto& [res, item] : items)
            delete item.font;
    }

    // Builds the font of `res`, whose `started` the caller has just set under the mutex.
    void BuildFont(ResourceManagerHost* app, BaseRes* res, std::unique_lock<std::mutex>& lock) {
        const std::string path = items[res].path;
        lock.unlock();
        auto* font = new ImageFont(path, app->GetFontHost());
        lock.lock();
        auto it = items.find(res);
        if (it == items.end() || it->second.released) {
            delete font;
            if (it != items.end()) items.erase(it);
        } else {
            it->second.font = font;
            it->second.done = true;
        }
        changed.notify_all();
    }

    // Decodes the item of `res`, whose `started` the caller has just set under the mutex.
    void Decode(ResourceManagerHost* app, BaseRes* res, std::unique_lock<std::mutex>& lock) {
        Item& item = items[res];
        if (item.isFont) return BuildFont(app, res, lock);
        const std::string path = item.path, variant = item.variant;
        const uint32_t alphaColor = item.alphaColor;
        const bool palletize = item.palletize;
        item.decoding = true;
        lock.unlock();
        SharedImageStore& store = app->GetSharedImageStore();
        bool isNew = false;
        SharedImageRef image;
        {
            std::unique_lock<CriticalSection> imageLoad;
            if (CriticalSection* section = store.GetImageLoadLock())
                imageLoad = std::unique_lock<CriticalSection>(*section);
            ImageLib::AlphaColor = alphaColor;
            image = store.GetSharedImage(path, variant, &isNew, true);
            ImageLib::AlphaColor = 0xFFFFFF;
            lock.lock();
            auto it = items.find(res);
            if (it != items.end()) it->second.decoding = false;
            lock.unlock();
        }
        // Palettised at once, so that pictures decoded far ahead of the loader do not all hold their
        // full-colour pixels together; the record's load finds it done.
        MemoryImage* picture = image.GetMemoryImage();
        auto* dd = dynamic_cast<DDImage*>(picture);
        if (isNew && palletize && picture && !(dd && dd->mSurface)) picture->Palletize();
        lock.lock();
        auto it = items.find(res);
        if (it != items.end()) {
            if (isNew && image.GetMemoryImage() && !it->second.released)
                fresh[image.GetMemoryImage()] = image;
            it->second.image = image;
            it->second.done = true;
            if (it->second.released) items.erase(it);
        }
        changed.notify_all();
    }

    // Takes the next picture nobody has begun; false when none is queued.
    bool DecodeNext(ResourceManagerHost* app, std::unique_lock<std::mutex>& lock) {
        while (!queue.empty()) {
            BaseRes* res = queue.front();
            queue.pop_front();
            auto it = items.find(res);
            if (it == items.end() || it->second.started) continue;
            it->second.started = true;
            Decode(app, res, lock);
            return true;
        }
        return false;
    }

    void Work(ResourceManagerHost* app) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (!DecodeNext(app, lock)) changed.wait(lock);
        }
    }
};

void ResourceManager::PrefetchDeleter::operator()(Prefetch* prefetch) const {
    delete prefetch;
}

std::string ResourceManager::ImageLoadPath(const ImageRes* res) const {
    const bool is3D = mApp->Is3DAccelerated();
    if (res->m2DBig && !is3D) return res->mPath;
    return RedirectArtPath(res->mPath, "images");
}

std::string ResourceManager::FontLoadPath(const FontRes* res) const {
    auto it = res->mXMLAttributes.find(L"path" + std::to_wstring(mArtRes));
    if (it != res->mXMLAttributes.end()) return WStringToString(it->second);
    return RedirectArtPath(res->mPath, "fonts");
}

void ResourceManager::PrefetchImages(const ResList& records) {
    // With the outside cache service a picture may come from it; that path stays as it is.
    if (SorvanCacheIsConnected()) return;
    if (!mPrefetch) mPrefetch.reset(new Prefetch());
    Prefetch& prefetch = *mPrefetch;
    std::unique_lock<std::mutex> lock(prefetch.mutex);
    bool queued = false;
    // A picture is palettised ahead only for the first record that loads it: an earlier record of the
    // same file (or one merging an alpha file into it) finishes it as it always did.
    std::set<std::pair<std::string, std::string>> earlier;
    for (const auto& [queuedRes, item] : prefetch.items)
        if (!item.isFont) earlier.emplace(item.path, item.variant);
    // Fonts first: each decodes its pictures and reads its descriptor, the longest loads of a group.
    for (BaseRes* base : records) {
        if (base->mType != ResType_Font || base->mFromProgram || base->mRefCount != 0) continue;
        auto* res = static_cast<FontRes*>(base);
        if (res->mSysFont || !res->mImagePath.empty() || prefetch.items.count(res)) continue;
        std::string path = FontLoadPath(res);
        if (path.compare(0, 5, "!ref:") == 0) continue;
        Prefetch::Item& item = prefetch.items[res];
        item.path = std::move(path);
        item.isFont = true;
        prefetch.queue.push_back(res);
        queued = true;
    }
    for (BaseRes* base : records) {
        if (base->mType != ResType_Image || base->mFromProgram) continue;
        auto* res = static_cast<ImageRes*>(base);
        std::string path = ImageLoadPath(res);
        const bool first = earlier.emplace(path, res->mVariant).second;
        if (base->mRefCount != 0) continue;
        // Pictures merged with alpha files or taken from another record are loaded as they always were.
        if (res->mImage.GetMemoryImage() || !res->mAlphaImage.empty() || !res->mAlphaGridImage.empty())
            continue;
        // A "!" path names no file: a blank picture or another record's.
        if (path.compare(0, 1, "!") == 0 || path.find('|') != std::string::npos) continue;
        if (prefetch.items.count(res)) continue;
        Prefetch::Item& item = prefetch.items[res];
        item.path = std::move(path);
        item.variant = res->mVariant;
        item.alphaColor = res->mAlphaColor;
        item.palletize = res->mPalletize && first;
        prefetch.queue.push_back(res);
        queued = true;
    }
    if (!queued) return;
    if (prefetch.workers.empty()) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::clamp(cores - 1, 1u, 6u);
        for (unsigned i = 0; i < count; ++i)
            prefetch.workers.emplace_back([&prefetch, app = mApp] { prefetch.Work(app); });
    }
    lock.unlock();
    prefetch.changed.notify_all();
}

bool ResourceManager::HoldsImageLoadLock() {
    CriticalSection* section = mApp->GetSharedImageStore().GetImageLoadLock();
    return section && section->IsHeldByCallingThread();
}

void ResourceManager::DecodeAhead(const std::string& group) {
    ScopedLock lock(mLoadCrit);
    auto it = mResGroupMap.find(group);
    if (it != mResGroupMap.end()) PrefetchImages(it->second);
}

ImageFont* ResourceManager::TakePrefetchedFont(FontRes* res) {
    if (!mPrefetch) return nullptr;
    Prefetch& prefetch = *mPrefetch;
    std::unique_lock<std::mutex> lock(prefetch.mutex);
    auto it = prefetch.items.find(res);
    if (it == prefetch.items.end() || !it->second.isFont) return nullptr;
    if (!it->second.started) {
        // Nobody has begun it: the caller builds it, and no helper will.
        prefetch.items.erase(it);
        return nullptr;
    }
    if (!it->second.done) {
        // The caller holds the manager's lock, which the helper may need: the caller builds it, and the
        // helper's goes when it is done.
        it->second.released = true;
        return nullptr;
    }
    ImageFont* font = it->second.font;
    prefetch.items.erase(it);
    return font;
}

void ResourceManager::SettleDecodesOf(const std::string& path, const std::string& variant) {
    if (!mPrefetch) return;
    Prefetch& prefetch = *mPrefetch;
    std::unique_lock<std::mutex> lock(prefetch.mutex);
    // The store names pictures ignoring letter case.
    auto same = [&](const Prefetch::Item& item) {
        return !item.isFont && EqualNoCase(item.path, path) && EqualNoCase(item.variant, variant);
    };
    // A decode of the file on a helper publishes the picture in the store before it is marked fresh here;
    // a record looking in between would take it as finished and leave the finishing to a later record.
    for (auto it = prefetch.items.begin(); it != prefetch.items.end();) {
        if (same(it->second) && !it->second.started)
            it = prefetch.items.erase(it);
        else
            ++it;
    }
    const bool holdsImageLoad = HoldsImageLoadLock();
    prefetch.changed.wait(lock, [&] {
        for (const auto& [res, item] : prefetch.items)
            if (same(item) && !item.done && !(holdsImageLoad && item.decoding)) return false;
        return true;
    });
}

bool ResourceManager::ClaimPrefetched(MemoryImage* image) {
    if (!mPrefetch || !image) return false;
    SharedImageRef held; // let go after the mutex
    std::lock_guard<std::mutex> lock(mPrefetch->mutex);
    auto it = mPrefetch->fresh.find(image);
    if (it == mPrefetch->fresh.end()) return false;
    held = std::move(it->second);
    mPrefetch->fresh.erase(it);
    return true;
}

void ResourceManager::WaitForNextPrefetch() {
    if (!mPrefetch) return;
    BaseRes* next = nullptr;
    {
        // The first record the group will load, as LoadNextResource walks it.
        ScopedLock lock(mLoadCrit);
        for (size_t i = mCurResGroupListItr; mCurResGroupList && i < mCurResGroupList->size() && !next; ++i)
            if ((*mCurResGroupList)[i]->mRefCount == 0) next = (*mCurResGroupList)[i];
    }
    if (!next) return;
    Prefetch& prefetch = *mPrefetch;
    std::unique_lock<std::mutex> lock(prefetch.mutex);
    auto it = prefetch.items.find(next);
    if (it == prefetch.items.end()) return;
    if (!it->second.started) {
        it->second.started = true;
        prefetch.Decode(mApp, next, lock);
        return;
    }
    // A font may need the lock its helper would wait for: its record builds it instead.
    if (it->second.isFont && mLoadCrit.IsHeldByCallingThread()) return;
    // Rather than idle while a helper decodes it, the caller decodes pictures nobody has begun.
    const bool holdsImageLoad = HoldsImageLoadLock();
    for (;;) {
        auto found = prefetch.items.find(next);
        if (found == prefetch.items.end() || found->second.done) return;
        if (holdsImageLoad && found->second.decoding) return;
        if (!prefetch.DecodeNext(mApp, lock)) prefetch.changed.wait(lock);
    }
}

void ResourceManager::DecodeApart(ResType type, const std::string& id, const std::string& path) {
    if (type != ResType_Image) return;
    BaseRes* res = nullptr;
    {
        ScopedLock lock(mLoadCrit);
        res = id.empty() ? FindByPath(path) : FindRes(type, id);
        if (!res || res->mType != ResType_Image) return;
        PrefetchImages({res});
    }
    if (!mPrefetch) return;
    Prefetch& prefetch = *mPrefetch;
    std::unique_lock<std::mutex> lock(prefetch.mutex);
    auto it = prefetch.items.find(res);
    if (it == prefetch.items.end()) return;
    if (!it->second.started) {
        it->second.started = true;
        prefetch.Decode(mApp, res, lock);
        return;
    }
    const bool holdsImageLoad = HoldsImageLoadLock();
    prefetch.changed.wait(lock, [&] {
        auto found = prefetch.items.find(res);
        return found == prefetch.items.end() || found->second.done ||
               (holdsImageLoad && found->second.decoding);
    });
}

void ResourceManager::ReleasePrefetched(BaseRes* res) {
    if (!mPrefetch) return;
    SharedImageRef image, unclaimed; // let go after the mutex
    std::lock_guard<std::mutex> lock(mPrefetch->mutex);
    auto it = mPrefetch->items.find(res);
    if (it == mPrefetch->items.end()) return;
    if (!it->second.done) {
        // Still being decoded: the item goes when it is done.
        it->second.released = true;
        return;
    }
    image = std::move(it->second.image);
    mPrefetch->items.erase(it);
    // A picture no record finished is not kept alive for ever by the list of fresh ones.
    auto fresh = mPrefetch->fresh.find(image.GetMemoryImage());
    if (fresh != mPrefetch->fresh.end()) {
        unclaimed = std::move(fresh->second);
        mPrefetch->fresh.erase(fresh);
    }
}

} // namespace Sorvan
