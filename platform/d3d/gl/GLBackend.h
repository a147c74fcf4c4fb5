#pragma once

namespace Sorvan {
class SeparateProbeHost;
}

namespace Sorvan::Platform {

// Registers the OpenGL backend as the Direct3D 9 module ("d3d9.dll") and as DirectDraw's Direct3D 7
// device: devices draw on the program's window, which is then created for OpenGL where the video driver
// can do it and the program wants it (WindowSystem::WantOpenGLWindows). Nothing registers the Direct3D 8
// module, so that device stays missing.
void RegisterGLBackend();
// The programs' start: RegisterGLBackend unless the environment's SORVAN_3D is "off".
void RegisterGLBackendUnlessOff();

// The same module with every context on Mesa's EGL surfaceless platform, for tests and tools without a
// window.
void RegisterSurfacelessGLBackend();

// Turns this process's module and Direct3D 7 device to EGL surfaceless contexts: what a process forked
// to probe the devices runs, so it never talks on the program's window-system connection. False (and
// nothing changed) where the machine has no surfaceless EGL. RegisterGLBackend installs it as the
// separate-probe set-up (SurfacelessGLProbe). A process that made a context before it forked cannot do it
// either: its driver's threads did not come along.
bool UseSurfacelessGLInThisProcess();
// The separate-probe set-up that runs UseSurfacelessGLInThisProcess.
SeparateProbeHost* SurfacelessGLProbe();

// Removes the module again.
void UnregisterGLBackend();

} // namespace Sorvan::Platform
