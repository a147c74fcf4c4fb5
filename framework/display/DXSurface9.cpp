#include "framework/display/DXSurface9.h"

#include "framework/display/DXSurfaceD3DImpl.h"

#include <new>

namespace Sorvan {

template class DXSurfaceD3D<D3D9Traits>;

IDXSurface* CreateDXSurface9(DDInterface* display) {
    return new (std::nothrow) DXSurface9(display);
}

} // namespace Sorvan
