#pragma once
#include "framework/display/RTPoolRef.h"

#include <string>
#include <vector>

namespace Sorvan {

class DDImage;
class D3DResource;

// One pooled render target: free while it has no owner.
struct RTPoolEntry {
    DDImage* mImage = nullptr;       // owned
    D3DResource* mSurface = nullptr; // one reference owned, or null
    RTPoolRef* mOwner = nullptr;
    std::string mOwnerName; // "NULL" for a holder that gave none, empty while free
};

// The application's render-target images, made once and handed out again, so that screen-sized textures
// are not created and released every frame. Entries live, in creation order, until the pool dies.
// Main thread only.
class RTPool {
public:
    RTPool() = default;
    ~RTPool();
    RTPool(const RTPool&) = delete;
    RTPool& operator=(const RTPool&) = delete;

    // The first free entry of exactly this size and flags word, else a new opaque display image; the
    // ref then holds it.
    void Claim(RTPoolRef& ref, int width, int height, int flags, const char* ownerName);
    void StoreSurface(RTPoolRef& ref);
    void Unclaim(RTPoolRef& ref);
    // The display released its surfaces: neither entries nor holders keep theirs.
    void ForgetSurfaces();
    // "Total:.. (.. Full, .. Half, .. Quarter, .. Other); Locked:..", images classed against the screen.
    std::string GetStatsText(int screenWidth, int screenHeight) const;

    std::vector<RTPoolEntry> mEntries;

private:
    RTPoolEntry* HeldEntry(const RTPoolRef& ref);
};

} // namespace Sorvan
