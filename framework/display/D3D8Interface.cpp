#include "framework/display/D3D8Interface.h"

#include "framework/display/D3DDeviceInterfaceImpl.h"

namespace Sorvan {

template class D3DDeviceInterface<D3D8Traits>;

D3D8Interface::~D3D8Interface() = default;

} // namespace Sorvan
