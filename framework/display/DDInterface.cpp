#include "framework/display/DDInterface.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DTester.h"
#include "framework/display/D3DObject.h"
#include "framework/display/D3D8Interface.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/DXSurface7.h"
#include "framework/display/DXSurface8.h"
#include "framework/display/DXSurface9.h"
#include "framework/display/RTPool.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <atomic>

namespace Sorvan {

bool gD3DTrouble = false;

namespace {

template <typename T> void ReleaseRef(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

} // namespace

// The application's image set and display format as images see them. It outlives every display, since
// images made for it may be deleted after the display is gone.
class DDInterface::Host : public GraphicsHost {
public:
    void AddMemoryImage(MemoryImage* image) override {
        DDInterface* d = mDisplay;
        if (d && d->mApp) d->mApp->AddMemoryImage(image);
    }
    void RemoveMemoryImage(MemoryImage* image) override {
        DDInterface* d = mDisplay;
        if (d && d->mApp) d->mApp->RemoveMemoryImage(image);
        // An image going away takes its device textures with it: the device would otherwise keep a
        // dangling image in its set and read it at cleanup.
        if (d && image->mRenderData) d->RemoveImageTextures(image);
    }
    void RemoveImageData(MemoryImage* image) override {
        if (DDInterface* d = mDisplay) d->RemoveImageTextures(image);
    }
    bool Is3DAccelerated() override {
        DDInterface* d = mDisplay;
        return d && d->Is3DMode();
    }
    NativeDisplay* GetNativeDisplay() override {
        DDInterface* d = mDisplay;
        return d && d->mRGBBits ? d : nullptr;
    }
    RenderDevice3D* Get3DDevice() override {
        DDInterface* d = mDisplay;
        return d ? d->m3DRenderDevice : nullptr;
    }

    // Set by the first display and cleared when it goes; no lock is held while the application is called.
    std::atomic<DDInterface*> mDisplay{nullptr};
};

namespace {
DDInterface::Host& TheHost() {
    static auto* host = new DDInterface::Host();
    return *host;
}
} // namespace

DDInterface::DDInterface(DisplayHost* app) : mApp(app), mHost(&TheHost()) {
    if (mApp) mAllowD3D9 = !mApp->GetDisplaySettings().mNoD3D9;
    DDInterface* none = nullptr;
    mHost->mDisplay.compare_exchange_strong(none, this);
    if (!Sorvan::GetGraphicsHost() && mHost->mDisplay == this) SetGraphicsHost(mHost);
    if (!GetImageDisplayHost()) SetImageDisplayHost(this);
    // Matrix and triangle blits of display images draw through the software rasteriser.
    static std::once_flag once;
    std::call_once(once, [] { InstallTriangleRasterizer(); });
}

DDInterface::~DDInterface() {
    ReleaseSurfaces();
    DeleteAllD3DObjects();
    DeleteDevice();
    delete mD3DTester;
    mD3DTester = nullptr;
    // Images that outlive the display must not reach back into it.
    {
        ScopedLock l(mCritSect);
        for (DDImage* image : mDDImageSet)
            image->mDisplay = nullptr;
        mDDImageSet.clear();
    }
    if (GetImageDisplayHost() == this) SetImageDisplayHost(nullptr);
    DDInterface* self = this;
    if (mHost->mDisplay.compare_exchange_strong(self, nullptr) && Sorvan::GetGraphicsHost() == mHost)
        SetGraphicsHost(nullptr);
}

DDInterface* DDInterface::Current() {
    return TheHost().mDisplay.load();
}

GraphicsHost* DDInterface::GetGraphicsHost() {
    return mHost;
}

int DDInterface::SurfaceKind() {
    if (!mDevicePresents) return 7;
    return mIsD3D9 ? 9 : 8;
}

IDXSurface* DDInterface::CreateSurfaceWrapper(int kind) {
    // Device surfaces are wrapped only for the devices that have them; under any other device a display
    // image keeps its pixels in memory.
    if (kind == 9 && dynamic_cast<D3D9Interface*>(mD3DInterface)) return CreateDXSurface9(this);
    if (kind == 8 && dynamic_cast<D3D8Interface*>(mD3DInterface)) return CreateDXSurface8(this);
    if (kind != 7) return nullptr;
    return CreateDXSurface7(this);
}

const uint32_t* DDInterface::SaturationTable(int channel) {
    const std::vector<uint32_t>& t = channel == 0   ? mRedAddTable
                                     : channel == 1 ? mGreenAddTable
                                                    : mBlueAddTable;
    return t.empty() ? nullptr : t.data();
}

std::string DDInterface::ResultToString(int r) {
    switch (r) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL:
        return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

bool DDInterface::CheckDXResult(const char* step, HRESULT hr) {
    if (hr >= 0) return false;
    mErrorString = FormatString("%s: %s", step, DDErrorName(hr).c_str());
    return true;
}

HRESULT DDInterface::CreateSurface(const DDSurfaceDescription& desc, DDSurface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    DirectDraw* dd = mDD7 ? mDD7 : mDD;
    if (!dd) return DDERR_GENERIC;
    HRESULT hr = dd->CreateSurface(desc, out);
    if (DDFailed(hr)) return hr;
    if (!mPrimarySurface) return DDERR_INVALIDPARAMS;
    DDSurfaceDescription p;
    mPrimarySurface->GetSurfaceDesc(&p);
    gDisplayRGBOrder = p.format.blueMask < p.format.greenMask && p.format.greenMask < p.format.redMask;
    if (p.format.bitCount != 16 && p.format.bitCount != 32) {
        (*out)->Release();
        *out = nullptr;
        return DDERR_INVALIDPIXELFORMAT;
    }
    return DD_OK;
}

HRESULT DDInterface::CreateDeviceSurface(const DDSurfaceDescription& desc, D3DResource** out) {
    if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDCAPS;
    if (!out) return E_INVALIDARG;
    if (!mD3DInterface) return E_FAIL;
    bool videoMemory = (desc.flags & DDSD_CAPS) && (desc.caps & DDSCAPS_VIDEOMEMORY);
    *out = mD3DInterface->CreateRenderTargetImage(desc.width, desc.height, videoMemory, false);
    gDisplayRGBOrder = true;
    return *out ? S_OK : E_FAIL;
}

bool DDInterface::RatioLess(const Ratio& a, const Ratio& b) {
    if (a.mDenominator == 0 || b.mDenominator == 0) return false;
    return b.mNumerator * a.mDenominator / b.mDenominator > a.mNumerator ||
           b.mNumerator > a.mNumerator * b.mDenominator / a.mDenominator;
}

bool DDInterface::RatioGreater(const Ratio& a, const Ratio& b) {
    if (a.mDenominator == 0 || b.mDenominator == 0) return false;
    return b.mNumerator * a.mDenominator / b.mDenominator < a.mNumerator ||
           b.mNumerator < a.mNumerator * b.mDenominator / a.mDenominator;
}

Ratio DDInterface::ClampAspect(Ratio r) const {
    Ratio lo(4, 3), hi(16, 10);
    if (mApp) {
        const DisplaySettings s = mApp->GetDisplaySettings();
        lo = s.mDisplayAspect;
        hi = s.mWideAspect;
    }
    if (RatioLess(r, lo)) r = lo;
    if (RatioGreater(r, hi)) r = hi;
    return r;
}

void DDInterface::BuildTables() {
    const uint32_t masks[3] = {mRedMask, mGreenMask, mBlueMask};
    const uint32_t widths[3] = {mRedBits, mGreenBits, mBlueBits};
    std::vector<uint32_t>* add[3] = {&mRedAddTable, &mGreenAddTable, &mBlueAddTable};
    std::array<uint32_t, 256>* conv[3] = {&mRedConvTable, &mGreenConvTable, &mBlueConvTable};
    for (int c = 0; c < 3; ++c) {
        uint32_t max = (1u << widths[c]) - 1;
        add[c]->resize((1u << (widths[c] + 1)) - 1);
        for (uint32_t k = 0; k < add[c]->size(); ++k)
            (*add[c])[k] = std::min(k, max);
        for (uint32_t k = 0; k < 256; ++k)
            (*conv[c])[k] = masks[c] & static_cast<uint32_t>(static_cast<uint64_t>(k) * masks[c] / 255);
    }
}

WinRect DDInterface::VisibleRect() const {
    if (mIsWindowed) return mPresentationRect;
    return WinRect{0, 0, mDisplayWidth, mDisplayHeight};
}

namespace {

std::unique_lock<CriticalSection> LockIfAny(CriticalSection* section) {
    return section ? std::unique_lock<CriticalSection>(*section) : std::unique_lock<CriticalSection>();
}

} // namespace

DDInterface::LoadingLock::LoadingLock(DDInterface& display)
    : mResources(LockIfAny(display.mApp ? display.mApp->GetResourceManagerLock() : nullptr)),
      mImageLoad(LockIfAny(display.mApp ? display.mApp->GetImageLoadLock() : nullptr)),
      mDisplay(display.mCritSect) {}

int DDInterface::Init(Window* window, bool windowed) {
    // The device's start loads the 3-D objects again, textures and all.
    LoadingLock lock(*this);
    mInitialized = false;
    ReleaseSurfaces();
    DeleteDevice();
    // Cleared before the display starts: a 3-D device names its interface here while it starts.
    if (mApp) mApp->SetIntegerProperty("compat_D3DInterface", 0);

    HRESULT hr = DirectDraw::Create(&mDD7, true);
    if (CheckDXResult("DirectDrawCreateEx", hr)) return RESULT_DD_CREATE_FAIL;
    if (CheckDXResult("QueryrInterface IID_IDirectDraw", mDD7->QueryInterface(&mDD)))
        return RESULT_DD_CREATE_FAIL;
    DisplayBackend* backend = mDD->Backend();

    mWindow = window;
    const DisplaySettings settings = mApp ? mApp->GetDisplaySettings() : DisplaySettings();
    if (mApp) {
        mWidth = settings.mWidth;
        mHeight = settings.mHeight;
        mIsWide = settings.mIsWideWindow;
        mWaitForVSync = settings.mWaitForVSync;
    }
    mIsWindowed = windowed;
    int bits = 32;
    if (backend) backend->DesktopMode(mDesktopWidth, mDesktopHeight, bits);
    mDesktopBits = backend ? bits : 0;
    mDesktopAspect = ClampAspect(Ratio(mDesktopWidth, mDesktopHeight));

    // The 3-D capability test; the application hears of a new result and may change its size.
    // The application may have run the test before it made the window; it hears of a new result once.
    RunD3DTest(window);
    if (mD3DTester && mD3DTester->mNewResult && !mD3DTestReported && mApp) {
        mD3DTestReported = true;
        mApp->D3DTestDone();
        const DisplaySettings after = mApp->GetDisplaySettings();
        mWidth = after.mWidth;
        mHeight = after.mHeight;
    }

    mClientWidth = mClientHeight = 0;
    if (backend) backend->ClientSize(window, mClientWidth, mClientHeight);

    mAspect = Ratio(mWidth, mHeight);
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = WinRect{0, 0, mWidth, mHeight};
    mSourceRect = mPresentationRect;
    mIsLetterbox = false;
    OutputDebugText(FormatString("Application requests %4u x %4u [%2d:%2d]\n", unsigned(mWidth),
                                 unsigned(mHeight), mAspect.mNumerator, mAspect.mDenominator));

    if (!windowed) {
        OutputDebugText(FormatString("Desktop is           %4u x %4u [%2d:%2d]\n", unsigned(mDesktopWidth),
                                     unsigned(mDesktopHeight), mDesktopAspect.mNumerator,
                                     mDesktopAspect.mDenominator));
        if (mIs3D && (mDesktopAspect != mAspect || mDisplayWidth != mDesktopWidth ||
                      mDisplayHeight != mDesktopHeight)) {
            mIsLetterbox = true;
            mDisplayWidth = mDesktopWidth;
            mDisplayHeight = mDesktopHeight;
            mDisplayAspect = mDesktopAspect;
            FitFullScreenPicture(mDesktopWidth, mDesktopHeight);
        }
        OutputDebugText(FormatString("Display is           %4u x %4u [%2d:%2d]\n", unsigned(mDisplayWidth),
                                     unsigned(mDisplayHeight), mDisplayAspect.mNumerator,
                                     mDisplayAspect.mDenominator));
    } else {
        Ratio wa = settings.mWindowAspect;
        OutputDebugText(
            FormatString("Hack aspect is                   [%2d:%2d]\n", wa.mNumerator, wa.mDenominator));
        Ratio c = ClampAspect(wa);
        bool useAspect = settings.mEnforceAspectRatio;
        if (useAspect && c.mDenominator && mHeight * c.mNumerator / c.mDenominator != mWidth) {
            mIsLetterbox = true;
            mDisplayWidth = mHeight * wa.mNumerator / wa.mDenominator;
            mDisplayHeight = mHeight;
            mDisplayAspect = wa;
            if (wa != c && window) {
                // The window takes the unclamped aspect's width, centred on where its client area was.
                int ox = 0, oy = 0;
                window->ClientOrigin(ox, oy);
                WinRect client{ox - (mDisplayWidth - mWidth) / 2, oy - (mDisplayHeight - mHeight) / 2, 0, 0};
                client.right = client.left + mDisplayWidth;
                client.bottom = client.top + mDisplayHeight;
                WinRect outer = AdjustWindowRect(client, window->Style());
                window->Move(std::max(outer.left, 0), std::max(outer.top, 0), outer.Width(), outer.Height());
            }
            if (mIsWide) {
                mWidth = mDisplayWidth;
                mHeight = mDisplayHeight;
                mAspect = mDisplayAspect;
                mPresentationRect = WinRect{0, 0, mDisplayWidth, mDisplayHeight};
            } else {
                int x = (mDisplayWidth - mWidth) / 2;
                mPresentationRect = WinRect{x, 0, x + mWidth, mHeight};
            }
        }
        OutputDebugText(FormatString("Window is            %4u x %4u [%2d:%2d]\n", unsigned(mDisplayWidth),
                                     unsigned(mDisplayHeight), mDisplayAspect.mNumerator,
                                     mDisplayAspect.mDenominator));
    }
    mIsD3D9 = mIsD3D8 = false;
    mDevicePresents = false;
    if (mIs3D) return InitDevice(windowed);
    return InitDirectDraw(windowed);
}

void DDInterface::FitFullScreenPicture(int width, int height) {
    if (mIsWide) {
        if (RatioGreater(mDisplayAspect, mAspect)) mAspect = mDisplayAspect;
        mWidth = mHeight * mAspect.mNumerator / mAspect.mDenominator;
        mPresentationRect = WinRect{0, 0, width, height};
        return;
    }
    int w = mWidth * height / mHeight;
    int x = (width - w) / 2;
    if (w > width) {
        // Keeping the full height would cut the picture's sides off: fit the width instead.
        int h = mHeight * width / mWidth;
        int y = (height - h) / 2;
        mPresentationRect = WinRect{0, y, width, y + h};
    } else {
        mPresentationRect = WinRect{x, 0, x + w, height};
    }
}

int DDInterface::InitDevice(bool windowed) {
    D3DInterface* device = nullptr;
    int code = 0;
    // A device that fails is deleted (its destructor cleans up); a code of its own ends the search.
    auto start = [&](D3DInterface* candidate) {
        if (!candidate) return;
        code = 0;
        if (candidate->Init(this, &code, false, nullptr)) {
            device = candidate;
            return;
        }
        delete candidate;
        mDevicePresents = mIsD3D9 = mIsD3D8 = false;
    };
    if (mAllowD3D9) start(CreateD3D9Interface());
    if (!device && code != 0) return code;
    if (!device) start(CreateD3D8Interface());
    if (!device && code != 0) return code;
    if (!device) return RESULT_3D_FAIL;
    mD3DInterface = device;
    m3DRenderDevice = device;
    mHas3DDevice = true;
    // Additive software drawing reads the clamp tables in device mode too: lay them out for the back buffer.
    if (device->mBackBufferFormat == D3DFMT_R5G6B5)
        SetMasks(16, 0xF800, 0x7E0, 0x1F);
    else
        SetMasks(32, 0xFF0000, 0xFF00, 0xFF);
    BuildTables();

    if (!windowed) {
        int w = 0, h = 0;
        device->GetDisplaySize(&w, &h);
        if (w > 0 && h > 0 && (w != mDisplayWidth || h != mDisplayHeight)) {
            // The device runs another mode than asked: place the picture in the mode it has.
            mDisplayWidth = w;
            mDisplayHeight = h;
            mDisplayAspect = ClampAspect(Ratio(w, h));
            mIsLetterbox = true;
            FitFullScreenPicture(w, h);
        }
    }
    if (mDD) {
        mDD->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
        ReleaseRef(mDD);
    }
    ReleaseRef(mDD7);
    FinishGeometry(windowed);
    mInitialized = true;
    TellDisplayReady();
    return RESULT_OK;
}

void DDInterface::TellDisplayReady() {
    // The compatibility script learns which 3-D interface the display runs on and may react.
    if (mApp) mApp->CallScriptFunction("DDInterfaceReady");
}

void DDInterface::FinishGeometry(bool windowed) {
    OutputDebugText(FormatString("mHWnd=%08X mW=%d mH=%d WW=%d WH=%d Window=%d D3D8=%d D3D9=%d\r\n",
                                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(mWindow)), mWidth, mHeight,
                                 mClientWidth, mClientHeight, windowed ? 1 : 0, mIsD3D8 ? 1 : 0,
                                 mIsD3D9 ? 1 : 0));
    bool clientDiffers = mClientWidth != mWidth || mClientHeight != mHeight;
    if ((windowed || mDevicePresents) && clientDiffers) WindowResize(mClientWidth, mClientHeight);
    if (mRefreshRate < 60 || mRefreshRate > 100) {
        mRefreshRate = mRefreshRate < 60 ? 60 : 100;
        if (mApp) mApp->SetVSyncBroken();
    }
    OutputDebugText(FormatString("Draw buffer is       %4u x %4u [%2d:%2d]\n", unsigned(mWidth),
                                 unsigned(mHeight), mAspect.mNumerator, mAspect.mDenominator));
    mMillisecondsPerFrame = 1000 / mRefreshRate;
}

void DDInterface::DeleteDevice() {
    delete mD3DInterface;
    mD3DInterface = nullptr;
    m3DRenderDevice = nullptr;
    mHas3DDevice = false;
    mDevicePresents = mIsD3D9 = mIsD3D8 = false;
}

int DDInterface::InitDirectDraw(bool windowed) {
    DDSurfaceDescription desc;
    if (!windowed) {
        if (CheckDXResult("SetCooperativeLevel FullScreen",
                          mDD->SetCooperativeLevel(mWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)))
            return RESULT_EXCLUSIVE_FAIL;
        if (CheckDXResult("SetDisplayMode FullScreen",
                          mDD->SetDisplayMode(mDisplayWidth, mDisplayHeight, mFullscreenBits)))
            return RESULT_DISPCHANGE_FAIL;
        desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        if (CheckDXResult("CreateSurface FullScreen Primary", CreateSurface(desc, &mPrimarySurface)))
            return RESULT_SURFACE_FAIL;
        if (CheckDXResult("GetAttachedSurface",
                          mPrimarySurface->GetAttachedSurface(DDSCAPS_BACKBUFFER, &mSecondarySurface)))
            return RESULT_SURFACE_FAIL;
        desc = DDSurfaceDescription{};
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.width = mWidth;
        desc.height = mHeight;
        if (CheckDXResult("CreateSurface FullScreen DrawSurface", CreateSurface(desc, &mDrawSurface)))
            return RESULT_SURFACE_FAIL;
        DDClipper* clipper = nullptr;
        if (CheckDXResult("CreateClipper FullScreen", mDD->CreateClipper(0, &clipper))) return RESULT_FAIL;
        if (!DDFailed(clipper->SetHWnd(0, mWindow))) mPrimarySurface->SetClipper(clipper);
        mBackBufferImage = new DDImage(this);
        mSecondarySurface->AddRef();
        mBackBufferImage->RecreateSurface(mSecondarySurface);
        clipper->Release();
        if (mApp && mApp->GetDisplaySettings().mTabletPC) mDD->FlipToGDISurface();
    } else {
        mDD->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
        desc.flags = DDSD_CAPS;
        desc.caps = DDSCAPS_PRIMARYSURFACE;
        HRESULT hr = CreateSurface(desc, &mPrimarySurface);
        if (hr == DDERR_INVALIDPIXELFORMAT) return RESULT_INVALID_COLORDEPTH;
        if (CheckDXResult("CreateSurface Windowed Primary", hr)) return RESULT_SURFACE_FAIL;
        mPrimaryWrapper = new DXSurface7(this);
        mPrimarySurface->AddRef();
        mPrimaryWrapper->SetSurface(mPrimarySurface);
        desc = DDSurfaceDescription{};
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.width = mWidth;
        desc.height = mHeight;
        if (CheckDXResult("CreateSurface Windowed DrawSurface", CreateSurface(desc, &mDrawSurface)))
            return RESULT_SURFACE_FAIL;
        DDClipper* clipper = nullptr;
        if (CheckDXResult("CreateClipper Windowed", mDD->CreateClipper(0, &clipper))) return RESULT_FAIL;
        if (!DDFailed(clipper->SetHWnd(0, mWindow))) mPrimarySurface->SetClipper(clipper);
        clipper->Release();
    }

    uint32_t hz = 0;
    HRESULT fr = mDD->GetMonitorFrequency(&hz);
    mRefreshRate = static_cast<int>(hz);
    mReportedRefreshRate = DDFailed(fr) ? 0 : mRefreshRate;
    if (DDFailed(fr) || mRefreshRate < 60) {
        mRefreshRate = 60;
        if (mApp) mApp->SetVSyncBroken();
    }
    FinishGeometry(windowed);

    desc = DDSurfaceDescription{};
    desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = mCursorWidth;
    desc.height = mCursorHeight;
    if (CheckDXResult("CreateSurface OldCursorArea", CreateSurface(desc, &mOldCursorArea)))
        return RESULT_SURFACE_FAIL;
    if (CheckDXResult("CreateSurface NewCursorArea", CreateSurface(desc, &mNewCursorArea)))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = new DDImage(this);
    mOldCursorArea->AddRef();
    mOldCursorAreaImage->RecreateSurface(mOldCursorArea);
    mOldCursorAreaImage->SetTransparencyFlags(false, false);
    mNewCursorAreaImage = new DDImage(this);
    mNewCursorArea->AddRef();
    mNewCursorAreaImage->RecreateSurface(mNewCursorArea);
    mNewCursorAreaImage->SetTransparencyFlags(false, false);

    DDSurfaceDescription p;
    mPrimarySurface->GetSurfaceDesc(&p);
    if (p.format.bitCount != 16 && p.format.bitCount != 32) return RESULT_INVALID_COLORDEPTH;
    SetMasks(p.format.bitCount, p.format.redMask, p.format.greenMask, p.format.blueMask);
    BuildTables();

    mScreenImage = new DDImage(this);
    mDrawSurface->AddRef();
    mScreenImage->RecreateSurface(mDrawSurface);
    mScreenImage->SetTransparencyFlags(false, false);
    mInitialized = true;
    TellDisplayReady();
    return RESULT_OK;
}

void DDInterface::ReleaseSurfaces() {
    ScopedLock lock(mCritSect);
    mInitialized = false;
    delete mOldCursorAreaImage;
    mOldCursorAreaImage = nullptr;
    delete mNewCursorAreaImage;
    mNewCursorAreaImage = nullptr;
    ReleaseResizeSurfaces();
    // The device keeps the screen's render target among its images until its own cleanup below.
    if (mD3DInterface && mScreenImage && mScreenImage->mRenderData)
        mD3DInterface->RemoveImageTextures(mScreenImage);
    delete mScreenImage;
    mScreenImage = nullptr;
    delete mBackBufferImage;
    mBackBufferImage = nullptr;
    ReleaseRef(mOldCursorArea);
    ReleaseRef(mNewCursorArea);
    ReleaseRef(mDrawSurface);
    ReleaseRef(mDeviceDrawSurface);
    ReleaseRef(mSecondarySurface);
    delete mPrimaryWrapper;
    mPrimaryWrapper = nullptr;
    ReleaseRef(mPrimarySurface);
    mCursorShown = false;
    if (mDD) {
        mDD->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
        mDD->Release();
        mDD = nullptr;
    }
    ReleaseRef(mDD7);
    if (mD3DInterface) mD3DInterface->Cleanup();
    // Pooled render targets may hold the device's surfaces, which go with it.
    if (mD3DInterface && mApp) {
        if (RTPool* pool = mApp->GetRTPool()) pool->ForgetSurfaces();
    }
}

void DDInterface::ReleaseResizeSurfaces() {
    for (DDSurface*& s : mResizeSurfaces)
        ReleaseRef(s);
    for (D3DResource*& t : mResizeTargets)
        ReleaseRef(t);
}

DDImage* DDInterface::GetScreenImage() {
    return mScreenImage;
}

void DDInterface::AddImage(DDImage* image) {
    ScopedLock lock(mCritSect);
    mDDImageSet.insert(image);
}

void DDInterface::RemoveImage(DDImage* image) {
    ScopedLock lock(mCritSect);
    mDDImageSet.erase(image);
}

D3DObject* DDInterface::CreateD3DObject(const std::string& name) {
    // The object's load loads its textures; the image-load lock comes first, as for every picture.
    LoadingLock lock(*this);
    auto* object = new D3DObject(this);
    object->SetListener(mApp ? mApp->GetD3DObjectListener() : nullptr);
    object->mName = name;
    if (!m3DRenderDevice || !mD3DInterface) return object;
    if (!mD3DInterface->LoadObject(object)) {
        delete object;
        return nullptr;
    }
    return object;
}

void DDInterface::DeleteAllD3DObjects() {
    ScopedLock lock(mCritSect);
    // Each object leaves the set in its destructor.
    while (!m3DObjectSet.empty())
        delete *m3DObjectSet.begin();
}

void DDInterface::RemoveImageTextures(Image* image) {
    ScopedLock lock(mCritSect);
    MemoryImage* memory = image ? image->AsMemoryImage() : nullptr;
    if (mD3DInterface && memory) mD3DInterface->RemoveImageTextures(memory);
}

void DDInterface::SetShadeOverride(int mode) {
    mShadeOverride = mode;
}

bool DDInterface::HasDirectDraw() const {
    return mDD != nullptr;
}

bool DDInterface::CurrentClientSize(int& width, int& height) const {
    width = height = 0;
    if (DisplayBackend* backend = GetDisplayBackend()) backend->ClientSize(mWindow, width, height);
    return width > 0 && height > 0;
}

void DDInterface::RestoreDesktopMode() {
    ScopedLock lock(mCritSect);
    if (mDD) mDD->RestoreDisplayMode();
}

void DDInterface::FlipToSystemSurface() {
    ScopedLock lock(mCritSect);
    if (mDD) mDD->FlipToGDISurface();
}

RenderEffectDefinition* DDInterface::AddRenderEffectDefinition(int length, const uint8_t* bytes,
                                                               const std::string& name) {
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    auto definition = std::make_unique<RenderEffectDefinition>();
    if (length > 0) definition->mData.assign(bytes, bytes + length);
    ReadEffectDefinition(name, *definition, length, definition->mData.data());
    ScopedLock lock(mCritSect);
    mRenderEffectDefinitions.push_back(std::move(definition));
    return mRenderEffectDefinitions.back().get();
}

} // namespace Sorvan

namespace Sorvan {

bool DDInterface::MakeD3DTester() {
    const DisplaySettings settings = mApp ? mApp->GetDisplaySettings() : DisplaySettings();
    if (mD3DTester || (!settings.mAuto3D && !settings.mTest3D)) return false;
    mD3DTester = new D3DTester();
    mD3DTester->SetVideoMemoryRequirements(static_cast<unsigned>(std::max(settings.mRecVidMemory, 0)),
                                           static_cast<unsigned>(std::max(settings.mMinVidMemory, 0)));
    return true;
}

void DDInterface::StartD3DTest() {
    if (MakeD3DTester()) mD3DTester->StartTest(nullptr, mDD7, this);
}

bool DDInterface::IsD3DTestPending() const {
    return mD3DTester && mD3DTester->IsPending();
}

bool DDInterface::RunD3DTest(Window* window) {
    if (!IsD3DTestPending() && !MakeD3DTester()) return false;
    const DisplaySettings settings = mApp ? mApp->GetDisplaySettings() : DisplaySettings();
    mD3DTester->RunTest(window, mDD7, this);
    const bool failed = !mD3DTester->mFailureReason.empty(), warned = !mD3DTester->mWarning.empty();
    mTestD3D = true;
    m3DTestFailed = failed;
    m3DTestWarned = warned;
    OutputDebugText(FormatString("3-D test: failure \"%s\" warning \"%s\" %s\n",
                                 mD3DTester->mFailureReason.c_str(), mD3DTester->mWarning.c_str(),
                                 mD3DTester->mNewResult ? "new" : "as stored"));
    if (settings.mAuto3D) {
        if (!failed && !warned) mIs3D = true;
        if (failed || (mD3DTester->mNewResult && warned)) mIs3D = false;
    }
    return true;
}

} // namespace Sorvan
