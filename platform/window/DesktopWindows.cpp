#include "platform/window/DesktopWindows.h"

#include "platform/text/Utf16.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
// Last: Xlib's macros (None, Success, Bool ...) and its own Window type are kept out of the headers above.
#include "platform/window/XServer.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>

namespace Sorvan {

namespace {

using XWindow = ::Window;

// How deep under a window manager's frame the program's own window is looked for.
constexpr int kClientSearchDepth = 2;
// Properties (titles, the window manager's client list) are read up to this many 32-bit units.
constexpr long kMaxPropertyLongs = 1024;

int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A window may go away between the listing and the reading of its properties: the errors that brings
// are dropped for the life of the object, instead of Xlib's default of ending the program.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* display)
        : mDisplay(display), mPrevious(XSetErrorHandler(IgnoreXError)) {}
    ~IgnoredXErrors() {
        XSync(mDisplay, False);
        XSetErrorHandler(mPrevious);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    Display* mDisplay;
    int (*mPrevious)(Display*, XErrorEvent*);
};

struct Atoms {
    explicit Atoms(Display* d)
        : wmState(XInternAtom(d, "WM_STATE", False)), netWmName(XInternAtom(d, "_NET_WM_NAME", False)),
          netWmPid(XInternAtom(d, "_NET_WM_PID", False)), utf8String(XInternAtom(d, "UTF8_STRING", False)),
          netClientList(XInternAtom(d, "_NET_CLIENT_LIST", False)) {}
    Atom wmState, netWmName, netWmPid, utf8String, netClientList;
};

// The property's bytes and type; false when the window has none (or is gone).
bool ReadProperty(Display* d, XWindow w, Atom property, Atom wanted, std::string& bytes, Atom& type,
                  int& format) {
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, kMaxPropertyLongs, False, wanted, &type, &format, &count,
                           &after, &data) != Success ||
        type == None) {
        if (data) XFree(data);
        return false;
    }
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    bytes.assign(reinterpret_cast<const char*>(data), count * unit);
    XFree(data);
    return true;
}

bool HasProperty(Display* d, XWindow w, Atom property) {
    std::string bytes;
    Atom type = None;
    int format = 0;
    return ReadProperty(d, w, property, AnyPropertyType, bytes, type, format);
}

std::wstring Latin1(const std::string& bytes) {
    std::wstring out;
    for (unsigned char c : bytes)
        out += static_cast<wchar_t>(c);
    return out;
}

std::wstring TitleOf(Display* d, XWindow w, const Atoms& atoms) {
    std::string bytes;
    Atom type = None;
    int format = 0;
    if (ReadProperty(d, w, atoms.netWmName, atoms.utf8String, bytes, type, format) && format == 8)
        return Platform::Utf8ToUtf16(bytes);
    if (!ReadProperty(d, w, XA_WM_NAME, AnyPropertyType, bytes, type, format) || format != 8) return {};
    if (type == atoms.utf8String) return Platform::Utf8ToUtf16(bytes);
    if (type == XA_STRING) return Latin1(bytes);
    // Compound text, from older programs.
    XTextProperty text{reinterpret_cast<unsigned char*>(bytes.data()), type, format, bytes.size()};
    char** list = nullptr;
    int n = 0;
    std::wstring title;
    if (Xutf8TextPropertyToTextList(d, &text, &list, &n) >= Success && list) {
        if (n > 0 && list[0]) title = Platform::Utf8ToUtf16(list[0]);
        XFreeStringList(list);
    } else {
        title = Latin1(bytes);
    }
    return title;
}

int ProcessOfWindow(Display* d, XWindow w, const Atoms& atoms) {
    std::string bytes;
    Atom type = None;
    int format = 0;
    if (!ReadProperty(d, w, atoms.netWmPid, XA_CARDINAL, bytes, type, format) || format != 32 ||
        bytes.size() < sizeof(long))
        return 0;
    long pid = 0;
    bytes.copy(reinterpret_cast<char*>(&pid), sizeof pid);
    return static_cast<int>(pid);
}

// The program's own window under a window manager's frame: the first with WM_STATE, depth first.
XWindow FindClient(Display* d, XWindow w, Atom wmState, int depth) {
    if (HasProperty(d, w, wmState)) return w;
    if (depth == 0) return 0;
    XWindow root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    XWindow found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = FindClient(d, children[i], wmState, depth - 1);
    if (children) XFree(children);
    return found;
}

// The programs' own windows: those a window manager lists as its clients; without one, the root's children
// themselves, or, for one with no title of its own, a frame's client inside it.
std::vector<XWindow> ClientWindows(Display* d, XWindow root, const Atoms& atoms) {
    std::vector<XWindow> clients;
    std::string bytes;
    Atom type = None;
    int format = 0;
    if (ReadProperty(d, root, atoms.netClientList, XA_WINDOW, bytes, type, format) && format == 32) {
        for (size_t at = 0; at + sizeof(long) <= bytes.size(); at += sizeof(long)) {
            long id = 0;
            bytes.copy(reinterpret_cast<char*>(&id), sizeof id, at);
            clients.push_back(static_cast<XWindow>(id));
        }
        return clients;
    }
    XWindow rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count)) return clients;
    for (unsigned int i = 0; i < count; ++i) {
        const XWindow inside = TitleOf(d, children[i], atoms).empty()
                                   ? FindClient(d, children[i], atoms.wmState, kClientSearchDepth)
                                   : 0;
        clients.push_back(inside ? inside : children[i]);
    }
    if (children) XFree(children);
    return clients;
}

class SystemDesktopWindows : public DesktopWindowsHost {
public:
    std::vector<DesktopWindow> ListTopLevelWindows(Window* ours, size_t maxTitleUnits) override {
        std::vector<DesktopWindow> found;
        Display* d = nullptr;
        XWindow root = 0;
        if (!X11Of(ours, d, root)) return found;
        IgnoredXErrors ignored(d);
        const Atoms atoms(d);
        for (XWindow w : ClientWindows(d, root, atoms)) {
            DesktopWindow window;
            window.id = w;
            window.title = TitleOf(d, w, atoms);
            if (window.title.size() > maxTitleUnits) {
                window.title.resize(maxTitleUnits);
                // Never half a surrogate pair.
                if (!window.title.empty() && window.title.back() >= 0xD800 && window.title.back() < 0xDC00)
                    window.title.pop_back();
            }
            found.push_back(std::move(window));
        }
        return found;
    }

    int ProcessOf(Window* ours, uint64_t window) override {
        Display* d = nullptr;
        XWindow root = 0;
        if (!X11Of(ours, d, root)) return 0;
        IgnoredXErrors ignored(d);
        return ProcessOfWindow(d, static_cast<XWindow>(window), Atoms(d));
    }

    bool BringForward(Window* ours) override {
        Display* d = nullptr;
        XWindow root = 0;
        if (!X11Of(ours, d, root)) return false;
        // The keyboard's focus; a minimised window takes it once the window manager shows it again.
        SDL_SetWindowInputFocus(ours->Sdl());
        ours->Show(SW_SHOWNORMAL);
        // On top of the others, and asked of a window manager as the active window.
        ours->Raise();
        return true;
    }
};

std::atomic<DesktopWindowsHost*> gHost{nullptr};

} // namespace

bool X11Of(Window* ours, Display*& display, XWindow& root, XWindow* self) {
    if (!ours || !ours->Sdl()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(ours->Sdl(), &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!display || !XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
    root = attributes.root;
    if (self) *self = info.info.x11.window;
    return true;
}

bool HoldClientAspect(Window* ours, int num, int den) {
    Display* d = nullptr;
    XWindow root = 0, self = 0;
    if (num <= 0 || den <= 0 || !X11Of(ours, d, root, &self)) return false;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return false;
    long supplied = 0;
    // The hints SDL keeps there (position, least and greatest size) stay; it keeps ours when it sets its own.
    XGetWMNormalHints(d, self, hints, &supplied);
    hints->flags |= PAspect;
    hints->min_aspect.x = hints->max_aspect.x = num;
    hints->min_aspect.y = hints->max_aspect.y = den;
    XSetWMNormalHints(d, self, hints);
    XFree(hints);
    XFlush(d);
    return true;
}

DesktopWindowsHost& GetDesktopWindows() {
    static SystemDesktopWindows system;
    DesktopWindowsHost* host = gHost.load();
    return host ? *host : system;
}

void SetDesktopWindowsHost(DesktopWindowsHost* host) {
    gHost = host;
}

} // namespace Sorvan
