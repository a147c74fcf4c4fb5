#include "framework/display/VideoMemorySize.h"

#include "platform/ddraw/DirectDraw.h"

#include <cstdint>

namespace Sorvan {

int GetVideoMemorySizeMB() {
    DirectDraw* dd = nullptr;
    if (DirectDraw::Create(&dd, false) != DD_OK || !dd) return 0;
    uint32_t total = 0;
    HRESULT hr = dd->GetAvailableVidMem(&total, nullptr);
    int width = 0, height = 0, bits = 0;
    if (DisplayBackend* backend = dd->Backend()) backend->DesktopMode(width, height, bits);
    dd->Release();
    if (hr != DD_OK) return 0;
    // A 15-bit desktop still takes two bytes a pixel.
    uint64_t desktop = static_cast<uint64_t>((bits + 7) / 8) * static_cast<uint64_t>(width > 0 ? width : 0) *
                       static_cast<uint64_t>(height > 0 ? height : 0);
    uint64_t bytes = total + desktop;
    return static_cast<int>((bytes + (1u << 20) - 1) >> 20);
}

} // namespace Sorvan
