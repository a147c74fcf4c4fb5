#include "framework/display/D3DInterface.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/RecordingD3DInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan {
namespace {

using Test::CallLog;
using Test::D3DChoices;
using Test::InstallRecordingD3D;
using Test::ScopedBackend;
using Strings = std::vector<std::string>;

// A display that wants 3-D, with recording devices offered and a screen in memory.
struct DeviceDisplay {
    CallLog log;
    ScopedBackend scope;
    InstallRecordingD3D d3d{log};
    std::unique_ptr<DDInterface> display;

    DeviceDisplay(int desktopW, int desktopH, int drawW, int drawH, int clientW = 0, int clientH = 0) {
        scope.backend.mDesktopWidth = desktopW;
        scope.backend.mDesktopHeight = desktopH;
        scope.backend.mClientWidth = clientW ? clientW : drawW;
        scope.backend.mClientHeight = clientH ? clientH : drawH;
        display = std::make_unique<DDInterface>(nullptr);
        display->mWidth = drawW;
        display->mHeight = drawH;
        display->mIs3D = true;
    }
    int Init(bool windowed) { return display->Init(nullptr, windowed); }
    D3DChoices& Device() { return display->mIsD3D8 ? d3d.d3d8 : d3d.d3d9; }
};

// ---- choosing the device ----

TEST(D3DDisplayInit, DirectX9FirstThenDirectX8ElseCode7) {
    struct Case {
        const char* name;
        bool allow9, offer9, ok9;
        int code9;
        bool offer8, ok8;
        int code8;
        int result;
        int version; // the device that runs, 0 for none
        Strings calls;
    } cases[] = {
        {"9 starts", true, true, true, 0, true, true, 0, RESULT_OK, 9, {"Create D3D9", "Init D3D9"}},
        {"9 fails, 8 starts",
         true,
         true,
         false,
         0,
         true,
         true,
         0,
         RESULT_OK,
         8,
         {"Create D3D9", "Init D3D9", "~D3D9", "Create D3D8", "Init D3D8"}},
        {"9 not allowed", false, true, true, 0, true, true, 0, RESULT_OK, 8, {"Create D3D8", "Init D3D8"}},
        {"no 9 device", true, false, true, 0, true, true, 0, RESULT_OK, 8, {"Create D3D8", "Init D3D8"}},
        {"9's own code ends the search",
         true,
         true,
         false,
         8,
         true,
         true,
         0,
         8,
         0,
         {"Create D3D9", "Init D3D9", "~D3D9"}},
        {"8's own code",
         true,
         true,
         false,
         0,
         true,
         false,
         8,
         8,
         0,
         {"Create D3D9", "Init D3D9", "~D3D9", "Create D3D8", "Init D3D8", "~D3D8"}},
        {"both fail",
         true,
         true,
         false,
         0,
         true,
         false,
         0,
         RESULT_3D_FAIL,
         0,
         {"Create D3D9", "Init D3D9", "~D3D9", "Create D3D8", "Init D3D8", "~D3D8"}},
        {"no device at all", true, false, true, 0, false, true, 0, RESULT_3D_FAIL, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceDisplay s(1024, 768, 320, 240);
        s.display->mAllowD3D9 = c.allow9;
        s.d3d.offer9 = c.offer9;
        s.d3d.offer8 = c.offer8;
        s.d3d.d3d9.initOk = c.ok9;
        s.d3d.d3d9.initCode = c.code9;
        s.d3d.d3d8.initOk = c.ok8;
        s.d3d.d3d8.initCode = c.code8;
        EXPECT_EQ(s.Init(true), c.result);
        EXPECT_EQ(s.log.Entries(), c.calls);
        DDInterface& d = *s.display;
        EXPECT_EQ(d.mInitialized, c.version != 0);
        EXPECT_EQ(d.mIsD3D9, c.version == 9);
        EXPECT_EQ(d.mIsD3D8, c.version == 8);
        EXPECT_EQ(d.Is3DMode(), c.version != 0);
        EXPECT_EQ(d.mD3DInterface != nullptr, c.version != 0);
        GraphicsHost* host = d.GetGraphicsHost();
        EXPECT_EQ(host->Get3DDevice(), static_cast<RenderDevice3D*>(d.mD3DInterface));
        EXPECT_EQ(host->Is3DAccelerated(), c.version != 0);
        if (!c.version) continue;
        // Device mode: DirectDraw is gone, the device's screen image and refresh rate are the display's.
        EXPECT_FALSE(d.HasDirectDraw());
        EXPECT_EQ(d.mPrimarySurface, nullptr);
        EXPECT_EQ(d.mDrawSurface, nullptr);
        EXPECT_EQ(d.SurfaceKind(), c.version);
        ASSERT_NE(d.GetScreenImage(), nullptr);
        EXPECT_EQ(d.GetScreenImage()->mWidth, 320);
        EXPECT_EQ(d.mRefreshRate, 75);
        EXPECT_EQ(d.mMillisecondsPerFrame, 13);
    }
}

TEST(D3DDisplayInit, DeviceRefreshRateIsKeptBetween60And100) {
    for (auto [hz, rate] : {std::pair{0, 60}, {59, 60}, {100, 100}, {120, 100}}) {
        DeviceDisplay s(1024, 768, 320, 240);
        s.d3d.d3d9.refreshRate = hz;
        ASSERT_EQ(s.Init(true), RESULT_OK);
        EXPECT_EQ(s.display->mRefreshRate, rate) << hz;
        EXPECT_EQ(s.display->mMillisecondsPerFrame, 1000 / rate);
    }
}

// Additive software drawing on display images reads the clamp tables in device mode as well.
TEST(D3DDisplayInit, DeviceModeBuildsTheClampTables) {
    DeviceDisplay s(1024, 768, 320, 240);
    ASSERT_EQ(s.Init(true), RESULT_OK);
    ASSERT_NE(s.display->SaturationTable(0), nullptr);
    EXPECT_EQ(s.display->mRedAddTable.size(), 511u);
    EXPECT_EQ(s.display->mRedAddTable[300], 255u);
    EXPECT_EQ(s.display->mRGBBits, 32u);
}

// A full-screen device that runs another mode than the display asked places the picture in that mode.
TEST(D3DDisplayInit, FullScreenDeviceSizeRecomputesTheGeometry) {
    struct Case {
        const char* name;
        int deviceW, deviceH;
        bool wide, windowed;
        int displayW, displayH, drawW;
        WinRect view;
        bool letterbox;
    } cases[] = {
        {"same size as asked", 0, 0, false, false, 1024, 768, 800, {0, 0, 1024, 768}, true},
        // 5:4 is clamped to 4:3; the full-height picture would lose its sides, so it is fitted to the width.
        {"5:4 mode", 1280, 1024, false, false, 1280, 1024, 800, {0, 32, 1280, 992}, true},
        {"16:10 mode, pillar box", 1920, 1200, false, false, 1920, 1200, 800, {160, 0, 1760, 1200}, true},
        // 16:9 clamped to 16:10: the draw buffer widens to 600 x 8 / 5.
        {"16:9 mode, widescreen", 1920, 1080, true, false, 1920, 1080, 960, {0, 0, 1920, 1080}, true},
        {"windowed ignores the device size", 1280, 1024, false, true, 800, 600, 800, {0, 0, 800, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceDisplay s(1024, 768, 800, 600);
        s.display->mIsWide = c.wide;
        s.d3d.d3d9.displayWidth = c.deviceW;
        s.d3d.d3d9.displayHeight = c.deviceH;
        ASSERT_EQ(s.Init(c.windowed), RESULT_OK);
        DDInterface& d = *s.display;
        EXPECT_EQ(d.mDisplayWidth, c.displayW);
        EXPECT_EQ(d.mDisplayHeight, c.displayH);
        EXPECT_EQ(d.mWidth, c.drawW);
        EXPECT_EQ(d.mPresentationRect, c.view);
        EXPECT_EQ(d.mIsLetterbox, c.letterbox);
    }
}

TEST(D3DDisplayInit, CreateSurfaceMakesDeviceRenderTargets) {
    struct Case {
        const char* name;
        uint32_t flags, caps;
        bool nullOut, targetsOk;
        HRESULT result;
        Strings calls;
    } cases[] = {
        {"no height", DDSD_CAPS | DDSD_WIDTH, 0, false, true, DDERR_INVALIDCAPS, {}},
        {"no width", DDSD_HEIGHT, 0, false, true, DDERR_INVALIDCAPS, {}},
        {"no out pointer", DDSD_WIDTH | DDSD_HEIGHT, 0, true, true, E_INVALIDARG, {}},
        {"video memory",
         DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
         DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY,
         false,
         true,
         S_OK,
         {"CreateRenderTargetImage 64x32 rt"}},
        {"system memory",
         DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
         DDSCAPS_SYSTEMMEMORY,
         false,
         true,
         S_OK,
         {"CreateRenderTargetImage 64x32"}},
        {"caps not carried",
         DDSD_WIDTH | DDSD_HEIGHT,
         DDSCAPS_VIDEOMEMORY,
         false,
         true,
         S_OK,
         {"CreateRenderTargetImage 64x32"}},
        {"device refuses",
         DDSD_WIDTH | DDSD_HEIGHT,
         0,
         false,
         false,
         E_FAIL,
         {"CreateRenderTargetImage 64x32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceDisplay s(1024, 768, 320, 240);
        ASSERT_EQ(s.Init(true), RESULT_OK);
        s.log.Clear();
        s.d3d.d3d9.createTargetsOk = c.targetsOk;
        gDisplayRGBOrder = false;
        DDSurfaceDescription desc;
        desc.flags = c.flags;
        desc.caps = c.caps;
        desc.width = 64;
        desc.height = 32;
        D3DResource* out = nullptr;
        EXPECT_EQ(s.display->CreateDeviceSurface(desc, c.nullOut ? nullptr : &out), c.result);
        EXPECT_EQ(s.log.Entries(), c.calls);
        EXPECT_EQ(out != nullptr, c.result == S_OK);
        EXPECT_EQ(gDisplayRGBOrder, !c.calls.empty());
        if (out) {
            EXPECT_EQ(out->Width(), 64);
            EXPECT_EQ(out->Height(), 32);
            out->Release();
        }
    }
}

// ---- images and 3-D objects across Inits ----

TEST(D3DDisplayObjects, SecondInitKeepsImagesAndObjectsAndStartsANewDevice) {
    DeviceDisplay s(1024, 768, 320, 240);
    ASSERT_EQ(s.Init(true), RESULT_OK);
    DDImage mine(s.display.get());
    D3DObject* ship = s.display->CreateD3DObject("ship.obj");
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->mName, "ship.obj");
    EXPECT_NE(ship->mFrame, nullptr);
    DDImage* firstScreen = s.display->GetScreenImage();
    EXPECT_TRUE(s.display->mDDImageSet.count(firstScreen));
    s.log.Clear();

    ASSERT_EQ(s.Init(true), RESULT_OK);
    // The old screen image goes, the device cleans up and is deleted, a new one starts.
    EXPECT_EQ(s.log.Entries(), (Strings{"Cleanup", "Flush 2", "~D3D9", "Create D3D9", "Init D3D9"}));
    EXPECT_TRUE(s.display->mDDImageSet.count(&mine));
    EXPECT_EQ(s.display->m3DObjectSet, std::set<D3DObject*>{ship});
    EXPECT_EQ(ship->mName, "ship.obj");
}

struct CountingListener : D3DObjectListener {
    std::vector<D3DObject*> destroyed;
    void OnObjectDestroyed(D3DObject* o) override { destroyed.push_back(o); }
};

TEST(D3DDisplayObjects, CreateD3DObjectLoadsOnTheDeviceOnly) {
    struct Case {
        const char* name;
        bool is3D, loadOk;
        bool returned, loaded;
        Strings calls;
    } cases[] = {
        {"no device: unloaded", false, true, true, false, {}},
        {"device loads it", true, true, true, true, {"LoadObject gem.obj"}},
        {"failed load: null and forgotten", true, false, false, false, {"LoadObject gem.obj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceDisplay s(1024, 768, 320, 240);
        s.display->mIs3D = c.is3D;
        s.d3d.d3d9.loadOk = c.loadOk;
        ASSERT_EQ(s.Init(true), RESULT_OK);
        s.log.Clear();
        D3DObject* o = s.display->CreateD3DObject("gem.obj");
        EXPECT_EQ(o != nullptr, c.returned);
        EXPECT_EQ(s.log.Entries(), c.calls);
        EXPECT_EQ(s.display->m3DObjectSet.size(), c.returned ? 1u : 0u);
        if (!o) continue;
        EXPECT_EQ(o->mFrame != nullptr, c.loaded);
        EXPECT_EQ(o->mName, "gem.obj");
    }
}

TEST(D3DDisplayObjects, DeleteAllD3DObjectsEmptiesTheSetAndTellsTheListeners) {
    DeviceDisplay s(1024, 768, 320, 240);
    ASSERT_EQ(s.Init(true), RESULT_OK);
    CountingListener listener;
    D3DObject* a = s.display->CreateD3DObject("a");
    D3DObject* b = s.display->CreateD3DObject("b");
    a->SetListener(&listener);
    b->SetListener(&listener);
    auto* own = new D3DObject(s.display.get()); // made directly: in the set as well
    EXPECT_EQ(s.display->m3DObjectSet.size(), 3u);
    delete own;
    EXPECT_EQ(s.display->m3DObjectSet.size(), 2u);
    s.display->DeleteAllD3DObjects();
    EXPECT_TRUE(s.display->m3DObjectSet.empty());
    EXPECT_EQ(listener.destroyed.size(), 2u);
}

// Teardown: the device cleans up with the surfaces, the objects go, then the device itself.
TEST(D3DDisplayObjects, TeardownDeletesTheObjectsBeforeTheDevice) {
    struct Listener : D3DObjectListener {
        CallLog* log = nullptr;
        void OnObjectDestroyed(D3DObject* o) override { log->Add("destroyed " + o->mName); }
    } listener;
    DeviceDisplay s(1024, 768, 320, 240);
    listener.log = &s.log;
    ASSERT_EQ(s.Init(true), RESULT_OK);
    s.display->CreateD3DObject("a")->SetListener(&listener);
    s.log.Clear();
    EXPECT_TRUE(D3DDeviceExists);
    s.display.reset();
    EXPECT_FALSE(D3DDeviceExists);
    EXPECT_EQ(s.log.Entries(), (Strings{"Cleanup", "Flush 2", "destroyed a", "~D3D9"}));
}

TEST(D3DDisplayObjects, ImageTexturesAndShadeOverrideGoToTheDevice) {
    DeviceDisplay s(1024, 768, 320, 240);
    MemoryImage image;
    s.display->RemoveImageTextures(&image); // no device yet: nothing to tell
    ASSERT_EQ(s.Init(true), RESULT_OK);
    s.log.Clear();
    s.display->RemoveImageTextures(&image);
    s.display->RemoveImageTextures(nullptr);
    EXPECT_EQ(s.log.Entries(), Strings{"RemoveImageTextures"});
    s.display->SetShadeOverride(7);
    EXPECT_EQ(s.display->mShadeOverride, 7);
    s.display->SetShadeOverride(0);
    EXPECT_EQ(s.display->mShadeOverride, 0);
}

// Without a device wrapper a display image keeps its pixels in memory and still draws in software.
TEST(D3DDisplayObjects, DisplayImagesKeepTheirPixelsInDeviceMode) {
    DeviceDisplay s(1024, 768, 320, 240);
    ASSERT_EQ(s.Init(true), RESULT_OK);
    EXPECT_EQ(s.display->CreateSurfaceWrapper(9), nullptr);
    EXPECT_EQ(s.display->CreateSurfaceWrapper(8), nullptr);
    DDImage image(s.display.get());
    std::vector<uint32_t> px(8 * 4, 0xFF102030);
    image.SetBits(px.data(), 8, 4);
    EXPECT_FALSE(image.GenerateSurface());
    EXPECT_FALSE(image.LockSurface());
    image.FillRect(Rect(2, 1, 3, 2), Color(255, 0, 0), 0);
    image.PurgeBits();
    const uint32_t* bits = image.GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFF102030u);
    EXPECT_EQ(bits[1 * 8 + 2], 0xFFFF0000u);
    EXPECT_EQ(bits[2 * 8 + 4], 0xFFFF0000u);
    EXPECT_EQ(bits[2 * 8 + 5], 0xFF102030u);
    EXPECT_EQ(bits[3 * 8 + 2], 0xFF102030u);
}

// ---- presenting ----

struct DevicePresent : ::testing::Test {
    std::unique_ptr<DeviceDisplay> s;
    MemoryImage cursor;

    void Start(int drawW, int drawH, int clientW, int clientH, bool windowed = true, int desktopW = 1024,
               int desktopH = 768) {
        s.reset(); // one installed backend and device maker at a time
        s = std::make_unique<DeviceDisplay>(desktopW, desktopH, drawW, drawH, clientW, clientH);
        ASSERT_EQ(s->Init(windowed), RESULT_OK);
        std::vector<uint32_t> px(4 * 4, 0xFFFFFFFF);
        cursor.SetBits(px.data(), 4, 4);
    }
    Strings Calls() { return s->log.Entries(); }
};

TEST_F(DevicePresent, ObjectNotLoadedOrDeviceErrorShowsNoFrame) {
    Start(320, 240, 320, 240);
    DDInterface& d = *s->display;
    auto* waiting = new D3DObject(&d); // not loaded by the device
    s->log.Clear();
    EXPECT_FALSE(d.Redraw(nullptr));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(d.mPresenting);
    EXPECT_TRUE(d.mIs3D);
    delete waiting;

    LastD3DError = "DrawPrimitive: D3DERR_DRIVERINTERNALERROR";
    EXPECT_FALSE(d.Redraw(nullptr));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(d.mPresenting);
    EXPECT_FALSE(d.mIs3D); // the application's next check starts the display without 3-D
}

// An object whose load failed (its reload after a new device, say) is drawn without, not waited for.
TEST_F(DevicePresent, AnObjectThatFailedToLoadDoesNotHoldFramesBack) {
    Start(320, 240, 320, 240);
    DDInterface& d = *s->display;
    auto* failed = new D3DObject(&d);
    failed->mName = "gone.p3d";
    s->d3d.d3d9.loadOk = false;
    EXPECT_FALSE(d.mD3DInterface->LoadObject(failed));
    EXPECT_TRUE(failed->mLoadFailed);
    EXPECT_EQ(failed->mFrame, nullptr);
    EXPECT_TRUE(d.Redraw(nullptr));
    EXPECT_TRUE(d.mIs3D);
    delete failed;
}

TEST_F(DevicePresent, SameSizeWindowCopiesAndPresents) {
    Start(320, 240, 320, 240);
    s->log.Clear();
    EXPECT_TRUE(s->display->Redraw(nullptr));
    EXPECT_EQ(Calls(),
              (Strings{"Flush 2", "SetRenderTarget back", "StretchRect screen (0,0,320,240) -> (0,0,320,240)",
                       "Flush 2", "Present (0,0,320,240) (0,0,320,240)", "SetRenderTarget screen"}));
    EXPECT_FALSE(s->display->mPresenting);
    s->d3d.d3d9.presentOk = false;
    EXPECT_FALSE(s->display->Redraw(nullptr));
}

TEST_F(DevicePresent, DirtyRectangleUnlessLetterboxed) {
    WinRect dirty{10, 20, 50, 60};
    Start(320, 240, 320, 240);
    s->log.Clear();
    EXPECT_TRUE(s->display->Redraw(&dirty));
    EXPECT_EQ(s->log.With("StretchRect"), Strings{"StretchRect screen (10,20,40,40) -> (10,20,40,40)"});
    EXPECT_EQ(s->log.With("Present"), Strings{"Present (10,20,50,60) (10,20,50,60)"});

    // Full screen 16:10 picture on a 4:3 desktop: letterbox, the whole picture goes to the view rectangle.
    Start(640, 400, 1024, 768, false);
    ASSERT_TRUE(s->display->mIsLetterbox);
    s->log.Clear();
    EXPECT_TRUE(s->display->Redraw(&dirty));
    EXPECT_EQ(Calls(), (Strings{"Flush 2", "SetRenderTarget back", "ClearColor 0,0,0,0",
                                "StretchRect screen (0,0,640,400) -> (0,64,1024,640)", "Flush 2",
                                "Present (0,0,640,400) (0,64,1024,704)", "SetRenderTarget screen"}));
}

TEST_F(DevicePresent, FullScreenClearsOnlyForABarredPicture) {
    struct Case {
        const char* name;
        int drawW, drawH;
        bool wide;
        bool clears;
    } cases[] = {
        {"picture of the desktop's size", 1024, 768, false, false},
        {"scaled 4:3 picture", 640, 480, false, true},
        {"letterbox", 640, 400, false, true},
        {"widescreen fills the screen", 640, 400, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.reset();
        s = std::make_unique<DeviceDisplay>(1024, 768, c.drawW, c.drawH, 1024, 768);
        s->display->mIsWide = c.wide;
        ASSERT_EQ(s->Init(false), RESULT_OK);
        s->log.Clear();
        EXPECT_TRUE(s->display->Redraw(nullptr));
        EXPECT_EQ(s->log.Count("ClearColor 0,0,0,0"), c.clears ? 1 : 0);
        Strings calls = Calls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[2].rfind(c.clears ? "ClearColor" : "StretchRect", 0), 0u);
    }
}

// A window larger than the picture, of its shape: unscaled copy, the present stretches, the cursor is scaled
// back so it lands under the mouse. (Another shape gets bars:
// AWindowOfAnotherShapeShowsThePictureFittedOnce.)
TEST_F(DevicePresent, LargerWindowPresentStretchesAndCursorIsScaledBack) {
    struct Case {
        int clientW, clientH;
        int cursorX, cursorY; // where the image's top-left corner is drawn
    } cases[] = {
        {640, 480, 48, 43}, // both factors 2: (100, 90) -> (50, 45)
        {960, 720, 31, 28}, // factor 3: (100, 90) -> (33, 30)
        {480, 360, 64, 58}, // 1.5: (100, 90) -> (66, 60)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientW);
        Start(320, 240, c.clientW, c.clientH);
        DDInterface& d = *s->display;
        EXPECT_EQ(d.mPresentationRect, (WinRect{0, 0, c.clientW, c.clientH}));
        d.SetCursorImage(&cursor);
        d.mNextCursorX = 100;
        d.mNextCursorY = 90;
        s->log.Clear();
        EXPECT_TRUE(d.Redraw(nullptr));
        std::string clip = "clip(0,0," + std::to_string(c.clientW) + "," + std::to_string(c.clientH) + ")";
        EXPECT_EQ(Calls(), (Strings{"Flush 2", "SetRenderTarget back",
                                    "StretchRect screen (0,0,320,240) -> (0,0,320,240)",
                                    "BltF " + std::to_string(c.cursorX) + "," + std::to_string(c.cursorY) +
                                        " (0,0,4,4) " + clip + " color 255,255,255,255 mode 0",
                                    "Flush 2",
                                    "Present (0,0,320,240) (0,0," + std::to_string(c.clientW) + "," +
                                        std::to_string(c.clientH) + ")",
                                    "SetRenderTarget screen"}));
        // The drawn position is the mouse's again after the frame.
        EXPECT_EQ(d.mDrawnCursorX, 100);
        EXPECT_EQ(d.mDrawnCursorY, 90);
    }
}

// A window of another shape than the picture's: the whole picture fitted between black bars, scaled once,
// and the cursor drawn where the back buffer holds the picture under the mouse.
TEST_F(DevicePresent, AWindowOfAnotherShapeShowsThePictureFittedOnce) {
    struct Case {
        int clientW, clientH;
        WinRect view;
        Strings present;
        const char* cursor; // the cursor image's top-left corner for a mouse at the view's centre
    } cases[] = {
        {1000,
         600,
         {100, 0, 900, 600},
         {"StretchRect screen (0,0,800,600) -> (0,0,800,600)", "Present (0,0,800,600) (100,0,900,600)"},
         "BltF 398,298 "},
        {400,
         400,
         {0, 50, 400, 350},
         {"StretchRect screen (0,0,800,600) -> (0,0,400,300)", "Present (0,0,400,300) (0,50,400,350)"},
         "BltF 198,148 "},
        {2000,
         1000,
         {333, 0, 1666, 1000},
         {"StretchRect screen (0,0,800,600) -> (0,0,800,600)", "Present (0,0,800,600) (333,0,1666,1000)"},
         "BltF 397,298 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clientW);
        Start(800, 600, c.clientW, c.clientH, true, 2560, 1600);
        DDInterface& d = *s->display;
        EXPECT_EQ(d.mPresentationRect, c.view);
        d.SetCursorImage(&cursor);
        d.mNextCursorX = (c.view.left + c.view.right) / 2;
        d.mNextCursorY = (c.view.top + c.view.bottom) / 2;
        s->log.Clear();
        EXPECT_TRUE(d.Redraw(nullptr));
        Strings present = s->log.With("StretchRect");
        for (const std::string& p : s->log.With("Present"))
            present.push_back(p);
        EXPECT_EQ(present, c.present);
        const Strings cursors = s->log.With("BltF");
        ASSERT_EQ(cursors.size(), 1u);
        EXPECT_EQ(cursors[0].rfind(c.cursor, 0), 0u) << cursors[0];
    }
}

TEST_F(DevicePresent, CursorIsDrawnOnlyInAnOpenScene) {
    Start(320, 240, 320, 240);
    DDInterface& d = *s->display;
    d.SetCursorImage(&cursor);
    d.mNextCursorX = 40;
    d.mNextCursorY = 50;
    s->d3d.d3d9.inScene = false;
    s->log.Clear();
    EXPECT_TRUE(d.Redraw(nullptr));
    EXPECT_TRUE(s->log.With("BltF").empty());
    s->d3d.d3d9.inScene = true;
    EXPECT_TRUE(d.Redraw(nullptr));
    EXPECT_EQ(s->log.With("BltF"),
              Strings{"BltF 38,48 (0,0,4,4) clip(0,0,320,240) color 255,255,255,255 mode 0"});
}

// A much smaller window: half-size render targets while the picture is more than twice the window's height;
// the picture, scaled once into the back buffer's corner, is presented there one to one.
TEST_F(DevicePresent, SmallWindowsGetAChainOfHalfSizeTargets) {
    struct Case {
        const char* name;
        int clientW, clientH;
        bool supported;
        Strings made, present;
    } cases[] = {
        {"quarter height",
         200,
         150,
         true,
         {"CreateRenderTargetImage 400x300 rt"},
         {"Flush 2", "SetRenderTarget rt1", "StretchRect screen (0,0,800,600) -> (0,0,400,300)",
          "SetRenderTarget back", "StretchRect rt1 (0,0,400,300) -> (0,0,200,150)", "Flush 2",
          "Present (0,0,200,150) (0,0,200,150)", "SetRenderTarget screen"}},
        {"eighth height",
         100,
         75,
         true,
         {"CreateRenderTargetImage 400x300 rt", "CreateRenderTargetImage 200x150 rt"},
         {"Flush 2", "SetRenderTarget rt1", "StretchRect screen (0,0,800,600) -> (0,0,400,300)",
          "SetRenderTarget rt2", "StretchRect rt1 (0,0,400,300) -> (0,0,200,150)", "SetRenderTarget back",
          "StretchRect rt2 (0,0,200,150) -> (0,0,100,75)", "Flush 2", "Present (0,0,100,75) (0,0,100,75)",
          "SetRenderTarget screen"}},
        {"at most three",
         40,
         30,
         true,
         {"CreateRenderTargetImage 400x300 rt", "CreateRenderTargetImage 200x150 rt",
          "CreateRenderTargetImage 100x75 rt"},
         {"Flush 2", "SetRenderTarget rt1", "StretchRect screen (0,0,800,600) -> (0,0,400,300)",
          "SetRenderTarget rt2", "StretchRect rt1 (0,0,400,300) -> (0,0,200,150)", "SetRenderTarget rt3",
          "StretchRect rt2 (0,0,200,150) -> (0,0,100,75)", "SetRenderTarget back",
          "StretchRect rt3 (0,0,100,75) -> (0,0,40,30)", "Flush 2", "Present (0,0,40,30) (0,0,40,30)",
          "SetRenderTarget screen"}},
        {"half height: no target",
         400,
         300,
         true,
         {},
         {"Flush 2", "SetRenderTarget back", "StretchRect screen (0,0,800,600) -> (0,0,400,300)", "Flush 2",
          "Present (0,0,400,300) (0,0,400,300)", "SetRenderTarget screen"}},
        {"no render targets",
         100,
         75,
         false,
         {},
         {"Flush 2", "SetRenderTarget back", "StretchRect screen (0,0,800,600) -> (0,0,100,75)", "Flush 2",
          "Present (0,0,100,75) (0,0,100,75)", "SetRenderTarget screen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.reset();
        s = std::make_unique<DeviceDisplay>(1024, 768, 800, 600, c.clientW, c.clientH);
        s->d3d.d3d9.supportsRenderTargets = c.supported;
        ASSERT_EQ(s->Init(true), RESULT_OK); // Init resizes to the client size
        EXPECT_EQ(s->log.With("CreateRenderTargetImage"), c.made);
        // A device that presents needs no extra surface of the window's size.
        for (DDSurface* surface : s->display->mResizeSurfaces)
            EXPECT_EQ(surface, nullptr);
        s->log.Clear();
        EXPECT_TRUE(s->display->Redraw(nullptr));
        EXPECT_EQ(Calls(), c.present);
    }
}

TEST_F(DevicePresent, ResizingBackToThePictureSizeDropsTheTargets) {
    Start(800, 600, 100, 75);
    DDInterface& d = *s->display;
    ASSERT_NE(d.mResizeTargets[1], nullptr);
    d.WindowResize(800, 600);
    for (D3DResource* t : d.mResizeTargets)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(d.mPresentationRect, (WinRect{0, 0, 800, 600}));
    // A failing target ends the resize with the step named; the view keeps its old value.
    s->d3d.d3d9.createTargetsOk = false;
    d.WindowResize(200, 150);
    EXPECT_EQ(d.mErrorString, "CreateSurface Windowed DrawSurface: DSERR_GENERIC");
    EXPECT_EQ(d.mPresentationRect, (WinRect{0, 0, 800, 600}));
}

TEST_F(DevicePresent, AClientOfNoSizeGetsTheTargetsAndAnEmptyView) {
    const Strings targets = {"CreateRenderTargetImage 400x300 rt", "CreateRenderTargetImage 200x150 rt",
                             "CreateRenderTargetImage 100x75 rt"};
    Start(800, 600, 800, 600);
    DDInterface& d = *s->display;
    s->log.Clear();
    d.WindowResize(0, 0);
    EXPECT_EQ(s->log.With("CreateRenderTargetImage"), targets);
    EXPECT_EQ(d.mPresentationRect, (WinRect{0, 0, 0, 0}));
    EXPECT_EQ(d.mErrorString, "");
    // Such a client met at the start is resized to as well.
    s.reset();
    s = std::make_unique<DeviceDisplay>(1024, 768, 800, 600);
    s->scope.backend.mClientWidth = s->scope.backend.mClientHeight = 0;
    ASSERT_EQ(s->Init(true), RESULT_OK);
    EXPECT_EQ(s->log.With("CreateRenderTargetImage"), targets);
    EXPECT_EQ(s->display->mPresentationRect, (WinRect{0, 0, 0, 0}));
}

TEST_F(DevicePresent, SetCursorPosDrawsNothingInDeviceMode) {
    Start(320, 240, 320, 240);
    DDInterface& d = *s->display;
    d.SetCursorImage(&cursor);
    s->log.Clear();
    d.SetCursorPos(30, 40);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(d.mNextCursorX, 30);
    EXPECT_EQ(d.mNextCursorY, 40);
    EXPECT_FALSE(d.mCursorShown);
}

} // namespace
} // namespace Sorvan
