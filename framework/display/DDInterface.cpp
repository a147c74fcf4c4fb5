#include "framework/display/DDInterface.h"

#include "framework/core/DebugOutput.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DXSurface7.h"
#include "framework/graphics/Graphics.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "platform/ddraw/DDFaults.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <cstdio>

namespace Sorvan {

bool gD3DTrouble = false;

namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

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
    if (!gGraphicsHost && mHost->mDisplay == this) gGraphicsHost = mHost;
    if (!gImageDisplay) gImageDisplay = this;
    // Matrix and triangle blits of display images draw through the software rasteriser.
    static std::once_flag once;
    std::call_once(once, [] { InstallTriangleRasterizer(); });
}

DDInterface::~DDInterface() {
    ReleaseSurfaces();
    DeleteAllD3DObjects();
    DeleteDevice();
    // Images that outlive the display must not reach back into it.
    {
        ScopedLock l(mCritSect);
        for (DDImage* image : mDDImageSet)
            image->mDisplay = nullptr;
        mDDImageSet.clear();
    }
    if (gImageDisplay == this) gImageDisplay = nullptr;
    DDInterface* self = this;
    if (mHost->mDisplay.compare_exchange_strong(self, nullptr) && gGraphicsHost == mHost)
        gGraphicsHost = nullptr;
}

GraphicsHost* DDInterface::GetGraphicsHost() {
    return mHost;
}

int DDInterface::SurfaceKind() {
    if (!mDevicePresents) return 7;
    return mIsD3D9 ? 9 : 8;
}

IDXSurface* DDInterface::CreateSurfaceWrapper(int kind) {
    // Wrappers over device surfaces come with a 3-D device backend; until then a display image in device
    // mode keeps its pixels in memory.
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
    mErrorString = Format("%s: %s", step, DDErrorName(hr).c_str());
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

int DDInterface::Init(Window* window, bool windowed) {
    ScopedLock lock(mCritSect);
    mInitialized = false;
    ReleaseSurfaces();
    DeleteDevice();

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
    mDesktopAspect = ClampAspect(Ratio(mDesktopWidth, mDesktopHeight));

    mClientWidth = mClientHeight = 0;
    if (backend) backend->ClientSize(window, mClientWidth, mClientHeight);

    mAspect = Ratio(mWidth, mHeight);
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = WinRect{0, 0, mWidth, mHeight};
    mSourceRect = mPresentationRect;
    mIsLetterbox = false;
    OutputDebugText(Format("Application requests %4u x %4u [%2d:%2d]\n", unsigned(mWidth), unsigned(mHeight),
                           mAspect.mNumerator, mAspect.mDenominator));

    if (!windowed) {
        OutputDebugText(Format("Desktop is           %4u x %4u [%2d:%2d]\n", unsigned(mDesktopWidth),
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
        OutputDebugText(Format("Display is           %4u x %4u [%2d:%2d]\n", unsigned(mDisplayWidth),
                               unsigned(mDisplayHeight), mDisplayAspect.mNumerator,
                               mDisplayAspect.mDenominator));
    } else {
        Ratio wa = settings.mWindowAspect;
        OutputDebugText(
            Format("Hack aspect is                   [%2d:%2d]\n", wa.mNumerator, wa.mDenominator));
        Ratio c = ClampAspect(wa);
        bool useAspect = settings.mEnforceAspectRatio;
        if (useAspect && c.mDenominator && mHeight * c.mNumerator / c.mDenominator != mWidth) {
            mIsLetterbox = true;
            mDisplayWidth = mHeight * wa.mNumerator / wa.mDenominator;
            mDisplayHeight = mHeight;
            mDisplayAspect = wa;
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
        OutputDebugText(Format("Window is            %4u x %4u [%2d:%2d]\n", unsigned(mDisplayWidth),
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
    return RESULT_OK;
}

void DDInterface::FinishGeometry(bool windowed) {
    OutputDebugText(Format("mHWnd=%08X mW=%d mH=%d WW=%d WH=%d Window=%d D3D8=%d D3D9=%d\r\n",
                           static_cast<unsigned>(reinterpret_cast<uintptr_t>(mWindow)), mWidth, mHeight,
                           mClientWidth, mClientHeight, windowed ? 1 : 0, mIsD3D8 ? 1 : 0, mIsD3D9 ? 1 : 0));
    bool clientDiffers = mClientWidth != mWidth || mClientHeight != mHeight;
    if ((windowed || mDevicePresents) && mClientWidth > 0 && clientDiffers)
        WindowResize(mClientWidth, mClientHeight);
    if (mRefreshRate < 60 || mRefreshRate > 100) {
        mRefreshRate = mRefreshRate < 60 ? 60 : 100;
        if (mApp) mApp->SetVSyncBroken();
    }
    OutputDebugText(Format("Draw buffer is       %4u x %4u [%2d:%2d]\n", unsigned(mWidth), unsigned(mHeight),
                           mAspect.mNumerator, mAspect.mDenominator));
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
    ScopedLock lock(mCritSect);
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

void DDInterface::RestoreDesktopMode() {
    ScopedLock lock(mCritSect);
    if (mDD) mDD->RestoreDisplayMode();
}

void DDInterface::FlipToSystemSurface() {
    ScopedLock lock(mCritSect);
    if (mDD) mDD->FlipToGDISurface();
}

// ---- presenting ----

namespace {
Rect ToRect(const WinRect& r) {
    return Rect(r.left, r.top, r.Width(), r.Height());
}
} // namespace

bool DDInterface::Redraw(const WinRect* rect) {
    ScopedLock lock(mCritSect);
    if (!mInitialized) return false;
    mPresenting = true;
    if (mIs3D) {
        // A frame that needs an object the device has not loaded yet is not shown.
        for (D3DObject* object : m3DObjectSet) {
            if (!object->mFrame) {
                mPresenting = false;
                return false;
            }
        }
        if (!LastD3DError.empty()) {
            // The device failed: the application's next check starts the display again without 3-D.
            OutputDebugText(LastD3DError + "\r\n");
            mPresenting = false;
            mIs3D = false;
            return false;
        }
        if (mD3DInterface) mD3DInterface->Flush(D3DInterface::FLUSH_END_SCENE);
    }
    WinRect source{0, 0, mWidth, mHeight}, destination = mPresentationRect;
    if (rect && !mIsLetterbox) source = destination = *rect;
    if (mDevicePresents) return PresentThroughDevice(source, destination);
    if (!mPrimarySurface || !mDrawSurface) {
        mPresenting = false;
        return false;
    }

    DDRect src{source.left, source.top, source.right, source.bottom};
    DDRect dst{destination.left, destination.top, destination.right, destination.bottom};
    int ox = 0, oy = 0;
    if (mDD->Backend()) mDD->Backend()->ClientOrigin(mWindow, ox, oy);
    dst.left += ox, dst.right += ox, dst.top += oy, dst.bottom += oy;

    // A read-only lock waits until drawing into the draw surface has finished.
    DDSurfaceDescription d;
    if (!DDFailed(mDrawSurface->Lock(nullptr, &d, DDLOCK_READONLY | DDLOCK_WAIT)))
        mDrawSurface->Unlock(nullptr);

    bool ok = true;
    if (mIsWindowed) {
        DDSurface* source = mDrawSurface;
        for (int i = 0; i < 4 && mResizeSurfaces[i]; ++i) {
            bool last = i == 3 || !mResizeSurfaces[i + 1];
            DDRect target = last ? DDRect{mPresentationRect.left, mPresentationRect.top,
                                          mPresentationRect.right, mPresentationRect.bottom}
                                 : DDRect{0, 0, src.right / 2, src.bottom / 2};
            mResizeSurfaces[i]->Blt(&target, source, &src, DDBLT_WAIT, nullptr);
            source = mResizeSurfaces[i];
            src = target;
        }
        TakeWantedCursor();
        DrawCursor(source, false);
        bool shown = mCursorShown;
        if (mWaitForVSync && mApp && !mApp->GetDisplaySettings().mSoftVSyncWait) {
            // The beam position cannot be read here: every poll fails, so the wait is for the blank.
            uint32_t line = 0;
            if (mMissedBeamWaits < 3 && DDFailed(mDD->GetScanLine(&line))) ++mMissedBeamWaits;
            mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN);
        }
        ok = !CheckDXResult("Redraw Windowed", mPrimarySurface->Blt(&dst, source, &src, DDBLT_WAIT, nullptr));
        if (shown) {
            RestoreCursorArea(source);
            mCursorShown = true;
        }
    } else if (mApp && (mApp->GetDisplaySettings().mNoDefer || mApp->GetDisplaySettings().mTabletPC)) {
        ok = !CheckDXResult("Redraw FullScreen Blt",
                            mPrimarySurface->Blt(&dst, mDrawSurface, &src, DDBLT_WAIT, nullptr));
    } else {
        ok = !CheckDXResult("Redraw FullScreen Flip (1)",
                            mSecondarySurface->Blt(&dst, mDrawSurface, &src, DDBLT_WAIT, nullptr));
        TakeWantedCursor();
        DrawCursor(mSecondarySurface, true);
        if (ok)
            ok = !CheckDXResult("Redraw FullScreen Flip (2)", mPrimarySurface->Flip(nullptr, DDFLIP_WAIT));
    }
    mPresenting = false;
    return ok;
}

bool DDInterface::PresentThroughDevice(const WinRect& sourceRect, const WinRect& destination) {
    D3DInterface* device = mD3DInterface;
    if (!device) {
        mPresenting = false;
        return false;
    }
    // A window much smaller than the picture: halve it step by step so each filtered copy stays near 2:1.
    D3DResource* source = mDeviceDrawSurface;
    WinRect src = sourceRect;
    for (D3DResource* target : mResizeTargets) {
        if (!target) break;
        WinRect half{0, 0, src.right / 2, src.bottom / 2};
        device->SetRenderTarget(target);
        device->StretchRect(source, ToRect(half), ToRect(src));
        source = target;
        src = half;
    }
    float scaleX = 1.0f, scaleY = 1.0f;
    if (source && src.Width() > 0 && src.Height() > 0) {
        device->SetRenderTarget(device->GetRenderTarget());
        bool wider = destination.Width() > src.Width(), taller = destination.Height() > src.Height();
        if (mIsWindowed && (wider || taller)) {
            // A larger window: copy unscaled and let the present stretch it.
            device->StretchRect(source, ToRect(src), ToRect(src));
            if (wider) scaleX = static_cast<float>(destination.Width()) / static_cast<float>(src.Width());
            if (taller) scaleY = static_cast<float>(destination.Height()) / static_cast<float>(src.Height());
        } else {
            if (!mIsWindowed && mIsLetterbox && !mIsWide) device->ClearColor(Color(0, 0, 0, 0));
            device->StretchRect(source, ToRect(destination), ToRect(src));
        }
    }
    TakeWantedCursor();
    if (device->IsInScene()) {
        // The back buffer is still at picture scale when the present stretches: the cursor goes there too.
        int x = mDrawnCursorX, y = mDrawnCursorY;
        mDrawnCursorX = static_cast<int>(static_cast<float>(x) / scaleX);
        mDrawnCursorY = static_cast<int>(static_cast<float>(y) / scaleY);
        DrawCursor(nullptr, false);
        mDrawnCursorX = x;
        mDrawnCursorY = y;
    }
    device->Flush(D3DInterface::FLUSH_END_SCENE);
    bool ok = device->Present(&src, &destination);
    device->SetRenderTarget(mDeviceDrawSurface);
    mPresenting = false;
    if (!LastD3DError.empty()) OutputDebugText(LastD3DError + "\r\n");
    return ok;
}

void DDInterface::WindowResize(int width, int height) {
    ScopedLock lock(mCritSect);
    OutputDebugText(Format("WindowResize(%d, %d)\r\n", width, height));
    ReleaseResizeSurfaces();
    if (width != mWidth || height != mHeight) {
        if (width <= 0 || height <= 0) return;
        DDSurfaceDescription desc;
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = mIs3D ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY
                          : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        int slot = 0;
        // The device surfaces and the DirectDraw ones fill their own slots in the same order.
        auto create = [&](int w, int h) {
            desc.width = w;
            desc.height = h;
            HRESULT hr = mDevicePresents ? CreateDeviceSurface(desc, &mResizeTargets[slot])
                                         : CreateSurface(desc, &mResizeSurfaces[slot]);
            ++slot;
            return !CheckDXResult("CreateSurface Windowed DrawSurface", hr);
        };
        if (mIs3D && mD3DInterface && mD3DInterface->SupportsRenderTargets(false) && mHeight > 2 * height) {
            int w = mWidth, h = mHeight;
            for (int i = 0; i < 3; ++i) {
                w /= 2;
                h /= 2;
                if (!create(w, h)) return;
                if (h <= 2 * height) break;
            }
        }
        if (!mDevicePresents && !create(width, height)) return;
    }
    if (mIsWindowed) mPresentationRect = WinRect{0, 0, width, height};
}

// ---- software cursor ----

void DDInterface::TakeWantedCursor() {
    // The cursor thread may have stored a newer position without moving the cursor.
    mCursorX = mNextCursorX;
    mCursorY = mNextCursorY;
    mDrawnCursorX = mCursorX;
    mDrawnCursorY = mCursorY;
}

namespace {
WinRect Intersect(const WinRect& a, const WinRect& b) {
    WinRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}
DDRect ToDD(const WinRect& r) {
    return DDRect{r.left, r.top, r.right, r.bottom};
}
bool Empty(const WinRect& r) {
    return r.Width() <= 0 || r.Height() <= 0;
}
} // namespace

bool DDInterface::SetCursorImage(Image* image) {
    ScopedLock lock(mCritSect);
    MemoryImage* m = image ? image->AsMemoryImage() : nullptr;
    if (m == mCursorImage) return false;
    mCursorImage = m;
    return true;
}

void DDInterface::SetCursorPos(int x, int y) {
    ScopedLock lock(mCritSect);
    mCursorX = mNextCursorX = x;
    mCursorY = mNextCursorY = y;
    if (mDevicePresents) {
        if (mApp) mApp->SetCustomCursorDirty();
        return;
    }
    if (mPresenting || !mInitialized) return;
    if (mCursorShown) {
        MoveCursor(mPrimarySurface, x, y);
    } else {
        mDrawnCursorX = x;
        mDrawnCursorY = y;
        DrawCursor(mPrimarySurface, true);
    }
}

void DDInterface::DrawCursor(DDSurface* target, bool screenCoordinates) {
    if (!mCursorImage || (mApp && !mApp->IsMouseIn())) {
        mCursorShown = false;
        return;
    }
    if (mDevicePresents) {
        if (!m3DRenderDevice) return;
        int x = mDrawnCursorX - mCursorWidth / 2 + (mCursorWidth - mCursorImage->mWidth) / 2;
        int y = mDrawnCursorY - mCursorHeight / 2 + (mCursorHeight - mCursorImage->mHeight) / 2;
        m3DRenderDevice->BltF(mCursorImage, static_cast<float>(x), static_cast<float>(y),
                              Rect(0, 0, mCursorImage->mWidth, mCursorImage->mHeight), ToRect(VisibleRect()),
                              Color::White, 0);
        return;
    }
    if (!mPrimarySurface || !mOldCursorArea || !mNewCursorArea || !target) return;
    DDSurfaceDescription pd;
    mPrimarySurface->GetSurfaceDesc(&pd);
    WinRect area{mDrawnCursorX - mCursorWidth / 2, mDrawnCursorY - mCursorHeight / 2, 0, 0};
    area.right = area.left + mCursorWidth;
    area.bottom = area.top + mCursorHeight;
    WinRect r = Intersect(area, VisibleRect());
    if (screenCoordinates && mDD->Backend()) {
        int ox = 0, oy = 0;
        mDD->Backend()->ClientOrigin(mWindow, ox, oy);
        area.left += ox, area.right += ox, area.top += oy, area.bottom += oy;
        r.left += ox, r.right += ox, r.top += oy, r.bottom += oy;
    }
    auto part = [&](const WinRect& rr) {
        return DDRect{rr.left - area.left, rr.top - area.top, rr.right - area.left, rr.bottom - area.top};
    };
    HRESULT hr = DDERR_INVALIDRECT;
    if (!Empty(r)) {
        DDRect dr = ToDD(r), pr = part(r);
        hr = mOldCursorArea->Blt(&pr, target, &dr, DDBLT_WAIT, nullptr);
        if (DDFailed(hr)) {
            r = Intersect(r, WinRect{0, 0, target->Width(), target->Height()});
            if (!Empty(r)) {
                dr = ToDD(r), pr = part(r);
                hr = mOldCursorArea->Blt(&pr, target, &dr, DDBLT_WAIT, nullptr);
            }
        }
    }
    mCursorShown = !DDFailed(hr);
    if (!mCursorShown) return;
    mCursorRect = r;
    mCursorArea = area;
    int ix = (mCursorWidth - mCursorImage->mWidth) / 2, iy = (mCursorHeight - mCursorImage->mHeight) / 2;
    if (target == mDrawSurface && mScreenImage) {
        Graphics g(mScreenImage);
        g.DrawImage(mCursorImage, area.left + ix, area.top + iy);
        return;
    }
    mNewCursorArea->Blt(nullptr, mOldCursorArea, nullptr, DDBLT_WAIT, nullptr);
    {
        Graphics g(mNewCursorAreaImage);
        g.DrawImage(mCursorImage, ix, iy);
    }
    DDRect dr = ToDD(r), pr = part(r);
    target->Blt(&dr, mNewCursorArea, &pr, DDBLT_WAIT, nullptr);
}

void DDInterface::RestoreCursorArea(DDSurface* target) {
    if (!mCursorShown || !mPrimarySurface || !target) return;
    WinRect area{mDrawnCursorX - mCursorWidth / 2, mDrawnCursorY - mCursorHeight / 2, 0, 0};
    area.right = area.left + mCursorWidth;
    area.bottom = area.top + mCursorHeight;
    WinRect r = Intersect(area, WinRect{0, 0, mWidth, mHeight});
    if (!Empty(r)) {
        DDRect dr = ToDD(r);
        DDRect pr{r.left - area.left, r.top - area.top, r.right - area.left, r.bottom - area.top};
        target->Blt(&dr, mOldCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mCursorShown = false;
}

void DDInterface::MoveCursor(DDSurface* primary, int x, int y) {
    if (mDevicePresents) return;
    if (!mCursorImage || !primary || !mOldCursorArea || !mNewCursorArea) {
        mCursorShown = false;
        return;
    }
    int ox = 0, oy = 0;
    if (mDD->Backend()) mDD->Backend()->ClientOrigin(mWindow, ox, oy);
    auto areaAt = [&](int cx, int cy) {
        WinRect a{cx - mCursorWidth / 2 + ox, cy - mCursorHeight / 2 + oy, 0, 0};
        a.right = a.left + mCursorWidth;
        a.bottom = a.top + mCursorHeight;
        return a;
    };
    WinRect vis = VisibleRect();
    vis.left += ox, vis.right += ox, vis.top += oy, vis.bottom += oy;
    WinRect oldArea = areaAt(mDrawnCursorX, mDrawnCursorY), newArea = areaAt(x, y);
    WinRect oldR = Intersect(oldArea, vis), newR = Intersect(newArea, vis);
    WinRect whole{0, 0, primary->Width(), primary->Height()};
    auto part = [](const WinRect& r, const WinRect& a) {
        return DDRect{r.left - a.left, r.top - a.top, r.right - a.left, r.bottom - a.top};
    };
    // Save the background at the new place.
    if (!Empty(newR)) {
        DDRect dr = ToDD(newR), pr = part(newR, newArea);
        if (DDFailed(mNewCursorArea->Blt(&pr, primary, &dr, DDBLT_WAIT, nullptr))) {
            newR = Intersect(newR, whole);
            if (!Empty(newR)) {
                dr = ToDD(newR), pr = part(newR, newArea);
                mNewCursorArea->Blt(&pr, primary, &dr, DDBLT_WAIT, nullptr);
            }
        }
    }
    int ix = (mCursorWidth - mCursorImage->mWidth) / 2, iy = (mCursorHeight - mCursorImage->mHeight) / 2;
    // Where the areas overlap the screen shows the old cursor: take the true background from the old area.
    // The overlap in the new area's coordinates; the same pixels lie at +(sx, sy) in the old area.
    int sx = x - mDrawnCursorX, sy = y - mDrawnCursorY;
    WinRect ov = Intersect(WinRect{-sx, -sy, -sx + mCursorWidth, -sy + mCursorHeight},
                           WinRect{0, 0, mCursorWidth, mCursorHeight});
    if (!Empty(ov)) {
        DDRect to = ToDD(ov), from{ov.left + sx, ov.top + sy, ov.right + sx, ov.bottom + sy};
        mNewCursorArea->Blt(&to, mOldCursorArea, &from, DDBLT_WAIT, nullptr);
        Graphics g(mOldCursorAreaImage);
        g.DrawImage(mCursorImage, ix + sx, iy + sy);
    }
    if (!Empty(oldR)) {
        DDRect dr = ToDD(oldR), pr = part(oldR, oldArea);
        primary->Blt(&dr, mOldCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mOldCursorArea->Blt(nullptr, mNewCursorArea, nullptr, DDBLT_WAIT, nullptr);
    {
        Graphics g(mNewCursorAreaImage);
        g.DrawImage(mCursorImage, ix, iy);
    }
    if (!Empty(newR)) {
        DDRect dr = ToDD(newR), pr = part(newR, newArea);
        primary->Blt(&dr, mNewCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mDrawnCursorX = x;
    mDrawnCursorY = y;
    mCursorShown = true;
}

} // namespace Sorvan
