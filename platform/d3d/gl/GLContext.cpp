#include "platform/d3d/gl/GLContext.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>

#include <dlfcn.h>

namespace Sorvan::Platform {

namespace {

thread_local GLContext* gCurrent = nullptr;
std::atomic<bool> gContextMade{false};

std::string GLString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Before an entry point's first call, epoxy asks whether a GLX context is current and looks for the GLX
// library among those loaded; until it finds one, every such look searches the library paths and maps the
// loader's cache again, and each unmap stops every processor the driver's threads run on. With the library
// held once, the look succeeds and is remembered (no GLX context is current, so EGL's answer stands).
void HoldGLXLibrary() {
    static void* const library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    (void)library;
}

class SurfacelessContext : public GLContext {
public:
    ~SurfacelessContext() override {
        if (mDisplay == EGL_NO_DISPLAY) return;
        if (eglGetCurrentContext() == mContext)
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
        // The display stays initialised: EGL counts no references, and other contexts of the process
        // may still run on it.
    }

    bool Create(std::string* error) {
        HoldGLXLibrary();
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            SetError(error, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
            return false;
        }
        mDisplay = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, &major, &minor)) {
            mDisplay = EGL_NO_DISPLAY;
            SetError(error, "no EGL device: eglInitialize failed on the surfaceless platform");
            return false;
        }
        if (!epoxy_has_egl_extension(mDisplay, "EGL_KHR_surfaceless_context")) {
            SetError(error, "EGL_KHR_surfaceless_context is missing");
            return false;
        }
        const EGLint esAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        const EGLint glAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    3,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    3,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
        if (eglBindAPI(EGL_OPENGL_ES_API))
            mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, esAttribs);
        mGLES = mContext != EGL_NO_CONTEXT;
        if (!mGLES && eglBindAPI(EGL_OPENGL_API))
            mContext = eglCreateContext(mDisplay, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, glAttribs);
        if (mContext == EGL_NO_CONTEXT) {
            SetError(error, "neither a GLES 3.0 nor a GL 3.3 core context could be created");
            return false;
        }
        if (!MakeCurrent()) {
            SetError(error, "eglMakeCurrent failed");
            return false;
        }
        return true;
    }

    bool Activate() override {
        eglBindAPI(mGLES ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
        return eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext) == EGL_TRUE;
    }
    void SwapBuffers() override {}
    void SetSwapInterval(int) override {}
    void DrawableSize(int& width, int& height) override { width = height = 0; }
    bool HasWindow() const override { return false; }

protected:
    bool StillCurrent() const override { return eglGetCurrentContext() == mContext; }

private:
    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
};

class WindowContext : public GLContext {
public:
    explicit WindowContext(SDL_Window* window) : mWindow(window) {}
    ~WindowContext() override {
        if (mContext) SDL_GL_DeleteContext(mContext);
    }

    bool Create(std::string* error) {
        if (!mWindow || !(SDL_GetWindowFlags(mWindow) & SDL_WINDOW_OPENGL)) {
            SetError(error, "the window was not created for OpenGL");
            return false;
        }
        struct Profile {
            int mask, major, minor;
        };
        const Profile profiles[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
        for (const Profile& p : profiles) {
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, p.mask);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, p.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, p.minor);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
            mContext = SDL_GL_CreateContext(mWindow);
            if (mContext) {
                mGLES = p.mask == SDL_GL_CONTEXT_PROFILE_ES;
                break;
            }
        }
        SDL_GL_ResetAttributes();
        if (!mContext) {
            SetError(error,
                     std::string("no GLES 3.0 or GL 3.3 core context on the window: ") + SDL_GetError());
            return false;
        }
        return MakeCurrent();
    }

    bool Activate() override { return SDL_GL_MakeCurrent(mWindow, mContext) == 0; }
    void SwapBuffers() override { SDL_GL_SwapWindow(mWindow); }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    void DrawableSize(int& width, int& height) override { SDL_GL_GetDrawableSize(mWindow, &width, &height); }
    bool HasWindow() const override { return true; }

protected:
    bool StillCurrent() const override { return SDL_GL_GetCurrentContext() == mContext; }

private:
    SDL_Window* mWindow;
    SDL_GLContext mContext = nullptr;
};

} // namespace

GLContext::~GLContext() {
    if (gCurrent == this) gCurrent = nullptr;
}

bool GLContext::MakeCurrent() {
    if (gCurrent == this && StillCurrent()) return true;
    if (!Activate()) return false;
    gCurrent = this;
    return true;
}

std::string GLContext::Renderer() const {
    return GLString(GL_RENDERER);
}
std::string GLContext::Vendor() const {
    return GLString(GL_VENDOR);
}
std::string GLContext::Version() const {
    return GLString(GL_VERSION);
}

bool GLContextWasMade() {
    return gContextMade.load();
}

std::unique_ptr<GLContext> CreateSurfacelessContext(std::string* error) {
    gContextMade = true;
    auto context = std::make_unique<SurfacelessContext>();
    if (!context->Create(error)) return nullptr;
    return context;
}

std::unique_ptr<GLContext> CreateWindowContext(SDL_Window* window, std::string* error) {
    // SDL unloads the GL library with the last GL window; held once here, it stays for the process, as
    // the device's library would, and windows re-made for full screen find it loaded.
    static bool held = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)held;
    gContextMade = true;
    auto context = std::make_unique<WindowContext>(window);
    if (!context->Create(error)) return nullptr;
    return context;
}

} // namespace Sorvan::Platform
