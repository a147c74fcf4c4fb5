#include "platform/d3d/D3DResource.h"

#include "platform/ddraw/SurfaceDC.h"

namespace Sorvan {

uint32_t D3DUnknown::Release() {
    uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
}

D3DSurface::~D3DSurface() {
    delete mDC;
}

HRESULT D3DSurface::GetDC(SurfaceDC** dc) {
    if (!dc) return D3DERR_INVALIDCALL;
    *dc = nullptr;
    if (mDC) return D3DERR_INVALIDCALL;
    D3DSurfaceDesc desc;
    if (HRESULT hr = GetDesc(&desc); hr < 0) return hr;
    DDPixelFormat format;
    if (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8)
        format = DDPixelFormat::X8R8G8B8();
    else if (desc.Format == D3DFMT_R5G6B5)
        format = DDPixelFormat::R5G6B5();
    else if (desc.Format == D3DFMT_X1R5G5B5 || desc.Format == D3DFMT_A1R5G5B5)
        format = DDPixelFormat::X1R5G5B5();
    else
        return D3DERR_INVALIDCALL;
    D3DLockedRect locked;
    if (HRESULT hr = LockRect(&locked, nullptr, 0); hr < 0) return hr;
    mDC = new SurfaceDC(
        SurfaceBlock{static_cast<uint8_t*>(locked.pBits), locked.Pitch, Width(), Height(), format});
    *dc = mDC;
    return S_OK;
}

HRESULT D3DSurface::ReleaseDC(SurfaceDC* dc) {
    if (!mDC || dc != mDC) return D3DERR_INVALIDCALL;
    delete mDC;
    mDC = nullptr;
    return UnlockRect();
}

} // namespace Sorvan
