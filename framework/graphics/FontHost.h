#pragma once
#include "framework/graphics/SharedImage.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Sorvan {

class ImageFont;

// What fonts need of the running application: shared images, the fatal-error box, its cache flags,
// file access and its set of live fonts. The application object implements it (forwarding
// GetSharedImage to the SharedImageStore it owns) and installs itself with SetFontHost; tests supply
// their own. The defaults read through the pak layer and write files atomically.
class FontHost {
public:
    virtual ~FontHost() = default;

    virtual SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                          bool commitBits) = 0;
    virtual void ShowFatalErrorW(const std::wstring& text);

    virtual bool GetWriteToImageCache() { return mWriteToImageCache; }
    virtual void SetWriteToImageCache(bool on) { mWriteToImageCache = on; }
    virtual bool GetWriteFontCache() { return mWriteFontCache; }

    // The whole file through the pak layer; false when it cannot be opened or read.
    virtual bool ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool liveOnly);
    // Written to a temporary file and renamed over the old one; false without a message on failure.
    virtual bool WriteBytesToFile(const std::string& path, const void* data, size_t size);

    // The set of live image fonts, which a resource reload walks.
    virtual void AddLiveFont(ImageFont* font);
    virtual void RemoveLiveFont(ImageFont* font);
    std::set<ImageFont*> GetLiveFonts();

    bool mWriteToImageCache = true;
    bool mWriteFontCache = true;

protected:
    std::recursive_mutex mFontSetLock;
    std::set<ImageFont*> mLiveFonts;
};

// The running application's font services; null while none exists.
void SetFontHost(FontHost* host);
FontHost* GetFontHost();

} // namespace Sorvan
