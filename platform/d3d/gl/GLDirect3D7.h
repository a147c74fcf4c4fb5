#pragma once
#include "platform/ddraw/Direct3D7.h"

namespace Sorvan::Platform {

class GLContextSource;

// The Direct3D 7 subset of the 3-D capability test over OpenGL. Each device draws into a framebuffer of
// its render surface's size on a context of its own (EGL surfaceless where the machine has it, else one
// from `fallback`), and writes what GL drew back into the DirectDraw surface at EndScene, so a lock of
// the surface reads the drawing. The adapter is named by GL_RENDERER and the driver by the path of the
// GL library the context runs on.
class GLDirect3D7Provider : public Direct3D7Provider {
public:
    // `fallback` may be null: only EGL surfaceless is tried then.
    explicit GLDirect3D7Provider(GLContextSource* fallback) : mFallback(fallback) {}
    HRESULT CreateDirect3D7(DirectDraw* owner, Direct3D7** out) override;
    HRESULT GetDeviceIdentifier(DDDeviceIdentifier* out) override;

private:
    GLContextSource* mFallback;
};

} // namespace Sorvan::Platform
