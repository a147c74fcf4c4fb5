// The pointer across screen-mode switches: the application with its real display, real windows on the
// headless video driver shown through the SDL backend, and recording 3-D devices. Seeded random runs of
// switches (Alt+Enter, a "Window" button, the options' full screen, 3-D on and off, the mode applied
// again), window resizes and focus changes, with clicks between them: every click at window point P
// reaches the widgets at the game point under P, and the display gets the pointer in the coordinates it
// draws its cursor in (the primary surface's in 2-D, the window's under a 3-D device).
#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/ButtonWidget.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"
#include "tests/support/RecordingD3DInterface.h"
#include "tests/support/SdlBlockReuse.h"
#include "tests/support/SdlInput.h"
#include "tests/support/TestApp.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace Sorvan::Test {
namespace {

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << p.x << "," << p.y;
}

// Switches to a window when pressed, as the game's "Window" button in full screen does.
class WindowButton : public ButtonListener {
public:
    explicit WindowButton(SorvanAppBase* app) : mApp(app) {}
    void ButtonDepress(int) override { mApp->SwitchScreenMode(true, mApp->Is3DAccelerated(), false); }
    SorvanAppBase* mApp;
};

class ScreenModePointer : public AppTest {
protected:
    ScreenModePointer() {
        fakes.makeDisplay = [](SorvanAppBase* app) { return new DDInterface(app); };
        previous = GetDisplayBackend();
        SetDisplayBackend(&backend);
    }
    ~ScreenModePointer() override { SetDisplayBackend(previous); }

    // Game points for window points of the app's window, in the two steps the picture is shown in: in
    // 2-D the primary surface fills the window (SDL scales the picture and the pointer with it), and the
    // game's picture lands in the display's view rectangle of the primary; under a 3-D device the view
    // rectangle lies in the window itself.
    struct Axis {
        int window = 1, shown = 1, viewAt = 0, view = 1, game = 1;
        // The shown picture's pixel under window pixel w; false on the edge of two (where the scaling's
        // rounding could decide either way).
        bool Shown(int w, int& s) const {
            s = w * shown / window;
            return shown == window || (w * shown) % window != 0;
        }
        bool Game(int w, int& g) const {
            int s = 0;
            if (!Shown(w, s)) return false;
            g = s - viewAt < 0 ? -1 : (s - viewAt) * game / view;
            return true;
        }
        // A window pixel over game pixel g.
        bool Window(int g, int& w) const {
            for (w = 0; w < window; ++w) {
                int at = 0;
                if (Game(w, at) && at == g) return true;
            }
            return false;
        }
    };
    struct Mapping {
        Axis x, y;
        bool Game(Point p, Point& g) const { return x.Game(p.x, g.x) && y.Game(p.y, g.y); }
        bool Window(Point g, Point& p) const { return x.Window(g.x, p.x) && y.Window(g.y, p.y); }
        Point Shown(Point p) const {
            Point s;
            x.Shown(p.x, s.x);
            y.Shown(p.y, s.y);
            return s;
        }
    };
    Mapping Current(SorvanAppBase& app) {
        const WinRect c = app.mHWnd->ClientRect();
        const DDInterface* d = app.mDDInterface;
        const DDSurface* primary = d->mDevicePresents ? nullptr : d->mPrimarySurface;
        const WinRect& v = d->mPresentationRect;
        return Mapping{
            Axis{c.Width(), primary ? primary->Width() : c.Width(), v.left, v.Width(), app.mWidth},
            Axis{c.Height(), primary ? primary->Height() : c.Height(), v.top, v.Height(), app.mHeight}};
    }

    static void Pump(SorvanAppBase& app) {
        Message m;
        while (WindowSystem::PeekMessage(m))
            WindowSystem::DispatchMessage(m);
        while (app.ProcessDeferredMessage()) {
        }
    }

    static void PushAltEnter(Window* w) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = w->SdlId();
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SDLK_RETURN;
            e.key.keysym.scancode = SDL_SCANCODE_RETURN;
            e.key.keysym.mod = KMOD_LALT;
            SDL_PushEvent(&e);
        }
    }
    static void PushFocus(Window* w, bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = w->SdlId();
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    }
    static void PushClick(Window* w, Point p) {
        PushPointerMove(w, p.x, p.y);
        PushLeftButton(w, p.x, p.y, true);
        PushLeftButton(w, p.x, p.y, false);
    }
    std::vector<Point> ClicksSeen(size_t from) {
        std::vector<Point> out;
        std::vector<std::string> downs = log.With("MouseDown ");
        for (size_t i = from; i < downs.size(); ++i) {
            Point p;
            int code = 0;
            if (std::sscanf(downs[i].c_str(), "MouseDown %d %d %d", &p.x, &p.y, &code) == 3) out.push_back(p);
        }
        return out;
    }
    // Waits in real time for the cursor thread to hand the display the pointer (the test's clock stands).
    static bool CursorAt(DDInterface* d, Point want, Point& got) {
        for (int i = 0; i < 2000; ++i) {
            {
                ScopedLock lock(d->mCritSect);
                got = Point{d->mCursorX, d->mCursorY};
            }
            if (got == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    SdlBlockReuse reuse; // a window made after another sits at the gone one's address
    SdlDisplayBackend backend{true};
    DisplayBackend* previous = nullptr;
    InstallRecordingD3D d3d{log};
};

TEST_F(ScreenModePointer, ClicksLandUnderThePointerThroughRandomSwitches) {
    auto app = MakeApp();
    app->Initialize();
    ASSERT_NE(app->mHWnd, nullptr);
    ASSERT_FALSE(app->mHWnd->IsMessageOnly()) << "real windows on the headless video driver";
    WindowButton listener(app.get());
    ButtonWidget button(1, &listener);
    const Point buttonAt{app->mWidth - 30, 10};
    button.Resize(app->mWidth - 60, 0, 60, 24);
    app->mWidgetManager->AddWidget(&button);
    app->StartCursorThread();

    enum Action { kAltEnter, kWindowButton, kOptionsFullScreen, kThreeD, kReapply, kResize, kFocus, kNone };
    const char* const names[] = {
        "Alt+Enter", "Window button", "options' full screen", "3-D on/off", "mode applied again", "resize",
        "focus",     "nothing"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::ostringstream trail;
        for (int step = 0; step < 30; ++step) {
            const Action action = static_cast<Action>(pick(8));
            trail << " " << names[action] << (app->mIsWindowed ? " (window," : " (full screen,")
                  << (app->Is3DAccelerated() ? " 3-D)" : " 2-D)");
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ":" +
                         trail.str());
            // What switches before the clicks of this step.
            switch (action) {
            case kOptionsFullScreen:
                app->SwitchScreenMode(false, app->Is3DAccelerated(), false);
                break;
            case kThreeD:
                app->Set3DAcceleration(!app->Is3DAccelerated(), true);
                break;
            case kReapply:
                app->ReapplyScreenMode();
                break;
            case kResize:
                if (app->mIsWindowed && !app->Is3DAccelerated()) {
                    const int scale[] = {4, 5, 6};
                    const int k = scale[pick(3)];
                    SDL_SetWindowSize(app->mHWnd->Sdl(), app->mWidth * k / 4, app->mHeight * k / 4);
                }
                break;
            case kFocus:
                PushFocus(app->mHWnd, false);
                PushFocus(app->mHWnd, true);
                break;
            default:
                break;
            }
            Pump(*app);
            ASSERT_TRUE(app->mDDInterface->Redraw(nullptr)) << "a frame is shown before the clicks";

            Window* window = app->mHWnd;
            const Mapping before = Current(*app);
            auto randomClick = [&](const Mapping& mapping, Point& p, Point& g) {
                do {
                    g = Point{pick(app->mWidth), pick(app->mHeight)};
                } while ((g.x >= app->mWidth - 60 && g.y < 24) || !mapping.Window(g, p));
            };
            // Clicks, then perhaps a switch the input itself asks for, then clicks queued behind it.
            std::vector<Point> wanted, queuedBehind;
            Point p, g;
            for (int i = 1 + pick(3); i > 0; --i) {
                randomClick(before, p, g);
                PushClick(window, p);
                wanted.push_back(g);
            }
            if (action == kAltEnter) PushAltEnter(window);
            if (action == kWindowButton && !app->mIsWindowed) {
                ASSERT_TRUE(before.Window(buttonAt, p));
                PushClick(window, p);
                wanted.push_back(buttonAt);
            }
            if (action == kAltEnter || action == kWindowButton)
                for (int i = pick(3); i > 0; --i) {
                    randomClick(before, p, g);
                    PushClick(window, p);
                    queuedBehind.push_back(g);
                }
            const size_t seen = log.With("MouseDown ").size();
            Pump(*app);
            const std::vector<Point> got = ClicksSeen(seen);
            ASSERT_GE(got.size(), wanted.size());
            for (size_t i = 0; i < wanted.size(); ++i)
                ASSERT_EQ(got[i], wanted[i]) << "click " << i;
            // A click queued behind a switch lands where it was made, or nowhere.
            size_t next = 0;
            for (size_t i = wanted.size(); i < got.size(); ++i) {
                while (next < queuedBehind.size() && !(queuedBehind[next] == got[i]))
                    ++next;
                ASSERT_LT(next, queuedBehind.size()) << "click at " << got[i] << " nobody made there";
                ++next;
            }

            // The pointer moved over the window now shown: the cursor thread hands it to the display.
            ASSERT_TRUE(app->mDDInterface->Redraw(nullptr));
            const Mapping now = Current(*app);
            randomClick(now, p, g);
            PushPointerMove(app->mHWnd, p.x, p.y);
            Pump(*app);
            const Point cursorWanted = now.Shown(p);
            clock.Advance(100); // no present is due soon: the cursor thread moves the cursor at once
            Point cursor;
            EXPECT_TRUE(CursorAt(app->mDDInterface, cursorWanted, cursor))
                << "pointer at " << p << ", display's cursor at " << cursor << ", wanted " << cursorWanted;
            PushClick(app->mHWnd, p);
            const size_t last = log.With("MouseDown ").size();
            Pump(*app);
            ASSERT_EQ(ClicksSeen(last), std::vector<Point>{g}) << "a click at " << p;
        }
    }
    app->mWidgetManager->RemoveWidget(&button);
    app->Shutdown();
}

// A resizable window sized to other clients than the picture's: the display fits the whole picture into
// the client once (one factor, centred between black bars), in 2-D and 3-D, and a click at a client point
// reaches the widgets at the picture point the shown pixel there belongs to.
TEST_F(ScreenModePointer, AResizedWindowShowsThePictureFittedOnceAndClicksLandOnIt) {
    auto app = MakeApp();
    app->mAllowResize = true;
    app->Initialize();
    ASSERT_NE(app->mHWnd, nullptr);
    ASSERT_FALSE(app->mHWnd->IsMessageOnly()) << "real windows on the headless video driver";
    if (app->Is3DAccelerated()) app->Set3DAcceleration(false, true);
    ASSERT_TRUE(app->mIsWindowed);
    const int pw = app->mWidth, ph = app->mHeight;
    // The picture's quarters: red, green / blue, white.
    const uint32_t quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    auto quarterOf = [&](int x, int y) { return quarters[(x < pw / 2 ? 0 : 1) + (y < ph / 2 ? 0 : 2)]; };
    // Clients no larger than the picture: on the headless driver's small screen the window may not grow.
    const struct {
        int width, height;
    } clients[] = {
        {pw, ph * 4 / 5},         // lower: bars left and right
        {pw * 4 / 5, ph},         // narrower: bars above and below
        {pw * 3 / 4, ph * 3 / 4}, // smaller, the picture's shape
        {pw, ph},                 // back to the picture's own size
    };
    for (bool threeD : {false, true}) {
        if (threeD) app->Set3DAcceleration(true, true);
        ASSERT_EQ(app->Is3DAccelerated(), threeD);
        for (const auto& c : clients) {
            SCOPED_TRACE(testing::Message() << (threeD ? "3-D " : "2-D ") << c.width << " x " << c.height);
            Window* window = app->mHWnd;
            SDL_SetWindowSize(window->Sdl(), c.width, c.height);
            // What the window manager tells of the new size (the headless driver tells nothing).
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = window->SdlId();
            e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
            e.window.data1 = c.width;
            e.window.data2 = c.height;
            SDL_PushEvent(&e);
            Pump(*app);
            DDInterface* d = app->mDDInterface;
            const WinRect v = FitPictureInClient(pw, ph, c.width, c.height);
            // The picture point under client point p, through the view.
            auto pictureAt = [&](Point p) {
                return Point{(p.x - v.left) * pw / v.Width(), (p.y - v.top) * ph / v.Height()};
            };
            ASSERT_EQ(d->mPresentationRect, v);
            {
                Graphics g(d->GetScreenImage());
                for (int q = 0; q < 4; ++q) {
                    g.SetColor(Color(static_cast<int>((quarters[q] >> 16) & 0xFF),
                                     static_cast<int>((quarters[q] >> 8) & 0xFF),
                                     static_cast<int>(quarters[q] & 0xFF)));
                    g.FillRect(q % 2 ? pw / 2 : 0, q / 2 ? ph / 2 : 0, pw - pw / 2, ph - ph / 2);
                }
            }
            log.Clear();
            ASSERT_TRUE(d->Redraw(nullptr));
            if (threeD) {
                // The picture is scaled once: into the back buffer's corner at the view's size, shown there
                // one to one, or (a larger window) copied unscaled and stretched by the present alone.
                const bool larger = v.Width() > pw || v.Height() > ph;
                const WinRect shown = larger ? WinRect{0, 0, pw, ph} : WinRect{0, 0, v.Width(), v.Height()};
                auto rect = [](const WinRect& r) {
                    std::ostringstream o;
                    o << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
                    return o.str();
                };
                auto area = [](const WinRect& r) {
                    std::ostringstream o;
                    o << "(" << r.left << "," << r.top << "," << r.Width() << "," << r.Height() << ")";
                    return o.str();
                };
                EXPECT_EQ(log.With("StretchRect"),
                          std::vector<std::string>{"StretchRect screen " + area(WinRect{0, 0, pw, ph}) +
                                                   " -> " + area(shown)});
                EXPECT_EQ(log.With("Present"),
                          std::vector<std::string>{"Present " + rect(shown) + " " + rect(v)});
            } else {
                // The primary surface is the client, shown one to one (the backend's own tests); the
                // headless driver's window keeps the framebuffer it was made with, so it is read here.
                const DDSurface* primary = d->mPrimarySurface;
                ASSERT_NE(primary, nullptr);
                const int w = primary->Width(), h = primary->Height();
                ASSERT_EQ(w, c.width);
                ASSERT_EQ(h, c.height);
                // The picture's colours, as the surfaces' format keeps them (within a step of a channel).
                auto at = [&](int x, int y) {
                    const uint32_t c = primary->ReadARGB(x, y);
                    for (uint32_t q : quarters) {
                        bool near = true;
                        for (int shift : {16, 8, 0})
                            near = near && std::abs(static_cast<int>((c >> shift) & 0xFF) -
                                                    static_cast<int>((q >> shift) & 0xFF)) <= 2;
                        if (near) return q;
                    }
                    return c;
                };
                // The picture's corners are the view's, pixel for pixel; the bars are black.
                EXPECT_EQ(at(v.left, v.top), quarters[0]);
                EXPECT_EQ(at(v.right - 1, v.top), quarters[1]);
                EXPECT_EQ(at(v.left, v.bottom - 1), quarters[2]);
                EXPECT_EQ(at(v.right - 1, v.bottom - 1), quarters[3]);
                if (v.left > 0) {
                    EXPECT_EQ(at(v.left - 1, h / 2), 0xFF000000u);
                    EXPECT_EQ(at(v.right, h / 2), 0xFF000000u);
                    EXPECT_EQ(at(0, 0), 0xFF000000u);
                }
                if (v.top > 0) {
                    EXPECT_EQ(at(w / 2, v.top - 1), 0xFF000000u);
                    EXPECT_EQ(at(w / 2, v.bottom), 0xFF000000u);
                    EXPECT_EQ(at(w - 1, h - 1), 0xFF000000u);
                }
                // Clicks at the view's corners and inside each quarter reach the picture point whose
                // quarter the pixel shown there belongs to.
                const Point clicks[] = {{v.left, v.top},
                                        {v.right - 1, v.bottom - 1},
                                        {v.left + v.Width() / 4, v.top + v.Height() / 4},
                                        {v.left + v.Width() * 3 / 4, v.top + v.Height() / 4},
                                        {v.left + v.Width() / 4, v.top + v.Height() * 3 / 4},
                                        {v.left + v.Width() * 3 / 4 + 1, v.top + v.Height() * 3 / 4 + 1}};
                for (const Point& p : clicks) {
                    const size_t seen = log.With("MouseDown ").size();
                    PushClick(window, p);
                    Pump(*app);
                    const std::vector<Point> got = ClicksSeen(seen);
                    ASSERT_EQ(got.size(), 1u) << "a click at " << p;
                    EXPECT_EQ(got[0], pictureAt(p)) << "a click at " << p;
                    EXPECT_EQ(at(p.x, p.y), quarterOf(got[0].x, got[0].y)) << "a click at " << p;
                }
            }
            if (threeD) {
                // The device shows the view in the client's own points: a click there reaches the same
                // picture point as in 2-D.
                const Point p{v.left + v.Width() / 3, v.top + v.Height() / 5};
                const size_t seen = log.With("MouseDown ").size();
                PushClick(window, p);
                Pump(*app);
                const std::vector<Point> want{pictureAt(p)};
                EXPECT_EQ(ClicksSeen(seen), want);
            }
        }
    }
    app->Shutdown();
}

} // namespace
} // namespace Sorvan::Test
