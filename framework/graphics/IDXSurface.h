#pragma once
#include <cstdint>

namespace Sorvan {

class MemoryImage;

// What a locked display surface tells the software drawing: size, pitch, first pixel and the RGB layout.
struct DDSURFACEDESC {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    int32_t dwHeight = 0;
    int32_t dwWidth = 0;
    int32_t lPitch = 0;
    void* lpSurface = nullptr;
    uint32_t dwRGBBitCount = 0;
    uint32_t dwRBitMask = 0;
    uint32_t dwGBitMask = 0;
    uint32_t dwBBitMask = 0;
};

// Left, top, right, bottom of a surface copy.
struct SURFACERECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DDBLTFX {
    uint32_t dwSize = 100;
    uint32_t dwFillColor = 0;
};

constexpr uint32_t DDBLT_WAIT_FLAG = 0x1000000;

// A display surface as an image sees it: DirectDraw 7, or a 3-D device's surface or texture. The display
// decides the kind; the image owns the wrapper.
class IDXSurface {
public:
    virtual ~IDXSurface() = default;
    virtual int GetDXVersion() = 0;
    // 0 on success; the description then holds the pixels until Unlock.
    virtual int32_t Lock(DDSURFACEDESC& out) = 0;
    virtual void Unlock(const SURFACERECT* rect) = 0;
    // Builds a surface of the image's size holding its pixels; false for images with partial alpha.
    virtual bool CreateFromImage(MemoryImage& image) = 0;
    virtual bool HasSurface() = 0;
    virtual void* GetSurface() = 0;
    virtual void AddRefSurface() = 0;
    virtual void ReleaseSurface() = 0;
    // A new block of image width x height ARGB pixels plus the guard word, or null; the caller owns it.
    virtual uint32_t* ReadBits(MemoryImage& image) = 0;
    virtual void* GetDC() = 0;
    virtual void ReleaseDC(void* dc) = 0;
    // Adopts a device surface (the caller's reference goes with it); null forgets the current one.
    virtual void SetSurface(void* surface) = 0;
    virtual void GetSize(int* width, int* height) = 0;
    virtual int32_t Blt(const SURFACERECT* dest, IDXSurface* source, const SURFACERECT* sourceRect,
                        uint32_t flags, DDBLTFX* fx) = 0;

    uint32_t mFlags = 0; // the owning image's flags word
};

} // namespace Sorvan
