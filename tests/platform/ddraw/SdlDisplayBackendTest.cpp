// The pointer over a window shown through the SDL backend reaches the program in the coordinates of a
// full-screen mode's picture while one stands, in the window's own otherwise, whatever other windows
// showed before.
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

// A window sized anew after its picture was shown (as a window manager may): its primary surface is its
// client area and takes the client's new size, black, at the next blit, and the window shows it one to one,
// so the pointer is the window's own. Fitting the picture into the new client is the display's work alone.
TEST_F(SdlBackendPointer, AResizedWindowsPrimaryFollowsItsClient) {
    Window* window = MakeWindow(80, 60);
    Shown shown = Show(window);
    ASSERT_NE(shown.primary, nullptr);
    DDSurfaceDescription d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.width = 8;
    d.height = 8;
    DDSurface* red = nullptr;
    ASSERT_EQ(shown.dd->CreateSurface(d, &red), DD_OK);
    DDBltFx fx;
    fx.fillColor = 0xFF0000;
    ASSERT_EQ(red->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    const struct { int width, height; } clients[] = {{120, 60}, {40, 50}, {80, 60}};
    for (const auto& c : clients) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SDL_SetWindowSize(window->Sdl(), c.width, c.height);
        // A square at the client's bottom-right corner lands there, on a black rest.
        DDRect corner{c.width - 8, c.height - 8, c.width, c.height};
        ASSERT_EQ(shown.primary->Blt(&corner, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(shown.primary->Width(), c.width);
        EXPECT_EQ(shown.primary->Height(), c.height);
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(backend.ReadBack(window, w, h, pixels));
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        EXPECT_EQ(pixels[static_cast<size_t>(h - 8) * w + (w - 8)], 0xFFFF0000u);
        EXPECT_EQ(pixels[static_cast<size_t>(h - 1) * w + (w - 1)], 0xFFFF0000u);
        EXPECT_EQ(pixels[static_cast<size_t>(h - 9) * w + (w - 9)], 0xFF000000u);
        EXPECT_EQ(At(window, c.width / 2, c.height / 2), (Point{c.width / 2, c.height / 2}));
        EXPECT_EQ(At(window, c.width - 1, 1), (Point{c.width - 1, 1}));
    }
    red->Release();
    shown.Release();
}

} // namespace
} // namespace Sorvan::Test
