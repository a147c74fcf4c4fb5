#include "platform/d3d/D3DModule.h"

#include "platform/window/Window.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace Sorvan {

namespace {

std::mutex gModulesMutex;

// The tables stay alive for the process: the library layer hands their pointers out.
Platform::BuiltInLibrary* Register(const char* module, const char* symbol, void* function) {
    static auto* tables = new std::map<void*, std::unique_ptr<D3DBuiltInModule>>;
    if (!function) return Platform::SetBuiltInLibrary(module, nullptr);
    std::lock_guard<std::mutex> lock(gModulesMutex);
    auto& table = (*tables)[function];
    if (!table) table = std::make_unique<D3DBuiltInModule>(symbol, function);
    return Platform::SetBuiltInLibrary(module, table.get());
}

} // namespace

namespace {
std::atomic<SeparateProbeHost*> gSeparateProbe{nullptr};
std::atomic<D3DBackendHost*> gBackend{nullptr};

D3DSystem9* CreateThroughBackend(uint32_t sdkVersion) {
    D3DBackendHost* backend = gBackend.load();
    return backend ? backend->CreateSystem9(sdkVersion) : nullptr;
}
} // namespace

void SetSeparateProbeHost(SeparateProbeHost* host) {
    gSeparateProbe = host;
}

SeparateProbeHost* GetSeparateProbeHost() {
    return gSeparateProbe.load();
}

void SetD3DBackendHost(D3DBackendHost* host) {
    D3DBackendHost* previous = gBackend.exchange(host);
    if (host) {
        SetDirect3D7Provider(host->GetDirect3D7Provider());
        if (SeparateProbeHost* probe = host->GetSeparateProbeHost()) SetSeparateProbeHost(probe);
        if (host->WantsOpenGLWindows()) WindowSystem::RequestOpenGLWindows(true);
        RegisterD3D9Module(&CreateThroughBackend);
        return;
    }
    RegisterD3D9Module(nullptr);
    if (previous) {
        SeparateProbeHost* probe = previous->GetSeparateProbeHost();
        if (probe && GetSeparateProbeHost() == probe) SetSeparateProbeHost(nullptr);
        if (GetDirect3D7Provider() == previous->GetDirect3D7Provider()) SetDirect3D7Provider(nullptr);
    }
    WindowSystem::RequestOpenGLWindows(false);
}

D3DBackendHost* GetD3DBackendHost() {
    return gBackend.load();
}

Platform::BuiltInLibrary* RegisterD3D9Module(Direct3DCreate9Function create) {
    return Register(kD3D9ModuleName, kD3D9CreateName, reinterpret_cast<void*>(create));
}

Platform::BuiltInLibrary* RegisterD3D8Module(Direct3DCreate8Function create) {
    return Register(kD3D8ModuleName, kD3D8CreateName, reinterpret_cast<void*>(create));
}

} // namespace Sorvan
