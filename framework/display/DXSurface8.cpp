#include "framework/display/DXSurface8.h"

#include "framework/display/DXSurfaceD3DImpl.h"

#include <new>

namespace Sorvan {

template class DXSurfaceD3D<D3D8Traits>;

IDXSurface* CreateDXSurface8(DDInterface* display) {
    return new (std::nothrow) DXSurface8(display);
}

} // namespace Sorvan
