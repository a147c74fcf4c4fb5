#include "framework/display/D3DInterface.h"

#include "platform/ddraw/DirectXErrors.h"

#include <atomic>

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
std::atomic<D3DInterfaceFactory*> gD3DFactory{nullptr};
std::atomic<D3DErrorHost*> gD3DErrorHost{nullptr};
} // namespace

D3DErrorHost* SetD3DErrorHost(D3DErrorHost* host) {
    return gD3DErrorHost.exchange(host);
}

bool CheckD3DResult(const std::string& label, HRESULT result) {
    if (result >= 0) return false;
    LastD3DError = label + ": " + GetDirectXErrorString(result);
    if (D3DErrorHost* host = gD3DErrorHost) host->WriteRuntimeError(LastD3DError);
    return true;
}

void SetD3DInterfaceFactory(D3DInterfaceFactory* factory) {
    gD3DFactory = factory;
}

D3DInterface* CreateD3D9Interface() {
    D3DInterfaceFactory* f = gD3DFactory;
    return f ? f->MakeD3D9Interface() : nullptr;
}
D3DInterface* CreateD3D8Interface() {
    D3DInterfaceFactory* f = gD3DFactory;
    return f ? f->MakeD3D8Interface() : nullptr;
}

} // namespace Sorvan
