#pragma once
#include <cstdint>
#include <string>

namespace Sorvan {

using HRESULT = int32_t;

constexpr HRESULT MakeDDResult(uint32_t code) {
    return static_cast<HRESULT>(0x88760000u | code);
}

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_INVALIDMODE = MakeDDResult(80);
constexpr HRESULT DDERR_INVALIDCAPS = MakeDDResult(100);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDResult(145);
constexpr HRESULT DDERR_INVALIDRECT = MakeDDResult(150);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDResult(225);
constexpr HRESULT DDERR_NOTFOUND = MakeDDResult(255);
constexpr HRESULT DDERR_SURFACEBUSY = MakeDDResult(430);
constexpr HRESULT DDERR_SURFACELOST = MakeDDResult(450);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeDDResult(537);
constexpr HRESULT DDERR_CANTCREATEDC = MakeDDResult(540);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDResult(564);
constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDDResult(582);
constexpr HRESULT DDERR_NOTLOCKED = MakeDDResult(584);
constexpr HRESULT DDERR_NODC = MakeDDResult(586);
constexpr HRESULT DDERR_DCALREADYCREATED = MakeDDResult(620);

inline bool DDFailed(HRESULT hr) {
    return hr < 0;
}

// The name of a result, as error texts show it ("DDERR_INVALIDRECT"): GetDirectXErrorString.
std::string DDErrorName(HRESULT hr);

// Surface description fields.
enum : uint32_t {
    DDSD_CAPS = 0x1,
    DDSD_HEIGHT = 0x2,
    DDSD_WIDTH = 0x4,
    DDSD_PITCH = 0x8,
    DDSD_BACKBUFFERCOUNT = 0x20,
    DDSD_PIXELFORMAT = 0x1000,
};
enum : uint32_t {
    DDSCAPS_BACKBUFFER = 0x4,
    DDSCAPS_COMPLEX = 0x8,
    DDSCAPS_FLIP = 0x10,
    DDSCAPS_OFFSCREENPLAIN = 0x40,
    DDSCAPS_PRIMARYSURFACE = 0x200,
    DDSCAPS_SYSTEMMEMORY = 0x800,
    DDSCAPS_3DDEVICE = 0x2000,
    DDSCAPS_VIDEOMEMORY = 0x4000,
};
enum : uint32_t {
    DDLOCK_WAIT = 0x1,
    DDLOCK_READONLY = 0x10,
    DDLOCK_WRITEONLY = 0x20,
};
enum : uint32_t {
    DDBLT_COLORFILL = 0x400,
    DDBLT_WAIT = 0x1000000,
};
enum : uint32_t {
    DDFLIP_WAIT = 0x1,
    DDFLIP_NOVSYNC = 0x8,
};
enum : uint32_t {
    DDSCL_FULLSCREEN = 0x1,
    DDSCL_NORMAL = 0x8,
    DDSCL_EXCLUSIVE = 0x10,
};
enum : uint32_t {
    DDWAITVB_BLOCKBEGIN = 0x1,
};

// Left, top, right, bottom; right and bottom exclusive.
struct DDRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// An RGB pixel layout: 16 or 32 bits and the three channel masks.
struct DDPixelFormat {
    uint32_t bitCount = 32;
    uint32_t redMask = 0xFF0000, greenMask = 0xFF00, blueMask = 0xFF;

    static DDPixelFormat X8R8G8B8() { return {32, 0xFF0000, 0xFF00, 0xFF}; }
    static DDPixelFormat R5G6B5() { return {16, 0xF800, 0x7E0, 0x1F}; }
    static DDPixelFormat X1R5G5B5() { return {16, 0x7C00, 0x3E0, 0x1F}; }
    int BytesPerPixel() const { return bitCount <= 16 ? 2 : 4; }
    bool operator==(const DDPixelFormat&) const = default;
};

struct DDSurfaceDescription {
    uint32_t flags = 0;
    uint32_t caps = 0;
    uint32_t caps2 = 0; // DDSCAPS2_TEXTUREMANAGE: a texture the runtime keeps a copy of and restores
    int width = 0, height = 0;
    int pitch = 0;
    int backBufferCount = 0;
    void* bits = nullptr;
    DDPixelFormat format;
};

struct DDBltFx {
    uint32_t size = 100;
    uint32_t fillColor = 0;
};

} // namespace Sorvan
