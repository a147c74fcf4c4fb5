#pragma once

namespace Sorvan::Platform {

// Registers the OpenGL backend as the Direct3D 9 module ("d3d9.dll"): devices draw on the program's
// window, which is then created for OpenGL where the video driver can do it and the program wants it
// (WindowSystem::WantOpenGLWindows). Nothing registers the Direct3D 8 module, so that device stays missing.
void RegisterGLBackend();
// The programs' start: RegisterGLBackend unless the environment's SORVAN_3D is "off".
void RegisterGLBackendUnlessOff();

// The same module with every context on Mesa's EGL surfaceless platform, for tests and tools without a
// window.
void RegisterSurfacelessGLBackend();

// Removes the module again.
void UnregisterGLBackend();

} // namespace Sorvan::Platform
