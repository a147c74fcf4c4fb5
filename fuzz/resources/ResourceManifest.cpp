// A resource manifest of outside bytes parsed into a fresh manager, then parsed again as a reload does.
#include <cstdint>
#include <string>

#include "framework/graphics/SharedImage.h"
#include "framework/manager/ResourceManager.h"
#include "fuzz/resources/FuzzFile.h"

namespace {

// Parsing loads nothing: the host is asked only for the display mode.
class ParseOnlyHost : public Sorvan::ResourceManagerHost {
public:
    Sorvan::SharedImageStore& GetSharedImageStore() override { return mStore; }
    Sorvan::DDImage* GetImage(const std::string&, bool, bool) override { return nullptr; }
    bool Is3DAccelerated() override { return false; }
    bool GetWriteToImageCache() override { return false; }
    void SetWriteToImageCache(bool) override {}
    Sorvan::FontHost* GetFontHost() override { return nullptr; }
    Sorvan::SoundManager* GetResourceSoundManager() override { return nullptr; }
    Sorvan::SharedImageStore mStore;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = SorvanFuzz::WriteInput(".xml", data, size);
    ParseOnlyHost host;
    Sorvan::ResourceManager manager(&host);
    manager.ParseResourcesFile(path);
    manager.ClearError();
    manager.ReparseResourcesFile(path);
    manager.GetNumResources("");
    return 0;
}
