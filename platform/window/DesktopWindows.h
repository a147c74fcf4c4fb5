#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class Window;

// A top-level window of any program on the desktop.
struct DesktopWindow {
    uint64_t id = 0;    // the windowing system's handle, the same on every listing while the window lives
    std::wstring title; // 16-bit units, cut to the length asked
};

// The other programs' windows beside ours, and bringing ours in front of them. Listed from the X server
// that shows our window; where none does (Wayland, the offscreen and dummy drivers, a message-only window)
// the list is empty and nothing is brought forward.
class DesktopWindowsHost {
public:
    virtual ~DesktopWindowsHost() = default;
    // Every top-level window of the desktop `ours` is on (the program's own windows too), each title cut
    // to maxTitleUnits units.
    virtual std::vector<DesktopWindow> ListTopLevelWindows(Window* ours, size_t maxTitleUnits) = 0;
    // The process that made a listed window, when it says; else 0.
    virtual int ProcessOf(Window* ours, uint64_t window) = 0;
    // Makes `ours` the window the keyboard goes to, shows it normal (restored from minimised or
    // maximised) and puts it on top of the others, in that order; false when it is no window on a screen.
    virtual bool BringForward(Window* ours) = 0;
};

// Asks the window manager to keep the client of `ours` at num : den while the user sizes it (the window's
// normal size hints, their least and greatest aspect both num : den), keeping the other hints the window
// has; false where no X server shows the window, and nothing is asked.
bool HoldClientAspect(Window* ours, int num, int den);

// The installed host, or the system's.
DesktopWindowsHost& GetDesktopWindows();
// Installs a host (tests); null restores the system's.
void SetDesktopWindowsHost(DesktopWindowsHost* host);

} // namespace Sorvan
