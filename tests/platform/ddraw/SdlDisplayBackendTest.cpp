// The pointer over a window shown through the SDL backend reaches the program in the coordinates of the
// picture shown there, whatever the window's size and whatever other windows showed before.
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "tests/support/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

struct Point {
    int x = -1, y = -1;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << p.x << "," << p.y;
}

class SdlBackendPointer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WindowSystem::Init());
        previous = GetDisplayBackend();
        SetDisplayBackend(&backend);
    }
    void TearDown() override {
        for (Window* w : windows)
            Window::Destroy(w);
        SetDisplayBackend(previous);
    }
    Window* MakeWindow(int w, int h) {
        windows.push_back(Window::Create(L"picture", 0, WS_POPUP, 0, 0, w, h, &WindowSystem::DefWindowProc));
        return windows.back();
    }
    // What a display holds while it shows a picture in the window: a DirectDraw object (in a mode when
    // asked) and its primary surface, shown once.
    struct Shown {
        DirectDraw* dd = nullptr;
        DDSurface* primary = nullptr;
        void ReleasePrimary() {
            if (primary) primary->Release();
            primary = nullptr;
        }
        void Release() {
            ReleasePrimary();
            if (dd) dd->Release();
            dd = nullptr;
        }
    };
    Shown Show(Window* window, int modeW = 0, int modeH = 0) {
        Shown s;
        EXPECT_EQ(DirectDraw::Create(&s.dd, true), DD_OK);
        const bool full = modeW > 0;
        EXPECT_EQ(s.dd->SetCooperativeLevel(window, full ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL),
                  DD_OK);
        if (full) {
            EXPECT_EQ(s.dd->SetDisplayMode(modeW, modeH, 32), DD_OK);
        }
        DDSurfaceDescription d;
        d.flags = DDSD_CAPS;
        d.caps = DDSCAPS_PRIMARYSURFACE;
        EXPECT_EQ(s.dd->CreateSurface(d, &s.primary), DD_OK);
        if (s.primary) backend.Present(window, *s.primary);
        return s;
    }
    static Point At(Window* window, int x, int y) {
        Point p;
        EXPECT_TRUE(PointerMessageAt(window, x, y, p.x, p.y));
        return p;
    }

    SdlDisplayBackend backend{true};
    DisplayBackend* previous = nullptr;
    std::vector<Window*> windows;
};

// Full screen: a 400 x 300 mode on an 800 x 600 screen takes the pointer at half its place; the mode
// given back, the window takes it as it is.
TEST_F(SdlBackendPointer, AModeMapsThePointerUntilItIsGivenBack) {
    Window* screen = MakeWindow(800, 600);
    Shown full = Show(screen, 400, 300);
    EXPECT_EQ(At(screen, 400, 300), (Point{200, 150}));
    EXPECT_EQ(At(screen, 798, 2), (Point{399, 1}));
    full.ReleasePrimary();
    EXPECT_EQ(At(screen, 400, 300), (Point{200, 150})) << "the mode still stands";
    ASSERT_EQ(full.dd->SetCooperativeLevel(screen, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(At(screen, 400, 300), (Point{400, 300})) << "a 3-D device shows the window next";
    full.Release();
}

// The next window (a switch to a window) shows its own picture: the gone window's mode is nothing to it.
TEST_F(SdlBackendPointer, AModeStaysWithItsWindow) {
    Window* screen = MakeWindow(800, 600);
    Shown full = Show(screen, 400, 300);
    Window::Destroy(screen);
    windows.clear();
    Window* window = MakeWindow(640, 480);
    Shown windowed = Show(window);
    EXPECT_EQ(At(window, 320, 240), (Point{320, 240}));
    full.Release();
    windowed.Release();
}

// A window sized anew after its picture was shown (as a window manager may) shows the picture scaled, and
// the pointer follows the picture; once the picture is gone (a 3-D device shows the window next) the
// pointer is the window's again.
TEST_F(SdlBackendPointer, AResizedWindowMapsThePointerToItsPicture) {
    Window* window = MakeWindow(800, 600);
    Shown shown = Show(window);
    EXPECT_EQ(At(window, 400, 300), (Point{400, 300}));
    SDL_SetWindowSize(window->Sdl(), 400, 300);
    EXPECT_EQ(At(window, 200, 150), (Point{400, 300}));
    EXPECT_EQ(At(window, 399, 1), (Point{798, 2}));
    shown.ReleasePrimary();
    EXPECT_EQ(At(window, 200, 150), (Point{200, 150}));
    shown.Release();
}

// A picture shown again in the same window (2-D after a 3-D device there), even where only a part of it
// changed, maps the pointer again.
TEST_F(SdlBackendPointer, APictureShownAgainInPartMapsThePointerAgain) {
    Window* window = MakeWindow(800, 600);
    Shown first = Show(window);
    first.Release();
    Shown again;
    ASSERT_EQ(DirectDraw::Create(&again.dd, true), DD_OK);
    ASSERT_EQ(again.dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSurfaceDescription d;
    d.flags = DDSD_CAPS;
    d.caps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(again.dd->CreateSurface(d, &again.primary), DD_OK);
    backend.PresentChanged(window, *again.primary, DDRect{0, 0, 8, 8});
    SDL_SetWindowSize(window->Sdl(), 400, 300);
    EXPECT_EQ(At(window, 200, 150), (Point{400, 300}));
    again.Release();
}

} // namespace
} // namespace Sorvan::Test
