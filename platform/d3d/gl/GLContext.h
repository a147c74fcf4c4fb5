#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace Sorvan::Platform {

// The OpenGL context the backend draws with. One code path runs on the common subset of GLES 3.0 and
// GL 3.3 core; the context says which of the two it is, for the shader headers.
class GLContext {
public:
    virtual ~GLContext();
    // Cheap when the context is already current on this thread.
    bool MakeCurrent();
    // Shows the window's default framebuffer; a context without a window has nothing to show.
    virtual void SwapBuffers() = 0;
    virtual void SetSwapInterval(int interval) = 0;
    // The default framebuffer's size in pixels; 0 x 0 without a window.
    virtual void DrawableSize(int& width, int& height) = 0;
    virtual bool HasWindow() const = 0;

    bool IsGLES() const { return mGLES; }
    // GL_RENDERER, GL_VENDOR and GL_VERSION of the current context.
    std::string Renderer() const;
    std::string Vendor() const;
    std::string Version() const;

protected:
    virtual bool Activate() = 0;
    // Whether the context is still the thread's current one: other GL users (the 2-D path's renderer)
    // may have made theirs current since.
    virtual bool StillCurrent() const { return true; }
    bool mGLES = false;
};

// A context without any surface (Mesa's surfaceless EGL platform): drawing goes to framebuffer objects
// only. Null with the reason in `error` where no EGL device answers.
std::unique_ptr<GLContext> CreateSurfacelessContext(std::string* error = nullptr);

// Whether this process has begun to make a context. A driver started here keeps threads and locks that a
// forked copy would not have, so such a copy must not use GL.
bool GLContextWasMade();

// A context on the program's window, which must have been created with SDL_WINDOW_OPENGL. GLES 3.0 is
// tried first, then GL 3.3 core.
std::unique_ptr<GLContext> CreateWindowContext(SDL_Window* window, std::string* error = nullptr);

} // namespace Sorvan::Platform
