#pragma once
// The device modules as the program finds them: a library by name and its creation entry point, looked up
// through platform/os's library table. A backend registers itself as "d3d9.dll" with a D3DBuiltInModule;
// a name nobody registered stays missing, and the device that needs it does not start.
#include "platform/d3d/D3DDevice8.h"
#include "platform/d3d/D3DDevice9.h"
#include "platform/ddraw/Direct3D7.h"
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
class SeparateProbeHost {
public:
    virtual ~SeparateProbeHost() = default;
    // Run in the forked process; false when the backend cannot be turned there.
    virtual bool SetUpSeparateProbe() = 0;
};
void SetSeparateProbeHost(SeparateProbeHost* host);
SeparateProbeHost* GetSeparateProbeHost();

// A 3-D backend as the program reaches it: the Direct3D 9 module's entry point, DirectDraw's Direct3D 7
// device and, where it has them, a separate-probe set-up and a wish for OpenGL windows.
class D3DBackendHost {
public:
    virtual ~D3DBackendHost() = default;
    // The Direct3D 9 entry point: null when the SDK version is refused or no adapter exists.
    virtual D3DSystem9* CreateSystem9(uint32_t sdkVersion) = 0;
    virtual Direct3D7Provider* GetDirect3D7Provider() = 0;
    // Null when the backend cannot probe apart.
    virtual SeparateProbeHost* GetSeparateProbeHost() { return nullptr; }
    // Whether the program's windows are to be created for OpenGL.
    virtual bool WantsOpenGLWindows() { return false; }
};

// Installs the backend as "d3d9.dll", as DirectDraw's Direct3D 7 device and with whatever else it offers
// (what it does not offer is left as it was). Null removes the module, the previous backend's Direct3D 7
// device and separate-probe set-up where they are still installed, and the wish for OpenGL windows.
void SetD3DBackendHost(D3DBackendHost* host);
D3DBackendHost* GetD3DBackendHost();

} // namespace Sorvan
