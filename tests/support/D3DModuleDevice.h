#pragma once
// The Direct3D 9 system object of whichever backend is registered as "d3d9.dll", found as the program
// finds it, and the windowed presentation the tests start devices with.
#include "platform/d3d/D3DModule.h"

namespace Sorvan::Test {

// Null when no module is registered or it refuses the SDK version.
inline D3DSystem9* CreateRegisteredSystem9(uint32_t sdkVersion = D3D_SDK_VERSION_9) {
    Platform::BuiltInLibrary* module = Platform::FindBuiltInLibrary(kD3D9ModuleName);
    if (!module) return nullptr;
    auto create = reinterpret_cast<Direct3DCreate9Function>(module->FindSymbol(kD3D9CreateName));
    return create ? create(sdkVersion) : nullptr;
}

inline D3DPresentParameters WindowedParameters(uint32_t width, uint32_t height, uint32_t depthFormat) {
    D3DPresentParameters p;
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = true;
    p.EnableAutoDepthStencil = depthFormat != D3DFMT_UNKNOWN;
    p.AutoDepthStencilFormat = depthFormat;
    return p;
}

} // namespace Sorvan::Test
