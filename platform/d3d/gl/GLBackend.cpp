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

class SurfacelessProbe : public SeparateProbeHost {
public:
    bool SetUpSeparateProbe() override { return UseSurfacelessGLInThisProcess(); }
};

// The backend as it registers: its contexts come from `source`; the Direct3D 7 device falls back to a
// context of its own kind where it is not given one. The module asks it only while it is installed.
class GLBackendHost : public D3DBackendHost {
public:
    GLBackendHost(GLContextSource* source, bool windowed)
        : mSource(source), mDirect3D7(windowed ? source : nullptr), mWindowed(windowed) {}

    D3DSystem9* CreateSystem9(uint32_t sdkVersion) override {
        if (sdkVersion != D3D_SDK_VERSION_9) return nullptr;
        auto* system = new GLSystem9(mSource);
        if (!system->Probe()) {
            system->Release();
            return nullptr;
        }
        return system;
    }
    Direct3D7Provider* GetDirect3D7Provider() override { return &mDirect3D7; }
    SeparateProbeHost* GetSeparateProbeHost() override { return mWindowed ? SurfacelessGLProbe() : nullptr; }
    bool WantsOpenGLWindows() override { return mWindowed; }

private:
    GLContextSource* mSource;
    GLDirect3D7Provider mDirect3D7;
    bool mWindowed;
};

} // namespace

SeparateProbeHost* SurfacelessGLProbe() {
    static SurfacelessProbe probe;
    return &probe;
}

void RegisterGLBackend() {
    static WindowContextSource source;
    static GLBackendHost backend(&source, true);
    SetD3DBackendHost(&backend);
}

void RegisterGLBackendUnlessOff() {
    const char* setting = std::getenv("SORVAN_3D");
    if (setting && std::string(setting) == "off") return;
    RegisterGLBackend();
}

void RegisterSurfacelessGLBackend() {
    static SurfacelessContextSource source;
    static GLBackendHost backend(&source, false);
    SetD3DBackendHost(&backend);
}

bool UseSurfacelessGLInThisProcess() {
    if (GLContextWasMade() || !CreateSurfacelessContext()) return false;
    RegisterSurfacelessGLBackend();
    return true;
}

void UnregisterGLBackend() {
    SetD3DBackendHost(nullptr);
}

} // namespace Sorvan::Platform
