#include "platform/ddraw/Direct3D7.h"

#include "platform/ddraw/DDFaults.h"
#include "platform/ddraw/DirectDraw.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<Direct3D7Provider*> gProvider{nullptr};
} // namespace

Direct3D7Provider* SetDirect3D7Provider(Direct3D7Provider* provider) {
    return gProvider.exchange(provider);
}

Direct3D7Provider* GetDirect3D7Provider() {
    return gProvider.load();
}

HRESULT DirectDraw::QueryDirect3D7(Direct3D7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = DDFaults::Check("QueryInterface IID_IDirect3D7")) return f;
    Direct3D7Provider* provider = gProvider.load();
    return provider ? provider->CreateDirect3D7(this, out) : DDERR_NOINTERFACE;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDeviceIdentifier* out, uint32_t) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = DDDeviceIdentifier();
    if (HRESULT f = DDFaults::Check("GetDeviceIdentifier")) return f;
    Direct3D7Provider* provider = gProvider.load();
    return provider ? provider->GetDeviceIdentifier(out) : DD_OK; // no adapter to name
}

} // namespace Sorvan
