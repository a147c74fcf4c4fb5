#pragma once
#include <cstdint>

namespace Sorvan {

class Window;

// The desktop's screensaver and input idleness, as the X server that shows our window reports them.
// Where no X server shows it, nothing can be read and every call answers false.
class ScreenSaverHost {
public:
    virtual ~ScreenSaverHost() = default;
    // The screensaver's time-out in seconds and whether the screensaver is switched on at all.
    virtual bool ReadSettings(Window* ours, int& timeoutSeconds, bool& active) = 0;
    // The tick (GetTickCount's clock) of the last keyboard or mouse input anywhere on the desktop.
    virtual bool LastInputTick(Window* ours, uint32_t& tick) = 0;
    // Whether the screensaver is showing now.
    virtual bool IsRunning(Window* ours) = 0;
};

// The installed host, or the system's.
ScreenSaverHost& GetScreenSaver();
// Installs a host (tests); null restores the system's.
void SetScreenSaverHost(ScreenSaverHost* host);

} // namespace Sorvan
