#include "framework/display/D3DInterface.h"

#include <mutex>

namespace Sorvan {

std::string LastD3DError;
bool D3DDeviceExists = false;

D3DInterface::D3DInterface() {
    D3DDeviceExists = true;
}

D3DInterface::~D3DInterface() {
    D3DDeviceExists = false;
}

void D3DInterface::Cleanup() {
    Flush(FLUSH_END_SCENE);
    if (mDefaultRenderTarget) mDefaultRenderTarget->Release();
    mDefaultRenderTarget = nullptr;
}

namespace {
std::mutex gMakersMutex;
D3DInterfaceMaker gMakeD3D9, gMakeD3D8;

D3DInterface* Make(const D3DInterfaceMaker& maker) {
    D3DInterfaceMaker m;
    {
        std::lock_guard<std::mutex> lock(gMakersMutex);
        m = maker;
    }
    return m ? m() : nullptr;
}
} // namespace

void SetD3DInterfaceMakers(D3DInterfaceMaker d3d9, D3DInterfaceMaker d3d8) {
    std::lock_guard<std::mutex> lock(gMakersMutex);
    gMakeD3D9 = std::move(d3d9);
    gMakeD3D8 = std::move(d3d8);
}

D3DInterface* CreateD3D9Interface() {
    return Make(gMakeD3D9);
}
D3DInterface* CreateD3D8Interface() {
    return Make(gMakeD3D8);
}

} // namespace Sorvan
