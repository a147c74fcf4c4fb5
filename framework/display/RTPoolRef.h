#pragma once
#include <cstdint>

namespace Sorvan {

class DDImage;

// A holder's handle on a pooled render-target image. Until the display keeps a pool of render
// targets the handle answers as on a display without a 3-D device: nothing can be acquired.
class RTPoolRef {
public:
    DDImage* Acquire(int flags, int width, int height, const char* ownerName) {
        (void)flags, (void)width, (void)height, (void)ownerName;
        Release();
        return mImage;
    }
    // The picture drawn on the screen so far, in a pooled image; null when none can be had.
    DDImage* AcquireScreenCopy(const char* ownerName) { return Acquire(0, 0, 0, ownerName); }
    bool Release() {
        if (mIndex == 0) return false;
        mImage = nullptr;
        mSurface = nullptr;
        mIndex = 0;
        return true;
    }

    DDImage* mImage = nullptr;
    void* mSurface = nullptr;
    int32_t mIndex = 0; // 1-based index of the held entry, 0 when nothing is held
};

} // namespace Sorvan
