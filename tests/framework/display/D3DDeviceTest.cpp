#include "framework/display/D3D8Interface.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/D3DDynamicVertexBuffer.h"
#include "framework/display/D3DStateManager.h"
#include "framework/display/DDInterface.h"
#include "framework/display/ImageTextures.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tests/support/FakeD3D.h"
#include "tests/support/FakeDisplayBackend.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace Sorvan::Test {
namespace {

TEST(D3D9Start, ChoosesTheBackBufferFormat) {
    struct Case {
        const char* name;
        bool windowed;
        int desktopBits;
        std::set<uint32_t> formats;
        bool matchDepth;
        const char* created;
        uint32_t recorded;
    } cases[] = {
        {"16-bit desktop", true, 16, {22, 23}, false, "f23", 23},
        {"32-bit desktop, only R5G6B5", true, 32, {23}, false, "f22", 22},
        {"no desktop reading", true, 0, {22, 23}, false, "f23", 23},
        {"match depth keeps F", true, 16, {22, 23}, true, "f23", 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device9 f;
        f.display->mIsWindowed = c.windowed;
        f.host.desktopBits = c.desktopBits;
        f.fake.backBufferFormats = c.formats;
        if (c.matchDepth) f.host.answers["NeedMatchDepthBufferBits"] = true;
        ASSERT_TRUE(f.Init());
        EXPECT_NE(f.CreateLine().find(std::string(" ") + c.created + " "), std::string::npos)
            << f.CreateLine();
        EXPECT_NE(f.CreateLine().find(c.matchDepth ? "depth1:77" : "depth1:80"), std::string::npos);
        EXPECT_EQ(f.device->mBackBufferFormat, c.recorded);
        EXPECT_EQ(LastD3DError, ""); // a refused format check is an answer, not an error
        EXPECT_TRUE(f.display->mIsD3D9);
        EXPECT_TRUE(f.display->mDevicePresents);
        EXPECT_EQ(f.display->mRefreshRate, 60);
    }
}

TEST(D3D9Start, PublishesTheAdapterAndAsksTheScript) {
    Device9 f;
    f.host.answers["Is3DRecommended"] = false;
    ASSERT_TRUE(f.Init(true));
    EXPECT_FALSE(f.recommended);
    EXPECT_EQ(f.host.properties,
              (Strings{"compat_D3DVendorID=4318", "compat_D3DDeviceID=4660",
                       "compat_D3DDeviceDescription=\"Fake Adapter\"", "compat_D3DDriverVersionA=6",
                       "compat_D3DDriverVersionB=14", "compat_D3DDriverVersionC=10",
                       "compat_D3DDriverVersionD=9147", "compat_D3DDriverVersion=\"6.14.10.9147\"",
                       "compat_D3DDriverName=\"fakedrv.so\"", "compat_D3DVSVersion=2.000000",
                       "compat_D3DPSVersion=2.000000", "compat_D3DInterface=9", "compat_IsVista=true"}));
    // testOnly releases everything and makes neither device nor screen image.
    EXPECT_TRUE(f.log.With("CreateDevice").empty());
    EXPECT_EQ(f.display->mScreenImage, nullptr);
    EXPECT_EQ(f.device->mD3D, nullptr);

    Device9 g;
    g.fake.FailCall("GetAdapterIdentifier", E_FAIL);
    g.Init(true);
    EXPECT_EQ(g.host.properties[0], "compat_D3DVendorID=0");
    for (const auto& p : g.host.properties)
        EXPECT_EQ(p.find("DriverVersionA"), std::string::npos);

    Device9 refused;
    refused.host.answers["Is3DSupported"] = false;
    EXPECT_FALSE(refused.Init());
    EXPECT_EQ(refused.code, 0);
}

TEST(D3D9Start, TextureCapsRules) {
    Device9 f;
    f.fake.caps.MaxTextureWidth = 0;
    ASSERT_TRUE(f.Init());
    EXPECT_EQ(gTextureCaps.mMaxWidth, 64);
    EXPECT_EQ(gTextureCaps.mMinHeight, 64);
    EXPECT_EQ(gTextureCaps.mMaxAspectRatio, 1);

    Device9 g;
    g.fake.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    EXPECT_FALSE(g.Init());
    EXPECT_TRUE(gTextureCaps.mPowerOfTwo);
    EXPECT_EQ(g.code, 0);

    Device9 h;
    h.fake.caps.MaxTextureWidth = 8192;
    h.fake.caps.MaxTextureAspectRatio = 0;
    ASSERT_TRUE(h.Init());
    EXPECT_EQ(gTextureCaps.mMaxWidth, 4096);
    EXPECT_EQ(gTextureCaps.mMaxAspectRatio, 65536);
    EXPECT_TRUE(gStretchRectFromTextures);
    EXPECT_EQ(h.device->GetCapsFlags(), 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40);
}

TEST(D3D9Start, AnUnlistedFullScreenSizeTakesTheClientSize) {
    Device9 f;
    f.display->mIsWindowed = false;
    f.display->mFullscreenBits = 32;
    f.display->mWidth = 900;
    f.display->mHeight = 700;
    f.display->mClientWidth = 1000;
    f.display->mClientHeight = 650;
    ASSERT_TRUE(f.Init());
    EXPECT_NE(f.CreateLine().find(" 1000x650 f22 swap1 full depth0:80"), std::string::npos) << f.CreateLine();
    EXPECT_EQ(f.log.Count("CreateDepthStencilSurface 1000x700 f80 p0 -> surf1"), 1);
    int w = 0, h = 0;
    f.device->GetDisplaySize(&w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 650);
}

TEST(D3D9Start, EveryFailureRowLeavesItsTextAndCode) {
    struct Case {
        const char* name;
        void (*script)(Device9&);
        int code;
        const char* error;
    } cases[] = {
        {"module missing", [](Device9&) { RegisterD3D9Module(nullptr); }, 0, "before"},
        {"entry answers null", [](Device9& f) { f.fake.refusedSdkVersions.insert(32); }, 0, "before"},
        {"no back-buffer format", [](Device9& f) { f.fake.backBufferFormats.clear(); }, 8,
         "SetupSupportRenderTargetFormats"},
        {"no texture format", [](Device9& f) { f.fake.textureFormats.clear(); }, 0, "before"},
        {"adapter caps", [](Device9& f) { f.fake.FailCall("GetDeviceCaps", D3DERR_NOTAVAILABLE); }, 0,
         "GetDeviceCaps failed: D3DERR_NOTAVAILABLE"},
        {"lost at creation", [](Device9& f) { f.fake.FailCall("CreateDevice", D3DERR_DEVICELOST, 0, 2); }, 8,
         "Create Device - Device Lost"},
        {"creation failed", [](Device9& f) { f.fake.FailCall("CreateDevice", D3DERR_INVALIDCALL, 0, 2); }, 0,
         "Create Device: D3DERR_INVALIDCALL"},
        {"device caps", [](Device9& f) { f.fake.FailCall("DeviceGetDeviceCaps", D3DERR_NOTAVAILABLE); }, 0,
         "GetDeviceCaps failed: D3DERR_NOTAVAILABLE"},
        {"back buffer", [](Device9& f) { f.fake.FailCall("GetBackBuffer", D3DERR_INVALIDCALL); }, 0,
         "GetBackBuffer: D3DERR_INVALIDCALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device9 f;
        LastD3DError = "before";
        c.script(f);
        // Init empties the text first; rows that leave it unchanged leave it empty.
        EXPECT_FALSE(f.Init());
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(LastD3DError, std::string(c.error) == "before" ? "" : c.error);
        EXPECT_EQ(f.device->mDevice, nullptr);
        EXPECT_EQ(f.device->mD3D, nullptr);
    }
    // A first creation failure is retried with software vertex processing.
    Device9 f;
    f.fake.FailCall("CreateDevice", D3DERR_NOTAVAILABLE);
    ASSERT_TRUE(f.Init());
    auto created = f.log.With("CreateDevice9");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].rfind("CreateDevice9 140 ", 0), 0u);
    EXPECT_EQ(created[1].rfind("CreateDevice9 120 ", 0), 0u);
}

TEST(D3D9Start, AScreenTextureThatCannotBeMadeLeavesItsTextForThePresent) {
    Device9 f;
    f.fake.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 2);
    ASSERT_TRUE(f.Init());
    // The display's next present reads it and starts again without 3-D.
    EXPECT_EQ(LastD3DError, "CreateTexture: DDERR_OUTOFVIDEOMEMORY");
    LastD3DError.clear();
}

TEST(D3D8Start, FallsBackToTheOlderSdkAndSoftwareVertexProcessing) {
    Device8 f;
    f.fake.refusedSdkVersions.insert(220);
    f.fake.caps.DevCaps = 0;
    ASSERT_TRUE(f.Init());
    EXPECT_EQ(f.log.With("Direct3DCreate8"), (Strings{"Direct3DCreate8 220", "Direct3DCreate8 120"}));
    auto created = f.log.With("CreateDevice8");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].rfind("CreateDevice8 20 ", 0), 0u);
    EXPECT_TRUE(f.display->mIsD3D8);
    EXPECT_FALSE(gStretchRectFromTextures);
    EXPECT_EQ(f.device->GetCapsFlags(), 0x08 | 0x10 | 0x20 | 0x40);
    EXPECT_FALSE(f.device->SupportsRenderTargets(false));
    EXPECT_TRUE(f.device->SupportsRenderTargets(true));

    f.log.Clear();
    f.device->Flush(D3DInterface::FLUSH_EVICT);
    EXPECT_EQ(f.log.Entries(), (Strings{"ResourceManagerDiscardBytes 0"}));

    Device8 g;
    ASSERT_TRUE(g.Init(true));
    EXPECT_NE(std::find(g.host.properties.begin(), g.host.properties.end(), "compat_D3DVSVersion=0.000000"),
              g.host.properties.end());
    EXPECT_NE(std::find(g.host.properties.begin(), g.host.properties.end(), "compat_D3DInterface=8"),
              g.host.properties.end());
    EXPECT_EQ(g.log.Count("GetAdapterIdentifier 2"), 1);
}

// Draws one frame as the display does: a fill's worth of batched triangles, end of scene, present.
template <class F> Strings Frame(F& f) {
    f.log.Clear();
    ScreenVertex v[3];
    EXPECT_TRUE(f.device->EnsureInScene());
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v);
    f.device->Flush(D3DInterface::FLUSH_END_SCENE);
    f.device->Present(nullptr, nullptr);
    return f.log.Entries();
}

TEST(D3D9Frame, EndOfSceneRunsTheLatencyLimiterThenPresents) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    Strings frame = Frame(f);
    auto at = std::find(frame.begin(), frame.end(), "DrawPrimitive 4 0 1");
    ASSERT_NE(at, frame.end());
    Strings tail(at, frame.end());
    EXPECT_EQ(tail,
              (Strings{"DrawPrimitive 4 0 1", "CreateOffscreenPlainSurface 32x32 f22 p2 lockable -> surf1",
                       "CreateRenderTarget 32x32 f22 p0 -> surf2", "CreateRenderTarget 32x32 f22 p0 -> surf3",
                       "GetRenderTarget 0", "SetRenderTarget 0 surf3", "Clear 0 1 0 0",
                       "GetRenderTargetData surf2 surf1", "SetRenderTarget 0 tex1.0", "EndScene",
                       "Present null null"}));
    EXPECT_FALSE(f.device->IsInScene());
    EXPECT_EQ(f.device->mFrameNumber, 2u);
    // The second frame reads back the target drawn in the first.
    Strings second = Frame(f);
    EXPECT_NE(std::find(second.begin(), second.end(), "GetRenderTargetData surf3 surf1"), second.end());
}

// Each scene takes its viewport from the window's client area as it is then: a window resized since the
// display started draws 3-D over its new size.
TEST(D3D9Frame, EachSceneTakesTheViewportOfTheWindowAsItIsThen) {
    ScopedBackend screen;
    screen.backend.mClientWidth = 500; // as the window was when the display started
    screen.backend.mClientHeight = 400;
    Device9 f;
    ASSERT_TRUE(f.Init());
    // The start's own scene (its first clear) ends before the window changes.
    f.device->Flush(D3DInterface::FLUSH_END_SCENE);
    f.device->Present(nullptr, nullptr);
    const struct { int width, height; } sizes[] = {{640, 480}, {1000, 700}, {320, 900}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        screen.backend.mClientWidth = size.width;
        screen.backend.mClientHeight = size.height;
        f.log.Clear();
        ASSERT_TRUE(f.device->EnsureInScene());
        EXPECT_EQ(f.log.With("SetViewport"), (Strings{"SetViewport 0,0," + std::to_string(size.width) + "," +
                                                      std::to_string(size.height) + " 0-1"}));
        f.device->Flush(D3DInterface::FLUSH_END_SCENE);
        f.device->Present(nullptr, nullptr);
    }
}

TEST(D3D9Frame, ALostDeviceResetsUnderDirect3DsRulesAndDrawsAsNew) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    Strings fresh = Frame(f);
    f.fake.presentResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    f.log.Clear();
    EXPECT_FALSE(f.device->Present(nullptr, nullptr));
    EXPECT_FALSE(f.device->Present(nullptr, nullptr));
    EXPECT_TRUE(f.device->Present(nullptr, nullptr)) << LastD3DError;
    EXPECT_EQ(f.log.Count("Reset 800x600"), 1);
    // The screen's render-target texture was given up for the reset and made again as the draw surface.
    auto* screenTextures = static_cast<ImageTextures*>(f.display->mScreenImage->mRenderData);
    ASSERT_NE(screenTextures, nullptr);
    D3DSurface* screenLevel = nullptr;
    ASSERT_EQ(screenTextures->mTiles[0].mTexture->GetSurfaceLevel(0, &screenLevel), S_OK);
    EXPECT_EQ(f.display->mDeviceDrawSurface, static_cast<D3DResource*>(screenLevel));
    screenLevel->Release();
    // Frame-sync targets and the vertex buffer were given up for the reset and come back as on a new device;
    // the system-memory read-back surface survives it. The states the reset took from the device (vertex
    // format, view and projection) are sent again. The limiter gives back the frame's own target: the
    // screen's texture that Init chose, or the back buffer of the scene begun after the reset.
    auto normal = [](Strings lines) {
        Strings out;
        for (auto line : lines) {
            if (line.rfind("SetFVF", 0) == 0 || line.rfind("SetTransform", 0) == 0 ||
                line.rfind("CreateOffscreenPlainSurface", 0) == 0)
                continue;
            if (line == "SetRenderTarget 0 tex1.0") line = "SetRenderTarget 0 backbuffer";
            for (const char* name : {"vb", "surf"})
                for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
                    size_t end = at + std::strlen(name);
                    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                        ++end;
                    line.erase(at + std::strlen(name), end - at - std::strlen(name));
                }
            out.push_back(line);
        }
        return out;
    };
    Strings after = Frame(f);
    // The fresh device began its scene in Init; after the reset the frame begins its own first.
    auto firstDraw = std::find(after.begin(), after.end(), "EvictManagedResources");
    ASSERT_NE(firstDraw, after.end());
    Strings start(after.begin(), firstDraw), rest(firstDraw, after.end());
    ASSERT_GE(start.size(), 2u);
    EXPECT_EQ(start[0], "SetRenderTarget 0 backbuffer");
    EXPECT_EQ(start[1], "BeginScene");
    EXPECT_EQ(normal(rest), normal(fresh));
}

TEST(D3D9Frame, EvictAfterPresentHappensOnce) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    f.log.Clear(); // the screen's render target was made after an eviction
    f.device->Flush(D3DInterface::FLUSH_EVICT_AFTER_PRESENT);
    f.device->Present(nullptr, nullptr);
    f.device->Present(nullptr, nullptr);
    EXPECT_EQ(f.log.Count("EvictManagedResources"), 1);
}

TEST(D3DBatch, TrianglesCollectIntoListsOfTwoHundred) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    f.log.Clear();
    std::vector<ScreenVertex> v(3 * 201);
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 201, v.data());
    EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{"DrawPrimitive 4 0 200"}));
    EXPECT_EQ(f.device->mBatchUsed, 3u);
    f.device->FlushBatch();
    EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{"DrawPrimitive 4 0 200", "DrawPrimitive 4 600 1"}));

    // A strip keeps its winding; a fan turns around its first vertex.
    std::vector<ScreenVertex> strip(5);
    for (int i = 0; i < 5; ++i)
        strip[i].x = static_cast<float>(i);
    f.device->DrawBatched(D3DPT_TRIANGLESTRIP, 3, strip.data());
    std::vector<float> order;
    for (uint32_t i = 0; i < f.device->mBatchUsed; ++i)
        order.push_back(f.device->mBatch[i].x);
    EXPECT_EQ(order, (std::vector<float>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    f.device->mBatchUsed = 0;
    f.device->DrawBatched(D3DPT_TRIANGLEFAN, 3, strip.data());
    order.clear();
    for (uint32_t i = 0; i < f.device->mBatchUsed; ++i)
        order.push_back(f.device->mBatch[i].x);
    EXPECT_EQ(order, (std::vector<float>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    f.device->mBatchUsed = 0;

    // Longer strips go to the device on their own after the pending batch.
    std::vector<ScreenVertex> longStrip(203);
    f.log.Clear();
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v.data());
    f.device->DrawBatched(D3DPT_TRIANGLESTRIP, 201, longStrip.data());
    // Both go through the dynamic buffer, one behind the other.
    EXPECT_EQ(f.log.With("Draw"), (Strings{"DrawPrimitive 4 603 1", "DrawPrimitive 5 606 201"}));
}

TEST(D3DBatch, TheDynamicBufferHoldsUpToItsCapacity) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    std::vector<ScreenVertex> v(1200);
    f.log.Clear();
    f.device->DrawPrimitiveInternal(D3DPT_TRIANGLELIST, 400, v.data(), 32, D3DFVF_SCREENVERTEX);
    f.device->DrawPrimitiveInternal(D3DPT_TRIANGLELIST, 341, v.data(), 32, D3DFVF_SCREENVERTEX);
    f.device->DrawPrimitiveInternal(D3DPT_TRIANGLELIST, 2, v.data(), 32, D3DFVF_SCREENVERTEX);
    f.device->DrawPrimitiveInternal(D3DPT_LINELIST, 2, v.data(), 32, D3DFVF_SCREENVERTEX);
    EXPECT_EQ(f.log.With("Draw"),
              (Strings{"DrawPrimitiveUP 4 400 32", "DrawPrimitive 4 0 341", "DrawPrimitive 4 0 2"}));
    // The third write did not fit behind the second: the buffer was discarded and restarted at 0.
    auto locks = f.log.With("Lock vb");
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0], "Lock vb1 0 32736 1000");
    EXPECT_EQ(locks[1], "Lock vb1 0 192 2000");
}

TEST(D3DBatch, StatesFlushOnlyWhenTheyChange) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    ScreenVertex v[3];
    f.log.Clear();
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v);
    f.device->SetCulling(false, false); // the framework's value already
    f.device->SetCulling(true, true);   // leaves the mode as it is
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v);
    f.device->PushState();
    EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{"DrawPrimitive 4 0 2"}));
    f.device->SetCulling(false, true);
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v);
    f.device->PopState();
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 1, v);
    f.device->FlushBatch();
    EXPECT_EQ(f.log.With("SetRenderState"), (Strings{"SetRenderState 22 3", "SetRenderState 22 1"}));
    EXPECT_EQ(f.log.With("DrawPrimitive"),
              (Strings{"DrawPrimitive 4 0 2", "DrawPrimitive 4 6 1", "DrawPrimitive 4 9 1"}));
    EXPECT_EQ(f.device->mStateManager->GetRenderState(D3DRS_CULLMODE), 1u);

    // Depth: a test that always passes and writes nothing switches z off entirely.
    f.device->SetDepthTest(D3DCMP_ALWAYS, false);
    EXPECT_EQ(f.device->mStateManager->GetRenderState(D3DRS_ZENABLE), 0u);
    f.device->SetDepthTest(D3DCMP_ALWAYS, true);
    EXPECT_EQ(f.device->mStateManager->GetRenderState(D3DRS_ZENABLE), 1u);
}

// The batch and the direct draws on both device faces, checked on the vertices the fake received.
template <class Device> struct BothFaces : ::testing::Test {};
using Faces = ::testing::Types<D3D9Interface, D3D8Interface>;
TYPED_TEST_SUITE(BothFaces, Faces);

std::vector<float> Xs(const std::vector<ScreenVertex>& v) {
    std::vector<float> out;
    for (const ScreenVertex& p : v)
        out.push_back(p.x);
    return out;
}

// 201 listed triangles fill one batch and start the next; a strip of 3 then joins it keeping its winding,
// (0,1,2), (2,1,3), (2,3,4), and a fan of 3 turning around its first vertex.
TYPED_TEST(BothFaces, BatchedTrianglesReachTheDeviceInOrder) {
    DeviceFixture<TypeParam> f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    f.log.Clear();
    f.fake.draws.clear();
    std::vector<ScreenVertex> list(3 * 201), strip(5);
    std::vector<float> expected;
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].x = static_cast<float>(i);
        expected.push_back(static_cast<float>(i));
    }
    for (int i = 0; i < 5; ++i)
        strip[i].x = static_cast<float>(1000 + i);
    f.device->DrawBatched(D3DPT_TRIANGLELIST, 201, list.data());
    f.device->DrawBatched(D3DPT_TRIANGLESTRIP, 3, strip.data());
    f.device->DrawBatched(D3DPT_TRIANGLEFAN, 3, strip.data());
    f.device->FlushBatch();
    EXPECT_EQ(f.log.With("DrawPrimitive"), (Strings{"DrawPrimitive 4 0 200", "DrawPrimitive 4 600 7"}));
    for (float x : {1000, 1001, 1002, 1002, 1001, 1003, 1002, 1003, 1004, 1000, 1001, 1002, 1000, 1002, 1003,
                    1000, 1003, 1004})
        expected.push_back(x);
    EXPECT_EQ(Xs(f.fake.template DrawnVertices<ScreenVertex>()), expected);
}

// 400 triangles are more than the dynamic buffer holds and go from memory; 341 fill it.
TYPED_TEST(BothFaces, LargeDrawsGoFromMemoryTheRestThroughTheBuffer) {
    DeviceFixture<TypeParam> f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    std::vector<ScreenVertex> v(1200);
    std::vector<float> expected;
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].x = static_cast<float>(i);
        expected.push_back(static_cast<float>(i));
    }
    for (size_t i = 0; i < 3 * 341; ++i)
        expected.push_back(static_cast<float>(i));
    f.log.Clear();
    f.fake.draws.clear();
    f.device->DrawPrimitiveInternal(D3DPT_TRIANGLELIST, 400, v.data(), 32, D3DFVF_SCREENVERTEX);
    f.device->DrawPrimitiveInternal(D3DPT_TRIANGLELIST, 341, v.data(), 32, D3DFVF_SCREENVERTEX);
    EXPECT_EQ(f.log.With("Draw"), (Strings{"DrawPrimitiveUP 4 400 32", "DrawPrimitive 4 0 341"}));
    EXPECT_EQ(Xs(f.fake.template DrawnVertices<ScreenVertex>()), expected);
}

// FillRect at (10, 20) reaches the device with the corners (9.5, 19.5) and (14.5, 24.5).
TYPED_TEST(BothFaces, AFillReachesTheDeviceOnPixelCentres) {
    DeviceFixture<TypeParam> f;
    ASSERT_TRUE(f.Init());
    ASSERT_TRUE(f.device->EnsureInScene());
    f.fake.draws.clear();
    f.device->FillRect(Rect(10, 20, 5, 5), Color::ColorARGBExact(0x80FF0000), 0);
    f.device->FlushBatch();
    auto v = f.fake.template DrawnVertices<ScreenVertex>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(Xs(v), (std::vector<float>{9.5f, 14.5f, 9.5f, 9.5f, 14.5f, 14.5f}));
    EXPECT_FLOAT_EQ(v[0].y, 19.5f);
    EXPECT_FLOAT_EQ(v[5].y, 24.5f);
    for (const ScreenVertex& p : v)
        EXPECT_EQ(p.diffuse, 0x80FF0000u);
}

// Direct3D 8 has no frame-sync targets: the end of the scene is the draw, EndScene and Present.
TEST(D3D8Frame, EndOfScenePresentsWithoutALatencyLimiter) {
    Device8 f;
    ASSERT_TRUE(f.Init());
    Strings frame = Frame(f);
    auto at = std::find(frame.begin(), frame.end(), "DrawPrimitive 4 0 1");
    ASSERT_NE(at, frame.end());
    EXPECT_EQ(Strings(at, frame.end()), (Strings{"DrawPrimitive 4 0 1", "EndScene", "Present null null"}));
    EXPECT_EQ(f.device->mFrameNumber, 2u);
}

TEST(FakeD3DRules, PoolsLocksAndReset) {
    CallLog log;
    FakeD3D fake(log);
    D3DPresentParameters p;
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_R5G6B5;
    auto* device = new FakeD3DDevice9(&fake, p, 0);

    D3DTexture *target = nullptr, *managed = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              S_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    D3DLockedRect locked;
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), S_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = 0x80FF8040;
    managed->UnlockRect(0);

    // A live default-pool texture, or an extra reference to the back buffer, makes Reset fail.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    target->Release();
    D3DSurface* back = nullptr;
    device->GetBackBuffer(0, 0, 0, &back);
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    back->Release();
    EXPECT_EQ(device->Reset(&p), S_OK);
    // The managed pool survives with its pixels.
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), S_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x80FF8040u);
    managed->UnlockRect(0);

    // Clears land in the target's own layout.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(fake.FindSurface("backbuffer")->Pixel(3, 3), 0xFFFFu);
    managed->Release();
    device->Release();
    EXPECT_EQ(fake.LiveResources(), 0);
}

} // namespace
} // namespace Sorvan::Test
