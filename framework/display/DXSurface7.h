#pragma once
#include "framework/graphics/IDXSurface.h"

namespace Sorvan {

class DDInterface;
class DDSurface;

// A display image's pixels on a DirectDraw surface in memory.
class DXSurface7 : public IDXSurface {
public:
    explicit DXSurface7(DDInterface* display) : mDisplay(display) {}
    ~DXSurface7() override;

    int GetDXVersion() override { return 7; }
    int32_t Lock(DDSURFACEDESC& out) override;
    void Unlock(const SURFACERECT* rect) override;
    bool CreateFromImage(MemoryImage& image) override;
    bool HasSurface() override { return mSurface != nullptr; }
    void* GetSurface() override { return mSurface; }
    void AddRefSurface() override;
    void ReleaseSurface() override;
    uint32_t* ReadBits(MemoryImage& image) override;
    void* GetDC() override;
    void ReleaseDC(void* dc) override;
    void SetSurface(void* surface) override;
    void GetSize(int* width, int* height) override;
    int32_t Blt(const SURFACERECT* dest, IDXSurface* source, const SURFACERECT* sourceRect, uint32_t flags,
                DDBLTFX* fx) override;

    DDSurface* Surface() const { return mSurface; }

private:
    DDInterface* mDisplay;
    DDSurface* mSurface = nullptr;
};

IDXSurface* CreateDXSurface7(DDInterface* display);

} // namespace Sorvan
