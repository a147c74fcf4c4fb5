#pragma once
#include <string>

namespace Sorvan {

class DDImage;
class FontHost;
class SharedImageStore;
class SoundManager;

// What the resource manager needs of the running application: its shared-image store, its image
// loader, its display mode, the switch that makes file reads store themselves in the resource cache,
// its font services and its sound manager. The application implements it and hands itself to the
// manager's constructor; tests supply their own.
class ResourceManagerHost {
public:
    virtual ~ResourceManagerHost() = default;
    virtual SharedImageStore& GetSharedImageStore() = 0;
    // A display image decoded from the file (or taken from the resource cache); null on failure.
    virtual DDImage* GetImage(const std::string& file, bool commitBits, bool plain) = 0;
    virtual bool Is3DAccelerated() = 0;
    virtual bool GetWriteToImageCache() = 0;
    virtual void SetWriteToImageCache(bool on) = 0;
    virtual FontHost* GetFontHost() = 0;
    // Null when the application has no sound manager.
    virtual SoundManager* GetResourceSoundManager() = 0;
};

} // namespace Sorvan
