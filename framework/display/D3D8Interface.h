#pragma once
#include "framework/display/D3DDeviceInterface.h"

namespace Sorvan {

// The Direct3D 8 device, found through "d3d8.dll".
class D3D8Interface : public D3DDeviceInterface<D3D8Traits> {
public:
    D3D8Interface() = default;
    ~D3D8Interface() override;
};

} // namespace Sorvan
