#pragma once
// The members of D3DDeviceInterface; included by the two device kinds' sources only.
#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/display/D3DDeviceInterface.h"
#include "framework/display/D3DDynamicVertexBuffer.h"
#include "framework/display/D3DObject.h"
#include "framework/display/D3DStateManager8.h"
#include "framework/display/D3DStateManager9.h"
#include "framework/display/EffectCompiler.h"
#include "framework/display/ImageTextures.h"
#include "framework/resources/Buffer.h"
#include "framework/display/DDInterface.h"
#include "platform/d3d/D3DModule.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace D3DDeviceDetail {

template <class T> void ReleaseAndNull(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

inline uint32_t FormatCodeToD3DFormat(int code) {
    switch (code) {
    case 1:
        return D3DFMT_A8R8G8B8;
    case 2:
        return D3DFMT_A4R4G4B4;
    case 4:
        return D3DFMT_R5G6B5;
    case 8:
        return D3DFMT_P8;
    case 16:
        return D3DFMT_X8R8G8B8;
    default:
        return D3DFMT_UNKNOWN;
    }
}

inline const char* FormatName(uint32_t format, int version, int* bits) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
        *bits = 32;
        return "A8R8G8B8";
    case D3DFMT_X8R8G8B8:
        *bits = 32;
        return "X8R8G8B8";
    case D3DFMT_R5G6B5:
        *bits = 16;
        return "R5G6B5";
    case D3DFMT_X1R5G5B5:
        *bits = 16;
        return "X1R5G5B5";
    case D3DFMT_A1R5G5B5:
        *bits = 16;
        return "A1R5G5B5";
    case D3DFMT_A2R10G10B10:
        if (version == 9) {
            *bits = 32;
            return "A2R10G10B10";
        }
        break;
    default:
        break;
    }
    *bits = 0;
    return "UnknownFmt";
}

inline double ShaderVersion(uint32_t version) {
    return static_cast<double>(version & 0xFFFF) / 256.0;
}

} // namespace D3DDeviceDetail

template <class Traits> D3DDeviceInterface<Traits>::~D3DDeviceInterface() {
    Cleanup();
}

template <class Traits> bool D3DDeviceInterface<Traits>::Fail() {
    Cleanup();
    return false;
}

template <class Traits>
bool D3DDeviceInterface<Traits>::Init(DDInterface* display, int* errorCode, bool testOnly,
                                      bool* recommended) {
    LastD3DError.clear();
    mDisplay = display;
    mWindow = display->mWindow;
    mBackBufferWidth = display->mWidth;
    mBackBufferHeight = display->mHeight;
    mColorDepth = display->mFullscreenBits;
    mWindowed = display->mIsWindowed;
    mDrawCalls = mPrimitives = 0;
    if (!InitD3D(errorCode, testOnly, recommended)) return false;
    if (testOnly) return true;
    D3DDisplayMode mode;
    if (mD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) < 0) return Fail();
    (Traits::kVersion == 9 ? display->mIsD3D9 : display->mIsD3D8) = true;
    display->mDevicePresents = true;
    display->mRefreshRate = static_cast<int>(mode.RefreshRate);
    display->mReportedRefreshRate = display->mRefreshRate;

    auto* screen = new DDImage(display);
    screen->mFlags |= MemoryImage::FLAG_RENDERTARGET;
    screen->Create(mBackBufferWidth, mBackBufferHeight);
    screen->SetTransparencyFlags(false, false);
    display->mScreenImage = screen;
    // The screen draws into a texture of its own, which the present copies to the back buffer.
    SetRenderTargetImage(screen);
    if (mCurrentTarget) {
        mCurrentTarget->AddRef();
        if (display->mDeviceDrawSurface) display->mDeviceDrawSurface->Release();
        display->mDeviceDrawSurface = mCurrentTarget;
    }
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    return true;
}

template <class Traits> void D3DDeviceInterface<Traits>::SetupSupportRenderTargetFormats() {
    gSupportedRenderTargetFormats = 0;
    // A refused format is an answer, not a failure: nothing is recorded.
    if (mD3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                              mWindowed) >= 0)
        gSupportedRenderTargetFormats |= 1;
    if (mD3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, mWindowed) >=
        0)
        gSupportedRenderTargetFormats |= 4;
}

template <class Traits> void D3DDeviceInterface<Traits>::SetupSupportTextureFormats(uint32_t adapterFormat) {
    gSupportedTextureFormats = 0;
    const std::pair<uint32_t, int> formats[] = {
        {D3DFMT_A8R8G8B8, 1}, {D3DFMT_A4R4G4B4, 2}, {D3DFMT_R5G6B5, 4}};
    for (auto [format, code] : formats)
        if (mD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                    format) >= 0)
            gSupportedTextureFormats |= code;
}

template <class Traits> bool D3DDeviceInterface<Traits>::CheckTextureCaps(const D3DCaps& caps) {
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
        !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) {
        gTextureCaps.mPowerOfTwo = true;
        return false;
    }
    gTextureCaps.mPowerOfTwo = false;
    gTextureCaps.mMinWidth = gTextureCaps.mMinHeight = 8;
    gTextureCaps.mMaxWidth = static_cast<int>(caps.MaxTextureWidth);
    gTextureCaps.mMaxHeight = static_cast<int>(caps.MaxTextureHeight);
    gTextureCaps.mMaxAspectRatio = static_cast<int>(caps.MaxTextureAspectRatio);
    gStretchRectFromTextures =
        Traits::kVersion == 9 && (caps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES) != 0;
    if (caps.MaxTextureWidth == 0) {
        gTextureCaps.mMinWidth = gTextureCaps.mMinHeight = gTextureCaps.mMaxWidth = gTextureCaps.mMaxHeight =
            64;
        gTextureCaps.mMaxAspectRatio = 1;
    } else {
        gTextureCaps.mMaxWidth = std::min(gTextureCaps.mMaxWidth, 4096);
        gTextureCaps.mMaxHeight = std::min(gTextureCaps.mMaxHeight, 4096);
        if (gTextureCaps.mMaxAspectRatio == 0) gTextureCaps.mMaxAspectRatio = 65536;
    }
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE)) {
        gSupportedTextureFormats &= ~8u;
        if (gSupportedTextureFormats == 0) return false;
    }
    return true;
}

template <class Traits>
void D3DDeviceInterface<Traits>::PublishAdapter(bool* matchDepth, bool* recommended, bool* refused) {
    DisplayHost* app = mDisplay ? mDisplay->mApp : nullptr;
    *matchDepth = false;
    *refused = false;
    if (!app || !app->HasConfigScript()) return;
    D3DAdapterIdentifier id;
    uint32_t flags = Traits::kVersion == 9 ? 0u : uint32_t{D3DENUM_NO_WHQL_LEVEL};
    bool known = mD3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, flags, &id) >= 0;
    auto widen = [](const char* s) {
        std::wstring w;
        for (; *s; ++s)
            w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
        return w;
    };
    app->SetIntegerProperty("compat_D3DVendorID", known ? static_cast<int>(id.VendorId) : 0);
    app->SetIntegerProperty("compat_D3DDeviceID", known ? static_cast<int>(id.DeviceId) : 0);
    app->SetStringProperty("compat_D3DDeviceDescription", known ? widen(id.Description) : std::wstring());
    if (known) {
        int a = static_cast<int>(id.DriverVersionHighPart >> 16),
            b = static_cast<int>(id.DriverVersionHighPart & 0xFFFF);
        int c = static_cast<int>(id.DriverVersionLowPart >> 16),
            d = static_cast<int>(id.DriverVersionLowPart & 0xFFFF);
        app->SetIntegerProperty("compat_D3DDriverVersionA", a);
        app->SetIntegerProperty("compat_D3DDriverVersionB", b);
        app->SetIntegerProperty("compat_D3DDriverVersionC", c);
        app->SetIntegerProperty("compat_D3DDriverVersionD", d);
        app->SetStringProperty("compat_D3DDriverVersion",
                               widen(FormatString("%d.%d.%d.%d", a, b, c, d).c_str()));
        app->SetStringProperty("compat_D3DDriverName", widen(id.Driver));
    } else {
        app->SetStringProperty("compat_D3DDriverVersion", std::wstring());
        app->SetStringProperty("compat_D3DDriverName", std::wstring());
    }
    bool nine = Traits::kVersion == 9;
    app->SetDoubleProperty("compat_D3DVSVersion",
                           nine ? D3DDeviceDetail::ShaderVersion(mCaps.VertexShaderVersion) : 0.0);
    app->SetDoubleProperty("compat_D3DPSVersion",
                           nine ? D3DDeviceDetail::ShaderVersion(mCaps.PixelShaderVersion) : 0.0);
    app->SetIntegerProperty("compat_D3DInterface", Traits::kVersion);
    app->SetBooleanProperty("compat_IsVista", true);

    bool value = true;
    if (app->CallScriptBool("Is3DSupported", &value) && !value) {
        *refused = true;
        return;
    }
    if (app->CallScriptBool("NeedMatchDepthBufferBits", &value)) *matchDepth = value;
    if (recommended && app->CallScriptBool("Is3DRecommended", &value)) *recommended = value;
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::MakeDepthSurface(const char* createLabel, const char* setLabel) {
    uint32_t w = std::max<uint32_t>(mBackBufferWidth, mPresentParameters.BackBufferWidth);
    uint32_t h = std::max<uint32_t>(mBackBufferHeight, mPresentParameters.BackBufferHeight);
    HRESULT hr;
    if constexpr (Traits::kVersion == 9)
        hr = mDevice->CreateDepthStencilSurface(w, h, mPresentParameters.AutoDepthStencilFormat,
                                                D3DMULTISAMPLE_NONE, 0, false, &mDepthSurface, nullptr);
    else
        hr = mDevice->CreateDepthStencilSurface(w, h, mPresentParameters.AutoDepthStencilFormat,
                                                D3DMULTISAMPLE_NONE, &mDepthSurface);
    if (CheckD3DResult(createLabel, hr)) return hr;
    if constexpr (Traits::kVersion == 9)
        hr = mDevice->SetDepthStencilSurface(mDepthSurface);
    else
        hr = mDevice->SetRenderTarget(nullptr, mDepthSurface);
    CheckD3DResult(setLabel, hr);
    return hr;
}

template <class Traits>
bool D3DDeviceInterface<Traits>::InitD3D(int* errorCode, bool testOnly, bool* recommended) {
    constexpr bool nine = Traits::kVersion == 9;
    if (errorCode) *errorCode = 0;
    if (recommended) *recommended = true;
    const char* moduleName = nine ? kD3D9ModuleName : kD3D8ModuleName;
    Platform::LibraryModule* module = Platform::OpenLibrary(moduleName);
    if (!module) return false;
    DisplayHost* app = mDisplay ? mDisplay->mApp : nullptr;
    mDescriptionTexts[1] = app ? app->GetProductVersion(moduleName) : std::string();
    void* entry = Platform::FindLibrarySymbol(module, nine ? kD3D9CreateName : kD3D8CreateName);
    Platform::CloseLibrary(module);
    if (!entry) return false;
    if constexpr (nine) {
        mD3D = reinterpret_cast<Direct3DCreate9Function>(entry)(D3D_SDK_VERSION_9);
    } else {
        auto create = reinterpret_cast<Direct3DCreate8Function>(entry);
        mD3D = create(D3D_SDK_VERSION_8);
        if (!mD3D) mD3D = create(D3D_SDK_VERSION_8_OLD);
    }
    if (!mD3D) return false;

    SetupSupportRenderTargetFormats();
    if (gSupportedRenderTargetFormats == 0) {
        D3DDeviceDetail::ReleaseAndNull(mD3D);
        LastD3DError = "SetupSupportRenderTargetFormats";
        if (errorCode) *errorCode = 8;
        return false;
    }
    const bool r5g6b5 = (gSupportedRenderTargetFormats & 4) != 0;
    uint32_t format;
    if (mWindowed) {
        int bits = app ? app->GetDesktopBitsPerPixel() : 0;
        if (bits == 0)
            format = r5g6b5 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        else
            format = bits == 16 && r5g6b5 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    } else {
        format = mColorDepth == 16 && r5g6b5                ? D3DFMT_R5G6B5
                 : (gSupportedRenderTargetFormats & 1) != 0 ? D3DFMT_X8R8G8B8
                                                            : D3DFMT_R5G6B5;
    }
    SetupSupportTextureFormats(format);
    if (gSupportedTextureFormats == 0) {
        D3DDeviceDetail::ReleaseAndNull(mD3D);
        return false;
    }
    D3DCaps caps;
    if (CheckD3DResult("GetDeviceCaps failed",
                       mD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)))
        return Fail();
    mCaps = caps;
    if (!CheckTextureCaps(caps)) return Fail();

    bool matchDepth = false, refused = false;
    PublishAdapter(&matchDepth, recommended, &refused);
    if (refused) return Fail();
    if (testOnly) {
        Cleanup();
        return true;
    }

    const uint32_t recorded = matchDepth ? static_cast<uint32_t>(D3DFMT_X8R8G8B8) : format;
    D3DPresentParameters& p = mPresentParameters;
    p = D3DPresentParameters();
    if (mWindowed) {
        p.BackBufferWidth = mBackBufferWidth;
        p.BackBufferHeight = mBackBufferHeight;
    } else {
        bool found = false;
        auto consider = [&](const D3DDisplayMode& m) {
            if (found) return;
            if (static_cast<int>(m.Width) <= mDisplay->mDesktopWidth &&
                static_cast<int>(m.Height) <= mDisplay->mDesktopHeight &&
                static_cast<int>(m.Width) == mBackBufferWidth &&
                static_cast<int>(m.Height) == mBackBufferHeight) {
                p.BackBufferWidth = m.Width;
                p.BackBufferHeight = m.Height;
                found = true;
            }
        };
        D3DDisplayMode m;
        if constexpr (nine) {
            uint32_t n = mD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, recorded);
            for (uint32_t i = 0; i < n; ++i)
                if (mD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, recorded, i, &m) >= 0) consider(m);
        } else {
            uint32_t n = mD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
            for (uint32_t i = 0; i < n; ++i)
                if (mD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &m) >= 0 && m.Format == recorded)
                    consider(m);
        }
        if (!found) {
            p.BackBufferWidth = mDisplay->mClientWidth > 0 ? mDisplay->mClientWidth : mBackBufferWidth;
            p.BackBufferHeight = mDisplay->mClientHeight > 0 ? mDisplay->mClientHeight : mBackBufferHeight;
        }
    }
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.SwapEffect = mWindowed ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = mWindow;
    p.Windowed = mWindowed;
    p.EnableAutoDepthStencil = mWindowed;
    p.AutoDepthStencilFormat = matchDepth ? D3DFMT_D24X8 : D3DFMT_D16;
    bool immediate = (caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE) && app && app->IsVSyncOff();
    p.PresentationInterval =
        immediate && (nine || !mWindowed) ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;

    HRESULT hr;
    if constexpr (nine) {
        hr = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_DISABLE_DRIVER_MANAGEMENT, &p,
                                &mDevice);
        if (hr < 0)
            hr = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_DISABLE_DRIVER_MANAGEMENT,
                                    &p, &mDevice);
    } else {
        hr = E_FAIL;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
            hr = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &mDevice);
        if (hr < 0)
            hr = mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &mDevice);
    }
    if (hr == D3DERR_DEVICELOST) {
        if (errorCode) *errorCode = 8;
        D3DDeviceDetail::ReleaseAndNull(mD3D);
        LastD3DError = "Create Device - Device Lost";
        return false;
    }
    if (CheckD3DResult("Create Device", hr)) return Fail();
    if (!mDevice) {
        D3DDeviceDetail::ReleaseAndNull(mD3D);
        LastD3DError = "Create Device";
        return false;
    }

    auto* manager = new typename Traits::StateManager(mDevice);
    mStateManager = manager;
    manager->Init();

    if (!mWindowed) {
        const char* createLabel =
            nine ? "CreateDepthStencilSurface (InitD3D D3D9)" : "CreateDepthStencilSurface (InitD3D D3D8)";
        const char* setLabel = nine ? "SetDepthStencilSurface (InitD3D D3D9)"
                                    : "SetRenderTarget DepthStencilSurface (InitD3D D3D8)";
        if (MakeDepthSurface(createLabel, setLabel) < 0) return Fail();
    }
    D3DCaps deviceCaps;
    if (CheckD3DResult("GetDeviceCaps failed", mDevice->GetDeviceCaps(&deviceCaps))) return Fail();
    mCaps = deviceCaps;
    if (!CheckTextureCaps(deviceCaps)) return Fail();

    SetupViewport(nullptr, false);
    if (!mStateManager->ApplyDirtyStates()) return false;
    mBackBufferFormat = recorded;

    D3DSurface* back = nullptr;
    if constexpr (nine)
        hr = mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    else
        hr = mDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (CheckD3DResult("GetBackBuffer", hr)) return Fail();
    mDefaultRenderTarget = back;
    mCurrentTarget = back;
    mCurrentTargetImage = nullptr;
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    if (mDisplay)
        for (D3DObject* object : mDisplay->m3DObjectSet)
            LoadObject(object);
    return true;
}

template <class Traits> void D3DDeviceInterface<Traits>::Cleanup() {
    D3DInterface::Cleanup();
    for (D3DSurface** s : {&mSyncTargets[0], &mSyncTargets[1], &mSyncSystem})
        D3DDeviceDetail::ReleaseAndNull(*s);
    mSyncFlip = false;
    delete mDynamicVertexBuffer;
    mDynamicVertexBuffer = nullptr;
    D3DDeviceDetail::ReleaseAndNull(mDepthSurface);
    D3DDeviceDetail::ReleaseAndNull(mDevice);
    D3DDeviceDetail::ReleaseAndNull(mD3D);
    mCaps = D3DCaps();
    // No report of leaked device objects follows: nothing here registers its objects in a table of live
    // ones, so no such table is kept, and the report of an empty table would print nothing.
}

template <class Traits> void D3DDeviceInterface<Traits>::RunLatencyLimiter() {
    if constexpr (Traits::kVersion == 9) {
        const uint32_t format = mPresentParameters.BackBufferFormat;
        if (!mSyncSystem)
            CheckD3DResult("", mDevice->CreateOffscreenPlainSurface(32, 32, format, D3DPOOL_SYSTEMMEM,
                                                                    &mSyncSystem, nullptr));
        for (D3DSurface*& target : mSyncTargets)
            if (!target)
                CheckD3DResult("", mDevice->CreateRenderTarget(32, 32, format, D3DMULTISAMPLE_NONE, 0, false,
                                                               &target, nullptr));
        if (!mSyncSystem || !mSyncTargets[0] || !mSyncTargets[1]) return;
        D3DSurface* remembered = nullptr;
        mDevice->GetRenderTarget(0, &remembered);
        mDevice->SetRenderTarget(0, mSyncTargets[mSyncFlip ? 0 : 1]);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 0.0f, 0);
        mDevice->GetRenderTargetData(mSyncTargets[mSyncFlip ? 1 : 0], mSyncSystem);
        if (remembered) {
            mDevice->SetRenderTarget(0, remembered);
            remembered->Release();
        }
        mSyncFlip = !mSyncFlip;
    }
}

template <class Traits> bool D3DDeviceInterface<Traits>::Flush(uint32_t flags) {
    if (flags & (FLUSH_DRAW | FLUSH_END_SCENE)) FlushBatch();
    if ((flags & FLUSH_END_SCENE) && mInScene && mDevice && mStateManager) {
        StateContext* remembered = mStateManager->GetCurrentContext();
        mStateManager->SwitchContext(nullptr);
        if constexpr (Traits::kVersion == 9) {
            if (mDisplay && (mDisplay->mOptionBits & 0x08)) RunLatencyLimiter();
        }
        mStateManager->GetCurrentContext()->UnwindMark();
        mDevice->EndScene();
        mInScene = false;
        LastD3DError.clear();
        mStateManager->SwitchContext(remembered);
    }
    if (flags & FLUSH_END_SCENE) {
        mFrameNumber += 1;
        mTextureBytesThisFrame = 0;
    }
    if (flags & FLUSH_EVICT) {
        if (mDevice) {
            if constexpr (Traits::kVersion == 9)
                mDevice->EvictManagedResources();
            else
                mDevice->ResourceManagerDiscardBytes(0);
        }
    } else if (flags & FLUSH_EVICT_AFTER_PRESENT) {
        mEvictAfterPresent = true;
    }
    return true;
}

template <class Traits> void D3DDeviceInterface<Traits>::ReleaseDefaultPoolObjects() {
    for (D3DSurface** s : {&mSyncTargets[0], &mSyncTargets[1]})
        D3DDeviceDetail::ReleaseAndNull(*s);
    mSyncFlip = false;
    if (mDynamicVertexBuffer) mDynamicVertexBuffer->Release();
    // The draw surface is the back buffer or a render target: the default pool either way.
    if (mDisplay) D3DDeviceDetail::ReleaseAndNull(mDisplay->mDeviceDrawSurface);
    D3DDeviceDetail::ReleaseAndNull(mHeldTarget);
    D3DDeviceDetail::ReleaseAndNull(mDefaultRenderTarget);
    mCurrentTarget = nullptr;
    mCurrentTargetImage = nullptr;
    // Render-target textures die with the reset, the screen's among them; their pictures are lost anyway.
    std::vector<MemoryImage*> targets;
    for (MemoryImage* image : mTextureImages) {
        auto* textures = static_cast<ImageTextures*>(image->mRenderData);
        if (textures && (textures->mImageFlags & MemoryImage::FLAG_RENDERTARGET)) targets.push_back(image);
    }
    for (MemoryImage* image : targets)
        RemoveImageTextures(image);
}

template <class Traits> bool D3DDeviceInterface<Traits>::RestoreDefaultPoolObjects() {
    D3DSurface* back = nullptr;
    HRESULT hr;
    if constexpr (Traits::kVersion == 9)
        hr = mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    else
        hr = mDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (CheckD3DResult("GetBackBuffer", hr)) return false;
    mDefaultRenderTarget = back;
    mCurrentTarget = back;
    if (mDisplay && !mDisplay->mDeviceDrawSurface) {
        // The screen gets its texture again and draws there, as after Init.
        D3DSurface* draw = nullptr;
        DDImage* screen = mDisplay->mScreenImage;
        if (screen && PrepareImage(screen)) {
            auto* textures = static_cast<ImageTextures*>(screen->mRenderData);
            if (!textures->mTiles.empty() && textures->mTiles[0].mTexture &&
                textures->mTiles[0].mTexture->GetSurfaceLevel(0, &draw) < 0)
                draw = nullptr;
        }
        if (!draw) {
            draw = back;
            back->AddRef();
        }
        mDisplay->mDeviceDrawSurface = draw;
    }
    return true;
}

template <class Traits> bool D3DDeviceInterface<Traits>::ResetDevice(HRESULT* result) {
    constexpr bool nine = Traits::kVersion == 9;
    if (mDepthSurface) {
        HRESULT hr;
        if constexpr (nine)
            hr = mDevice->SetDepthStencilSurface(nullptr);
        else
            hr = mDevice->SetRenderTarget(nullptr, nullptr);
        if (CheckD3DResult(nine ? "SetDepthStencilSurface null pre-Reset (Present D3D9)"
                                : "SetRenderTarget DepthStencilSurface null pre-Reset (Present D3D8)",
                           hr))
            return false;
        D3DDeviceDetail::ReleaseAndNull(mDepthSurface);
    }
    ReleaseDefaultPoolObjects();
    *result = mDevice->Reset(&mPresentParameters);
    mStateManager->ResetAppliedToDefaults();
    mInScene = false;
    if (*result < 0) return true;
    if (!RestoreDefaultPoolObjects()) return false;
    if (!mPresentParameters.EnableAutoDepthStencil &&
        MakeDepthSurface(nine ? "CreateDepthStencilSurface (Present D3D9)"
                              : "CreateDepthStencilSurface (Present D3D8)",
                         nine ? "SetDepthStencilSurface (Present D3D9)"
                              : "SetRenderTarget DepthStencilSurface (Present D3D8)") < 0) {
        Cleanup();
        return false;
    }
    return true;
}

template <class Traits>
bool D3DDeviceInterface<Traits>::Present(const WinRect* source, const WinRect* destination) {
    if (!mDevice) return false;
    HRESULT hr =
        mDevice->Present(mWindowed ? source : nullptr, mWindowed ? destination : nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST) return false;
    if (hr == D3DERR_DEVICENOTRESET && !ResetDevice(&hr)) return false;
    mDepthNeedsClear = true;
    if (mEvictAfterPresent) {
        Flush(FLUSH_EVICT);
        mEvictAfterPresent = false;
    }
    return !CheckD3DResult("Present", hr);
}

template <class Traits> int D3DDeviceInterface<Traits>::GetCapsFlags() {
    int flags = 0x08 | 0x10;
    if constexpr (Traits::kVersion == 9) {
        if (D3DDeviceDetail::ShaderVersion(mCaps.PixelShaderVersion) >= 2.0) flags |= 0x02;
        if (D3DDeviceDetail::ShaderVersion(mCaps.VertexShaderVersion) >= 2.0) flags |= 0x04;
    }
    if (mCaps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) flags |= 0x20;
    if (mCaps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) flags |= 0x40;
    return flags;
}

template <class Traits> std::string D3DDeviceInterface<Traits>::DescribeDevice(int kind) {
    int bits = 0;
    const char* name = nullptr;
    switch (kind) {
    case 0:
        if (mD3D && mDescriptionTexts[0].empty()) {
            D3DAdapterIdentifier id;
            uint32_t flags = Traits::kVersion == 9 ? 0u : uint32_t{D3DENUM_NO_WHQL_LEVEL};
            if (mD3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, flags, &id) >= 0)
                mDescriptionTexts[0] += FormatString(
                    "\"%s\" V.%x D.%x S.%x R.%x \"%s\" %d.%d.%d.%d", id.Description, id.VendorId, id.DeviceId,
                    id.SubSysId, id.Revision, id.Driver, static_cast<int>(id.DriverVersionHighPart >> 16),
                    static_cast<int>(id.DriverVersionHighPart & 0xFFFF),
                    static_cast<int>(id.DriverVersionLowPart >> 16),
                    static_cast<int>(id.DriverVersionLowPart & 0xFFFF));
        }
        return mDescriptionTexts[0];
    case 1:
        return mDescriptionTexts[1];
    case 2: {
        D3DDisplayMode mode;
        if (!mD3D || mD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) < 0) return std::string();
        name = D3DDeviceDetail::FormatName(mode.Format, Traits::kVersion, &bits);
        std::string text = FormatString("%dx%dx%d (%s)", mode.Width, mode.Height, bits, name);
        if (mode.RefreshRate) text += FormatString(" @ %dHz", mode.RefreshRate);
        return text;
    }
    case 3:
        if (!mDevice) return std::string();
        name = D3DDeviceDetail::FormatName(mPresentParameters.BackBufferFormat, Traits::kVersion, &bits);
        return FormatString("%dx%dx%d (%s)", mPresentParameters.BackBufferWidth,
                            mPresentParameters.BackBufferHeight, bits, name);
    case 4: {
        if (!mDevice) return std::string();
        int64_t t = mTextureBytes, i = mImageBytes, d = mTextureBytesThisFrame;
        int allocated = static_cast<int>((t + 1023) / 1024);
        int wasted = static_cast<int>((t - i) / 1024 + ((t - i) % 1024 != 0 ? 1 : 0));
        int drawn = static_cast<int>((d + 1023) / 1024);
        int drawnPercent = 0, wastedPercent = 0;
        if (allocated >= 1) {
            drawnPercent = static_cast<int>(drawn * 100.0f / static_cast<float>(allocated));
            wastedPercent = static_cast<int>(wasted * 100.0f / static_cast<float>(allocated));
        }
        return FormatString("%dkB Drawn (%d%%) / %dkB Alloced / %dkB Wasted (%d%%)", drawn, drawnPercent,
                            allocated, wasted, wastedPercent);
    }
    default:
        return std::string();
    }
}

template <class Traits> void D3DDeviceInterface<Traits>::GetDisplaySize(int* width, int* height) {
    *width = static_cast<int>(mPresentParameters.BackBufferWidth);
    *height = static_cast<int>(mPresentParameters.BackBufferHeight);
}

template <class Traits>
D3DResource* D3DDeviceInterface<Traits>::CreateRenderTargetImage(int width, int height, bool renderTarget,
                                                                 bool asTexture) {
    if (!mDevice) return nullptr;
    if (renderTarget) Flush(FLUSH_EVICT);
    const uint32_t w = width, h = height;
    if (asTexture) {
        uint32_t format =
            mBackBufferFormat == D3DFMT_X8R8G8B8 ? static_cast<uint32_t>(D3DFMT_A8R8G8B8) : mBackBufferFormat;
        auto make = [&](D3DTexture** out) {
            uint32_t usage = renderTarget ? uint32_t{D3DUSAGE_RENDERTARGET} : 0u;
            uint32_t pool = renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
            if constexpr (Traits::kVersion == 9)
                return mDevice->CreateTexture(w, h, 1, usage, format, pool, out, nullptr);
            else
                return mDevice->CreateTexture(w, h, 1, usage, format, pool, out);
        };
        D3DTexture* texture = nullptr;
        if (make(&texture) < 0) {
            Flush(FLUSH_EVICT);
            texture = nullptr;
            if (make(&texture) < 0) return nullptr;
        }
        return texture;
    }
    D3DSurface* surface = nullptr;
    if (renderTarget) {
        auto make = [&](D3DSurface** out) {
            if constexpr (Traits::kVersion == 9)
                return mDevice->CreateRenderTarget(w, h, mBackBufferFormat, D3DMULTISAMPLE_NONE, 0, true, out,
                                                   nullptr);
            else
                return mDevice->CreateRenderTarget(w, h, mBackBufferFormat, D3DMULTISAMPLE_NONE, true, out);
        };
        if (make(&surface) < 0) {
            Flush(FLUSH_EVICT);
            surface = nullptr;
            if (make(&surface) < 0) return nullptr;
        }
        return surface;
    }
    HRESULT hr;
    if constexpr (Traits::kVersion == 9)
        hr = mDevice->CreateOffscreenPlainSurface(w, h, mBackBufferFormat, D3DPOOL_SYSTEMMEM, &surface,
                                                  nullptr);
    else
        hr = mDevice->CreateImageSurface(w, h, mBackBufferFormat, &surface);
    return hr < 0 ? nullptr : surface;
}

template <class Traits>
void D3DDeviceInterface<Traits>::StretchRect(D3DResource* source, const Rect& destRect,
                                             const Rect& sourceRect) {
    if (!EnsureInScene() || !source || source->GetType() != D3DRTYPE_SURFACE) return;
    auto* surface = static_cast<D3DSurface*>(source);
    D3DSurfaceDesc desc;
    if (surface->GetDesc(&desc) < 0 || !(desc.Usage & D3DUSAGE_RENDERTARGET)) return;
    D3DResource* container = nullptr;
    surface->GetContainer(&container);
    const bool fromTexture = container && container->GetType() == D3DRTYPE_TEXTURE;
    const bool asQuad =
        Traits::kVersion != 9 || (mDisplay && (mDisplay->mOptionBits & 0x20)) || !gStretchRectFromTextures;
    if (fromTexture && asQuad) {
        // A texture's surface is copied by drawing the texture as a quad over the destination rectangle;
        // a source of no width or height would scale by a division by zero and draws nothing.
        if (sourceRect.mWidth > 0 && sourceRect.mHeight > 0) {
            ImageTextures record(this);
            record.mTiles.push_back(TextureTile{static_cast<D3DTexture*>(container), nullptr, nullptr,
                                                static_cast<int>(desc.Width), static_cast<int>(desc.Height)});
            record.mTileWidth = record.mWidth = static_cast<int>(desc.Width);
            record.mTileHeight = record.mHeight = static_cast<int>(desc.Height);
            record.mColumns = record.mRows = 1;
            record.mMaxU = record.mMaxV = 1.0f;
            Matrix3 matrix;
            matrix.Scale(static_cast<float>(destRect.mWidth) / static_cast<float>(sourceRect.mWidth),
                         static_cast<float>(destRect.mHeight) / static_cast<float>(sourceRect.mHeight));
            matrix.Translate(static_cast<float>(destRect.mX), static_cast<float>(destRect.mY));
            SetDrawMode(0);
            SetTextureLinearFilter(0, true);
            DrawTiledImageMatrix(Color::White, &record, nullptr, 0, matrix, sourceRect, nullptr, 0, 0, false);
            // The texture is the caller's: the record gives back nothing.
            record.mTiles.clear();
        }
    } else if constexpr (Traits::kVersion == 9) {
        // The batched drawing comes before the copy: drawn after it, it would lie over the copied pixels.
        FlushBatch();
        WinRect s{sourceRect.mX, sourceRect.mY, sourceRect.mX + sourceRect.mWidth,
                  sourceRect.mY + sourceRect.mHeight};
        WinRect d{destRect.mX, destRect.mY, destRect.mX + destRect.mWidth, destRect.mY + destRect.mHeight};
        CheckD3DResult(
            "StretchRect",
            mDevice->StretchRect(surface, &s, static_cast<D3DSurface*>(mCurrentTarget), &d, D3DTEXF_LINEAR));
    }
    if (container) container->Release();
}

template <class Traits> bool D3DDeviceInterface<Traits>::SetRenderTarget(D3DResource* surface) {
    if (!EnsureInScene() || !surface) return false;
    if (surface == mCurrentTarget) return true;
    FlushBatch();
    mCurrentTargetImage = nullptr;
    // The device keeps its own reference to the target it draws into until it is given another.
    D3DDeviceDetail::ReleaseAndNull(mHeldTarget);
    if (CheckD3DResult("SetRenderTarget", SetDeviceRenderTarget(surface))) return false;
    mCurrentTarget = surface;
    return true;
}

template <class Traits> void D3DDeviceInterface<Traits>::ClearColor(const Color& color) {
    if (!mDevice) return;
    FlushBatch();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, color.ToInt(), 1.0f, 0);
}

template <class Traits> void D3DDeviceInterface<Traits>::ClearZ() {
    if (!mDevice) return;
    FlushBatch();
    mDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    mDepthNeedsClear = false;
}

template <class Traits> HRESULT D3DDeviceInterface<Traits>::BeginScene() {
    return mDevice ? mDevice->BeginScene() : D3DERR_INVALIDCALL;
}

template <class Traits> HRESULT D3DDeviceInterface<Traits>::SetDeviceRenderTarget(D3DResource* surface) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    auto* s = static_cast<D3DSurface*>(surface);
    if constexpr (Traits::kVersion == 9) {
        return mDevice->SetRenderTarget(0, s);
    } else {
        D3DSurface* depth = nullptr;
        HRESULT hr = mDevice->GetDepthStencilSurface(&depth);
        if (hr < 0) return hr;
        hr = mDevice->SetRenderTarget(s, depth);
        if (depth) depth->Release();
        return hr;
    }
}

template <class Traits>
void D3DDeviceInterface<Traits>::DrawPrimitiveInternal(uint32_t type, uint32_t n, const void* vertices,
                                                       int stride, uint32_t fvf) {
    if (!mDevice || !mStateManager) return;
    mStateManager->ApplyDirtyStates();
    if (stride == 32 && fvf == D3DFVF_SCREENVERTEX) {
        if (!mDynamicVertexBuffer) mDynamicVertexBuffer = new D3DDynamicVertexBuffer();
        if (!mDynamicVertexBuffer->mBuffer && mDynamicVertexBuffer->Capacity() > 0)
            mDynamicVertexBuffer->Create(this);
        uint32_t count;
        switch (type) {
        case D3DPT_TRIANGLELIST:
            count = 3 * n;
            break;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            count = n + 2;
            break;
        case D3DPT_LINESTRIP:
            count = n + 1;
            break;
        default:
            return;
        }
        if (n == 0) return;
        if (count <= mDynamicVertexBuffer->Capacity() && mDynamicVertexBuffer->mBuffer) {
            int start = mDynamicVertexBuffer->Write(this, count, vertices);
            if (start >= 0) {
                mDynamicVertexBuffer->Bind(this);
                CheckD3DResult("", mDevice->DrawPrimitive(type, static_cast<uint32_t>(start), n));
                return;
            }
        }
        CheckD3DResult("DrawPrimitiveInternal DrawPrimitiveUP (Overflow)",
                       mDevice->DrawPrimitiveUP(type, n, vertices, 32));
        return;
    }
    CheckD3DResult("DrawPrimitiveInternal DrawPrimitiveUP",
                   mDevice->DrawPrimitiveUP(type, n, vertices, static_cast<uint32_t>(stride)));
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateVertexBuffer(uint32_t length, bool dynamic, uint32_t fvf,
                                                       uint32_t pool, D3DVertexBuffer** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    uint32_t usage = dynamic ? D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY : 0;
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateVertexBuffer(length, usage, fvf, pool, out, nullptr);
    else
        return mDevice->CreateVertexBuffer(length, usage, fvf, pool, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer,
                                                    uint32_t stride) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    if constexpr (Traits::kVersion == 9)
        return mDevice->SetStreamSource(stream, buffer, 0, stride);
    else
        return mDevice->SetStreamSource(stream, buffer, stride);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateTexture(int width, int height, int levels, bool renderTarget,
                                                  int formatCode, uint32_t pool, D3DTexture** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    uint32_t usage = renderTarget ? uint32_t{D3DUSAGE_RENDERTARGET} : 0u;
    uint32_t format = D3DDeviceDetail::FormatCodeToD3DFormat(formatCode);
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateTexture(width, height, levels, usage, format, pool, out, nullptr);
    else
        return mDevice->CreateTexture(width, height, levels, usage, format, pool, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateOffscreenSurface(int width, int height, int formatCode,
                                                           D3DSurface** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    uint32_t format = D3DDeviceDetail::FormatCodeToD3DFormat(formatCode);
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SYSTEMMEM, out, nullptr);
    else
        return mDevice->CreateImageSurface(width, height, format, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    if constexpr (Traits::kVersion == 9)
        return mDevice->GetRenderTargetData(renderTarget, destination);
    else
        return mDevice->CopyRects(renderTarget, nullptr, 0, destination, nullptr);
}

template <class Traits> HRESULT D3DDeviceInterface<Traits>::ValidateDevice(uint32_t* passes) {
    if (passes) *passes = 0;
    if (!mDevice) return D3DERR_INVALIDCALL;
    return mDevice->ValidateDevice(passes);
}

template <class Traits> bool D3DDeviceInterface<Traits>::CompileEffect(const char* path, Buffer& out) {
    if constexpr (Traits::kVersion == 9)
        return Sorvan::CompileEffect(LoadD3DX(), mDevice, path, out, nullptr);
    (void)path, (void)out;
    return false;
}

template <class Traits> bool D3DDeviceInterface<Traits>::ReloadEffects() {
    if constexpr (Traits::kVersion != 9) return false;
    bool reloaded = false;
    if (!mDisplay) return false;
    for (auto& definition : mDisplay->mRenderEffectDefinitions) {
        if (definition->mName.empty()) continue;
        Buffer compiled;
        if (!CompileEffect(definition->mName.c_str(), compiled)) continue;
        compiled.SeekFront();
        ReadEffectDefinition(definition->mName, *definition, compiled.GetDataLen(), compiled.GetDataPtr());
        auto it = mEffects.find(definition.get());
        if (it != mEffects.end()) {
            mRetiredEffects.push_back(it->second);
            mEffects.erase(it);
            GetEffect(definition.get());
        }
        reloaded = true;
    }
    return reloaded;
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateVertexShader(const uint32_t* tokens, D3DVertexShader** out) {
    *out = nullptr;
    if constexpr (Traits::kVersion == 9)
        if (mDevice) return mDevice->CreateVertexShader(tokens, out);
    return D3DERR_INVALIDCALL;
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreatePixelShader(const uint32_t* tokens, D3DPixelShader** out) {
    *out = nullptr;
    if constexpr (Traits::kVersion == 9)
        if (mDevice) return mDevice->CreatePixelShader(tokens, out);
    return D3DERR_INVALIDCALL;
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateIndexBuffer(uint32_t length, uint32_t pool, D3DIndexBuffer** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateIndexBuffer(length, 0, D3DFMT_INDEX16, pool, out, nullptr);
    else
        return mDevice->CreateIndexBuffer(length, 0, D3DFMT_INDEX16, pool, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex,
                                                         uint32_t vertexCount, uint32_t startIndex,
                                                         uint32_t primitiveCount) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    if constexpr (Traits::kVersion == 9)
        return mDevice->DrawIndexedPrimitive(type, 0, minIndex, vertexCount, startIndex, primitiveCount);
    else
        return mDevice->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
}

// Image textures' wrappers.
template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateCubeTexture(int edge, int formatCode, D3DCubeTexture** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    uint32_t format = D3DDeviceDetail::FormatCodeToD3DFormat(formatCode);
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateCubeTexture(edge, 1, 0, format, D3DPOOL_MANAGED, out, nullptr);
    else
        return mDevice->CreateCubeTexture(edge, 1, 0, format, D3DPOOL_MANAGED, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::CreateVolumeTexture(int edge, int formatCode, D3DVolumeTexture** out) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    uint32_t format = D3DDeviceDetail::FormatCodeToD3DFormat(formatCode);
    if constexpr (Traits::kVersion == 9)
        return mDevice->CreateVolumeTexture(edge, edge, edge, 1, 0, format, D3DPOOL_MANAGED, out, nullptr);
    else
        return mDevice->CreateVolumeTexture(edge, edge, edge, 1, 0, format, D3DPOOL_MANAGED, out);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    return mDevice->UpdateTexture(source, destination);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::SetPaletteEntries(int slot, const PaletteEntry* entries) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    return mDevice->SetPaletteEntries(static_cast<uint32_t>(slot), entries);
}

template <class Traits>
HRESULT D3DDeviceInterface<Traits>::GetPaletteEntries(int slot, PaletteEntry* entries) {
    if (!mDevice) return D3DERR_INVALIDCALL;
    return mDevice->GetPaletteEntries(static_cast<uint32_t>(slot), entries);
}

} // namespace Sorvan
