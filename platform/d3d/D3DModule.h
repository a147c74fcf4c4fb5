#pragma once
// The device modules as the program finds them: a library by name and its creation entry point, looked up
// through platform/os's library table. A backend registers itself as "d3d9.dll" with a D3DBuiltInModule;
// a name nobody registered stays missing, and the device that needs it does not start.
#include "platform/d3d/D3DDevice8.h"
#include "platform/d3d/D3DDevice9.h"
#include "platform/os/Library.h"

#include <string>

namespace Sorvan {

constexpr const char* kD3D9ModuleName = "d3d9.dll";
constexpr const char* kD3D9CreateName = "Direct3DCreate9";
constexpr const char* kD3D8ModuleName = "d3d8.dll";
constexpr const char* kD3D8CreateName = "Direct3DCreate8";

// The entry points: null when the SDK version is refused or no adapter exists; else one reference.
using Direct3DCreate9Function = D3DSystem9* (*)(uint32_t sdkVersion);
using Direct3DCreate8Function = D3DSystem8* (*)(uint32_t sdkVersion);

// A built-in module that answers one entry point by name.
class D3DBuiltInModule : public Platform::BuiltInLibrary {
public:
    D3DBuiltInModule(std::string symbol, void* function) : mSymbol(std::move(symbol)), mFunction(function) {}
    void* FindSymbol(const std::string& name) override { return name == mSymbol ? mFunction : nullptr; }

private:
    std::string mSymbol;
    void* mFunction;
};

// Registers (or, with null, removes) the Direct3D 9 or 8 module; returns the previous one.
Platform::BuiltInLibrary* RegisterD3D9Module(Direct3DCreate9Function create);
Platform::BuiltInLibrary* RegisterD3D8Module(Direct3DCreate8Function create);

// Turns the registered backend, in a process forked from the program, to contexts that share nothing
// with the program's window-system connection. Installed by a backend that can probe apart; without one
// (or when it answers false) the devices are probed in the program itself.
using SeparateProbeSetup = bool (*)();
void SetSeparateProbeSetup(SeparateProbeSetup setup);
SeparateProbeSetup GetSeparateProbeSetup();

} // namespace Sorvan
