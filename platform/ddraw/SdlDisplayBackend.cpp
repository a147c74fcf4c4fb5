#include "platform/ddraw/SdlDisplayBackend.h"

#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>

namespace Sorvan {

DisplayBackend* MakeSdlDisplayBackend() {
    static SdlDisplayBackend backend;
    return &backend;
}

SdlDisplayBackend::SdlDisplayBackend(bool showHeadless)
    : mMainThread(std::this_thread::get_id()), mShowHeadless(showHeadless) {}

SdlDisplayBackend::~SdlDisplayBackend() {
    WindowSystem::RemovePollHost(this);
}

void SdlDisplayBackend::DesktopMode(int& width, int& height, int& bitCount) {
    SDL_DisplayMode m{};
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        width = m.w;
        height = m.h;
        int bits = SDL_BITSPERPIXEL(m.format);
        // A 24-bit colour depth is stored in 32-bit pixels; 15-bit reads as 16.
        bitCount = bits == 24 ? 32 : bits;
        if (SDL_BYTESPERPIXEL(m.format) == 3) bitCount = 24;
        return;
    }
    WinRect r = WindowSystem::ScreenRect();
    width = r.Width();
    height = r.Height();
    bitCount = 32;
}

int SdlDisplayBackend::MonitorFrequency() {
    SDL_DisplayMode m{};
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(0, &m) != 0) return 0;
    return m.refresh_rate;
}

void SdlDisplayBackend::ClientSize(Window* window, int& width, int& height) {
    width = height = 0;
    if (!WindowSystem::IsWindowAlive(window)) return;
    WinRect c = window->ClientRect();
    width = c.Width();
    height = c.Height();
}

void SdlDisplayBackend::ClientOrigin(Window*, int& x, int& y) {
    // The primary surface is the client area itself.
    x = y = 0;
}

bool SdlDisplayBackend::SetMode(Window* window, int width, int height, int) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    mModeWindowId = window && window->Sdl() ? SDL_GetWindowID(window->Sdl()) : 0;
    mModeW = width;
    mModeH = height;
    if (Bind(window)) MapPointerTo(width, height);
    return true;
}

bool SdlDisplayBackend::Bound(Window* window, uint32_t& id) {
    // A window that is gone is not asked for its id.
    id = WindowSystem::IsWindowAlive(window) && window->Sdl() ? SDL_GetWindowID(window->Sdl()) : 0;
    return mRenderer && id != 0 && id == mWindowId && SDL_GetWindowFromID(mWindowId);
}

void SdlDisplayBackend::RestoreMode(Window* window) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    uint32_t id = 0;
    const bool bound = Bound(window, id);
    // Another window's mode stands.
    if (id != mModeWindowId && SDL_GetWindowFromID(mModeWindowId)) return;
    mModeWindowId = 0;
    mModeW = mModeH = 0;
    if (bound) MapPointerTo(0, 0);
}

void SdlDisplayBackend::PrimaryGone(Window* window) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    uint32_t id = 0;
    // A mode still set (the primary made again for it) keeps mapping the pointer.
    if (Bound(window, id) && id != mModeWindowId) MapPointerTo(0, 0);
}

void SdlDisplayBackend::MapPointerTo(int width, int height) {
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(mRenderer, &w, &h);
    if (w != width || h != height) SDL_RenderSetLogicalSize(mRenderer, width, height);
}

bool SdlDisplayBackend::Bind(Window* window) {
    SDL_Window* w = window ? window->Sdl() : nullptr;
    if (!w) return false;
    uint32_t id = SDL_GetWindowID(w);
    if (mRenderer && id == mWindowId && SDL_GetWindowFromID(mWindowId) == w) return true;
    if (mRenderer && SDL_GetWindowFromID(mWindowId)) {
        if (mTexture) SDL_DestroyTexture(mTexture);
        SDL_DestroyRenderer(mRenderer);
    }
    // A renderer of a destroyed window went with it.
    mRenderer = nullptr;
    mTexture = nullptr;
    mTexW = mTexH = 0;
    mShownSurface = nullptr;
    mRenderer = SDL_GetRenderer(w);
    // Headless drivers (tests) show nothing: the primary surface stays in memory, where it can be read.
    bool headless = !mShowHeadless && WindowSystem::DriverShowsNothing();
    if (!mRenderer && !headless) {
        // Showing the finished picture is one copy into the window: the software renderer does it without
        // an OpenGL context, which costs tens of megabytes and a slow first frame (on a machine without a
        // GPU it starts a shader compiler). A renderer or framebuffer named by the user still wins.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        if (!named || !*named) mRenderer = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!mRenderer && !headless) mRenderer = SDL_CreateRenderer(w, -1, 0);
    if (!mRenderer) return false;
    mWindowId = id;
    mWindow = window;
    // A mode set for another window is nothing to this one.
    if (id == mModeWindowId && mModeW > 0) MapPointerTo(mModeW, mModeH);
    WindowSystem::AddPollHost(this);
    return true;
}

void SdlDisplayBackend::Upload(const uint8_t* pixels, int pitch, int width, int height,
                               const DDPixelFormat& f) {
    uint32_t fmt = f.bitCount == 32       ? SDL_PIXELFORMAT_RGB888
                   : f.greenMask == 0x3E0 ? SDL_PIXELFORMAT_RGB555
                                          : SDL_PIXELFORMAT_RGB565;
    if (!mTexture || mTexW != width || mTexH != height || mTexFormat != fmt) {
        if (mTexture) SDL_DestroyTexture(mTexture);
        mTexture = SDL_CreateTexture(mRenderer, fmt, SDL_TEXTUREACCESS_STREAMING, width, height);
        mTexW = width;
        mTexH = height;
        mTexFormat = fmt;
        if (!mTexture) return;
    }
    SDL_UpdateTexture(mTexture, nullptr, pixels, pitch);
    Show();
}

void SdlDisplayBackend::ShownScale() {
    // A mode's picture is scaled to the screen-sized window; a window's primary surface is its client
    // (it follows the client's size), shown one to one with the pointer as it is.
    if (mWindowId == mModeWindowId && mModeW > 0)
        MapPointerTo(mModeW, mModeH);
    else
        MapPointerTo(0, 0);
}

void SdlDisplayBackend::Show() {
    ShownScale();
    SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
    SDL_Window* window = SDL_GetWindowFromID(mWindowId);
    mShownSurface = window ? SDL_GetWindowSurface(window) : nullptr;
}

void SdlDisplayBackend::Present(Window* window, const DDSurface& primary) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    if (std::this_thread::get_id() != mMainThread) {
        // Rendering belongs to the main thread: keep a copy for its next message pump.
        mPendingPixels.assign(primary.Pixels(),
                              primary.Pixels() + static_cast<size_t>(primary.Pitch()) * primary.Height());
        mPendingPitch = primary.Pitch();
        mPendingW = primary.Width();
        mPendingH = primary.Height();
        mPendingFormat = primary.Format();
        mPending = true;
        return;
    }
    if (!Bind(window)) return;
    mPending = false;
    Upload(primary.Pixels(), primary.Pitch(), primary.Width(), primary.Height(), primary.Format());
}

void SdlDisplayBackend::PresentChanged(Window* window, const DDSurface& primary, const DDRect& changed) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    const DDPixelFormat& f = primary.Format();
    const uint32_t fmt = f.bitCount == 32       ? SDL_PIXELFORMAT_RGB888
                         : f.greenMask == 0x3E0 ? SDL_PIXELFORMAT_RGB555
                                                : SDL_PIXELFORMAT_RGB565;
    // A part can be shown only over a texture of the same picture that nothing else is waiting to replace.
    const bool part = std::this_thread::get_id() == mMainThread && !mPending && Bind(window) && mTexture &&
                      mTexW == primary.Width() && mTexH == primary.Height() && mTexFormat == fmt;
    const int left = std::max(changed.left, 0), top = std::max(changed.top, 0);
    const int right = std::min(changed.right, primary.Width()),
              bottom = std::min(changed.bottom, primary.Height());
    if (!part || left >= right || top >= bottom) {
        Present(window, primary);
        return;
    }
    const SDL_Rect area{left, top, right - left, bottom - top};
    const uint8_t* first = primary.Pixels() + static_cast<size_t>(top) * primary.Pitch() +
                           static_cast<size_t>(left) * f.BytesPerPixel();
    SDL_UpdateTexture(mTexture, &area, first, primary.Pitch());
    ShowPart(area);
}

void SdlDisplayBackend::ShowPart(const SDL_Rect& area) {
    // The software renderer draws into the window's own framebuffer, which keeps the rest of the last
    // picture: where the texture maps one to one onto the window only the part is copied and sent to the
    // X server. Any other renderer, or a scaled picture, is shown whole.
    ShownScale();
    SDL_Window* window = SDL_GetWindowFromID(mWindowId);
    SDL_RendererInfo info{};
    int outW = 0, outH = 0, logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(mRenderer, &logicalW, &logicalH);
    const bool oneToOne = window && SDL_GetRendererInfo(mRenderer, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) &&
                          SDL_GetRendererOutputSize(mRenderer, &outW, &outH) == 0 && outW == mTexW &&
                          outH == mTexH && (logicalW == 0 || (logicalW == mTexW && logicalH == mTexH));
    // A framebuffer made anew (the window was resized) holds nothing of the last picture.
    if (!oneToOne || !mShownSurface || SDL_GetWindowSurface(window) != mShownSurface) {
        Show();
        return;
    }
    SDL_RenderCopy(mRenderer, mTexture, &area, &area);
    if (SDL_RenderFlush(mRenderer) != 0 || SDL_UpdateWindowSurfaceRects(window, &area, 1) != 0) Show();
}

void SdlDisplayBackend::FlushPending() {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    if (!mPending || !mRenderer || !SDL_GetWindowFromID(mWindowId)) return;
    mPending = false;
    Upload(mPendingPixels.data(), mPendingPitch, mPendingW, mPendingH, mPendingFormat);
}

bool SdlDisplayBackend::ReadBack(Window* window, int& width, int& height, std::vector<uint32_t>& pixels) {
    std::lock_guard<std::recursive_mutex> l(mMutex);
    if (!Bind(window) || !mTexture) return false;
    // Show the last frame again so the back buffer holds it, then read it.
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    if (SDL_GetRendererOutputSize(mRenderer, &width, &height) != 0) return false;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(mRenderer, &logicalW, &logicalH);
    SDL_RenderSetLogicalSize(mRenderer, 0, 0);
    int r = SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    if (logicalW > 0) SDL_RenderSetLogicalSize(mRenderer, logicalW, logicalH);
    SDL_RenderPresent(mRenderer);
    return r == 0;
}

} // namespace Sorvan
