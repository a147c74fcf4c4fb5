#include "platform/d3d/D3DModule.h"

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
std::atomic<SeparateProbeSetup> gSeparateProbeSetup{nullptr};
} // namespace

void SetSeparateProbeSetup(SeparateProbeSetup setup) {
    gSeparateProbeSetup = setup;
}

SeparateProbeSetup GetSeparateProbeSetup() {
    return gSeparateProbeSetup.load();
}

Platform::BuiltInLibrary* RegisterD3D9Module(Direct3DCreate9Function create) {
    return Register(kD3D9ModuleName, kD3D9CreateName, reinterpret_cast<void*>(create));
}

Platform::BuiltInLibrary* RegisterD3D8Module(Direct3DCreate8Function create) {
    return Register(kD3D8ModuleName, kD3D8CreateName, reinterpret_cast<void*>(create));
}

} // namespace Sorvan
