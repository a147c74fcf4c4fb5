#include "platform/d3d/D3DResource.h"

namespace Sorvan {

uint32_t D3DUnknown::Release() {
    uint32_t left = --mRefs;
    if (left == 0) delete this;
    return left;
}

HRESULT D3DSurface::GetDC(SurfaceDC** dc) {
    if (dc) *dc = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT D3DSurface::ReleaseDC(SurfaceDC*) {
    return D3DERR_INVALIDCALL;
}

} // namespace Sorvan
