// sorvan-test-resting-pointer: test code, not part of the program. Puts up a 400 x 300 window of ours at
// the screen's corner and warps the pointer to 300, 200 in it (through a connection of its own to the X
// server, as another program or a test tool would), then sizes the window under the resting
// pointer: to 360 x 270 (the pointer still inside) and to 240 x 180 (the pointer outside). Prints whether
// the pointer is found in the client once it rests ("rests: in the client" or "rests: not in the
// client"), and after each size the pointer moves the window was told of after its WM_SIZE and the same
// finding ("sized W x H: move X,Y, in the client", "no move" where none came). Ends with 0, 1 when a step
// does not come about, 2 without a display.
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>
// Last: Xlib's macros and its own Window type stay out of the headers above.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Sorvan;

constexpr int kRestX = 300, kRestY = 200;
constexpr uint32_t kWaitMs = 5000, kSettleMs = 300;

// Takes the messages for a while; true once `done` held for one.
template <typename Done> bool Pump(uint32_t ms, std::vector<Message>& seen, Done done) {
    const uint32_t start = SDL_GetTicks();
    bool met = false;
    while (SDL_GetTicks() - start < ms && !met) {
        Message m;
        while (WindowSystem::PeekMessage(m)) {
            seen.push_back(m);
            met = met || done(m);
        }
        SDL_Delay(5);
    }
    return met;
}

} // namespace

int main() {
    if (!WindowSystem::Init()) {
        std::fprintf(stderr, "sorvan-test-resting-pointer: no display: %s\n",
                     WindowSystem::NoVideoReason().c_str());
        return 2;
    }
    Sorvan::Window* window = Sorvan::Window::Create(L"RestingPointer", 0, WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                                    300, &WindowSystem::DefWindowProc);
    if (!window || !window->Sdl()) return 2;
    Display* other = XOpenDisplay(nullptr);
    if (!other) return 2;
    // The pointer starts outside the window, and is asked about there, as a program asks all the time.
    std::vector<Message> seen;
    Pump(kSettleMs, seen, [](const Message&) { return false; });
    int startX = 0, startY = 0;
    WindowSystem::PointerInClientCoords(window, startX, startY);
    std::printf("starts: %s\n", startX < 400 && startY < 300 ? "in the window" : "outside the window");
    // The pointer comes to rest in the window once the window is there to take it.
    bool resting = false;
    for (const uint32_t start = SDL_GetTicks(); !resting && SDL_GetTicks() - start < kWaitMs;) {
        XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, kRestX, kRestY);
        XFlush(other);
        resting = Pump(100, seen, [&](const Message& m) {
            return m.message == WM_MOUSEMOVE && m.window == window && LowWordSigned(m.lParam) == kRestX &&
                   HighWordSigned(m.lParam) == kRestY && SDL_GetMouseFocus() == window->Sdl();
        });
    }
    if (!resting) {
        std::fprintf(stderr, "sorvan-test-resting-pointer: the pointer did not come to rest in the window\n");
        return 1;
    }
    Pump(kSettleMs, seen, [](const Message&) { return false; });
    auto where = [&] {
        return WindowSystem::PointerInClient(window) ? "in the client" : "not in the client";
    };
    std::printf("rests: %s\n", where());
    const int sizes[][2] = {{360, 270}, {240, 180}};
    for (const auto& size : sizes) {
        const int64_t wanted = MakeLParam(size[0], size[1]);
        SDL_SetWindowSize(window->Sdl(), size[0], size[1]);
        seen.clear();
        if (!Pump(kWaitMs, seen,
                  [&](const Message& m) { return m.message == WM_SIZE && m.lParam == wanted; })) {
            std::fprintf(stderr, "sorvan-test-resting-pointer: no WM_SIZE for %d x %d\n", size[0], size[1]);
            return 1;
        }
        Pump(kSettleMs, seen, [](const Message&) { return false; });
        std::string moves;
        bool sized = false;
        for (const Message& m : seen) {
            sized = sized || (m.message == WM_SIZE && m.lParam == wanted);
            if (sized && m.window == window && m.message == WM_MOUSEMOVE)
                moves += " move " + std::to_string(LowWordSigned(m.lParam)) + "," +
                         std::to_string(HighWordSigned(m.lParam));
        }
        std::printf("sized %d x %d:%s, %s\n", size[0], size[1], moves.empty() ? " no move" : moves.c_str(),
                    where());
    }
    Sorvan::Window::Destroy(window);
    XCloseDisplay(other);
    return 0;
}
