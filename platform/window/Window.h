#pragma once
#include "platform/window/WindowGeometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SDL_Window;

namespace Sorvan {

class Window;
using WindowProc = int64_t (*)(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);

// Proposed position and size of WM_WINDOWPOSCHANGING (lParam points to it).
struct WindowPos {
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// A top-level window. A message-only window (the invisible window) has no
// SDL window and only receives messages. Without a usable video driver every
// window is message-only, so the program keeps running headless.
class Window {
public:
    static Window* Create(const std::wstring& title, uint32_t exStyle, uint32_t style, int x, int y, int w,
                          int h, WindowProc proc, bool messageOnly = false);
    // Sends WM_DESTROY and frees the window; timers, queued messages and the renderer drawing into it go too.
    static void Destroy(Window* window);

    void SetUserData(void* data) { mUserData = data; }
    void* UserData() const { return mUserData; }
    WindowProc Proc() const { return mProc; }
    uint32_t Style() const { return mStyle; }
    uint32_t ExStyle() const { return mExStyle; }
    bool IsMessageOnly() const { return mSdl == nullptr; }
    SDL_Window* Sdl() const { return mSdl; }
    uint32_t SdlId() const { return mSdlId; }
    // Unique for the life of the process: a later window never takes an earlier one's id, even where it
    // takes its address.
    uint64_t Id() const { return mId; }

    // Made for OpenGL (a 3-D device can start on it).
    bool IsMadeForOpenGL() const;
    // A real window made without OpenGL while OpenGL windows are offered: made again, it would take them.
    bool MissesOpenGL() const;

    void Show(int showCommand);
    bool IsVisible() const { return mVisible; }
    bool IsMinimized() const;
    bool IsMaximized() const;
    // SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL (SW_HIDE when hidden).
    int ShowCommand() const;

    // Moves and sizes the window rectangle (frame included).
    void Move(int x, int y, int w, int h);
    WinRect WindowRect() const;
    // Client rectangle: (0, 0, client width, client height).
    WinRect ClientRect() const;
    // Top-left of the client area on the screen.
    void ClientOrigin(int& x, int& y) const;

    // Limits of the client size when the user sizes the window; 0 leaves a limit open.
    void SetClientSizeLimits(int minW, int minH, int maxW, int maxH);

    // The whole client is to be painted again: one WM_PAINT comes once no other message waits, however
    // often this is asked before it.
    void Invalidate() { mPaintPending = true; }

    void SetTitle(const std::wstring& title);
    void Raise();

    void SetTimer(int id, uint32_t intervalMs);
    void KillTimer(int id);
    // Ids of the timers due at `now`; each restarts its interval.
    void TakeDueTimers(uint32_t now, std::vector<int>& ids);

private:
    friend struct WindowSystemState;
    Window() = default;
    ~Window() = default;

    SDL_Window* mSdl = nullptr;
    uint32_t mSdlId = 0;
    uint64_t mId = 0;
    WindowProc mProc = nullptr;
    void* mUserData = nullptr;
    uint32_t mStyle = 0, mExStyle = 0;
    bool mVisible = false;
    bool mPaintPending = false;
    WinRect mRect; // for message-only windows
    struct Timer {
        uint32_t interval = 0, last = 0;
    };
    std::map<int, Timer> mTimers;
};

// The thread's message queue and the screen facts, for the main thread.
namespace WindowSystem {

// Starts the video subsystem once; false when no video driver is usable. A driver that shows nothing
// (offscreen, dummy) counts only when SDL_VIDEODRIVER names one: otherwise a start without a display
// would run unseen.
bool Init();
bool HasVideo();
// Why Init found no video, in words for the user ("DISPLAY is not set"); empty while there is video.
std::string NoVideoReason();
// Whether the video driver in use shows nothing (offscreen, dummy).
bool DriverShowsNothing();

// 3-D device windows: once asked (by the OpenGL device backend when it registers), top-level windows are
// created for OpenGL where the video driver can do it, and as before where it cannot.
void RequestOpenGLWindows(bool request);
bool OpenGLWindowsRequested();
// Whether the next top-level windows take that offer (true until said otherwise). A window made for
// OpenGL loads the GL driver, tens of MB, so an application that will start no 3-D device declines.
void WantOpenGLWindows(bool want);

// Takes the next message: posted ones first, then input, then due timers.
bool PeekMessage(Message& out);
int64_t DispatchMessage(const Message& m);
int64_t SendMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam);
void PostMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam);
// What the system does with a message the program does not handle.
int64_t DefWindowProc(Window* w, uint32_t message, uint64_t wParam, int64_t lParam);

// What is polled whenever the queue is pumped (e.g. another process's messages).
class PollHost {
public:
    virtual ~PollHost() = default;
    virtual void OnPoll() = 0;
};
// Adds the host to those polled, after the others (a host added again moves to the end); Remove takes
// it out.
void AddPollHost(PollHost* host);
void RemovePollHost(PollHost* host);

WinRect ScreenRect();
WinRect WorkArea();
WinRect VirtualScreen();

// Window with the keyboard focus, or null.
Window* ActiveWindow();
// Whether the pointer is over the window's client area.
bool PointerInClient(Window* w);
// The pointer position relative to the window's client area.
void PointerInClientCoords(Window* w, int& x, int& y);

// Mouse capture is automatic with SDL; kept so callers read as on the original system.
void SetCapture(Window* w);
void ReleaseCapture();

bool IsWindowAlive(Window* w);
// Whether the window that was given this id still exists.
bool IsWindowIdAlive(uint64_t id);

// A message number for a name, from 0xC000 up: taken from the name itself, so that another process of
// the user gets the same number for it (unless two of its names meet on one number).
uint32_t RegisterWindowMessage(const std::string& name);

// Last pointer position seen by the message pump, in the client coordinates
// of the window it was over; safe to read from any thread.
void LastPointerPosition(int& x, int& y);

} // namespace WindowSystem

} // namespace Sorvan
