#include "platform/window/Window.h"
#include "platform/window/ButtonRelease.h"

#include "platform/os/Clock.h"
#include "platform/text/Utf16.h"
#include "platform/window/EventTranslator.h"
#include "platform/window/MessageIds.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <deque>
#include <vector>

namespace Sorvan {

struct WindowSystemState {
    bool initTried = false;
    bool video = false;
    std::string noVideoReason;
    bool openGLWindows = false;
    bool openGLWanted = true;
    std::deque<Message> queue;
    std::vector<Window*> windows;
    EventTranslator translator;
    std::vector<WindowSystem::PollHost*> pollHosts;

    Window* ById(uint32_t id) {
        for (Window* w : windows)
            if (w->mSdl && w->mSdlId == id) return w;
        return nullptr;
    }
    // Where input without a window goes: the first visible SDL window.
    Window* MainTarget() {
        for (Window* w : windows)
            if (w->mSdl && w->mVisible) return w;
        for (Window* w : windows)
            if (w->mSdl) return w;
        return nullptr;
    }
    // Whether the window was to be painted again; it is no longer.
    static bool TakePaint(Window* w) { return std::exchange(w->mPaintPending, false); }
    static WindowSystemState& Get() {
        static WindowSystemState s;
        return s;
    }
};

namespace {

// Size messages and quit requests name windows the translator cannot see.
class TranslatorHost : public EventTranslatorHost {
public:
    bool ClientSize(uint32_t id, int& w, int& h) override {
        Window* win = WindowSystemState::Get().ById(id);
        if (!win) return false;
        WinRect r = win->ClientRect();
        w = r.Width();
        h = r.Height();
        return true;
    }
    uint32_t QuitTarget() override {
        Window* w = WindowSystemState::Get().MainTarget();
        return w ? w->SdlId() : 0u;
    }
    void TakeInputFocus(uint32_t id) override {
        Window* win = WindowSystemState::Get().ById(id);
        if (!win || !win->Sdl()) return;
        SDL_SetWindowInputFocus(win->Sdl());
        win->Raise();
    }
};

WinRect FrameOf(uint32_t style) {
    return AdjustWindowRect(WinRect{}, style);
}

// A window sized under a pointer that rests in it: the pointer now lies over another point of the client
// (the picture in it is laid out anew), and no motion comes from the system to say so, so what lies under
// the pointer would not know until it moved. A move at its place tells it, after the size. Pushed through
// SDL, the move is mapped as a real one is.
void MoveAfterSizing(const SDL_WindowEvent& e) {
    if (e.event != SDL_WINDOWEVENT_SIZE_CHANGED) return;
    SDL_Window* over = SDL_GetMouseFocus();
    if (!over || SDL_GetWindowID(over) != e.windowID) return;
    int x = 0, y = 0;
    const uint32_t buttons = SDL_GetMouseState(&x, &y);
    if (x < 0 || y < 0 || x >= e.data1 || y >= e.data2) return;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = e.windowID;
    move.motion.state = buttons;
    move.motion.x = x;
    move.motion.y = y;
    SDL_PushEvent(&move);
}

bool IsFullScreenStyle(uint32_t exStyle, uint32_t style) {
    return (exStyle & WS_EX_TOPMOST) && !(style & WS_CAPTION);
}

// Whether the caller named the video driver (SDL takes the hint from SDL_VIDEODRIVER); SDL then picks
// only among the named ones.
bool DriverNamed() {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return named && *named;
}

std::string NoDisplayReason() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) return "DISPLAY is not set";
    return std::string("the display \"") + (display && *display ? display : wayland) + "\" does not answer";
}

} // namespace

Window* Window::Create(const std::wstring& title, uint32_t exStyle, uint32_t style, int x, int y, int w,
                       int h, WindowProc proc, bool messageOnly) {
    auto& s = WindowSystemState::Get();
    WindowSystem::Init();
    auto* win = new Window();
    static uint64_t nextId = 0;
    win->mId = ++nextId;
    win->mProc = proc;
    win->mStyle = style;
    win->mExStyle = exStyle;
    win->mRect = WinRect{x, y, x + w, y + h};
    if (!messageOnly && s.video) {
        WinRect f = FrameOf(style);
        int cw = std::max(1, w - f.Width());
        int ch = std::max(1, h - f.Height());
        uint32_t flags = SDL_WINDOW_HIDDEN;
        if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
        if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) flags |= SDL_WINDOW_RESIZABLE;
        if (IsFullScreenStyle(exStyle, style)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const std::string utf8 = Platform::Utf16ToUtf8(title);
        if (s.openGLWindows && s.openGLWanted)
            win->mSdl =
                SDL_CreateWindow(utf8.c_str(), x - f.left, y - f.top, cw, ch, flags | SDL_WINDOW_OPENGL);
        if (!win->mSdl) win->mSdl = SDL_CreateWindow(utf8.c_str(), x - f.left, y - f.top, cw, ch, flags);
        if (win->mSdl) win->mSdlId = SDL_GetWindowID(win->mSdl);
    }
    s.windows.push_back(win);
    WindowSystem::SendMessage(win, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE) win->Show(SW_SHOW);
    return win;
}

void Window::Destroy(Window* w) {
    auto& s = WindowSystemState::Get();
    if (!w || std::find(s.windows.begin(), s.windows.end(), w) == s.windows.end()) return;
    WindowSystem::SendMessage(w, WM_DESTROY, 0, 0);
    s.windows.erase(std::find(s.windows.begin(), s.windows.end(), w));
    s.queue.erase(
        std::remove_if(s.queue.begin(), s.queue.end(), [w](const Message& m) { return m.window == w; }),
        s.queue.end());
    if (w->mSdl) {
        // SDL leaves a window's renderer alive when the window goes, still watching the input of any window
        // that comes to sit at the same address and scaling its pointer to the gone window's picture.
        if (SDL_Renderer* renderer = SDL_GetRenderer(w->mSdl)) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(w->mSdl);
    }
    delete w;
}

void Window::Show(int cmd) {
    switch (cmd) {
    case SW_HIDE:
        if (mSdl) SDL_HideWindow(mSdl);
        mVisible = false;
        return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (mSdl) {
            SDL_ShowWindow(mSdl);
            SDL_MinimizeWindow(mSdl);
        }
        break;
    case SW_SHOWMAXIMIZED:
        if (mSdl) {
            SDL_ShowWindow(mSdl);
            SDL_MaximizeWindow(mSdl);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (mSdl) {
            SDL_ShowWindow(mSdl);
            if (SDL_GetWindowFlags(mSdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
                SDL_RestoreWindow(mSdl);
        }
        break;
    default:
        if (mSdl) SDL_ShowWindow(mSdl);
        break;
    }
    mVisible = true;
}

bool Window::IsMadeForOpenGL() const {
    return mSdl && (SDL_GetWindowFlags(mSdl) & SDL_WINDOW_OPENGL);
}

bool Window::MissesOpenGL() const {
    return mSdl && WindowSystemState::Get().openGLWindows && !IsMadeForOpenGL();
}

bool Window::IsMinimized() const {
    return mSdl && (SDL_GetWindowFlags(mSdl) & SDL_WINDOW_MINIMIZED);
}
bool Window::IsMaximized() const {
    return mSdl && (SDL_GetWindowFlags(mSdl) & SDL_WINDOW_MAXIMIZED);
}

int Window::ShowCommand() const {
    if (!mVisible) return SW_HIDE;
    if (IsMinimized()) return SW_SHOWMINIMIZED;
    if (IsMaximized()) return SW_SHOWMAXIMIZED;
    return SW_SHOWNORMAL;
}

void Window::Move(int x, int y, int w, int h) {
    mRect = WinRect{x, y, x + w, y + h};
    if (!mSdl) return;
    WinRect f = FrameOf(mStyle);
    SDL_SetWindowSize(mSdl, std::max(1, w - f.Width()), std::max(1, h - f.Height()));
    SDL_SetWindowPosition(mSdl, x - f.left, y - f.top);
}

WinRect Window::WindowRect() const {
    if (!mSdl) return mRect;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(mSdl, &x, &y);
    SDL_GetWindowSize(mSdl, &w, &h);
    return AdjustWindowRect(WinRect{x, y, x + w, y + h}, mStyle);
}

WinRect Window::ClientRect() const {
    if (!mSdl) {
        WinRect f = FrameOf(mStyle);
        return WinRect{0, 0, mRect.Width() - f.Width(), mRect.Height() - f.Height()};
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(mSdl, &w, &h);
    return WinRect{0, 0, w, h};
}

void Window::ClientOrigin(int& x, int& y) const {
    if (mSdl) {
        SDL_GetWindowPosition(mSdl, &x, &y);
        return;
    }
    WinRect f = FrameOf(mStyle);
    x = mRect.left - f.left;
    y = mRect.top - f.top;
}

void Window::SetClientSizeLimits(int minW, int minH, int maxW, int maxH) {
    if (!mSdl) return;
    if (minW > 0 && minH > 0) SDL_SetWindowMinimumSize(mSdl, minW, minH);
    if (maxW > 0 && maxH > 0) SDL_SetWindowMaximumSize(mSdl, maxW, maxH);
}

void Window::SetTitle(const std::wstring& title) {
    if (mSdl) SDL_SetWindowTitle(mSdl, Platform::Utf16ToUtf8(title).c_str());
}

void Window::Raise() {
    if (mSdl) SDL_RaiseWindow(mSdl);
}

void Window::SetTimer(int id, uint32_t intervalMs) {
    mTimers[id] = Timer{std::max<uint32_t>(intervalMs, 1), timeGetTime()};
}
void Window::KillTimer(int id) {
    mTimers.erase(id);
}

void Window::TakeDueTimers(uint32_t now, std::vector<int>& ids) {
    for (auto& [id, t] : mTimers)
        if (now - t.last >= t.interval) {
            t.last = now;
            ids.push_back(id);
        }
}

namespace WindowSystem {

bool Init() {
    auto& s = WindowSystemState::Get();
    if (s.initTried) return s.video;
    s.initTried = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    s.video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!s.video) {
        const char* error = SDL_GetError();
        s.noVideoReason = !DriverNamed()    ? NoDisplayReason()
                          : error && *error ? std::string(error)
                                            : "no video driver named by SDL_VIDEODRIVER works";
    } else if (DriverShowsNothing() && !DriverNamed()) {
        // SDL falls back to its offscreen driver when no display answers; taken unasked, the program
        // would run where nobody can see or end it, holding its one-instance lock.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.video = false;
        s.noVideoReason = NoDisplayReason();
    }
    static TranslatorHost host;
    s.translator.SetEventTranslatorHost(&host);
    if (s.video) SDL_StartTextInput();
    return s.video;
}

bool HasVideo() {
    return WindowSystemState::Get().video;
}

std::string NoVideoReason() {
    return WindowSystemState::Get().noVideoReason;
}

bool DriverShowsNothing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void RequestOpenGLWindows(bool request) {
    WindowSystemState::Get().openGLWindows = request;
}
bool OpenGLWindowsRequested() {
    return WindowSystemState::Get().openGLWindows;
}

void WantOpenGLWindows(bool want) {
    WindowSystemState::Get().openGLWanted = want;
}

namespace {
std::atomic<int64_t> gPointer{0};
}

void LastPointerPosition(int& x, int& y) {
    int64_t v = gPointer.load();
    x = LowWordSigned(v);
    y = HighWordSigned(v);
}

uint32_t RegisterWindowMessage(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, uint32_t> names;
    std::lock_guard<std::mutex> lock(m);
    auto it = names.find(name);
    if (it != names.end()) return it->second;
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    uint32_t id = 0xC000u + (hash & 0x3FFFu);
    auto taken = [&](uint32_t n) {
        return std::any_of(names.begin(), names.end(), [n](const auto& e) { return e.second == n; });
    };
    while (taken(id))
        id = 0xC000u + ((id + 1) & 0x3FFFu);
    names.emplace(name, id);
    return id;
}

bool IsWindowAlive(Window* w) {
    auto& s = WindowSystemState::Get();
    return std::find(s.windows.begin(), s.windows.end(), w) != s.windows.end();
}

bool IsWindowIdAlive(uint64_t id) {
    auto& s = WindowSystemState::Get();
    return std::any_of(s.windows.begin(), s.windows.end(), [id](Window* w) { return w->Id() == id; });
}

static bool Pop(Message& out) {
    auto& s = WindowSystemState::Get();
    if (s.queue.empty()) return false;
    out = s.queue.front();
    s.queue.pop_front();
    return true;
}

bool PeekMessage(Message& out) {
    auto& s = WindowSystemState::Get();
    if (Pop(out)) return true;
    if (s.video) {
        SDL_Event e;
        std::vector<RawMessage> raw;
        while (SDL_PollEvent(&e)) {
            raw.clear();
            s.translator.Translate(e, raw);
            if (e.type == SDL_WINDOWEVENT) MoveAfterSizing(e.window);
            for (const RawMessage& r : raw) {
                Window* w = r.windowId ? s.ById(r.windowId) : s.MainTarget();
                if (r.message == WM_MOUSEMOVE) gPointer = r.lParam;
                if (w) s.queue.push_back(Message{w, r.message, r.wParam, r.lParam});
            }
        }
    }
    const auto pollHosts = s.pollHosts;
    for (WindowSystem::PollHost* host : pollHosts)
        host->OnPoll();
    if (Pop(out)) return true;
    // A window to be painted again hears of it once nothing else waits, before its timers.
    for (Window* w : s.windows)
        if (WindowSystemState::TakePaint(w)) {
            out = Message{w, WM_PAINT, 0, 0};
            return true;
        }
    // Timers fire only when nothing else waits, as low-priority messages do.
    uint32_t now = timeGetTime();
    std::vector<int> ids;
    for (Window* w : s.windows) {
        ids.clear();
        w->TakeDueTimers(now, ids);
        for (int id : ids)
            s.queue.push_back(Message{w, WM_TIMER, static_cast<uint64_t>(id), 0});
    }
    return Pop(out);
}

int64_t DispatchMessage(const Message& m) {
    if (!m.window || !IsWindowAlive(m.window) || !m.window->Proc()) return 0;
    return m.window->Proc()(m.window, m.message, m.wParam, m.lParam);
}

int64_t SendMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (!w || !w->Proc()) return 0;
    return w->Proc()(w, message, wParam, lParam);
}

void PostMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    WindowSystemState::Get().queue.push_back(Message{w, message, wParam, lParam});
}

int64_t DefWindowProc(Window* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    (void)lParam;
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 closes; every other Alt combination is swallowed.
        if (wParam == static_cast<uint64_t>(VK_F4)) SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            w->Show(SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            w->Show(SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            w->Show(SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_ERASEBKGND:
    case WM_QUERYOPEN:
        return 1;
    default:
        return 0;
    }
}

void AddPollHost(PollHost* host) {
    RemovePollHost(host);
    WindowSystemState::Get().pollHosts.push_back(host);
}

void RemovePollHost(PollHost* host) {
    auto& h = WindowSystemState::Get().pollHosts;
    h.erase(std::remove(h.begin(), h.end(), host), h.end());
}

WinRect ScreenRect() {
    SDL_DisplayMode mode;
    if (HasVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) return WinRect{0, 0, mode.w, mode.h};
    return WinRect{0, 0, 1024, 768};
}

WinRect WorkArea() {
    SDL_Rect r;
    if (HasVideo() && SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0)
        return WinRect{r.x, r.y, r.x + r.w, r.y + r.h};
    return ScreenRect();
}

WinRect VirtualScreen() {
    if (!HasVideo()) return ScreenRect();
    WinRect v = ScreenRect();
    int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        v.left = std::min(v.left, r.x);
        v.top = std::min(v.top, r.y);
        v.right = std::max(v.right, r.x + r.w);
        v.bottom = std::max(v.bottom, r.y + r.h);
    }
    return v;
}

Window* ActiveWindow() {
    if (!HasVideo()) return nullptr;
    SDL_Window* f = SDL_GetKeyboardFocus();
    if (!f) return nullptr;
    return WindowSystemState::Get().ById(SDL_GetWindowID(f));
}

void PointerInClientCoords(Window* w, int& x, int& y) {
    x = y = 0;
    if (!w || !HasVideo()) return;
    // Over its own window the pointer is where SDL's pointer events last put it. Its place on the screen
    // SDL may answer from what it kept at the last device input: a pointer warped since (by a program, a
    // remote desktop or a test tool) would be taken as still there, outside the window it is in.
    if (w->Sdl() && SDL_GetMouseFocus() == w->Sdl()) {
        SDL_GetMouseState(&x, &y);
        return;
    }
    int gx = 0, gy = 0, ox = 0, oy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    w->ClientOrigin(ox, oy);
    x = gx - ox;
    y = gy - oy;
}

bool PointerInClient(Window* w) {
    if (!w || !w->Sdl() || SDL_GetMouseFocus() != w->Sdl()) return false;
    int x = 0, y = 0;
    PointerInClientCoords(w, x, y);
    WinRect c = w->ClientRect();
    return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

bool AwaitButtonsReleased(uint32_t maxMs) {
    if (!WindowSystemState::Get().video) return true;
    const uint32_t start = SDL_GetTicks();
    while (SDL_GetGlobalMouseState(nullptr, nullptr) != 0) {
        if (SDL_GetTicks() - start >= maxMs) return false;
        SDL_Delay(5);
    }
    SDL_PumpEvents();
    return true;
}

void SetCapture(Window*) {}
void ReleaseCapture() {}

} // namespace WindowSystem

} // namespace Sorvan
