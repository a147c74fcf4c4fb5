// The OpenGL backend's own behaviour beyond the shared conformance suite: its identity, and drawing
// (blending, alpha test, culling, textures, lighting, render-target round trips, GLSL shaders).
#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "tests/support/D3DModuleDevice.h"
#include "tests/support/SdlInput.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

class GLDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Platform::CreateSurfacelessContext(&why))
            GTEST_SKIP() << "no EGL device for the OpenGL backend (" << why << ")";
        Platform::RegisterSurfacelessGLBackend();
        EXPECT_EQ(Sorvan::Test::CreateRegisteredSystem9(31),
                  nullptr); // only the SDK version the program asks for
        mSystem = Sorvan::Test::CreateRegisteredSystem9();
        ASSERT_NE(mSystem, nullptr);
        D3DPresentParameters p = Sorvan::Test::WindowedParameters(16, 16, D3DFMT_D24X8);
        ASSERT_EQ(mSystem->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                        &mDevice),
                  S_OK);
        ASSERT_EQ(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &mBack), S_OK);
        // The states the 2-D drawing sets.
        mDevice->SetRenderState(D3DRS_LIGHTING, 0);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_ZENABLE, 0);
        mDevice->SetFVF(kScreenFvf);
        mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    void TearDown() override {
        if (mBack) mBack->Release();
        if (mDevice) mDevice->Release();
        if (mSystem) mSystem->Release();
        Platform::UnregisterGLBackend();
    }

    // A screen-space rectangle as a fan, in Direct3D's coordinates.
    void Quad(float x0, float y0, float x1, float y1, uint32_t colour) {
        const ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, colour, 0, 0},
                                   {x1 - 0.5f, y0 - 0.5f, 0, 1, colour, 1, 0},
                                   {x1 - 0.5f, y1 - 0.5f, 0, 1, colour, 1, 1},
                                   {x0 - 0.5f, y1 - 0.5f, 0, 1, colour, 0, 1}};
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), S_OK);
    }

    std::vector<uint32_t> Read(D3DSurface* target, int w, int h) {
        D3DSurface* copy = nullptr;
        std::vector<uint32_t> out;
        D3DSurfaceDesc desc;
        target->GetDesc(&desc);
        EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(w, h, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  S_OK);
        EXPECT_EQ(mDevice->GetRenderTargetData(target, copy), S_OK);
        D3DLockedRect locked;
        if (copy->LockRect(&locked, nullptr, 0) == S_OK) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t v;
                    std::memcpy(&v, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                    out.push_back(v);
                }
            copy->UnlockRect();
        }
        copy->Release();
        return out;
    }

    static void ExpectRGB(uint32_t actual, uint32_t expected, int tolerance = 2) {
        for (int shift = 0; shift < 24; shift += 8) {
            int a = static_cast<int>((actual >> shift) & 0xFF),
                e = static_cast<int>((expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - e), tolerance)
                << std::hex << "got " << actual << ", expected " << expected;
        }
    }

    D3DSystem9* mSystem = nullptr;
    D3DDevice9* mDevice = nullptr;
    D3DSurface* mBack = nullptr;
};

TEST_F(GLDeviceTest, NamesTheRendererAndNeverLosesTheDevice) {
    D3DAdapterIdentifier id;
    ASSERT_EQ(mSystem->GetAdapterIdentifier(0, 0, &id), S_OK);
    std::string description = id.Description;
    EXPECT_EQ(description, "llvmpipe"); // as compat.cfg's software-renderer rule names it
    EXPECT_EQ(id.VendorId, 0u);         // Mesa has no PCI vendor
    EXPECT_FALSE(std::string(id.Driver).empty());
    D3DCaps caps;
    ASSERT_EQ(mSystem->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHAPALETTE), 0u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x200u);
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x200u);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_EQ(mSystem->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_P8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mSystem->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, true), S_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(mDevice->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), S_OK);
}

TEST_F(GLDeviceTest, BlendsAlphaAndAddsAsDirect3DDoes) {
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), S_OK);
    ASSERT_EQ(mDevice->BeginScene(), S_OK);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(0, 0, 8, 16, 0x80FF0000);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Quad(4, 0, 12, 16, 0xFF00FF00);
    // The alpha test drops what fails it: alpha 0x40 is not above 0x40.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x40);
    Quad(12, 0, 14, 16, 0x40FFFFFF);
    Quad(14, 0, 16, 16, 0x41FFFFFF);
    ASSERT_EQ(mDevice->EndScene(), S_OK);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 1], 0x80007F);  // red at half over blue
    ExpectRGB(px[8 * 16 + 5], 0x80FF7F);  // plus green, saturated
    ExpectRGB(px[8 * 16 + 9], 0x00FFFF);  // green added to blue
    ExpectRGB(px[8 * 16 + 13], 0x0000FF); // discarded
    ExpectRGB(px[8 * 16 + 15], 0xFFFFFF);
    EXPECT_EQ(px[0] >> 24, 0xFFu); // an X8R8G8B8 target reads back opaque
}

// A stage without a texture reads as white: under the default stage states (texture times diffuse) an
// untextured fill draws its diffuse colour and alpha.
TEST_F(GLDeviceTest, AStageWithoutATextureModulatesAsWhite) {
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    ASSERT_EQ(mDevice->BeginScene(), S_OK);
    mDevice->SetTexture(0, nullptr);
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Quad(0, 0, 8, 16, 0xFF20C040);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Quad(8, 0, 16, 16, 0x00FFFFFF); // alpha from the missing texture: opaque
    ASSERT_EQ(mDevice->EndScene(), S_OK);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 2], 0x20C040);
    ExpectRGB(px[8 * 16 + 12], 0xFFFFFF);
}

// Culling follows Direct3D's winding: the default culls counter-clockwise triangles on the screen, and a
// strip's odd triangles keep their order.
TEST_F(GLDeviceTest, CullsByDirect3DsWinding) {
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    // Clockwise on the screen (y down): kept.
    const ScreenVertex cw[3] = {
        {0, 0, 0, 1, 0xFFFF0000, 0, 0}, {8, 0, 0, 1, 0xFFFF0000, 0, 0}, {0, 8, 0, 1, 0xFFFF0000, 0, 0}};
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(ScreenVertex)), S_OK);
    // Counter-clockwise: culled.
    const ScreenVertex ccw[3] = {
        {16, 16, 0, 1, 0xFF00FF00, 0, 0}, {16, 8, 0, 1, 0xFF00FF00, 0, 0}, {8, 16, 0, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ScreenVertex)), S_OK);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[1 * 16 + 1], 0xFF0000);
    ExpectRGB(px[14 * 16 + 14], 0x000000);
    // A strip (0,1,2), (2,1,3): both triangles clockwise as Direct3D orders them, both drawn.
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    const ScreenVertex strip[4] = {{0, 0, 0, 1, 0xFF00FF00, 0, 0},
                                   {16, 0, 0, 1, 0xFF00FF00, 0, 0},
                                   {0, 16, 0, 1, 0xFF00FF00, 0, 0},
                                   {16, 16, 0, 1, 0xFF00FF00, 0, 0}};
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(ScreenVertex)), S_OK);
    px = Read(mBack, 16, 16);
    ExpectRGB(px[1 * 16 + 1], 0x00FF00);
    ExpectRGB(px[14 * 16 + 14], 0x00FF00);
}

// A managed texture draws what its locks wrote; a later rectangle lock updates only that part.
TEST_F(GLDeviceTest, TexturesDrawTheirLockedBytes) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(2, 2, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF00; // red
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    const WinRect corner{1, 1, 2, 2};
    ASSERT_EQ(texture->LockRect(0, &locked, &corner, 0), S_OK);
    *static_cast<uint16_t*>(locked.pBits) = 0xF0F0; // green
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    mDevice->SetTexture(0, texture);
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[2 * 16 + 2], 0xFF0000);
    ExpectRGB(px[13 * 16 + 13], 0x00FF00);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// Drawing into a render-target texture, then drawing with it, carries the picture across.
TEST_F(GLDeviceTest, RenderTargetTexturesRoundTrip) {
    D3DTexture* target = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target, nullptr),
              S_OK);
    D3DSurface* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), S_OK);
    ASSERT_EQ(mDevice->SetRenderTarget(0, level), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    Quad(0, 0, 16, 8, 0xFF20A0FF); // the top half
    ASSERT_EQ(mDevice->SetRenderTarget(0, mBack), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    mDevice->SetTexture(0, target);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[2 * 16 + 2], 0x20A0FF);
    ExpectRGB(px[13 * 16 + 2], 0x000000);
    mDevice->SetTexture(0, nullptr);
    level->Release();
    target->Release();
}

// A transformed, lit mesh from vertex and index buffers: one directional light on a quad facing it.
TEST_F(GLDeviceTest, LightsTransformedMeshes) {
    const LitVertex v[4] = {
        {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    D3DVertexBuffer* vb = nullptr;
    D3DIndexBuffer* ib = nullptr;
    const uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof v, 0, fvf, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    ASSERT_EQ(mDevice->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              S_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, v, sizeof v);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    D3DMaterial material;
    material.Diffuse = {1, 0.5f, 0.25f, 1};
    D3DLight light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    mDevice->SetMaterial(&material);
    mDevice->SetLight(0, &light);
    mDevice->LightEnable(0, true);
    mDevice->SetRenderState(D3DRS_LIGHTING, 1);
    mDevice->SetRenderState(D3DRS_ZENABLE, 1);
    mDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    mDevice->SetFVF(fvf);
    mDevice->SetStreamSource(0, vb, 0, sizeof(LitVertex));
    mDevice->SetIndices(ib);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0), S_OK);
    ASSERT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 8], 0xFF8040);
    ExpectRGB(px[0], 0xFF8040);
    // Behind the depth already written: nothing changes.
    material.Diffuse = {0, 1, 0, 1};
    mDevice->SetMaterial(&material);
    D3DMatrix back;
    for (int i = 0; i < 4; ++i)
        back.m[i][i] = 1;
    back.m[3][2] = 0.25f; // z 0.75
    mDevice->SetTransform(D3DTS_WORLD, &back);
    ASSERT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), S_OK);
    px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 8], 0xFF8040);
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

// A texture of two texels, red then blue, over a quad whose coordinates run 0..1: the stage's matrix moves
// them (a 2-D set is filled out as (u, v, 1, 0), so its third row translates), and a projected transform
// divides by the last coordinate it gives, at each pixel.
TEST_F(GLDeviceTest, TextureTransformsMoveAndProjectTheCoordinates) {
    D3DTexture* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    static_cast<uint32_t*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<uint32_t*>(locked.pBits)[1] = 0xFF0000FF;
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    mDevice->SetTexture(0, texture);
    mDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    mDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    struct Case {
        uint32_t flags;
        float m20, m22; // the third row's u and its third column
        uint32_t left, right;
    };
    for (const Case& c : {Case{D3DTTFF_DISABLE, 0.5f, 1, 0xFF0000, 0x0000FF},
                          Case{D3DTTFF_COUNT2, 0.5f, 1, 0x0000FF, 0xFF0000},
                          Case{D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 0, 2, 0xFF0000, 0xFF0000}}) {
        D3DMatrix m;
        for (int i = 0; i < 4; ++i)
            m.m[i][i] = 1;
        m.m[2][0] = c.m20;
        m.m[2][2] = c.m22;
        mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0), &m);
        mDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
        Quad(0, 0, 16, 16, 0xFFFFFFFF);
        std::vector<uint32_t> px = Read(mBack, 16, 16);
        ExpectRGB(px[8 * 16 + 2], c.left);
        ExpectRGB(px[8 * 16 + 13], c.right);
    }
    mDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// Fog on screen-space white quads (w = 1 / rhw) into fog colour black: table fog by its formula, and the
// specular alpha as the fog factor when neither fog mode is set.
TEST_F(GLDeviceTest, FogMixesTheFogColourByItsFormula) {
    auto asBits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    mDevice->SetRenderState(D3DRS_FOGENABLE, 1);
    mDevice->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
    mDevice->SetRenderState(D3DRS_FOGSTART, asBits(0.0f));
    mDevice->SetRenderState(D3DRS_FOGEND, asBits(2.0f));
    mDevice->SetRenderState(D3DRS_FOGDENSITY, asBits(1.0f));
    struct Case {
        uint32_t table;
        float rhw;
        int grey;
    };
    for (const Case& c : {Case{D3DFOG_LINEAR, 1.0f, 128}, Case{D3DFOG_LINEAR, 0.5f, 0},
                          Case{D3DFOG_EXP, 1.0f, 94}, Case{D3DFOG_EXP2, 0.5f, 5}}) {
        mDevice->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), S_OK);
        const ScreenVertex v[4] = {{-0.5f, -0.5f, 0, c.rhw, 0xFFFFFFFF, 0, 0},
                                   {15.5f, -0.5f, 0, c.rhw, 0xFFFFFFFF, 1, 0},
                                   {15.5f, 15.5f, 0, c.rhw, 0xFFFFFFFF, 1, 1},
                                   {-0.5f, 15.5f, 0, c.rhw, 0xFFFFFFFF, 0, 1}};
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ScreenVertex)), S_OK);
        std::vector<uint32_t> px = Read(mBack, 16, 16);
        const uint32_t g = static_cast<uint32_t>(c.grey);
        ExpectRGB(px[8 * 16 + 8], g << 16 | g << 8 | g);
    }
    // The vertices' own fog factor: the specular colour's alpha (a quarter here).
    struct FogVertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
    };
    mDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), S_OK);
    const FogVertex f[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0x40000000},
                            {15.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0x40000000},
                            {15.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0x40000000},
                            {-0.5f, 15.5f, 0, 1, 0xFFFFFFFF, 0x40000000}};
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, f, sizeof(FogVertex)), S_OK);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 8], 0x404040);
    mDevice->SetRenderState(D3DRS_FOGENABLE, 0);
}

// With a depth surface that has stencil bits: a left half that writes 1 where it draws, then a whole quad
// that draws only where the stencil equals 1; the second side's operations when two-sided stencil is on.
TEST_F(GLDeviceTest, TheStencilTestKeepsWhatAnEarlierDrawMarked) {
    D3DSurface* depth = nullptr;
    ASSERT_EQ(mDevice->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, true, &depth,
                                                 nullptr),
              S_OK);
    ASSERT_EQ(mDevice->SetDepthStencilSurface(depth), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1, 0), S_OK);
    mDevice->SetRenderState(D3DRS_STENCILENABLE, 1);
    mDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    mDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    mDevice->SetRenderState(D3DRS_STENCILREF, 1);
    Quad(0, 0, 8, 16, 0xFF202020);
    mDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    mDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Quad(0, 0, 16, 16, 0xFF00FF00);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 3], 0x00FF00);
    ExpectRGB(px[8 * 16 + 12], 0x000000);
    // Counter-clockwise (on the screen) triangles take the second side's test when two-sided stencil is on:
    // this one passes nowhere.
    mDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    mDevice->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER);
    const ScreenVertex ccw[3] = {
        {0, 16, 0, 1, 0xFFFF0000, 0, 0}, {8, 0, 0, 1, 0xFFFF0000, 0, 0}, {0, 0, 0, 1, 0xFFFF0000, 0, 0}};
    mDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(ScreenVertex)), S_OK);
    px = Read(mBack, 16, 16);
    ExpectRGB(px[2 * 16 + 2], 0x00FF00);
    mDevice->SetRenderState(D3DRS_STENCILENABLE, 0);
    mDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 0);
    mDevice->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// A user clip plane in world space: x >= 0 of the world, seen through a view that moves everything half a
// unit right, keeps the screen's right quarter of a quad that spans it; six planes and no seventh.
TEST_F(GLDeviceTest, UserClipPlanesCutInWorldSpace) {
    D3DCaps caps;
    ASSERT_EQ(mSystem->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
    const float plane[4] = {1, 0, 0, 0};
    EXPECT_EQ(mDevice->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetClipPlane(2, plane), S_OK);
    D3DMatrix view;
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 1;
    view.m[3][0] = 0.5f;
    mDevice->SetTransform(D3DTS_VIEW, &view);
    struct Vertex {
        float x, y, z;
        uint32_t diffuse;
    };
    const Vertex v[4] = {{-1, 1, 0.5f, 0xFFFFFFFF},
                         {1, 1, 0.5f, 0xFFFFFFFF},
                         {-1, -1, 0.5f, 0xFFFFFFFF},
                         {1, -1, 0.5f, 0xFFFFFFFF}};
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    for (uint32_t enabled : {0u, 1u << 2}) {
        mDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, enabled);
        ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), S_OK);
        std::vector<uint32_t> px = Read(mBack, 16, 16);
        ExpectRGB(px[8 * 16 + 1], 0x000000); // left of the moved quad
        ExpectRGB(px[8 * 16 + 8], enabled ? 0x000000 : 0xFFFFFF);
        ExpectRGB(px[8 * 16 + 14], 0xFFFFFF);
    }
    mDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

std::vector<uint32_t> TaggedText(const std::string& text) {
    std::vector<uint32_t> tokens(2 + text.size() / 4 + 1, 0);
    tokens[0] = D3DShaderTextTag;
    std::memcpy(&tokens[1], text.c_str(), text.size() + 1);
    return tokens;
}

// Shaders come as GLSL text after the "GLSL" tag; Direct3D bytecode is refused.
TEST_F(GLDeviceTest, RunsGLSLPixelShadersWithTheirConstants) {
    const uint32_t bytecode[] = {0xFFFF0200, 0x0000FFFF};
    D3DPixelShader* shader = nullptr;
    EXPECT_EQ(mDevice->CreatePixelShader(bytecode, &shader), D3DERR_INVALIDCALL);
    D3DVertexShader* vs = nullptr;
    EXPECT_EQ(mDevice->CreateVertexShader(bytecode, &vs), D3DERR_INVALIDCALL);

    std::vector<uint32_t> text = TaggedText("in vec4 vDiffuse;\nuniform vec4 pc[32];\nout vec4 fragColor;\n"
                                            "void main() { fragColor = pc[3] * vDiffuse; }\n");
    ASSERT_EQ(mDevice->CreatePixelShader(text.data(), &shader), S_OK);
    const float c3[4] = {0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(31, c3, 2), D3DERR_INVALIDCALL); // past c31
    EXPECT_EQ(mDevice->SetPixelShaderConstantF(3, c3, 1), S_OK);
    float many[256 * 4] = {};
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(0, many, 256), S_OK);
    EXPECT_EQ(mDevice->SetVertexShaderConstantF(1, many, 256), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetPixelShader(shader), S_OK);
    ASSERT_EQ(mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0), S_OK);
    Quad(0, 0, 16, 16, 0xFFFFFFFF);
    std::vector<uint32_t> px = Read(mBack, 16, 16);
    ExpectRGB(px[8 * 16 + 8], 0x4080BF);
    mDevice->SetPixelShader(nullptr);
    shader->Release();
}

} // namespace

namespace {

// A window of the program made for OpenGL, with the backend registered; the window and the backend go with
// it. `unavailable` says why none could be made here (no video driver, or one without OpenGL windows).
struct GLTestWindow {
    GLTestWindow(int width, int height) {
        if (!WindowSystem::Init()) {
            unavailable = "no SDL video driver";
            return;
        }
        Platform::RegisterGLBackend();
        registered = true;
        window = Window::Create(L"gl", 0, WS_POPUP, 0, 0, width, height, &WindowSystem::DefWindowProc);
        if (window && (!window->Sdl() || !(SDL_GetWindowFlags(window->Sdl()) & SDL_WINDOW_OPENGL)))
            unavailable = std::string("the SDL video driver (") + SDL_GetCurrentVideoDriver() +
                          ") makes no OpenGL windows";
    }
    ~GLTestWindow() {
        if (window) Window::Destroy(window);
        if (registered) Platform::UnregisterGLBackend();
    }
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    Window* window = nullptr;
    bool registered = false;
    std::string unavailable;
};

// On the program's own window: the window is made for OpenGL once the backend is registered, and Present
// turns the top-first rows the right way up.
TEST(GLWindowTest, PresentsTheBackBufferUprightInTheWindow) {
    GLTestWindow gl(32, 16);
    if (!gl.unavailable.empty()) GTEST_SKIP() << gl.unavailable;
    ASSERT_NE(gl.window, nullptr);
    Window* window = gl.window;
    D3DSystem9* system = Sorvan::Test::CreateRegisteredSystem9();
    ASSERT_NE(system, nullptr);
    D3DPresentParameters p = Sorvan::Test::WindowedParameters(32, 16, D3DFMT_UNKNOWN);
    p.hDeviceWindow = window;
    D3DDevice9* device = nullptr;
    ASSERT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
        S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), S_OK);
    const D3DRect top{0, 0, 32, 4};
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0), S_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window->Sdl(), &w, &h);
    ASSERT_GT(h, 0);
    // GL counts window rows from the bottom: the green top rows are the last ones.
    uint8_t topPixel[4] = {}, bottomPixel[4] = {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(w / 2, h - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, topPixel);
    glReadPixels(w / 2, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottomPixel);
    EXPECT_EQ(topPixel[1], 255);
    EXPECT_EQ(topPixel[0], 0);
    EXPECT_EQ(bottomPixel[0], 255);
    EXPECT_EQ(bottomPixel[1], 0);
    device->Release();
    system->Release();
}

// A window resized after its device was made: the display lays the picture out for the new client
// (FitPictureInClient) and presents the whole back buffer into that destination, which the window shows
// where it says, in the client's own points: scaled once, between black bars, never a corner of it.
TEST(GLWindowTest, AResizedWindowShowsThePresentsDestinationOneToOne) {
    constexpr int kW = 80, kH = 60;
    GLTestWindow gl(kW, kH);
    if (!gl.unavailable.empty()) GTEST_SKIP() << gl.unavailable;
    ASSERT_NE(gl.window, nullptr);
    Window* window = gl.window;
    D3DSystem9* system = Sorvan::Test::CreateRegisteredSystem9();
    ASSERT_NE(system, nullptr);
    D3DPresentParameters p = Sorvan::Test::WindowedParameters(kW, kH, D3DFMT_UNKNOWN);
    p.hDeviceWindow = window;
    D3DDevice9* device = nullptr;
    ASSERT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
        S_OK);
    // The picture's quarters: red, green / blue, white.
    const struct {
        D3DRect rect;
        uint32_t colour;
    } quarters[] = {{{0, 0, kW / 2, kH / 2}, 0xFFFF0000},
                    {{kW / 2, 0, kW, kH / 2}, 0xFF00FF00},
                    {{0, kH / 2, kW / 2, kH}, 0xFF0000FF},
                    {{kW / 2, kH / 2, kW, kH}, 0xFFFFFFFF}};
    // Smaller clients only: the headless driver's window surface keeps the size it was made with, so a
    // grown window's pixels cannot be read back there.
    const struct {
        int width, height; // the window's client after the resize
        WinRect view;      // where the picture must be shown in it
    } cases[] = {
        {64, 48, {0, 0, 64, 48}},  // smaller, same shape
        {80, 40, {13, 0, 66, 40}}, // wider: bars left and right
        {48, 60, {0, 12, 48, 48}}, // taller: bars above and below
        {40, 30, {0, 0, 40, 30}},  // half
        {kW, kH, {0, 0, kW, kH}},  // back to the size it was made for: one to one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(FitPictureInClient(kW, kH, c.width, c.height), c.view);
        SDL_SetWindowSize(window->Sdl(), c.width, c.height);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window->Sdl(), &w, &h);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (const auto& q : quarters)
            ASSERT_EQ(device->Clear(1, &q.rect, D3DCLEAR_TARGET, q.colour, 1, 0), S_OK);
        // As the display presents: the whole picture into the view it laid out in the client.
        const WinRect picture{0, 0, kW, kH};
        ASSERT_EQ(device->Present(&picture, &c.view, nullptr, nullptr), S_OK);
        // GL counts window rows from the bottom.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        auto at = [&](int x, int y) {
            uint8_t px[4] = {};
            glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
        };
        const WinRect& v = c.view;
        const int qx[2] = {v.left + v.Width() / 4, v.left + v.Width() * 3 / 4};
        const int qy[2] = {v.top + v.Height() / 4, v.top + v.Height() * 3 / 4};
        EXPECT_EQ(at(qx[0], qy[0]), 0xFF0000u);
        EXPECT_EQ(at(qx[1], qy[0]), 0x00FF00u);
        EXPECT_EQ(at(qx[0], qy[1]), 0x0000FFu);
        EXPECT_EQ(at(qx[1], qy[1]), 0xFFFFFFu);
        // The picture's own corners reach the view's corners.
        EXPECT_EQ(at(v.left, v.top), 0xFF0000u);
        EXPECT_EQ(at(v.right - 1, v.top), 0x00FF00u);
        EXPECT_EQ(at(v.left, v.bottom - 1), 0x0000FFu);
        EXPECT_EQ(at(v.right - 1, v.bottom - 1), 0xFFFFFFu);
        // The bars are black.
        if (v.left > 0) {
            EXPECT_EQ(at(0, h / 2), 0u);
            EXPECT_EQ(at(w - 1, h / 2), 0u);
        }
        if (v.top > 0) {
            EXPECT_EQ(at(w / 2, 0), 0u);
            EXPECT_EQ(at(w / 2, h - 1), 0u);
        }
    }
    // The pointer is the window's own: the display maps it back through the view it laid out.
    SDL_SetWindowSize(window->Sdl(), kW / 2, kH / 2);
    int x = 0, y = 0;
    ASSERT_TRUE(Sorvan::Test::PointerMessageAt(window, 10, 15, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 15);
    device->Release();
    ASSERT_TRUE(Sorvan::Test::PointerMessageAt(window, 10, 15, x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 15);
    system->Release();
}

// A screen-mode switch destroys the window before the display lets go of the device that drew into it:
// the device, its programs made, is released with no context current and does not call one.
TEST(GLWindowTest, ADeviceOutlivingItsWindowIsReleasedQuietly) {
    if (!WindowSystem::Init()) GTEST_SKIP() << "no SDL video driver";
    Platform::RegisterGLBackend();
    struct Unregister {
        ~Unregister() { Platform::UnregisterGLBackend(); }
    } unregister;
    Window* window = Window::Create(L"gl", 0, WS_POPUP, 0, 0, 32, 16, &WindowSystem::DefWindowProc);
    ASSERT_NE(window, nullptr);
    if (!window->Sdl() || !(SDL_GetWindowFlags(window->Sdl()) & SDL_WINDOW_OPENGL)) {
        Window::Destroy(window);
        GTEST_SKIP() << "the SDL video driver (" << SDL_GetCurrentVideoDriver()
                     << ") makes no OpenGL windows";
    }
    D3DSystem9* system = Sorvan::Test::CreateRegisteredSystem9();
    ASSERT_NE(system, nullptr);
    D3DPresentParameters p = Sorvan::Test::WindowedParameters(32, 16, D3DFMT_UNKNOWN);
    p.hDeviceWindow = window;
    D3DDevice9* device = nullptr;
    ASSERT_EQ(
        system->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
        S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetFVF(kScreenFvf);
    const ScreenVertex v[3] = {
        {0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {31, 0, 0, 1, 0xFFFFFFFF, 1, 0}, {0, 15, 0, 1, 0xFFFFFFFF, 0, 1}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ScreenVertex)), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
    Window::Destroy(window);
    device->Release(); // aborted in the GL loader when it called a program deletion with no context
    system->Release();
}

} // namespace
