#include "platform/window/ScreenSaver.h"

#include "platform/os/Clock.h"
#include "platform/window/XServer.h"
// After Xlib (XServer.h): the extension's header uses its types.
#include <X11/extensions/scrnsaver.h>

#include <atomic>

namespace Sorvan {

namespace {

// The server's idle time and screensaver state; false when it has no screensaver extension.
bool QueryInfo(Window* ours, XScreenSaverInfo& info) {
    Display* d = nullptr;
    ::Window root = 0;
    if (!X11Of(ours, d, root)) return false;
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(d, &eventBase, &errorBase)) return false;
    return XScreenSaverQueryInfo(d, root, &info) != 0;
}

class SystemScreenSaver : public ScreenSaverHost {
public:
    bool ReadSettings(Window* ours, int& timeoutSeconds, bool& active) override {
        Display* d = nullptr;
        ::Window root = 0;
        if (!X11Of(ours, d, root)) return false;
        int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
        XGetScreenSaver(d, &timeout, &interval, &preferBlanking, &allowExposures);
        timeoutSeconds = timeout;
        // A time-out of 0 switches the server's screensaver off; so does an extension that says disabled.
        active = timeout > 0;
        XScreenSaverInfo info{};
        if (active && QueryInfo(ours, info) && info.state == ScreenSaverDisabled) active = false;
        return true;
    }

    bool LastInputTick(Window* ours, uint32_t& tick) override {
        XScreenSaverInfo info{};
        if (!QueryInfo(ours, info)) return false;
        tick = GetTickCount() - static_cast<uint32_t>(info.idle);
        return true;
    }

    bool IsRunning(Window* ours) override {
        XScreenSaverInfo info{};
        return QueryInfo(ours, info) && info.state == ScreenSaverOn;
    }
};

std::atomic<ScreenSaverHost*> gHost{nullptr};

} // namespace

ScreenSaverHost& GetScreenSaver() {
    static SystemScreenSaver system;
    ScreenSaverHost* host = gHost.load();
    return host ? *host : system;
}

void SetScreenSaverHost(ScreenSaverHost* host) {
    gHost = host;
}

} // namespace Sorvan
