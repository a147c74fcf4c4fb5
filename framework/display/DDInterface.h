#pragma once
#include "framework/app/CriticalSection.h"
#include "platform/window/WindowGeometry.h"

#include <string>

namespace Sorvan {

class SorvanAppBase;
class Window;
class DDImage;
class Image;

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

// The display: presents the screen image in the main window. These base
// bodies draw nowhere; they accept every mode and present nothing.
class DDInterface {
public:
    explicit DDInterface(SorvanAppBase* app);
    virtual ~DDInterface();

    // Called under mCritSect.
    virtual int Init(Window* window, bool windowed);
    static std::string ResultToString(int result);

    virtual DDImage* GetScreenImage();
    // Presents the screen image; false when presenting failed.
    virtual bool Redraw(const WinRect* rect);
    virtual void WindowResize(int width, int height);
    virtual void SetCursorPos(int x, int y);
    virtual bool SetCursorImage(Image* image);
    virtual void DeleteAllD3DObjects();
    virtual void RemoveImageTextures(Image* image);
    virtual void SetShadeOverride(int mode);
    virtual void AddImage(DDImage* image);
    virtual void RemoveImage(DDImage* image);
    // Whether a full-screen display object exists that owns the desktop mode.
    virtual bool HasDirectDraw() const;
    // Gives the desktop its own display mode back.
    virtual void RestoreDesktopMode();
    // Lets a system box be seen over a full-screen display.
    virtual void FlipToSystemSurface();

    SorvanAppBase* mApp;
    CriticalSection mCritSect;
    Window* mWindow = nullptr;
    bool mIs3D = false; // wanted / active 3-D
    bool mIsWindowed = true;
    bool mIsWide = false;
    int mRefreshRate = 60;                         // Hz
    int mMillisecondsPerFrame = 16;                // refresh period
    int mWidth = 640, mHeight = 480;               // screen image
    int mDisplayWidth = 640, mDisplayHeight = 480; // draw surface
    WinRect mPresentationRect;                     // destination in the client area
    WinRect mSourceRect;
    int mCursorX = 0, mCursorY = 0;
    int mNextCursorX = 0, mNextCursorY = 0;
    bool mTestD3D = false, m3DTestFailed = false, m3DTestWarned = false;
    bool mHas3DDevice = false;
    int m3DCapabilities = 0; // bit 0x10: the device waits for the vertical blank itself
    bool mIsD3D9 = false;
    bool mTryD3D9First = false;
    bool mFixedWindowSize = false;
    std::string mErrorString;
};

// 3-D possibly not working during this run (set by the 3-D device code).
extern bool gD3DTrouble;

} // namespace Sorvan
