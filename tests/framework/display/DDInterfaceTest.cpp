#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "platform/ddraw/DDFaults.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/StubDisplayHost.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Sorvan {
namespace {

using Test::ScopedBackend;

struct DisplaySetup {
    ScopedBackend scope;
    std::unique_ptr<DDInterface> display;
    DisplaySetup(int desktopW, int desktopH, int drawW, int drawH, int bits = 32) {
        DDFaults::Clear();
        scope.backend.mDesktopWidth = desktopW;
        scope.backend.mDesktopHeight = desktopH;
        scope.backend.mDesktopBits = bits;
        scope.backend.mClientWidth = drawW;
        scope.backend.mClientHeight = drawH;
        display = std::make_unique<DDInterface>(nullptr);
        display->mWidth = drawW;
        display->mHeight = drawH;
    }
    ~DisplaySetup() { DDFaults::Clear(); }
};

TEST(DisplayGeometry, FullScreenLetterboxAndPillarBox) {
    struct Case {
        int dw, dh, w, h;
        bool wide;
        int drawW;
        WinRect view;
        Ratio displayAspect;
    } cases[] = {
        // 5:4 desktop (clamped to 4:3): the full-height picture would be 1365 wide and lose its sides, so it
        // is fitted to the width with bars above and below.
        {1280, 1024, 800, 600, false, 800, {0, 32, 1280, 992}, {4, 3}},
        // 16:10 desktop, 4:3 picture: pillar box.
        {1920, 1200, 800, 600, false, 800, {160, 0, 1760, 1200}, {16, 10}},
        // Widescreen: the draw buffer widens to the (clamped) desktop aspect and fills the screen.
        {1920, 1080, 800, 600, true, 960, {0, 0, 1920, 1080}, {16, 10}},
        // Same aspect and size: no letterbox.
        {800, 600, 800, 600, false, 800, {0, 0, 800, 600}, {4, 3}},
    };
    for (const Case& c : cases) {
        DisplaySetup s(c.dw, c.dh, c.w, c.h);
        s.display->mIs3D = true;
        s.display->mIsWide = c.wide;
        // No 3-D device exists: the geometry is set and the application is told to switch 3-D off.
        EXPECT_EQ(s.display->Init(nullptr, false), RESULT_3D_FAIL);
        EXPECT_EQ(s.display->mWidth, c.drawW);
        EXPECT_EQ(s.display->mPresentationRect, c.view) << c.dw << "x" << c.dh;
        EXPECT_EQ(s.display->mDisplayAspect, c.displayAspect);
        EXPECT_EQ(s.display->mIsLetterbox, c.dw != c.w);
    }
}

TEST(DisplayGeometry, AspectComparisonsAndClamping) {
    EXPECT_TRUE(DDInterface::RatioLess(Ratio(5, 4), Ratio(4, 3)));
    EXPECT_FALSE(DDInterface::RatioLess(Ratio(4, 3), Ratio(4, 3)));
    EXPECT_TRUE(DDInterface::RatioGreater(Ratio(16, 9), Ratio(16, 10)));
    DDInterface d(nullptr);
    EXPECT_EQ(d.ClampAspect(Ratio(5, 4)), Ratio(4, 3));
    EXPECT_EQ(d.ClampAspect(Ratio(16, 9)), Ratio(16, 10));
    EXPECT_EQ(d.ClampAspect(Ratio(3, 2)), Ratio(3, 2));
    EXPECT_EQ(DDInterface::ResultToString(7), "RESULT_UNKNOWN");
    EXPECT_EQ(DDInterface::ResultToString(5), "RESULT_DISPCHANGE_FAIL");
}

TEST(DisplayInit, FailureCodesNameTheStep) {
    struct Case {
        bool windowed;
        const char* call;
        int skip;
        HRESULT fault;
        int code;
        const char* text;
    } cases[] = {
        {true, "DirectDrawCreateEx", 0, DDERR_GENERIC, RESULT_DD_CREATE_FAIL,
         "DirectDrawCreateEx: DSERR_GENERIC"},
        {true, "QueryInterface", 0, DDERR_GENERIC, RESULT_DD_CREATE_FAIL,
         "QueryrInterface IID_IDirectDraw: DSERR_GENERIC"},
        {true, "CreateSurface", 0, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface Windowed Primary: E_OUTOFMEMORY"},
        {true, "CreateSurface", 1, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface Windowed DrawSurface: E_OUTOFMEMORY"},
        {true, "CreateClipper", 0, DDERR_GENERIC, RESULT_FAIL, "CreateClipper Windowed: DSERR_GENERIC"},
        {true, "CreateSurface", 2, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface OldCursorArea: E_OUTOFMEMORY"},
        {true, "CreateSurface", 3, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface NewCursorArea: E_OUTOFMEMORY"},
        {false, "SetCooperativeLevel", 0, DDERR_NOEXCLUSIVEMODE, RESULT_EXCLUSIVE_FAIL,
         "SetCooperativeLevel FullScreen: DDERR_NOEXCLUSIVEMODE"},
        {false, "SetDisplayMode", 0, DDERR_INVALIDMODE, RESULT_DISPCHANGE_FAIL,
         "SetDisplayMode FullScreen: DDERR_INVALIDMODE"},
        {false, "CreateSurface", 0, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface FullScreen Primary: E_OUTOFMEMORY"},
        {false, "GetAttachedSurface", 0, DDERR_NOTFOUND, RESULT_SURFACE_FAIL,
         "GetAttachedSurface: DDERR_NOTFOUND"},
        {false, "CreateSurface", 1, DDERR_OUTOFMEMORY, RESULT_SURFACE_FAIL,
         "CreateSurface FullScreen DrawSurface: E_OUTOFMEMORY"},
        {false, "CreateClipper", 0, DDERR_GENERIC, RESULT_FAIL, "CreateClipper FullScreen: DSERR_GENERIC"},
    };
    for (const Case& c : cases) {
        DisplaySetup s(1024, 768, 320, 240);
        DDFaults::Set(c.call, c.fault, c.skip);
        EXPECT_EQ(s.display->Init(nullptr, c.windowed), c.code) << c.text;
        EXPECT_EQ(s.display->mErrorString, c.text);
        EXPECT_EQ(s.display->GetScreenImage(), nullptr);
        DDFaults::Clear();
        // A second Init starts over from what the failed one left.
        EXPECT_EQ(s.display->Init(nullptr, c.windowed), RESULT_OK) << c.text;
        EXPECT_NE(s.display->GetScreenImage(), nullptr);
    }
}

TEST(DisplayInit, WindowedOnA24BitDesktopAsksForAnotherDepth) {
    DisplaySetup s(1024, 768, 320, 240, 24);
    s.display->mErrorString = "earlier";
    EXPECT_EQ(s.display->Init(nullptr, true), RESULT_INVALID_COLORDEPTH);
    EXPECT_EQ(s.display->mErrorString, "earlier");
}

TEST(DisplayInit, RefreshRateIsKeptBetween60And100) {
    for (auto [hz, rate, period] : {std::tuple{0, 60, 16}, {50, 60, 16}, {75, 75, 13}, {144, 100, 10}}) {
        DisplaySetup s(1024, 768, 320, 240);
        s.scope.backend.mHz = hz;
        ASSERT_EQ(s.display->Init(nullptr, true), RESULT_OK);
        EXPECT_EQ(s.display->mRefreshRate, rate);
        EXPECT_EQ(s.display->mMillisecondsPerFrame, period);
    }
}

TEST(DisplayInit, SaturationAndConversionTables) {
    struct Case {
        int bits;
        size_t redSize, greenSize;
        uint32_t red255, red128, red1, green255;
        bool rgbOrder;
    } cases[] = {
        {32, 511, 511, 0xFF0000, 0x800000, 0x010000, 0xFF00, true},
        {16, 63, 127, 0xF800, 0x7800, 0x0000, 0x7E0, true},
        {15, 63, 63, 0x7C00, 0x3C00, 0x0000, 0x3E0, true},
    };
    for (const Case& c : cases) {
        DisplaySetup s(1024, 768, 64, 48, c.bits);
        ASSERT_EQ(s.display->Init(nullptr, true), RESULT_OK);
        DDInterface& d = *s.display;
        EXPECT_EQ(d.mRedAddTable.size(), c.redSize);
        EXPECT_EQ(d.mGreenAddTable.size(), c.greenSize);
        uint32_t max = static_cast<uint32_t>(c.redSize / 2);
        EXPECT_EQ(d.mRedAddTable[max - 1], max - 1);
        EXPECT_EQ(d.mRedAddTable[max], max);
        EXPECT_EQ(d.mRedAddTable[c.redSize - 1], max);
        EXPECT_EQ(d.mRedConvTable[255], c.red255);
        EXPECT_EQ(d.mRedConvTable[128], c.red128);
        EXPECT_EQ(d.mRedConvTable[1], c.red1);
        EXPECT_EQ(d.mGreenConvTable[255], c.green255);
        EXPECT_EQ(d.mRGBBits, c.bits == 32 ? 32u : 16u);
        EXPECT_EQ(gDisplayRGBOrder, c.rgbOrder);
    }
}

TEST(DisplayInit, SecondInitKeepsTheImageSet) {
    DisplaySetup s(1024, 768, 64, 48);
    ASSERT_EQ(s.display->Init(nullptr, true), RESULT_OK);
    DDImage mine(s.display.get());
    size_t n = s.display->mDDImageSet.size();
    EXPECT_TRUE(s.display->mDDImageSet.count(&mine));
    ASSERT_EQ(s.display->Init(nullptr, true), RESULT_OK);
    EXPECT_EQ(s.display->mDDImageSet.size(), n);
    EXPECT_TRUE(s.display->mDDImageSet.count(&mine));
}

// The display itself clears the interface property before it starts and tells the script it is ready
// once it is initialised, on both ways of presenting.
TEST(DisplayInit, ClearsTheInterfaceAndTellsTheScriptWhenReady) {
    struct RecordingHost : Sorvan::Test::StubDisplayHost {
        DDInterface* display = nullptr;
        std::vector<std::string> calls;
        void SetIntegerProperty(const std::string& name, int value) override {
            calls.push_back(name + "=" + std::to_string(value));
        }
        void CallScriptFunction(const std::string& name) override {
            calls.push_back(name + (display->mInitialized ? " initialised" : " not initialised"));
        }
    };
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D" : "DirectDraw");
        RecordingHost host;
        host.settings.mWidth = 200;
        host.settings.mHeight = 150;
        DisplaySetup s(200, 150, 200, 150);
        s.display = std::make_unique<DDInterface>(&host);
        host.display = s.display.get();
        s.display->mIs3D = threeD;
        // Without a 3-D device the display fails before it is ready: the script hears nothing.
        EXPECT_EQ(s.display->Init(nullptr, true), threeD ? RESULT_3D_FAIL : RESULT_OK);
        std::vector<std::string> expected = {"compat_D3DInterface=0"};
        if (!threeD) expected.push_back("DDInterfaceReady initialised");
        EXPECT_EQ(host.calls, expected);
        s.display.reset();
    }
}

// A window aspect past the widest allowed widens the window to it, centred on where its client area was.
TEST(DisplayInit, AWindowAspectPastTheClampMovesTheWindow) {
    Sorvan::Test::StubDisplayHost host;
    host.settings.mWidth = 400;
    host.settings.mHeight = 300;
    host.settings.mEnforceAspectRatio = true;
    host.settings.mWindowAspect = Ratio(2, 1); // clamped to 16:10
    DisplaySetup s(1280, 1024, 400, 300);
    s.display = std::make_unique<DDInterface>(&host);
    Window* window =
        Window::Create(L"game", 0, WS_CAPTION, 300, 200, 408, 334, &WindowSystem::DefWindowProc, true);
    int ox = 0, oy = 0;
    window->ClientOrigin(ox, oy);
    ASSERT_EQ(s.display->Init(window, true), RESULT_OK);
    EXPECT_EQ(s.display->mDisplayWidth, 600);
    // The client area 600 x 300 starts 100 pixels left of the old one, at the same height.
    WinRect expected = AdjustWindowRect(WinRect{ox - 100, oy, ox + 500, oy + 300}, WS_CAPTION);
    EXPECT_EQ(window->WindowRect(), expected);
    s.display.reset();
    Window::Destroy(window);
}

// ---- presenting and the cursor ----

// An opaque 32-bit fill of 255 writes 254.
constexpr uint32_t kBlue = 0xFF0000FE;

struct Screen : ::testing::Test {
    std::unique_ptr<DisplaySetup> s;
    std::unique_ptr<MemoryImage> cursor;
    void Start(bool windowed) {
        s = std::make_unique<DisplaySetup>(200, 150, 200, 150);
        ASSERT_EQ(s->display->Init(nullptr, windowed), RESULT_OK);
        DDImage* screen = s->display->GetScreenImage();
        screen->FillRect(Rect(0, 0, 200, 150), Color(0, 0, 255), 0);
        cursor = std::make_unique<MemoryImage>();
        std::vector<uint32_t> px(4 * 4, 0xFFFF0000);
        px[0] = 0; // a transparent corner shows the picture under it
        cursor->SetBits(px.data(), 4, 4);
    }
    uint32_t Shown(int x, int y) { return s->scope.backend.Shown(x, y); }
};

TEST_F(Screen, RedrawPresentsTheScreenImage) {
    Start(true);
    EXPECT_TRUE(s->display->Redraw(nullptr));
    EXPECT_EQ(s->scope.backend.mShownW, 200);
    EXPECT_EQ(Shown(10, 10), kBlue);
    // A failing blit to the primary names the step.
    DDFaults::Set("Blt", DDERR_SURFACELOST);
    EXPECT_FALSE(s->display->Redraw(nullptr));
    EXPECT_EQ(s->display->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
}

TEST_F(Screen, AClientOfNoSizeFailsItsSurfaceAndKeepsTheView) {
    Start(true);
    s->display->WindowResize(0, 0);
    EXPECT_EQ(s->display->mErrorString, "CreateSurface Windowed DrawSurface: DDERR_INVALIDPARAMS");
    EXPECT_EQ(s->display->mResizeSurfaces[0], nullptr);
    EXPECT_EQ(s->display->mPresentationRect, (WinRect{0, 0, 200, 150}));
    EXPECT_TRUE(s->display->Redraw(nullptr));
}

// A client so narrow that the fitted picture has no row shows nothing and fails nothing; the picture
// comes back whole once the client is large enough again.
TEST_F(Screen, AClientTooSmallForOneRowOfThePicturePresentsNothingAndFailsNothing) {
    Start(true);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 150}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        s->display->WindowResize(w, h);
        EXPECT_TRUE(s->display->Redraw(nullptr));
        EXPECT_EQ(s->display->mErrorString, "");
    }
    s->display->WindowResize(200, 150);
    EXPECT_TRUE(s->display->Redraw(nullptr));
    EXPECT_EQ(Shown(10, 10), kBlue);
}

TEST_F(Screen, FullScreenFlipsTheBackBuffer) {
    Start(false);
    EXPECT_EQ(s->scope.backend.mModeW, 200);
    EXPECT_EQ(s->scope.backend.mModeBits, 16);
    EXPECT_TRUE(s->display->Redraw(nullptr));
    EXPECT_EQ(Shown(5, 5), 0xFF0000FFu); // 5-bit blue 31 widens to 255
    DDFaults::Set("Flip", DDERR_SURFACELOST);
    EXPECT_FALSE(s->display->Redraw(nullptr));
    EXPECT_EQ(s->display->mErrorString, "Redraw FullScreen Flip (2): DDERR_SURFACELOST");
}

// The flip waits for the vertical blank unless the application says it need not (a display without an
// application does not). The wait shows by taking the fault planted on it.
TEST(FullScreenFlip, WaitsForTheBlankOnlyWhenTheApplicationAsks) {
    struct Case {
        bool hasApp, noVSync, waited;
    };
    for (Case c : {Case{false, true, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << "app " << c.hasApp << " no-vsync " << c.noVSync);
        Sorvan::Test::StubDisplayHost host;
        host.settings.mWidth = 200;
        host.settings.mHeight = 150;
        host.settings.mNoVSyncFlip = c.noVSync;
        DisplaySetup s(200, 150, 200, 150);
        if (c.hasApp) s.display = std::make_unique<DDInterface>(&host);
        ASSERT_EQ(s.display->Init(nullptr, false), RESULT_OK);
        DDFaults::Set("WaitForVerticalBlank", DDERR_SURFACELOST);
        EXPECT_TRUE(s.display->Redraw(nullptr));
        EXPECT_EQ(DDFaults::Check("WaitForVerticalBlank") == DD_OK, c.waited);
        s.display.reset();
    }
}

TEST_F(Screen, CursorIsDrawnCentredAndTheDrawSurfaceStaysClean) {
    Start(true);
    DDInterface& d = *s->display;
    EXPECT_TRUE(d.SetCursorImage(cursor.get()));
    EXPECT_FALSE(d.SetCursorImage(cursor.get()));
    d.mNextCursorX = 50;
    d.mNextCursorY = 60;
    ASSERT_TRUE(d.Redraw(nullptr));
    // Area (18, 28)-(82, 92); the 4 x 4 image sits at offset 30: pixels 48..51, 58..61.
    EXPECT_EQ(Shown(48, 58), kBlue); // transparent corner
    EXPECT_EQ(Shown(49, 58), 0xFFFF0000u);
    EXPECT_EQ(Shown(51, 61), 0xFFFF0000u);
    EXPECT_EQ(Shown(52, 61), kBlue);
    EXPECT_EQ(Shown(47, 59), kBlue);
    EXPECT_TRUE(d.mCursorShown);
    // The picture itself holds no cursor.
    uint32_t* bits = d.GetScreenImage()->GetBits();
    EXPECT_EQ(bits[59 * 200 + 49], 0xFF0000FEu);
}

TEST_F(Screen, CursorMovesOnThePrimaryBetweenFrames) {
    Start(true);
    DDInterface& d = *s->display;
    d.SetCursorImage(cursor.get());
    d.mNextCursorX = 50;
    d.mNextCursorY = 60;
    ASSERT_TRUE(d.Redraw(nullptr));
    int presents = s->scope.backend.mPresents;
    // A move of two pixels: the areas overlap.
    d.SetCursorPos(52, 61);
    EXPECT_GT(s->scope.backend.mPresents, presents);
    EXPECT_EQ(Shown(49, 58), kBlue); // old place restored
    EXPECT_EQ(Shown(50, 58), kBlue);
    EXPECT_EQ(Shown(50, 59), kBlue); // new transparent corner shows the picture, not the old cursor
    EXPECT_EQ(Shown(51, 59), 0xFFFF0000u);
    EXPECT_EQ(Shown(53, 62), 0xFFFF0000u);
    EXPECT_EQ(Shown(54, 62), kBlue);
    // A far move: no overlap.
    d.SetCursorPos(150, 100);
    EXPECT_EQ(Shown(51, 59), kBlue);
    EXPECT_EQ(Shown(149, 98), 0xFFFF0000u);
    EXPECT_EQ(d.mDrawnCursorX, 150);
    // Nothing of the cursor was left in the picture.
    ASSERT_TRUE(d.Redraw(nullptr));
    EXPECT_EQ(Shown(51, 59), kBlue);
    EXPECT_EQ(Shown(149, 98), 0xFFFF0000u);
}

TEST_F(Screen, CursorNearTheEdgeIsClipped) {
    Start(true);
    DDInterface& d = *s->display;
    d.SetCursorImage(cursor.get());
    d.mNextCursorX = 1;
    d.mNextCursorY = 1;
    ASSERT_TRUE(d.Redraw(nullptr));
    // The image would sit at (-1, -1)..(2, 2): only its visible part is drawn.
    EXPECT_EQ(Shown(0, 0), 0xFFFF0000u);
    EXPECT_EQ(Shown(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Shown(3, 3), kBlue);
    d.SetCursorPos(199, 149);
    EXPECT_EQ(Shown(0, 0), kBlue);
    EXPECT_EQ(Shown(198, 148), 0xFFFF0000u);
}

// A background save that fails is tried once more with the area cut to the primary surface, not to the
// surface the cursor goes to: from a 100 x 100 surface, an area reaching past it fails both times and the
// cursor is not shown.
TEST(CursorSave, TheRetryIsCutToThePrimary) {
    DisplaySetup s(200, 150, 200, 150);
    DDInterface& d = *s.display;
    ASSERT_EQ(d.Init(nullptr, true), RESULT_OK);
    DDSurfaceDescription desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = desc.height = 100;
    DDSurface* small = nullptr;
    ASSERT_EQ(d.CreateSurface(desc, &small), DD_OK);
    MemoryImage cursor;
    std::vector<uint32_t> px(4 * 4, 0xFFFF0000);
    cursor.SetBits(px.data(), 4, 4);
    d.SetCursorImage(&cursor);
    d.mDrawnCursorX = 90;
    d.mDrawnCursorY = 90;
    d.DrawCursor(small, false);
    EXPECT_FALSE(d.mCursorShown);
    // Inside the small surface the save succeeds at once.
    d.mDrawnCursorX = d.mDrawnCursorY = 40;
    d.DrawCursor(small, false);
    EXPECT_TRUE(d.mCursorShown);
    EXPECT_EQ(d.mCursorRect, (WinRect{8, 8, 72, 72}));
    small->Release();
}

// The cursor thread moves the cursor while the main thread presents; both take the display's lock.
TEST_F(Screen, CursorThreadAndRedrawShareTheLock) {
    Start(true);
    DDInterface& d = *s->display;
    d.SetCursorImage(cursor.get());
    std::atomic<bool> stop{false};
    std::thread mover([&] {
        for (int i = 0; !stop; ++i)
            d.SetCursorPos(20 + i % 150, 20 + (i * 7) % 100);
    });
    for (int f = 0; f < 200; ++f) {
        ScopedLock l(d.mCritSect);
        d.GetScreenImage()->FillRect(Rect(0, 0, 200, 150), Color(0, 0, 255), 0);
        d.Redraw(nullptr);
    }
    stop = true;
    mover.join();
    ASSERT_TRUE(d.Redraw(nullptr));
    int red = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            red += Shown(x, y) == 0xFFFF0000u;
    EXPECT_EQ(red, 15); // exactly one cursor on the screen
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

TEST_F(Screen, FullScreenCursorMovesWithoutTrails) {
    Start(false);
    DDInterface& d = *s->display;
    d.SetCursorImage(cursor.get());
    d.mNextCursorX = 50;
    d.mNextCursorY = 60;
    ASSERT_TRUE(d.Redraw(nullptr));
    EXPECT_EQ(Shown(49, 58), 0xFFFF0000u);
    d.SetCursorPos(120, 90);
    EXPECT_EQ(Shown(49, 58), 0xFF0000FFu);
    EXPECT_EQ(Shown(119, 88), 0xFFFF0000u);
    int red = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            red += Shown(x, y) == 0xFFFF0000u;
    EXPECT_EQ(red, 15);
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// Moves in every direction, overlapping and not: after each one the screen shows the picture everywhere
// but under exactly one cursor, at the new place. A background of small coloured cells shows any part of
// the saved background put back at the wrong offset.
TEST(CursorMoves, LeaveOneCursorOverAnIntactPicture) {
    DisplaySetup s(1024, 768, 200, 150);
    DDInterface& d = *s.display;
    ASSERT_EQ(d.Init(nullptr, true), RESULT_OK);
    for (int cy = 0; cy < 150; cy += 5)
        for (int cx = 0; cx < 200; cx += 3)
            d.GetScreenImage()->FillRect(Rect(cx, cy, 3, 5), Color(cx % 256, (cy * 3) % 256, (cx + cy) % 200),
                                         0);
    ASSERT_TRUE(d.Redraw(nullptr));
    std::vector<uint32_t> picture(200 * 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            picture[y * 200 + x] = s.scope.backend.Shown(x, y);
    MemoryImage cursor;
    std::vector<uint32_t> px(16 * 16, 0xFFFFFF00);
    px[0] = 0; // a transparent corner
    cursor.SetBits(px.data(), 16, 16);
    d.SetCursorImage(&cursor);
    d.mNextCursorX = 100, d.mNextCursorY = 75;
    ASSERT_TRUE(d.Redraw(nullptr));
    // Each target's step from the one before: (2, 1), (14, -20), (-20, 14), (-3, -3), (40, 0), (0, -50), then
    // far apart, (63, -63) and (-63, 63) (the areas just touch).
    const int targets[][2] = {{102, 76}, {116, 56}, {96, 70},  {93, 67}, {133, 67},
                              {133, 17}, {40, 120}, {103, 57}, {40, 120}};
    for (const auto& t : targets) {
        const int x = t[0], y = t[1];
        d.SetCursorPos(x, y);
        int wrong = 0, cursorPixels = 0;
        for (int py = 0; py < 150; ++py) {
            for (int pxl = 0; pxl < 200; ++pxl) {
                int cx = pxl - (x - 8), cy = py - (y - 8);
                bool underCursor = cx >= 0 && cy >= 0 && cx < 16 && cy < 16 && (cx || cy);
                uint32_t shown = s.scope.backend.Shown(pxl, py);
                cursorPixels += underCursor;
                wrong += shown != (underCursor ? 0xFFFFFF00u : picture[py * 200 + pxl]);
            }
        }
        EXPECT_EQ(cursorPixels, 255) << "cursor at " << x << "," << y;
        EXPECT_EQ(wrong, 0) << "cursor at " << x << "," << y;
    }
}

} // namespace
} // namespace Sorvan
