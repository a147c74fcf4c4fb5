#pragma once
#include "framework/display/D3DDeviceInterface.h"
#include "framework/display/DXSurfaceD3D.h"

namespace Sorvan {

// A display image's pixels on a Direct3D 9 surface or texture.
class DXSurface9 : public DXSurfaceD3D<D3D9Traits> {
public:
    using DXSurfaceD3D::DXSurfaceD3D;
};

// Null when memory runs out.
IDXSurface* CreateDXSurface9(DDInterface* display);

} // namespace Sorvan
