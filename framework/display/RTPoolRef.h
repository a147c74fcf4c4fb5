#pragma once
#include <cstdint>

namespace Sorvan {

class DDImage;
class D3DResource;
class RTPool;

// A holder's handle on a pooled render-target image of the application's pool. While it holds an entry
// the entry is locked to it; Release (or the handle's end) gives the entry back for reuse.
class RTPoolRef {
public:
    RTPoolRef() = default;
    ~RTPoolRef() { Release(); }
    RTPoolRef(const RTPoolRef&) = delete;
    RTPoolRef& operator=(const RTPoolRef&) = delete;

    // Gives back what is held, then takes a free pooled image of this size and flags (| 0x10, a render
    // target) or a new one; null when the application has no pool to give.
    DDImage* Acquire(int flags, int width, int height, const char* ownerName);
    // A screen-sized pooled image holding the picture drawn on the screen so far; null when none can be
    // had. Without a 3-D device the image is not swapped with the screen and holds what was last drawn
    // into it.
    DDImage* AcquireScreenCopy(const char* ownerName);
    // False when nothing was held.
    bool Release();

    DDImage* mImage = nullptr;
    D3DResource* mSurface = nullptr; // the entry's surface as the holder last knew it
    int32_t mIndex = 0;              // 1-based index of the held entry, 0 when nothing is held
    RTPool* mPool = nullptr;         // the pool of the held entry
};

} // namespace Sorvan
