#pragma once
#include <atomic>
#include "framework/graphics/FontHost.h"
#include "framework/graphics/SharedImage.h"
#include "framework/manager/ResourceManagerHost.h"
#include "framework/sound/DSoundManager.h"

#include <memory>
#include <string>

namespace Sorvan {

// What the resource manager needs of an application, without one (tests, benchmarks, tools): a shared-image
// store that decodes through GetImage, a count of the files decoded, a settable display mode and a sound
// manager without output. Installs itself as the font host for its lifetime.
class StandaloneResourceHost : public ResourceManagerHost, public FontHost, public SharedImageHost {
public:
    StandaloneResourceHost();
    ~StandaloneResourceHost() override;
    StandaloneResourceHost(const StandaloneResourceHost&) = delete;
    StandaloneResourceHost& operator=(const StandaloneResourceHost&) = delete;

    SharedImageStore& GetSharedImageStore() override { return mStore; }
    DDImage* GetImage(const std::string& file, bool commitBits, bool plain) override;
    bool Is3DAccelerated() override { return mIs3D; }
    bool GetWriteToImageCache() override { return mWriteToImageCache; }
    void SetWriteToImageCache(bool on) override { mWriteToImageCache = on; }
    FontHost* GetFontHost() override { return this; }
    SoundManager* GetResourceSoundManager() override { return mSound.get(); }

    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits) override {
        return mStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                 bool commitBits) override;

    SharedImageStore mStore;
    std::unique_ptr<DSoundManager> mSound;
    bool mIs3D = false;
    std::atomic<int> mDecodes{0};    // decodes may run on the manager's decoding threads
    bool mWriteDuringDecode = false; // the cache-store switch as the last decode saw it

private:
    FontHost* mPreviousFontHost;
};

} // namespace Sorvan
