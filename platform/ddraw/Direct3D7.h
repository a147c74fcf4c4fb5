#pragma once
// The small Direct3D 7 device the display's 3-D capability test draws with: textured, blended quads into
// a DirectDraw surface in memory. A backend (the OpenGL one, or a test's scripted fake) installs itself
// as the provider; without one, DirectDraw answers that the interface does not exist.
#include "platform/ddraw/DDrawTypes.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class DirectDraw;
class DDSurface;

constexpr HRESULT DDERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

enum : uint32_t {
    DDSCAPS_TEXTURE = 0x1000,
    DDSCAPS2_TEXTUREMANAGE = 0x10,
};

// Texture pixel-format flags as EnumTextureFormats reports them.
enum : uint32_t {
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_PALETTEINDEXED8 = 0x20,
    DDPF_RGB = 0x40,
};

// Render states, texture-stage states and their values used by the test (Direct3D 7 numbering).
enum : uint32_t {
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DTSS7_ALPHAOP = 4,
    D3DBLEND7_ONE = 2,
    D3DBLEND7_SRCALPHA = 5,
    D3DBLEND7_INVSRCALPHA = 6,
    D3DCULL7_NONE = 1,
    D3DTOP7_MODULATE = 4,
    D3DPT7_TRIANGLESTRIP = 5,
    D3DFVF7_TLVERTEX_SPECULAR_TEX1 = 0x1C4, // XYZRHW | DIFFUSE | SPECULAR | TEX1
    D3DCLEAR7_TARGET = 0x1,
    D3DDP7_WAIT = 0x1,
    D3DENUMRET7_OK = 1,
};

struct D3D7TextureFormat {
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;
};

// A transformed, lit vertex with one texture coordinate pair.
struct D3D7Vertex {
    float x = 0, y = 0, z = 0, rhw = 1;
    uint32_t diffuse = 0, specular = 0;
    float u = 0, v = 0;
};

struct DDDeviceIdentifier {
    std::string driver;      // the driver file
    std::string description; // the adapter's name
    uint8_t deviceGuid[16] = {};
};

class Direct3DDevice7 {
public:
    virtual ~Direct3DDevice7() = default;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(uint32_t flags, uint32_t color, float z) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    // The texture's pixels are read at each draw; null draws untextured.
    virtual HRESULT SetTexture(uint32_t stage, DDSurface* texture) = 0;
    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t fvf, const D3D7Vertex* vertices, uint32_t count,
                                  uint32_t flags) = 0;
};

using D3D7TextureFormatCallback = HRESULT (*)(const D3D7TextureFormat& format, void* context);

class Direct3D7 {
public:
    virtual ~Direct3D7() = default;
    // A hardware device that draws into `target` (a 3DDEVICE surface of the same DirectDraw object).
    virtual HRESULT CreateDevice(DDSurface* target, Direct3DDevice7** out) = 0;
    virtual HRESULT EnumTextureFormats(D3D7TextureFormatCallback callback, void* context) = 0;
};

// What answers IID_IDirect3D7 and the adapter's identity.
class Direct3D7Provider {
public:
    virtual ~Direct3D7Provider() = default;
    virtual HRESULT CreateDirect3D7(DirectDraw* owner, Direct3D7** out) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDeviceIdentifier* out) = 0;
};

// Installs the provider (null removes it); returns the previous one.
Direct3D7Provider* SetDirect3D7Provider(Direct3D7Provider* provider);
Direct3D7Provider* GetDirect3D7Provider();

} // namespace Sorvan
