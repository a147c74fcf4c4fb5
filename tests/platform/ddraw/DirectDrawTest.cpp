#include "platform/ddraw/DDFaults.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SurfaceDC.h"
#include "platform/text/FontFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Sorvan {
namespace {

class NullBackend : public DisplayBackend {
public:
    void DesktopMode(int& w, int& h, int& b) override { w = 800, h = 600, b = bits; }
    int MonitorFrequency() override { return hz; }
    void ClientSize(Window*, int& w, int& h) override { w = 320, h = 200; }
    void ClientOrigin(Window*, int& x, int& y) override { x = y = 0; }
    bool SetMode(Window*, int, int, int) override { return true; }
    void RestoreMode(Window*) override { ++restores; }
    void Present(Window*, const DDSurface&) override { ++presents; }
    int bits = 32, hz = 60, presents = 0, restores = 0;
};

struct Fixture : ::testing::Test {
    NullBackend backend;
    DisplayBackend* previous = nullptr;
    DirectDraw* dd = nullptr;
    void SetUp() override {
        previous = GetDisplayBackend();
        SetDisplayBackend(&backend);
        DDFaults::Clear();
        ASSERT_EQ(DirectDraw::Create(&dd, true), DD_OK);
    }
    void TearDown() override {
        if (dd) dd->Release();
        DDFaults::Clear();
        SetDisplayBackend(previous);
    }
    DDSurface* Plain(int w, int h, DDPixelFormat f = DDPixelFormat::X8R8G8B8()) {
        DDSurfaceDescription d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.width = w, d.height = h, d.format = f;
        DDSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(d, &s), DD_OK);
        return s;
    }
    static void Put(DDSurface* s, int x, int y, uint32_t v) {
        uint8_t* row = s->Pixels() + y * s->Pitch();
        if (s->Format().bitCount == 16) {
            uint16_t h = static_cast<uint16_t>(v);
            std::memcpy(row + x * 2, &h, 2);
        } else {
            std::memcpy(row + x * 4, &v, 4);
        }
    }
};

TEST_F(Fixture, BltRejectsRectanglesThatDoNotFit) {
    DDSurface* a = Plain(8, 8);
    DDSurface* b = Plain(4, 4);
    struct Case {
        DDRect dst, src;
        HRESULT expected;
    } cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, DD_OK},
        {{6, 6, 10, 10}, {0, 0, 4, 4}, DDERR_INVALIDRECT}, // destination past the edge
        {{-1, 0, 3, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // destination before the edge
        {{0, 0, 4, 4}, {1, 1, 5, 5}, DDERR_INVALIDRECT},   // source past its surface
        {{2, 2, 2, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT},   // empty destination
        {{0, 0, 4, 4}, {3, 0, 1, 4}, DDERR_INVALIDRECT},   // inverted source
        {{0, 0, 8, 8}, {0, 0, 4, 4}, DD_OK},               // stretched
    };
    for (const Case& c : cases)
        EXPECT_EQ(a->Blt(&c.dst, b, &c.src, DDBLT_WAIT, nullptr), c.expected);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    a->Release();
    b->Release();
}

TEST_F(Fixture, LockCountsAndRejectsBusySurfaces) {
    DDSurface* s = Plain(4, 3, DDPixelFormat::R5G6B5());
    DDSurfaceDescription d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
    EXPECT_EQ(d.pitch, 8); // 4 pixels x 2 bytes, rows kept 4-byte aligned
    EXPECT_EQ(d.format, DDPixelFormat::R5G6B5());
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    DDSurface* o = Plain(4, 3, DDPixelFormat::R5G6B5());
    EXPECT_EQ(o->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    DDRect part{1, 1, 3, 3};
    ASSERT_EQ(s->Lock(&part, &d, DDLOCK_READONLY), DD_OK);
    EXPECT_EQ(static_cast<uint8_t*>(d.bits) - s->Pixels(), 8 + 2);
    s->Unlock(nullptr);
    DDRect outside{2, 2, 5, 3};
    EXPECT_EQ(s->Lock(&outside, &d, 0), DDERR_INVALIDRECT);
    s->Release();
    o->Release();
}

TEST_F(Fixture, BltConvertsFormatsAndStretches) {
    DDSurface* src = Plain(2, 1, DDPixelFormat::X8R8G8B8());
    Put(src, 0, 0, 0xFF0000);
    Put(src, 1, 0, 0x00FF00);
    DDSurface* d565 = Plain(4, 2, DDPixelFormat::R5G6B5());
    ASSERT_EQ(d565->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d565->ReadARGB(0, 0), 0xFFFF0000u);
    EXPECT_EQ(d565->ReadARGB(1, 1), 0xFFFF0000u);
    EXPECT_EQ(d565->ReadARGB(2, 0), 0xFF00FF00u);
    EXPECT_EQ(d565->ReadARGB(3, 1), 0xFF00FF00u);
    // Shrinking averages the covered pixels.
    DDSurface* one = Plain(1, 1, DDPixelFormat::X8R8G8B8());
    ASSERT_EQ(one->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(one->ReadARGB(0, 0), 0xFF7F7F00u);
    DDSurface* d555 = Plain(2, 1, DDPixelFormat::X1R5G5B5());
    ASSERT_EQ(d555->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    uint16_t raw;
    std::memcpy(&raw, d555->Pixels(), 2);
    EXPECT_EQ(raw, 0x7C00);
    for (DDSurface* s : {src, d565, one, d555})
        s->Release();
}

// Enlarging between surfaces of one format repeats each source pixel over its block, with the bits
// outside the colour masks cleared, exactly as a conversion through ARGB would leave them.
TEST_F(Fixture, AnEnlargingBltOfOneFormatRepeatsEachPixel) {
    struct Case {
        DDPixelFormat format;
        uint32_t a, b, c, d; // source pixels (0, 0), (1, 0), (0, 1), (1, 1)
        uint32_t keep;
    };
    for (const Case& k :
         {Case{DDPixelFormat::X8R8G8B8(), 0x80112233u, 0x00FF8000u, 0x7F0000FFu, 0x00ABCDEFu, 0x00FFFFFFu},
          Case{DDPixelFormat::R5G6B5(), 0xF800u, 0x07E0u, 0x001Fu, 0x8A51u, 0xFFFFu},
          Case{DDPixelFormat::X1R5G5B5(), 0xFC00u, 0x83E0u, 0x001Fu, 0x2A51u, 0x7FFFu}}) {
        DDSurface* src = Plain(2, 2, k.format);
        Put(src, 0, 0, k.a);
        Put(src, 1, 0, k.b);
        Put(src, 0, 1, k.c);
        Put(src, 1, 1, k.d);
        // Twice as wide, three times as high, into the middle of a larger surface.
        DDSurface* dst = Plain(6, 8, k.format);
        DDRect to{1, 1, 5, 7};
        ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        auto at = [&](int x, int y) {
            uint32_t v = 0;
            std::memcpy(&v, dst->Pixels() + y * dst->Pitch() + x * (k.format.bitCount / 8),
                        k.format.bitCount / 8);
            return v;
        };
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 6; ++x) {
                uint32_t want = 0;
                if (x >= 1 && x < 5 && y >= 1 && y < 7) {
                    bool right = x >= 3, low = y >= 4;
                    want = (low ? (right ? k.d : k.c) : (right ? k.b : k.a)) & k.keep;
                }
                EXPECT_EQ(at(x, y), want) << k.format.bitCount << " bits at " << x << "," << y;
            }
        src->Release();
        dst->Release();
    }
}

TEST_F(Fixture, FlipSwapsTheChainAndPresents) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(64, 48, 16), DD_OK);
    DDSurfaceDescription d;
    d.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.backBufferCount = 1;
    DDSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(d, &primary), DD_OK);
    EXPECT_EQ(primary->Width(), 64);
    EXPECT_EQ(primary->Format(), DDPixelFormat::R5G6B5());
    DDSurface* second = nullptr;
    EXPECT_EQ(dd->CreateSurface(d, &second), DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(second, nullptr);
    DDSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &back), DD_OK);
    Put(back, 5, 5, 0xF800);
    int before = backend.presents;
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(backend.presents, before + 1);
    EXPECT_EQ(primary->ReadARGB(5, 5), 0xFFFF0000u);
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    back->Release();
    primary->Release();
}

// A mode belongs to the object while it holds the screen: leaving exclusive mode, or going, gives it back,
// so that the window no longer shows (and maps its pointer to) a mode nobody draws in.
TEST_F(Fixture, LeavingExclusiveModeGivesTheModeBack) {
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(64, 48, 16), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(backend.restores, 0) << "staying exclusive keeps the mode";
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(backend.restores, 1);
    EXPECT_EQ(dd->ModeWidth(), 0);

    DirectDraw* owner = nullptr;
    ASSERT_EQ(DirectDraw::Create(&owner, true), DD_OK);
    ASSERT_EQ(owner->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(owner->SetDisplayMode(64, 48, 32), DD_OK);
    owner->Release();
    EXPECT_EQ(backend.restores, 2) << "an owner going gives its mode back";
    DirectDraw* plain = nullptr;
    ASSERT_EQ(DirectDraw::Create(&plain, true), DD_OK);
    plain->Release();
    EXPECT_EQ(backend.restores, 2) << "an object that set no mode has none to give back";
}

TEST_F(Fixture, DisplayCallsReportInjectedFaults) {
    struct Case {
        const char* call;
        HRESULT fault;
    } cases[] = {{"SetCooperativeLevel", DDERR_NOEXCLUSIVEMODE},
                 {"SetDisplayMode", DDERR_INVALIDMODE},
                 {"CreateSurface", DDERR_OUTOFMEMORY},
                 {"CreateClipper", DDERR_GENERIC},
                 {"GetMonitorFrequency", DDERR_UNSUPPORTED}};
    for (const Case& c : cases) {
        DDFaults::Set(c.call, c.fault);
        HRESULT hr = DD_OK;
        std::string name = c.call;
        uint32_t hz = 0;
        DDClipper* clip = nullptr;
        DDSurface* s = nullptr;
        DDSurfaceDescription d;
        d.flags = DDSD_WIDTH | DDSD_HEIGHT, d.width = d.height = 4;
        if (name == "SetCooperativeLevel") hr = dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        if (name == "SetDisplayMode") hr = dd->SetDisplayMode(640, 480, 32);
        if (name == "CreateSurface") hr = dd->CreateSurface(d, &s);
        if (name == "CreateClipper") hr = dd->CreateClipper(0, &clip);
        if (name == "GetMonitorFrequency") hr = dd->GetMonitorFrequency(&hz);
        EXPECT_EQ(hr, c.fault) << c.call;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(clip, nullptr);
    }
    // A skipped fault lets the first call pass and fails the second.
    DDFaults::Set("Blt", DDERR_SURFACELOST, 1);
    DDSurface* a = Plain(2, 2);
    DDSurface* b = Plain(2, 2);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, 0, nullptr), DD_OK);
    a->Release();
    b->Release();
    EXPECT_EQ(DDErrorName(DDERR_INVALIDRECT), "DDERR_INVALIDRECT");
    EXPECT_EQ(DDErrorName(static_cast<HRESULT>(0x88760096u)), "DDERR_INVALIDRECT");
}

TEST_F(Fixture, ModesAndTiming) {
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 32), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 24), DDERR_INVALIDMODE);
    uint32_t hz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 60u);
    backend.hz = 0;
    EXPECT_EQ(dd->GetMonitorFrequency(&hz), DDERR_UNSUPPORTED);
    uint32_t line = 7;
    EXPECT_EQ(dd->GetScanLine(&line), DDERR_UNSUPPORTED);
    DirectDraw::SetAvailableVideoMemory(64u << 20);
    uint32_t total = 0, free = 0;
    EXPECT_EQ(dd->GetAvailableVidMem(&total, &free), DD_OK);
    EXPECT_EQ(total, 64u << 20);
    DirectDraw::SetAvailableVideoMemory(128u << 20);
}

// The text context holds the surface's lock and hands it back only to its own ReleaseDC.
TEST_F(Fixture, DeviceContextLocksTheSurface) {
    DDSurface* s = Plain(8, 8);
    void* dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_NE(dc, nullptr);
    void* second = reinterpret_cast<void*>(1);
    EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
    EXPECT_EQ(second, nullptr);
    DDSurfaceDescription d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(&d), DDERR_NODC);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    s->Unlock(nullptr);
    DDFaults::Set("GetDC", DDERR_CANTCREATEDC);
    EXPECT_EQ(s->GetDC(&dc), DDERR_CANTCREATEDC);
    EXPECT_EQ(s->GetDC(&dc), DD_OK);
    s->Release(); // a context never released goes with its surface
}

// Text lands where the font's own coverage mask says, in every format: full coverage is the text colour,
// no coverage leaves the pixel, partial coverage lies between; opaque mode fills the box first.
TEST_F(Fixture, DeviceContextDrawsSystemFontText) {
    auto font = Platform::FontFace::Open("Tahoma", 16, {});
    ASSERT_TRUE(font);
    const std::wstring text = L"Hg";
    const int w = font->MeasureText(text), h = font->GetHeight();
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
    font->RenderText(text, 0, 0, mask.data(), w, h);
    for (DDPixelFormat f : {DDPixelFormat::X8R8G8B8(), DDPixelFormat::R5G6B5(), DDPixelFormat::X1R5G5B5()}) {
        SCOPED_TRACE(f.bitCount * 1000 + f.greenMask);
        DDSurface* s = Plain(w + 8, h + 8, f);
        const uint32_t blue = PackARGB(0xFF0000FF, f), white = PackARGB(0xFFFFFFFF, f);
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x)
                Put(s, x, y, blue);
        void* handle = nullptr;
        ASSERT_EQ(s->GetDC(&handle), DD_OK);
        auto* dc = static_cast<SurfaceDC*>(handle);
        EXPECT_FALSE(dc->TextOut(0, 0, text)); // no font selected
        EXPECT_EQ(dc->SelectFont(font.get()), nullptr);
        dc->SetTextColor(0xFFFFFF);
        dc->SetBkMode(SurfaceDC::BK_TRANSPARENT);
        EXPECT_EQ(dc->TextWidth(text), w);
        EXPECT_TRUE(dc->TextOut(4, 4, text));
        EXPECT_EQ(s->ReleaseDC(handle), DD_OK);
        int partial = 0;
        for (int y = 0; y < s->Height(); ++y) {
            for (int x = 0; x < s->Width(); ++x) {
                int mx = x - 4, my = y - 4;
                uint32_t c = (mx >= 0 && my >= 0 && mx < w && my < h) ? mask[my * w + mx] : 0;
                uint32_t argb = s->ReadARGB(x, y);
                if (c == 0) {
                    ASSERT_EQ(argb, UnpackToARGB(blue, f)) << x << "," << y;
                } else if (c == 255) {
                    ASSERT_EQ(argb, UnpackToARGB(white, f)) << x << "," << y;
                } else {
                    ++partial;
                    // White over blue: red and green rise with the coverage, blue stays full.
                    uint32_t red = (argb >> 16) & 0xFF;
                    EXPECT_NEAR(static_cast<int>(red), static_cast<int>(c), 9) << x << "," << y;
                    EXPECT_EQ(argb & 0xFF, 0xFFu);
                }
            }
        }
        EXPECT_GT(partial, 0);

        // Opaque mode and text running off every edge of the surface.
        ASSERT_EQ(s->GetDC(&handle), DD_OK);
        dc = static_cast<SurfaceDC*>(handle);
        dc->SelectFont(font.get());
        dc->SetBkColor(0x000000);
        dc->SetTextColor(0xFFFFFF);
        EXPECT_TRUE(dc->TextOut(-3, -5, text));
        EXPECT_TRUE(dc->TextOut(s->Width() - 2, s->Height() - 2, text));
        EXPECT_TRUE(dc->TextOut(-1000, 1000, text));
        EXPECT_EQ(s->ReleaseDC(handle), DD_OK);
        // The opaque box covered the top-left corner: it is black or text-white, never the blue below.
        for (int y = 0; y < h - 5; ++y)
            for (int x = 0; x < w - 3; ++x)
                ASSERT_NE(s->ReadARGB(x, y), UnpackToARGB(blue, f)) << x << "," << y;
        EXPECT_EQ(s->ReadARGB(s->Width() - 3, s->Height() - 3), UnpackToARGB(blue, f));
        s->Release();
    }
}

TEST(PixelPacking, RoundTripsTopBits) {
    struct Case {
        DDPixelFormat f;
        uint32_t argb, packed, back;
    } cases[] = {
        {DDPixelFormat::R5G6B5(), 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF},
        {DDPixelFormat::R5G6B5(), 0xFF102030, 0x1106, 0xFF102031},
        {DDPixelFormat::X1R5G5B5(), 0xFFFFFFFF, 0x7FFF, 0xFFFFFFFF},
        {DDPixelFormat::X8R8G8B8(), 0x80123456, 0x123456, 0xFF123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackARGB(c.argb, c.f), c.packed);
        EXPECT_EQ(UnpackToARGB(c.packed, c.f), c.back);
    }
}

// Box-averaged shrinks (and shrinks on one axis with growth on the other) between surfaces, into a
// destination with something already in it, and within one surface: digests of the whole destination.
// Both channel orders give the same bytes, the byte-channel order through its own path.
TEST_F(Fixture, ShrinkingBltsKeepTheirDigests) {
    struct Case {
        int sw, sh;  // source size
        DDRect from; // source rectangle
        DDRect to;   // destination rectangle in a 64 x 40 surface
        uint64_t want;
    };
    const Case cases[] = {
        {37, 23, {0, 0, 37, 23}, {3, 2, 15, 9}, 6774319658437811108ull},
        {36, 22, {0, 0, 36, 22}, {0, 0, 18, 11}, 17216121435449771010ull},
        {37, 23, {1, 2, 36, 21}, {10, 5, 45, 10}, 13828438539475779052ull},
        {37, 23, {0, 0, 37, 23}, {7, 1, 12, 24}, 8391997678245624747ull},
        {37, 23, {0, 0, 37, 23}, {2, 3, 62, 13}, 14186100107359817985ull},
        {20, 30, {0, 0, 20, 30}, {60, 0, 64, 40}, 11096935185462526780ull},
    };
    for (DDPixelFormat format : {DDPixelFormat::X8R8G8B8(), DDPixelFormat{32, 0xFF, 0xFF00, 0xFF0000}}) {
        for (const Case& k : cases) {
            DDSurface* src = Plain(k.sw, k.sh, format);
            DDSurface* dst = Plain(64, 40, format);
            uint32_t seed = 12345;
            auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
            for (int y = 0; y < k.sh; ++y)
                for (int x = 0; x < k.sw; ++x)
                    Put(src, x, y, next());
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 64; ++x)
                    Put(dst, x, y, next());
            DDRect from = k.from, to = k.to;
            ASSERT_EQ(dst->Blt(&to, src, &from, DDBLT_WAIT, nullptr), DD_OK);
            uint64_t digest = 1469598103934665603ull;
            for (int y = 0; y < 40; ++y)
                for (int b = 0; b < 64 * 4; ++b)
                    digest = (digest ^ dst->Pixels()[y * dst->Pitch() + b]) * 1099511628211ull;
            EXPECT_EQ(digest, k.want) << format.redMask << " " << k.to.left << "," << k.to.top;
            src->Release();
            dst->Release();
        }
    }
    // Within one surface, the shrunk picture lands over its own source.
    DDSurface* one = Plain(40, 30);
    uint32_t seed = 99;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            Put(one, x, y, seed = seed * 1664525u + 1013904223u);
    DDRect from{0, 0, 40, 30}, to{5, 4, 25, 19};
    ASSERT_EQ(one->Blt(&to, one, &from, DDBLT_WAIT, nullptr), DD_OK);
    uint64_t digest = 1469598103934665603ull;
    for (int y = 0; y < 30; ++y)
        for (int b = 0; b < 40 * 4; ++b)
            digest = (digest ^ one->Pixels()[y * one->Pitch() + b]) * 1099511628211ull;
    EXPECT_EQ(digest, 3718245179644538931ull);
    one->Release();
}

} // namespace
} // namespace Sorvan
