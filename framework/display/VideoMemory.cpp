#include "framework/display/VideoMemory.h"

#include "platform/ddraw/DirectDraw.h"
#include "platform/window/Window.h"

#include <cstdint>

namespace Sorvan {

int GetVideoMemorySizeMB() {
    DirectDraw* dd = nullptr;
    if (DirectDraw::Create(&dd, false) != DD_OK || !dd) return 0;
    DirectDraw* dd2 = nullptr;
    uint32_t total = 0;
    bool ok = dd->QueryInterface(&dd2) == DD_OK && dd2 && dd2->GetAvailableVidMem(&total, nullptr) == DD_OK;
    if (dd2) dd2->Release();
    dd->Release();
    if (!ok) return 0;
    WinRect screen = WindowSystem::ScreenRect();
    uint64_t bytes = uint64_t(total) + uint64_t(4) * uint64_t(screen.Width()) * uint64_t(screen.Height());
    return static_cast<int>((bytes + (1u << 20) - 1) >> 20);
}

} // namespace Sorvan
