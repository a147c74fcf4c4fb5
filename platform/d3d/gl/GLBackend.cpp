#include "platform/d3d/gl/GLBackend.h"

#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLDevice9.h"
#include "platform/d3d/gl/GLDirect3D7.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace Sorvan::Platform {

namespace {

// A context on the device's window. Asked without one (to read the adapter's identity), it makes a hidden
// window of its own for as long as the context lives.
class WindowContextSource : public GLContextSource {
public:
    std::unique_ptr<GLContext> Create(Window* window, std::string* error) override {
        if (window) return CreateWindowContext(window->Sdl(), error);
        if (!WindowSystem::Init()) return nullptr;
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!probe) return nullptr;
        auto context = CreateWindowContext(probe, error);
        if (!context) {
            SDL_DestroyWindow(probe);
            return nullptr;
        }
        return std::make_unique<ProbeContext>(std::move(context), probe);
    }

private:
    class ProbeContext : public GLContext {
    public:
        ProbeContext(std::unique_ptr<GLContext> inner, SDL_Window* window)
            : mInner(std::move(inner)), mWindow(window) {
            mGLES = mInner->IsGLES();
        }
        ~ProbeContext() override {
            mInner.reset();
            SDL_DestroyWindow(mWindow);
        }
        void SwapBuffers() override {}
        void SetSwapInterval(int) override {}
        void DrawableSize(int& width, int& height) override { width = height = 0; }
        bool HasWindow() const override { return false; }

    protected:
        bool Activate() override { return mInner->MakeCurrent(); }

    private:
        std::unique_ptr<GLContext> mInner;
        SDL_Window* mWindow;
    };
};

class SurfacelessContextSource : public GLContextSource {
public:
    std::unique_ptr<GLContext> Create(Window*, std::string* error) override {
        return CreateSurfacelessContext(error);
    }
};

GLContextSource* gSource = nullptr;
Direct3D7Provider* gDirect3D7 = nullptr;

D3DSystem9* CreateGLSystem9(uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION_9 || !gSource) return nullptr;
    auto* system = new GLSystem9(gSource);
    if (!system->Probe()) {
        system->Release();
        return nullptr;
    }
    return system;
}

// The capability test's Direct3D 7 device, registered with the backend.
void InstallDirect3D7(GLContextSource* fallback) {
    static GLDirect3D7Provider windowed(fallback), surfaceless(nullptr);
    gDirect3D7 = fallback ? &windowed : &surfaceless;
    SetDirect3D7Provider(gDirect3D7);
}

} // namespace

void RegisterGLBackend() {
    static WindowContextSource source;
    gSource = &source;
    InstallDirect3D7(&source);
    SetSeparateProbeSetup(&UseSurfacelessGLInThisProcess);
    WindowSystem::RequestOpenGLWindows(true);
    RegisterD3D9Module(&CreateGLSystem9);
}

void RegisterGLBackendUnlessOff() {
    const char* setting = std::getenv("SORVAN_3D");
    if (setting && std::string(setting) == "off") return;
    RegisterGLBackend();
}

void RegisterSurfacelessGLBackend() {
    static SurfacelessContextSource source;
    gSource = &source;
    InstallDirect3D7(nullptr);
    RegisterD3D9Module(&CreateGLSystem9);
}

bool UseSurfacelessGLInThisProcess() {
    if (GLContextWasMade() || !CreateSurfacelessContext()) return false;
    RegisterSurfacelessGLBackend();
    return true;
}

void UnregisterGLBackend() {
    RegisterD3D9Module(nullptr);
    if (GetSeparateProbeSetup() == &UseSurfacelessGLInThisProcess) SetSeparateProbeSetup(nullptr);
    if (GetDirect3D7Provider() == gDirect3D7) SetDirect3D7Provider(nullptr);
    gDirect3D7 = nullptr;
    WindowSystem::RequestOpenGLWindows(false);
    gSource = nullptr;
}

} // namespace Sorvan::Platform
