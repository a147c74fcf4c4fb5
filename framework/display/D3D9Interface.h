#pragma once
#include "framework/display/D3DDeviceInterface.h"

namespace Sorvan {

// The Direct3D 9 device, found through "d3d9.dll".
class D3D9Interface : public D3DDeviceInterface<D3D9Traits> {
public:
    D3D9Interface() = default;
    ~D3D9Interface() override;
};

} // namespace Sorvan
