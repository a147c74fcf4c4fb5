#pragma once
#include "framework/display/D3DDeviceInterface.h"
#include "framework/display/DXSurfaceD3D.h"

namespace Sorvan {

// A display image's pixels on a Direct3D 8 surface or texture.
class DXSurface8 : public DXSurfaceD3D<D3D8Traits> {
public:
    using DXSurfaceD3D::DXSurfaceD3D;
};

// Null when memory runs out.
IDXSurface* CreateDXSurface8(DDInterface* display);

} // namespace Sorvan
