#include "framework/display/D3D9Interface.h"

#include "framework/display/D3DDeviceInterfaceImpl.h"

namespace Sorvan {

template class D3DDeviceInterface<D3D9Traits>;

D3D9Interface::~D3D9Interface() = default;

} // namespace Sorvan
