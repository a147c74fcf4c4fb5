#pragma once
// What the surface digest tests share besides the display (DisplayAt): the digest of a display image's
// surface bytes.
#include "framework/display/DDInterface.h"
#include "platform/ddraw/DDFaults.h"
#include "tests/support/FakeDisplayBackend.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Sorvan::Test {

// FNV-1a over the bytes of the image's top-left width x height pixels on its surface; 0 when it cannot be
// locked.
inline uint64_t SurfaceDigest(DDImage& image, int width, int height) {
    uint64_t hash = 1469598103934665603ull;
    if (!image.LockSurface()) return 0;
    const DDSURFACEDESC& d = image.mLockedSurfaceDesc;
    const int bytes = static_cast<int>(d.dwRGBBitCount / 8) * width;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
        for (int i = 0; i < bytes; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    image.UnlockSurface();
    return hash;
}

} // namespace Sorvan::Test
