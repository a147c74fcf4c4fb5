#pragma once
#include "platform/ddraw/DirectDraw.h"
#include "platform/window/Window.h"

#include <mutex>
#include <thread>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace Sorvan {

// Shows the primary surface in the window through a streaming texture. Full screen is the desktop-sized
// window with a logical size, so any mode asked is scaled to the screen and the pointer reaches the
// program in the mode's coordinates (from the moment the mode is set); a mode belongs to the window it was
// set for. A window's primary surface is its client area, shown one to one: fitting a picture into a
// resized client is the display's work, which lays the picture out for the client's size. Presents asked
// from another thread (the cursor thread) are copied and shown when the main thread next pumps its
// messages.
class SdlDisplayBackend : public DisplayBackend, private WindowSystem::PollHost {
public:
    // On a headless video driver nothing is shown unless `showHeadless` (tests of what reaches a window).
    explicit SdlDisplayBackend(bool showHeadless = false);
    ~SdlDisplayBackend() override;
    void DesktopMode(int& width, int& height, int& bitCount) override;
    int MonitorFrequency() override;
    void ClientSize(Window* window, int& width, int& height) override;
    void ClientOrigin(Window* window, int& x, int& y) override;
    bool SetMode(Window* window, int width, int height, int bitCount) override;
    void RestoreMode(Window* window) override;
    void PrimaryGone(Window* window) override;
    void Present(Window* window, const DDSurface& primary) override;
    // Uploads only the changed rows and columns into the texture, which holds the rest from before.
    void PresentChanged(Window* window, const DDSurface& primary, const DDRect& changed) override;

    // What the window shows, read back from the renderer as 0xFFRRGGBB rows; false without a window.
    bool ReadBack(Window* window, int& width, int& height, std::vector<uint32_t>& pixels);

private:
    bool Bind(Window* window);
    void Upload(const uint8_t* pixels, int pitch, int width, int height, const DDPixelFormat& format);
    // Shows the texture as it stands.
    void Show();
    // Shows a part of the texture that changed since the last showing.
    void ShowPart(const SDL_Rect& area);
    void FlushPending();
    // The renderer of the window when it is the one bound and alive (the window itself may be gone).
    bool Bound(Window* window, uint32_t& id);
    // The pointer over the window maps to a picture of this size (0 x 0: to the window itself).
    void MapPointerTo(int width, int height);
    // The renderer's logical size for what the bound window shows: a full-screen mode's, else none.
    void ShownScale();
    void OnPoll() override { FlushPending(); }

    std::recursive_mutex mMutex;
    std::thread::id mMainThread;
    uint32_t mWindowId = 0;
    Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mTexW = 0, mTexH = 0;
    uint32_t mTexFormat = 0;
    void* mShownSurface = nullptr; // the window framebuffer the whole texture was last shown in
    bool mShowHeadless = false;
    uint32_t mModeWindowId = 0; // the window a full-screen mode was set for
    int mModeW = 0, mModeH = 0;
    bool mPending = false;
    std::vector<uint8_t> mPendingPixels;
    int mPendingPitch = 0, mPendingW = 0, mPendingH = 0;
    DDPixelFormat mPendingFormat;
};

} // namespace Sorvan
