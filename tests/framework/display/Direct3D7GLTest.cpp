// The OpenGL Direct3D 7 device the capability test draws with, on EGL surfaceless: the blend and clipping
// scenes read back pixel-exact through a lock of the DirectDraw render surface, 16-bit textures and
// render surfaces, and the adapter's identity.
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/ddraw/Direct3D7.h"
#include "platform/ddraw/DirectDraw.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/SurfacelessGL.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

class Direct3D7GLTest : public SurfacelessGLTest {
protected:
    void SetUp() override {
        SurfacelessGLTest::SetUp();
        if (IsSkipped()) return;
        Platform::RegisterSurfacelessGLBackend();
        ASSERT_EQ(DirectDraw::Create(&mDD, true), DD_OK);
        ASSERT_EQ(mDD->QueryDirect3D7(&mD3D), DD_OK);
    }
    void TearDown() override {
        TearDownDevice();
        delete mD3D;
        if (mDD) mDD->Release();
        Platform::UnregisterGLBackend();
        SurfacelessGLTest::TearDown();
    }
    void TearDownDevice() {
        delete mDevice;
        mDevice = nullptr;
        for (DDSurface** s : {&mTarget, &mTexture}) {
            if (*s) (*s)->Release();
            *s = nullptr;
        }
    }

    void MakeDevice(const DDPixelFormat& targetFormat, const DDPixelFormat& textureFormat) {
        screen.backend.mDesktopBits = static_cast<int>(targetFormat.bitCount);
        DDSurfaceDescription desc;
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN;
        desc.width = desc.height = 100;
        ASSERT_EQ(mDD->CreateSurface(desc, &mTarget), DD_OK);
        ASSERT_EQ(mTarget->Format(), targetFormat);
        ASSERT_EQ(mD3D->CreateDevice(mTarget, &mDevice), DD_OK);
        DDSurfaceDescription tex;
        tex.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        tex.caps = DDSCAPS_TEXTURE;
        tex.width = tex.height = 64;
        tex.format = textureFormat;
        ASSERT_EQ(mDD->CreateSurface(tex, &mTexture), DD_OK);
    }

    // One 64 x 64 square of `pixels` (0xAARRGGBB, row by row, stored in the texture's format) at (x, y).
    void DrawSquare(const std::vector<uint32_t>& pixels, int x, int y, uint32_t diffuse) {
        DDSurfaceDescription locked;
        ASSERT_EQ(mTexture->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const uint32_t p = pixels[static_cast<size_t>(r * 64 + c)];
                uint8_t* row = static_cast<uint8_t*>(locked.bits) + r * locked.pitch;
                if (locked.format.bitCount == 32)
                    reinterpret_cast<uint32_t*>(row)[c] = p;
                else
                    reinterpret_cast<uint16_t*>(row)[c] =
                        static_cast<uint16_t>(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                              ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
            }
        ASSERT_EQ(mTexture->Unlock(nullptr), DD_OK);
        ASSERT_EQ(mDevice->SetTexture(0, mTexture), DD_OK);
        const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
        const D3D7Vertex strip[4] = {{l, t, 0, 1, diffuse, 0, 0, 0},
                                     {l, t + 64, 0, 1, diffuse, 0, 0, 1},
                                     {l + 64, t, 0, 1, diffuse, 0, 1, 0},
                                     {l + 64, t + 64, 0, 1, diffuse, 0, 1, 1}};
        ASSERT_EQ(mDevice->DrawPrimitive(D3DPT7_TRIANGLESTRIP, D3DFVF7_TLVERTEX_SPECULAR_TEX1, strip, 4,
                                         D3DDP7_WAIT),
                  DD_OK);
        ASSERT_EQ(mDevice->SetTexture(0, nullptr), DD_OK);
    }

    void BeginBlendScene(uint32_t src, uint32_t dest) {
        ASSERT_EQ(mDevice->BeginScene(), DD_OK);
        ASSERT_EQ(mDevice->Clear(D3DCLEAR7_TARGET, 0xFF000000, 1.0f), DD_OK);
        ASSERT_EQ(mDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1), DD_OK);
        ASSERT_EQ(mDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, src), DD_OK);
        ASSERT_EQ(mDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, dest), DD_OK);
        ASSERT_EQ(mDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL7_NONE), DD_OK);
    }

    // The render surface as 0xRRGGBB through a lock, as the capability test reads it.
    uint32_t Pixel(int x, int y) {
        DDSurfaceDescription locked;
        EXPECT_EQ(mTarget->Lock(nullptr, &locked, DDLOCK_WAIT), DD_OK);
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + y * locked.pitch;
        const uint32_t raw = locked.format.bitCount == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                                          : reinterpret_cast<const uint16_t*>(row)[x];
        mTarget->Unlock(nullptr);
        return UnpackToARGB(raw, locked.format) & 0xFFFFFF;
    }

    ScopedBackend screen;
    DirectDraw* mDD = nullptr;
    Direct3D7* mD3D = nullptr;
    Direct3DDevice7* mDevice = nullptr;
    DDSurface* mTarget = nullptr;
    DDSurface* mTexture = nullptr;
};

std::vector<uint32_t> Fill(uint32_t argb) {
    return std::vector<uint32_t>(64 * 64, argb);
}

const DDPixelFormat kA8R8G8B8 = DDPixelFormat::X8R8G8B8(); // the spare byte holds alpha in a texture
const DDPixelFormat kA4R4G4B4{16, 0x0F00, 0x00F0, 0x000F};

// The four blend scenes of the capability test, exactly as llvmpipe and any GPU with 8-bit channels
// round them, on 32-bit textures and on A4R4G4B4 ones (whose channels widen by repeating their bits:
// alpha-add is then 0x44 + 0x88 x 0x88 / 255 = 0x8D).
TEST_F(Direct3D7GLTest, TheBlendScenesReadBackExactly) {
    struct Case {
        const char* name;
        uint32_t src, dest;
        bool modulateAlpha;
        uint32_t first, firstColour, second, secondColour;
        uint32_t expected32, expected16;
    };
    const Case cases[] = {
        {"alpha", D3DBLEND7_SRCALPHA, D3DBLEND7_INVSRCALPHA, false, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000,
         0xFFFFFFFF, 0x80007F, 0x880077},
        {"additive", D3DBLEND7_ONE, D3DBLEND7_ONE, false, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF,
         0x808080, 0x888888},
        {"alpha-add", D3DBLEND7_SRCALPHA, D3DBLEND7_ONE, false, 0xFF404040, 0xFFFFFFFF, 0x80808080,
         0xFFFFFFFF, 0x808080, 0x8D8D8D},
        {"alpha-modulated", D3DBLEND7_SRCALPHA, D3DBLEND7_INVSRCALPHA, true, 0xFF0000FF, 0xFFFFFFFF,
         0xFFFF0000, 0x80FFFFFF, 0x80007F, 0x80007F},
    };
    for (bool sixteen : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (sixteen ? " on A4R4G4B4" : " on A8R8G8B8"));
            MakeDevice(DDPixelFormat::X8R8G8B8(), sixteen ? kA4R4G4B4 : kA8R8G8B8);
            BeginBlendScene(c.src, c.dest);
            if (c.modulateAlpha) {
                ASSERT_EQ(mDevice->SetTextureStageState(0, D3DTSS7_ALPHAOP, D3DTOP7_MODULATE), DD_OK);
            }
            DrawSquare(Fill(c.first), 0, 0, c.firstColour);
            DrawSquare(Fill(c.second), 0, 0, c.secondColour);
            ASSERT_EQ(mDevice->EndScene(), DD_OK);
            const uint32_t expected = sixteen ? c.expected16 : c.expected32;
            for (auto [x, y] : {std::pair{0, 0}, {9, 9}, {63, 63}})
                EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
            EXPECT_EQ(Pixel(64, 10), 0u); // outside the squares: the clear colour
            EXPECT_EQ(Pixel(10, 64), 0u);
            TearDownDevice();
        }
    }
}

// The clipped stripes land on whole pixels, also on a 16-bit render surface.
TEST_F(Direct3D7GLTest, TheClippedStripesLandOnWholePixels) {
    std::vector<uint32_t> stripes(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes[static_cast<size_t>(y * 64 + x)] = (x & 1) ? 0xFFFFFFFF : 0xFF000000;
    for (const DDPixelFormat& target : {DDPixelFormat::X8R8G8B8(), DDPixelFormat::R5G6B5()}) {
        SCOPED_TRACE(target.bitCount);
        MakeDevice(target, kA8R8G8B8);
        BeginBlendScene(D3DBLEND7_SRCALPHA, D3DBLEND7_INVSRCALPHA);
        DrawSquare(stripes, -2, -2, 0xFFFFFFFF);
        ASSERT_EQ(mDevice->EndScene(), DD_OK);
        for (int y = 0; y < 62; y += 7)
            for (int x = 0; x < 63; ++x)
                ASSERT_EQ(Pixel(x, y), (x & 1) ? 0xFFFFFFu : 0u) << x << "," << y;
        EXPECT_EQ(Pixel(62, 0), 0u);
        EXPECT_EQ(Pixel(0, 62), 0u);
        TearDownDevice();
    }
}

TEST_F(Direct3D7GLTest, TheDeviceRefusesWhatTheTestNeverAsks) {
    MakeDevice(DDPixelFormat::X8R8G8B8(), kA8R8G8B8);
    const D3D7Vertex strip[4] = {};
    EXPECT_EQ(mDevice->DrawPrimitive(4 /* triangle list */, D3DFVF7_TLVERTEX_SPECULAR_TEX1, strip, 4, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT7_TRIANGLESTRIP, 0x144, strip, 4, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(mDevice->SetRenderState(7 /* z enable */, 1), DDERR_UNSUPPORTED);
    EXPECT_EQ(mDevice->EndScene(), DDERR_GENERIC); // no scene begun
    uint32_t formats = 0;
    ASSERT_EQ(mD3D->EnumTextureFormats(
                  [](const D3D7TextureFormat& f, void* context) -> HRESULT {
                      *static_cast<uint32_t*>(context) += f.bitCount;
                      return D3DENUMRET7_OK;
                  },
                  &formats),
              DD_OK);
    EXPECT_EQ(formats, 32u + 16u + 16u);
}

// The adapter is named as the Direct3D 9 adapter names it, the driver is a file on disk, and the
// identifier is stable and of RFC 4122's variant with version 8.
TEST_F(Direct3D7GLTest, TheAdapterIdentity) {
    DDDeviceIdentifier first, second;
    ASSERT_EQ(mDD->GetDeviceIdentifier(&first, 0), DD_OK);
    ASSERT_EQ(mDD->GetDeviceIdentifier(&second, 0), DD_OK);
    ASSERT_TRUE(mContext->MakeCurrent());
    const std::string renderer = mContext->Renderer();
    EXPECT_EQ(first.description, renderer.substr(0, renderer.find(" (")));
    ASSERT_FALSE(first.driver.empty());
    EXPECT_EQ(first.driver[0], '/');
    struct stat info {};
    EXPECT_EQ(stat(first.driver.c_str(), &info), 0) << first.driver;
    EXPECT_EQ(std::memcmp(first.deviceGuid, second.deviceGuid, 16), 0);
    EXPECT_EQ(first.deviceGuid[6] >> 4, 8);
    EXPECT_EQ(first.deviceGuid[8] >> 6, 2);
}

} // namespace
