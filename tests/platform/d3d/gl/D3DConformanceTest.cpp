// One suite for every Direct3D-shaped backend: the tests' recording fake and the OpenGL backend on EGL
// surfaceless. Both are reached as the program reaches them, through the "d3d9.dll" module lookup.
#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLFormats.h"
#include "tests/support/D3DModuleDevice.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeD3D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

// Releases a device object when the test ends.
template <typename T> struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { Reset(); }
    void Reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    T* get() const { return p; }
};

// Reads one surface into 32-bit ARGB values through a lock (plain surfaces) or through
// GetRenderTargetData (render targets).
class D3DConformanceTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "fake") {
            mFake = std::make_unique<Sorvan::Test::FakeD3D>(mLog);
            mFake->logging = false;
            mFake->InstallModules(true, false);
        } else {
            std::string why;
            if (!Platform::CreateSurfacelessContext(&why))
                GTEST_SKIP() << "no EGL device for the OpenGL backend (" << why << ")";
            Platform::RegisterSurfacelessGLBackend();
            mGL = true;
        }
        mSystem = Sorvan::Test::CreateRegisteredSystem9();
        ASSERT_NE(mSystem, nullptr);
        mParameters = Sorvan::Test::WindowedParameters(32, 16, D3DFMT_D16);
        ASSERT_EQ(mSystem->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &mParameters, &mDevice),
                  S_OK);
        ASSERT_NE(mDevice, nullptr);
    }

    void TearDown() override {
        if (mDevice) mDevice->Release();
        if (mSystem) mSystem->Release();
        if (mGL) Platform::UnregisterGLBackend();
        mFake.reset();
    }

    int Tolerance() const { return mGL ? 2 : 0; }

    // The pixels of a render target as A, R, G, B words (alpha 255 for formats without it).
    std::vector<uint32_t> ReadTarget(D3DSurface* target) {
        D3DSurfaceDesc desc;
        EXPECT_EQ(target->GetDesc(&desc), S_OK);
        Held<D3DSurface> copy;
        EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                       D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  S_OK);
        EXPECT_EQ(mDevice->GetRenderTargetData(target, copy.get()), S_OK);
        return ReadPlain(copy.get(), desc.Format);
    }

    static std::vector<uint32_t> ReadPlain(D3DSurface* surface, uint32_t format) {
        D3DSurfaceDesc desc;
        surface->GetDesc(&desc);
        D3DLockedRect locked;
        std::vector<uint32_t> out;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        if (!locked.pBits) return out;
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
                out.push_back(Expand(format, p, x));
            }
        surface->UnlockRect();
        return out;
    }

    static uint32_t Expand(uint32_t format, const uint8_t* row, uint32_t x) {
        uint8_t rgba[4];
        Platform::RowToRGBA(format, row + x * D3DFormatBytes(format), rgba, 1);
        return static_cast<uint32_t>(rgba[3]) << 24 | rgba[0] << 16 | rgba[1] << 8 | rgba[2];
    }

    void ExpectNear(uint32_t actual, uint32_t expected, const std::string& where) {
        for (int shift = 0; shift < 32; shift += 8) {
            int a = static_cast<int>((actual >> shift) & 0xFF),
                e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > Tolerance()) {
                ADD_FAILURE() << where << ": got " << std::hex << actual << ", expected " << expected;
                return;
            }
        }
    }

    Sorvan::Test::CallLog mLog;
    std::unique_ptr<Sorvan::Test::FakeD3D> mFake;
    bool mGL = false;
    D3DSystem9* mSystem = nullptr;
    D3DDevice9* mDevice = nullptr;
    D3DPresentParameters mParameters;
};

// A lock hands out Direct3D's own bytes in every offered format, and a rectangle lock points into them.
TEST_P(D3DConformanceTest, ManagedTexturesKeepTheBytesTheirLocksWrite) {
    for (uint32_t format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4}) {
        SCOPED_TRACE(format);
        Held<D3DTexture> texture;
        ASSERT_EQ(mDevice->CreateTexture(8, 4, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        const int bpp = D3DFormatBytes(format);
        D3DLockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        ASSERT_GE(locked.Pitch, 8 * bpp);
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < 8 * bpp; ++i)
                static_cast<uint8_t*>(locked.pBits)[y * locked.Pitch + i] = uint8_t(y * 64 + i);
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        const WinRect part{2, 1, 6, 3};
        ASSERT_EQ(texture->LockRect(0, &locked, &part, D3DLOCK_READONLY), S_OK);
        const uint8_t* p = static_cast<const uint8_t*>(locked.pBits);
        EXPECT_EQ(p[0], uint8_t(64 + 2 * bpp));
        EXPECT_EQ(p[locked.Pitch + 1], uint8_t(128 + 2 * bpp + 1));
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
        const WinRect outside{6, 0, 9, 2};
        EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    }
}

// Render-target textures live on the device: neither the texture nor its level can be locked.
TEST_P(D3DConformanceTest, RenderTargetTexturesCannotBeLocked) {
    Held<D3DTexture> texture;
    ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &texture, nullptr),
              S_OK);
    D3DLockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    Held<D3DSurface> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), S_OK);
    EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    D3DSurfaceDesc desc;
    ASSERT_EQ(level->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Pool, static_cast<uint32_t>(D3DPOOL_DEFAULT));
    Held<D3DResource> container;
    ASSERT_EQ(level->GetContainer(&container), S_OK);
    EXPECT_EQ(container.get(), static_cast<D3DResource*>(texture.get()));
}

// Clears reach render targets of every colour format; read-back returns them in Direct3D's bytes.
TEST_P(D3DConformanceTest, ClearedTargetsReadBackInTheirFormats) {
    struct Case {
        uint32_t format;
        uint32_t expected;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF8040}, {D3DFMT_X8R8G8B8, 0xFFFF8040}, {D3DFMT_R5G6B5, 0xFFFF8242}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Held<D3DTexture> texture;
        ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &texture,
                                         nullptr),
                  S_OK);
        Held<D3DSurface> target;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &target), S_OK);
        ASSERT_EQ(mDevice->SetRenderTarget(0, target.get()), S_OK);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF8040, 1, 0), S_OK);
        std::vector<uint32_t> px = ReadTarget(target.get());
        ASSERT_EQ(px.size(), 128u);
        ExpectNear(px[0], c.expected, "first pixel");
        ExpectNear(px[127], c.expected, "last pixel");
    }
    // The raw 16-bit word as well: red full, green 32, blue 8.
    Held<D3DSurface> rt;
    ASSERT_EQ(mDevice->CreateRenderTarget(4, 4, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, false, &rt, nullptr),
              S_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, rt.get()), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8040, 1, 0), S_OK);
    Held<D3DSurface> copy;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              S_OK);
    ASSERT_EQ(mDevice->GetRenderTargetData(rt.get(), copy.get()), S_OK);
    D3DLockedRect locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), S_OK);
    const uint8_t* p = static_cast<const uint8_t*>(locked.pBits);
    EXPECT_EQ(p[0] | p[1] << 8, 0xFC08);
    copy->UnlockRect();
    // A copy of another size is refused.
    Held<D3DSurface> small;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(2, 2, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &small, nullptr),
              S_OK);
    EXPECT_EQ(mDevice->GetRenderTargetData(rt.get(), small.get()), D3DERR_INVALIDCALL);
}

// UpdateTexture fills a render-target texture from a system-memory one in every colour format; the
// destination's top level takes the source level of its size.
TEST_P(D3DConformanceTest, UpdateTextureFillsRenderTargetsFromSystemMemory) {
    struct Case {
        uint32_t format;
        int sourceWidth, sourceHeight, sourceLevels;
    };
    const Case cases[] = {{D3DFMT_A8R8G8B8, 16, 8, 1},
                          {D3DFMT_X8R8G8B8, 16, 8, 1},
                          {D3DFMT_R5G6B5, 16, 8, 1},
                          {D3DFMT_A4R4G4B4, 16, 8, 1},
                          {D3DFMT_A8R8G8B8, 32, 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " from " + std::to_string(c.sourceWidth));
        Held<D3DTexture> source, target;
        ASSERT_EQ(mDevice->CreateTexture(c.sourceWidth, c.sourceHeight, c.sourceLevels, 0, c.format,
                                         D3DPOOL_SYSTEMMEM, &source, nullptr),
                  S_OK);
        ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &target,
                                         nullptr),
                  S_OK);
        const int bpp = D3DFormatBytes(c.format);
        std::vector<uint8_t> written(16 * 8 * bpp);
        for (int level = 0; level < c.sourceLevels; ++level) {
            D3DLockedRect locked;
            ASSERT_EQ(source->LockRect(level, &locked, nullptr, 0), S_OK);
            const int w = c.sourceWidth >> level, h = c.sourceHeight >> level;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Only the level of the target's size carries the pattern.
                    const uint8_t rgba[4] = {uint8_t(x * 16), uint8_t(y * 32),
                                             uint8_t(level == 0 ? 0x30 : 0xC0), uint8_t(0x40 + x * 8)};
                    uint8_t* p = static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * bpp;
                    Platform::RowFromRGBA(c.format, rgba, p, 1);
                    if (w == 16) std::memcpy(&written[(y * 16 + x) * bpp], p, bpp);
                }
            ASSERT_EQ(source->UnlockRect(level), S_OK);
        }
        ASSERT_EQ(mDevice->UpdateTexture(source.get(), target.get()), S_OK);
        Held<D3DSurface> level0;
        ASSERT_EQ(target->GetSurfaceLevel(0, &level0), S_OK);
        std::vector<uint32_t> px = ReadTarget(level0.get());
        ASSERT_EQ(px.size(), 128u);
        for (int i = 0; i < 128; ++i)
            ExpectNear(px[i], Expand(c.format, &written[i * bpp], 0), "pixel " + std::to_string(i));
    }
}

// UpdateTexture copies only from system memory into the default pool, between textures of one format and a
// matching size.
TEST_P(D3DConformanceTest, UpdateTextureRefusesOtherPoolsFormatsAndSizes) {
    Held<D3DTexture> target;
    ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target, nullptr),
              S_OK);
    struct Case {
        const char* what;
        int width, height;
        uint32_t format, pool;
    };
    const Case cases[] = {{"managed source", 16, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
                          {"other format", 16, 8, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM},
                          {"smaller source", 8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM},
                          {"wider source", 32, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Held<D3DTexture> source;
        ASSERT_EQ(mDevice->CreateTexture(c.width, c.height, 1, 0, c.format, c.pool, &source, nullptr), S_OK);
        EXPECT_EQ(mDevice->UpdateTexture(source.get(), target.get()), D3DERR_INVALIDCALL);
    }
    // A managed destination is not the default pool either.
    Held<D3DTexture> source, managed;
    ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr),
              S_OK);
    ASSERT_EQ(mDevice->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    EXPECT_EQ(mDevice->UpdateTexture(source.get(), managed.get()), D3DERR_INVALIDCALL);
}

// Clear rectangles cover exactly their pixels, row 0 at the top; the back buffer reads back as drawn.
TEST_P(D3DConformanceTest, ClearRectanglesCoverTheirPixels) {
    Held<D3DSurface> back;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, back.get()), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), S_OK);
    const D3DRect rects[2] = {{1, 0, 4, 2}, {30, 14, 32, 16}};
    ASSERT_EQ(mDevice->Clear(2, rects, D3DCLEAR_TARGET, 0xFF20C0E0, 1, 0), S_OK);
    std::vector<uint32_t> px = ReadTarget(back.get());
    ASSERT_EQ(px.size(), 32u * 16u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            bool inside = (x >= 1 && x < 4 && y < 2) || (x >= 30 && y >= 14);
            ExpectNear(px[y * 32 + x], inside ? 0xFF20C0E0 : 0xFF000000,
                       "pixel " + std::to_string(x) + "," + std::to_string(y));
        }
}

// StretchRect copies between render targets, stretching with point filtering, and only between them.
TEST_P(D3DConformanceTest, StretchRectCopiesAndStretchesTargets) {
    Held<D3DSurface> a, b;
    ASSERT_EQ(mDevice->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &a, nullptr),
              S_OK);
    ASSERT_EQ(
        mDevice->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, &b, nullptr),
        S_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, a.get()), S_OK);
    const D3DRect quadrants[4] = {{0, 0, 4, 4}, {4, 0, 8, 4}, {0, 4, 4, 8}, {4, 4, 8, 8}};
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(mDevice->Clear(1, &quadrants[i], D3DCLEAR_TARGET, colours[i], 1, 0), S_OK);
    ASSERT_EQ(mDevice->StretchRect(a.get(), nullptr, b.get(), nullptr, D3DTEXF_POINT), S_OK);
    std::vector<uint32_t> px = ReadTarget(b.get());
    ASSERT_EQ(px.size(), 256u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ExpectNear(px[y * 16 + x], colours[(y >= 8) * 2 + (x >= 8)],
                       "stretched " + std::to_string(x) + "," + std::to_string(y));
    // A part copied unstretched to another place.
    const WinRect from{4, 4, 8, 8}, to{0, 0, 4, 4};
    ASSERT_EQ(mDevice->StretchRect(a.get(), &from, b.get(), &to, D3DTEXF_POINT), S_OK);
    px = ReadTarget(b.get());
    ExpectNear(px[0], 0xFFFFFFFF, "copied part");
    ExpectNear(px[3 * 16 + 3], 0xFFFFFFFF, "copied part");
    ExpectNear(px[4], 0xFFFF0000, "beside the part");
    // A system-memory source is refused.
    Held<D3DSurface> plain;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr),
              S_OK);
    EXPECT_EQ(mDevice->StretchRect(plain.get(), nullptr, b.get(), nullptr, D3DTEXF_POINT),
              D3DERR_INVALIDCALL);
}

// Reset waits until the caller has let go of the default pool and of the back buffer; the managed pool
// survives it.
TEST_P(D3DConformanceTest, ResetFollowsThePoolRules) {
    Held<D3DTexture> managed;
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    D3DLockedRect locked;
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), S_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = 0x11223344;
    ASSERT_EQ(managed->UnlockRect(0), S_OK);

    Held<D3DTexture> target;
    ASSERT_EQ(mDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target, nullptr),
              S_OK);
    D3DPresentParameters p = mParameters;
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    EXPECT_EQ(mDevice->Reset(&p), D3DERR_INVALIDCALL);
    target.Reset();

    Held<D3DSurface> back;
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    EXPECT_EQ(mDevice->Reset(&p), D3DERR_INVALIDCALL);
    back.Reset();

    ASSERT_EQ(mDevice->Reset(&p), S_OK);
    ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSurfaceDesc desc;
    ASSERT_EQ(back->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0x11223344u);
    managed->UnlockRect(0);
}

INSTANTIATE_TEST_SUITE_P(Backends, D3DConformanceTest, ::testing::Values("fake", "gl"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
