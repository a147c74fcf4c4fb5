#pragma once
#include "framework/core/CriticalSection.h"
#include "framework/core/Ratio.h"
#include "framework/display/DisplayHost.h"
#include "framework/display/EffectDefinition.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/GraphicsHost.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/window/WindowGeometry.h"

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Sorvan {

class Window;
class Image;
class MemoryImage;
class DXSurface7;
class D3DInterface;
class D3DObject;
class D3DResource;
class D3DTester;

// Result codes of Init.
enum DisplayResult {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7, // the application must switch 3-D off
};
// One compiled render-effect definition handed to the display: its bytes, its effect file name and what
// was read from them (no techniques when the bytes were unreadable). The display keeps it for its
// lifetime; the 3-D device makes its effects from it.
struct RenderEffectDefinition : public EffectDefinition {
    std::vector<uint8_t> mData;
};

// A device's own failure code passes through Init; 8 means the device was lost at creation or has no
// usable back-buffer format.

// The display: a draw surface in memory receives every frame through the screen image and is presented
// to the window's client area (windowed) or to the full-screen primary with its back buffer; a software
// cursor is drawn over it. With 3-D wanted, a 3-D device builds its own screen image and render targets
// and presents instead. It also owns the set of display images, the set of 3-D objects and the pixel
// layout images draw in.
class DDInterface : public ImageDisplayHost {
public:
    explicit DDInterface(DisplayHost* app);
    ~DDInterface() override;

    // Keeps a copy of the bytes under the effect file name; null for a negative length or no bytes.
    RenderEffectDefinition* AddRenderEffectDefinition(int length, const uint8_t* bytes,
                                                      const std::string& name);
    std::vector<std::unique_ptr<RenderEffectDefinition>> mRenderEffectDefinitions;

    // Called under mCritSect.
    virtual int Init(Window* window, bool windowed);
    static std::string ResultToString(int result);
    // The application's display (the first one made and not yet deleted), or null.
    static DDInterface* Current();

    virtual DDImage* GetScreenImage();
    // Presents the screen image; false when presenting failed.
    virtual bool Redraw(const WinRect* rect);
    virtual void WindowResize(int width, int height);
    virtual void SetCursorPos(int x, int y);
    virtual bool SetCursorImage(Image* image);
    // A new object named `name`, loaded on the device when one exists; null when that load fails.
    virtual D3DObject* CreateD3DObject(const std::string& name);
    virtual void DeleteAllD3DObjects();
    virtual void RemoveImageTextures(Image* image);
    virtual void SetShadeOverride(int mode);
    void AddImage(DDImage* image) override;
    void RemoveImage(DDImage* image) override;
    // Whether a full-screen display object exists that owns the desktop mode.
    virtual bool HasDirectDraw() const;
    // The window's client size as it is now (a resize since Init included); false when there is no window
    // to ask.
    bool CurrentClientSize(int& width, int& height) const;
    // Gives the desktop its own display mode back.
    virtual void RestoreDesktopMode();
    // Lets a system box be seen over a full-screen display.
    virtual void FlipToSystemSurface();
    virtual void ReleaseSurfaces();

    // ImageDisplayHost
    GraphicsHost* GetGraphicsHost() override;
    bool Is3DMode() override { return mD3DInterface && mDevicePresents; }
    int SurfaceKind() override;
    IDXSurface* CreateSurfaceWrapper(int kind) override;
    bool IsCursorAreaImage(const DDImage* image) override {
        return image && (image == mOldCursorAreaImage || image == mNewCursorAreaImage);
    }
    const uint32_t* SaturationTable(int channel) override;

    // A failed step leaves "step: DDERR_NAME" in the error text; true when hr failed.
    bool CheckDXResult(const char* step, HRESULT hr);
    HRESULT CreateSurface(const DDSurfaceDescription& desc, DDSurface** out);
    // The same for a display whose device presents: the surface is a render target of the device.
    HRESULT CreateDeviceSurface(const DDSurfaceDescription& desc, D3DResource** out);
    void DrawCursor(DDSurface* target, bool screenCoordinates);
    void RestoreCursorArea(DDSurface* target);
    void MoveCursor(DDSurface* primary, int x, int y);
    void TakeWantedCursor();

    // Clamps an aspect between the application's minimum and maximum.
    Ratio ClampAspect(Ratio r) const;
    static bool RatioLess(const Ratio& a, const Ratio& b);
    static bool RatioGreater(const Ratio& a, const Ratio& b);

    DisplayHost* mApp; // the owning application, or null
    // Lock order: the resource manager's, the application's image-load lock, then this one. A picture's
    // load takes the image-load lock and, to join the display's sets, this one; a 3-D object's load
    // (CreateD3DObject, and Init, which loads the objects again) loads its textures under this one, and a
    // texture named "name|id" through the manager's record "id", under the manager's lock.
    CriticalSection mCritSect;
    // This display's lock, taken after the resource manager's and the application's image-load lock: for
    // every step that may load a picture while it holds the display's lock. Taken in another order, a
    // picture loading on another thread and an object loading its texture would each wait for the other's
    // lock for ever.
    class LoadingLock {
    public:
        explicit LoadingLock(DDInterface& display);

    private:
        std::unique_lock<CriticalSection> mResources; // none without an application or manager; let go last
        std::unique_lock<CriticalSection> mImageLoad; // none without an application
        ScopedLock mDisplay;
    };
    Window* mWindow = nullptr;
    bool mIs3D = false; // wanted / active 3-D
    bool mIsWindowed = true;
    bool mIsWide = false;
    int mRefreshRate = 60;                         // Hz
    int mReportedRefreshRate = 0;                  // Hz as the system reports it; 0 where it does not know
    int mMillisecondsPerFrame = 16;                // refresh period
    int mWidth = 640, mHeight = 480;               // draw size
    int mDisplayWidth = 640, mDisplayHeight = 480; // display size
    WinRect mPresentationRect;                     // view rectangle in the client area
    WinRect mSourceRect;
    int mCursorX = 0, mCursorY = 0;         // wanted position, as last moved to
    int mNextCursorX = 0, mNextCursorY = 0; // wanted position for the next frame
    int mDrawnCursorX = 0, mDrawnCursorY = 0;
    bool mTestD3D = false, m3DTestFailed = false, m3DTestWarned = false;
    bool mHas3DDevice = false;
    int m3DCapabilities = 0;               // bit 0x10: the device waits for the vertical blank itself
    bool mIsD3D9 = false, mIsD3D8 = false; // set by the device's Init
    bool mAllowD3D9 = true;                // off with the application's no-Direct3D-9 switch
    bool mFixedWindowSize = false;
    std::string mErrorString;

    // Aspects and the geometry the set-up chose.
    Ratio mAspect, mDesktopAspect, mDisplayAspect;
    int mDesktopWidth = 0, mDesktopHeight = 0;
    int mDesktopBits = 0; // bits per pixel of the desktop; 0 when it could not be read
    int mClientWidth = 0, mClientHeight = 0;
    bool mIsLetterbox = false;
    int mFullscreenBits = 16;
    bool mDevicePresents = false; // set by the device's Init; no DirectDraw surface exists then
    bool mInitialized = false;
    bool mPresenting = false;
    int mMissedBeamWaits = 0;
    bool mWaitForVSync = false; // the application's setting, copied at Init

    DirectDraw* mDD = nullptr;
    DirectDraw* mDD7 = nullptr;
    DDSurface* mPrimarySurface = nullptr;
    DDSurface* mSecondarySurface = nullptr; // full-screen back buffer
    DDSurface* mDrawSurface = nullptr;
    DDSurface* mResizeSurfaces[4] = {};
    DDSurface* mOldCursorArea = nullptr;
    DDSurface* mNewCursorArea = nullptr;
    DDImage* mScreenImage = nullptr;
    DDImage* mBackBufferImage = nullptr;
    DDImage* mOldCursorAreaImage = nullptr;
    DDImage* mNewCursorAreaImage = nullptr;
    DXSurface7* mPrimaryWrapper = nullptr;

    // Device mode: the device, its draw surface and the half-size render targets of a small window.
    D3DInterface* mD3DInterface = nullptr; // owned
    RenderDevice3D* m3DRenderDevice = nullptr;
    D3DResource* mDeviceDrawSurface = nullptr;
    D3DResource* mResizeTargets[4] = {};
    std::set<D3DObject*> m3DObjectSet;
    int mShadeOverride = 0; // read by the device when it sets up a draw
    // 0x08: the newer device's frame-latency limiter; 0x20: its stretch copies out of textures are drawn
    // as textured quads. 0x01 and 0x02 are kept for the application's frame drawing, which sets neither:
    // no step of it says when they would be set or cleared, and nothing reads them.
    uint32_t mOptionBits = 0x28;
    std::set<DDImage*> mDDImageSet;
    int mCursorWidth = 64, mCursorHeight = 64;
    MemoryImage* mCursorImage = nullptr;
    bool mCursorShown = false;
    WinRect mCursorRect, mCursorArea;

    std::vector<uint32_t> mRedAddTable, mGreenAddTable, mBlueAddTable;
    std::array<uint32_t, 256> mRedConvTable{}, mGreenConvTable{}, mBlueConvTable{};

    // The 3-D capability test: run once per display while the application asks for it; sets 3-D wanted
    // when the application left the choice to it. False when it did not run. The test runs at every
    // start and its answer decides that start.
    bool RunD3DTest(Window* window);
    // Starts that test without waiting for it, where the application asks for one: the machine is tested
    // beside the rest of the start, and the RunD3DTest that follows takes the answer where the display
    // needs it. Its inputs (the application's 3-D flags and video memory needs) must be settled by now.
    void StartD3DTest();
    // Started and its answer not yet taken.
    bool IsD3DTestPending() const;
    D3DTester* mD3DTester = nullptr; // owned
    bool mD3DTestReported = false;   // D3DTestDone was called for its new result

    class Host;

private:
    Host* mHost;
    WinRect VisibleRect() const;
    // The tester, made once while the application asks for the test; false when it is not asked for or
    // was made before.
    bool MakeD3DTester();
    void BuildTables();
    int InitDirectDraw(bool windowed);
    int InitDevice(bool windowed);
    void FitFullScreenPicture(int width, int height);
    void FinishGeometry(bool windowed);
    void TellDisplayReady();
    void ReleaseResizeSurfaces();
    void DeleteDevice();
    bool PresentThroughDevice(const WinRect& source, const WinRect& destination);
};

// 3-D possibly not working during this run (set by the 3-D device code).
extern bool gD3DTrouble;

} // namespace Sorvan
