#pragma once
#include "platform/ddraw/DDrawTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Sorvan {

class Window;
class DirectDraw;
class DDSurface;
class SurfaceDC;

// Where the primary surface goes: the window's client area. The SDL backend shows it through a streaming
// texture; tests supply a recording one.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual void DesktopMode(int& width, int& height, int& bitCount) = 0;
    // Refresh rate in Hz; 0 when unknown.
    virtual int MonitorFrequency() = 0;
    virtual void ClientSize(Window* window, int& width, int& height) = 0;
    virtual void ClientOrigin(Window* window, int& x, int& y) = 0;
    // Records the full-screen mode asked; false when it cannot be shown.
    virtual bool SetMode(Window* window, int width, int height, int bitCount) = 0;
    virtual void RestoreMode(Window* window) = 0;
    // The window's primary surface is gone (the window may be gone too): whatever the window shows next
    // (a 3-D device's picture) is not this backend's.
    virtual void PrimaryGone(Window* window) { (void)window; }
    virtual void Present(Window* window, const DDSurface& primary) = 0;
    // Shows the primary surface of which only `changed` differs from what was shown last; a backend that
    // cannot show a part shows all of it.
    virtual void PresentChanged(Window* window, const DDSurface& primary, const DDRect& changed) {
        (void)changed;
        Present(window, primary);
    }
};

// The backend every new DirectDraw object gets; the SDL one unless a test installed another.
DisplayBackend* GetDisplayBackend();
void SetDisplayBackend(DisplayBackend* backend);

class DDClipper {
public:
    void AddRef() { ++mRefs; }
    int Release();
    HRESULT SetHWnd(uint32_t flags, Window* window);
    Window* GetHWnd() const { return mWindow; }

private:
    std::atomic<int> mRefs{1};
    Window* mWindow = nullptr;
};

// A surface in memory: rows of `pitch` bytes in a 16- or 32-bit RGB format.
class DDSurface {
public:
    DDSurface(DirectDraw* owner, int width, int height, const DDPixelFormat& format, uint32_t caps);
    ~DDSurface();
    DDSurface(const DDSurface&) = delete;
    DDSurface& operator=(const DDSurface&) = delete;

    void AddRef() { ++mRefs; }
    int Release();

    HRESULT Lock(const DDRect* rect, DDSurfaceDescription* out, uint32_t flags);
    HRESULT Unlock(const DDRect* rect);
    HRESULT Blt(const DDRect* dest, DDSurface* source, const DDRect* sourceRect, uint32_t flags,
                const DDBltFx* fx);
    HRESULT Flip(DDSurface* override, uint32_t flags);
    HRESULT GetAttachedSurface(uint32_t caps, DDSurface** out);
    HRESULT GetSurfaceDesc(DDSurfaceDescription* out);
    HRESULT SetClipper(DDClipper* clipper);
    // A SurfaceDC for system-font text; the surface is locked until ReleaseDC.
    HRESULT GetDC(void** dc);
    HRESULT ReleaseDC(void* dc);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return mPitch; }
    const DDPixelFormat& Format() const { return mFormat; }
    uint32_t Caps() const { return mCaps; }
    const uint8_t* Pixels() const { return mPixels.data(); }
    uint8_t* Pixels() { return mPixels.data(); }
    bool IsLocked() const { return mLocked; }
    // The pixel at (x, y) as 0xFFRRGGBB (channels widened by repeating their top bits).
    uint32_t ReadARGB(int x, int y) const;

    // Shrinking or growing copy with a box filter when shrinking, nearest pixel when growing.
    static void StretchCopy(DDSurface& dst, const DDRect& d, const DDSurface& src, const DDRect& s);
    static void BoxAverageBytes(DDSurface& dst, const DDRect& d, const DDSurface& src, const DDRect& s);

private:
    friend class DirectDraw;
    // A windowed primary surface is its window's client area: it takes the client's size (black) when the
    // window was sized anew, so what is blitted there is shown one to one.
    void FollowClient();
    void PresentIfPrimary();
    void PresentIfPrimary(const DDRect& changed);

    std::atomic<int> mRefs{1};
    DirectDraw* mOwner;
    int mWidth, mHeight, mPitch;
    DDPixelFormat mFormat;
    uint32_t mCaps;
    uint32_t mCaps2 = 0;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
    bool mReadOnlyLock = false;
    DDClipper* mClipper = nullptr;
    DDSurface* mBackBuffer = nullptr; // owned reference: the flip chain's second buffer
    DDSurface* mFrontOf = nullptr;    // a back buffer knows its primary
    SurfaceDC* mDC = nullptr;         // the text context handed out by GetDC, if any
};

// The DirectDraw object: display mode, cooperative level, surface creation and the monitor's timing.
class DirectDraw {
public:
    // DirectDrawCreate / DirectDrawCreateEx; out is null on failure.
    static HRESULT Create(DirectDraw** out, bool version7);
    void AddRef() { ++mRefs; }
    int Release();

    // The older interface of the same object.
    HRESULT QueryInterface(DirectDraw** out);
    HRESULT SetCooperativeLevel(Window* window, uint32_t flags);
    HRESULT SetDisplayMode(int width, int height, int bitCount);
    HRESULT RestoreDisplayMode();
    HRESULT CreateSurface(const DDSurfaceDescription& desc, DDSurface** out);
    HRESULT CreateClipper(uint32_t flags, DDClipper** out);
    HRESULT GetMonitorFrequency(uint32_t* hz);
    HRESULT GetScanLine(uint32_t* line);
    HRESULT WaitForVerticalBlank(uint32_t flags);
    HRESULT GetAvailableVidMem(uint32_t* total, uint32_t* free);
    HRESULT FlipToGDISurface();
    // The 3-D capability test: the installed Direct3D 7 provider's interface (DDERR_NOINTERFACE without
    // one; the caller owns the result) and the adapter's identity.
    HRESULT QueryDirect3D7(class Direct3D7** out);
    HRESULT GetDeviceIdentifier(struct DDDeviceIdentifier* out, uint32_t flags);

    // Video memory reported by GetAvailableVidMem, in bytes (a setting; 128 MB by default).
    static void SetAvailableVideoMemory(uint32_t bytes);

    DisplayBackend* Backend() const { return mBackend; }
    Window* CooperativeWindow() const { return mWindow; }
    bool Exclusive() const { return mExclusive; }
    int ModeWidth() const { return mModeWidth; }
    int ModeHeight() const { return mModeHeight; }
    int ModeBits() const { return mModeBits; }

private:
    friend class DDSurface;
    explicit DirectDraw(DisplayBackend* backend) : mBackend(backend) {}
    void PrimaryGone(DDSurface* s) {
        if (mPrimary != s) return;
        mPrimary = nullptr;
        if (mBackend) mBackend->PrimaryGone(mWindow);
    }

    std::atomic<int> mRefs{1};
    DisplayBackend* mBackend;
    Window* mWindow = nullptr;
    bool mExclusive = false;
    int mModeWidth = 0, mModeHeight = 0, mModeBits = 0;
    DDSurface* mPrimary = nullptr; // not owned
};

// Pixel conversion shared with the display: a 0xAARRGGBB colour to a surface value and back.
uint32_t PackARGB(uint32_t argb, const DDPixelFormat& f);
uint32_t UnpackToARGB(uint32_t pixel, const DDPixelFormat& f);

} // namespace Sorvan
