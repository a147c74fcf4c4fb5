#pragma once
// A display image's pixels on a 3-D device's surface or texture. The Direct3D 9 and 8 wrappers share this
// code; Traits names the device, and the older device has no text context and no copies between render
// targets and plain surfaces.
#include "framework/graphics/IDXSurface.h"
#include "platform/d3d/D3DResource.h"

namespace Sorvan {

class DDInterface;
struct D3D9Traits;
struct D3D8Traits;

template <class Traits> class DXSurfaceD3D : public IDXSurface {
public:
    using DeviceInterface = typename Traits::Interface;
    explicit DXSurfaceD3D(DDInterface* display);
    ~DXSurfaceD3D() override;

    int GetDXVersion() override { return Traits::kVersion; }
    int32_t Lock(DDSURFACEDESC& out) override;
    void Unlock(const SURFACERECT* rect) override;
    bool CreateFromImage(MemoryImage& image) override;
    bool HasSurface() override { return mResource != nullptr; }
    void* GetSurface() override { return mResource; }
    void AddRefSurface() override;
    void ReleaseSurface() override;
    uint32_t* ReadBits(MemoryImage& image) override;
    void* GetDC() override;
    void ReleaseDC(void* dc) override;
    // Adopts the caller's reference to a surface or texture; null forgets the current one unreleased.
    void SetSurface(void* surface) override;
    void GetSize(int* width, int* height) override;
    // Copies equal rectangles between wrappers of one format; anything else is refused.
    int32_t Blt(const SURFACERECT* dest, IDXSurface* source, const SURFACERECT* sourceRect, uint32_t flags,
                DDBLTFX* fx) override;

    bool IsRenderTarget() const { return (mFlags & 0x10) != 0; }
    void SetFormat(uint32_t format);
    // The surface pixels are read from and written to: the resource, or a texture's level 0 (one reference).
    D3DSurface* SurfaceToLock();

    DDInterface* mDisplay;
    DeviceInterface* mDevice;
    D3DResource* mResource = nullptr;
    D3DSurface* mLevelSurface = nullptr;
    uint32_t mFormat = 0;
    uint32_t mRedBits = 0, mRedShift = 0, mRedMask = 0;
    uint32_t mGreenBits = 0, mGreenShift = 0, mGreenMask = 0;
    uint32_t mBlueBits = 0, mBlueShift = 0, mBlueMask = 0;
    bool mIsTexture = false;
};

} // namespace Sorvan
