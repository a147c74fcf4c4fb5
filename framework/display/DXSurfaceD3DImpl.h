#pragma once
// The members of DXSurfaceD3D; included by the two wrappers' sources only.
#include "framework/core/CriticalSection.h"
#include "framework/display/D3D8Interface.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/DXSurfaceD3D.h"
#include "framework/display/ImageTextures.h"
#include "framework/graphics/DDImage.h"
#include "platform/ddraw/SurfaceDC.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Sorvan {

template <class Traits>
DXSurfaceD3D<Traits>::DXSurfaceD3D(DDInterface* display)
    : mDisplay(display), mDevice(display ? dynamic_cast<DeviceInterface*>(display->mD3DInterface) : nullptr) {
}

template <class Traits> DXSurfaceD3D<Traits>::~DXSurfaceD3D() {
    if (mLevelSurface) mLevelSurface->Release();
    ReleaseSurface();
}

template <class Traits> void DXSurfaceD3D<Traits>::SetFormat(uint32_t format) {
    mFormat = format;
    if (format == D3DFMT_X8R8G8B8) {
        mRedBits = 8, mRedShift = 16, mRedMask = 0xFF0000;
        mGreenBits = 8, mGreenShift = 8, mGreenMask = 0xFF00;
        mBlueBits = 8, mBlueShift = 0, mBlueMask = 0xFF;
    } else if (format == D3DFMT_R5G6B5) {
        mRedBits = 5, mRedShift = 11, mRedMask = 0xF800;
        mGreenBits = 6, mGreenShift = 5, mGreenMask = 0x7E0;
        mBlueBits = 5, mBlueShift = 0, mBlueMask = 0x1F;
    }
}

template <class Traits> D3DSurface* DXSurfaceD3D<Traits>::SurfaceToLock() {
    if (!mResource) return nullptr;
    if (!mIsTexture) {
        mResource->AddRef();
        return static_cast<D3DSurface*>(mResource);
    }
    D3DSurface* level = nullptr;
    if (static_cast<D3DTexture*>(mResource)->GetSurfaceLevel(0, &level) < 0) return nullptr;
    return level;
}

template <class Traits> int32_t DXSurfaceD3D<Traits>::Lock(DDSURFACEDESC& out) {
    if (!mResource || mIsTexture) return D3DERR_INVALIDCALL;
    auto* surface = static_cast<D3DSurface*>(mResource);
    D3DSurfaceDesc desc;
    if (HRESULT hr = surface->GetDesc(&desc); hr < 0) return hr;
    out.dwHeight = static_cast<int32_t>(desc.Height);
    out.dwWidth = static_cast<int32_t>(desc.Width);
    if (desc.Format == D3DFMT_X8R8G8B8) {
        out.dwRGBBitCount = 32;
        out.dwRBitMask = 0xFF0000, out.dwGBitMask = 0xFF00, out.dwBBitMask = 0xFF;
    } else if (desc.Format == D3DFMT_R5G6B5) {
        out.dwRGBBitCount = 16;
        out.dwRBitMask = 0xF800, out.dwGBitMask = 0x7E0, out.dwBBitMask = 0x1F;
    } else {
        return D3DERR_INVALIDCALL;
    }
    D3DLockedRect locked;
    if (HRESULT hr = surface->LockRect(&locked, nullptr, 0); hr < 0) return hr;
    out.lPitch = locked.Pitch;
    out.lpSurface = locked.pBits;
    return 0;
}

template <class Traits> void DXSurfaceD3D<Traits>::Unlock(const SURFACERECT*) {
    if (mResource && !mIsTexture) static_cast<D3DSurface*>(mResource)->UnlockRect();
}

template <class Traits> void DXSurfaceD3D<Traits>::AddRefSurface() {
    if (mResource) mResource->AddRef();
}

template <class Traits> void DXSurfaceD3D<Traits>::ReleaseSurface() {
    if (mResource) mResource->Release();
    mResource = nullptr;
}

template <class Traits> bool DXSurfaceD3D<Traits>::CreateFromImage(MemoryImage& image) {
    if (mResource) return true;
    image.CommitBits();
    if (image.mHasAlpha) return false;
    if (auto* dd = dynamic_cast<DDImage*>(&image)) dd->mWantDDSurface = true;
    if (image.mColorTable) image.GetBits();
    if (!mDisplay || !mDevice || !mDevice->mDevice) return false;
    ScopedLock lock(mDisplay->mCritSect);
    if (image.mWidth <= 0 || image.mHeight <= 0) return false;
    SetFormat(mDevice->mBackBufferFormat);
    // A render-target image already drawn on the device is its first tile's target: share it, copy nothing.
    if (auto* textures = static_cast<ImageTextures*>(image.mRenderData);
        IsRenderTarget() && textures && !textures->mTiles.empty() && textures->mTiles[0].mTexture) {
        D3DSurface* level = nullptr;
        if (textures->mTiles[0].mTexture->GetSurfaceLevel(0, &level) < 0 || !level) return false;
        mResource = level;
        mIsTexture = false;
        return true;
    }
    const uint32_t w = image.mWidth, h = image.mHeight;
    D3DSurface* surface = nullptr;
    HRESULT hr;
    if constexpr (Traits::kVersion == 9)
        hr = mDevice->mDevice->CreateOffscreenPlainSurface(
            w, h, mFormat, IsRenderTarget() ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM, &surface, nullptr);
    else
        hr = mDevice->mDevice->CreateImageSurface(w, h, mFormat, &surface);
    if (hr < 0 || !surface) return false;
    D3DLockedRect locked;
    if (surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD) < 0) {
        surface->Release();
        return false;
    }
    const uint32_t* bits = image.mBits ? image.mBits : image.MemoryImage::GetBits();
    const int bytes = mFormat == D3DFMT_R5G6B5 ? 2 : 4;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        const uint32_t* src = bits + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = src[x];
            uint32_t v = (((p >> (24 - mRedBits)) << mRedShift) & mRedMask) |
                         (((p >> (16 - mGreenBits)) << mGreenShift) & mGreenMask) |
                         (((p >> (8 - mBlueBits)) << mBlueShift) & mBlueMask);
            std::memcpy(row + x * bytes, &v, bytes);
        }
    }
    surface->UnlockRect();
    mResource = surface;
    mIsTexture = false;
    return true;
}

template <class Traits> uint32_t* DXSurfaceD3D<Traits>::ReadBits(MemoryImage& image) {
    D3DSurface* surface = SurfaceToLock();
    if (!surface) return nullptr;
    D3DSurfaceDesc desc;
    D3DLockedRect locked;
    if (surface->GetDesc(&desc) < 0 || (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_R5G6B5) ||
        surface->LockRect(&locked, nullptr, 0) < 0) {
        surface->Release();
        return nullptr;
    }
    DXSurfaceD3D layout(nullptr);
    layout.SetFormat(desc.Format);
    const size_t width = std::max(image.mWidth, 0), height = std::max(image.mHeight, 0);
    auto* out = new uint32_t[width * height + 1];
    std::fill(out, out + width * height, 0xFF000000u);
    out[width * height] = MemoryImage::kGuardWord;
    // The image's size bounds the copy; a smaller surface leaves the rest opaque black.
    const size_t w = std::min<size_t>(width, desc.Width), h = std::min<size_t>(height, desc.Height);
    const int bytes = desc.Format == D3DFMT_R5G6B5 ? 2 : 4;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* row =
            static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        for (size_t x = 0; x < w; ++x) {
            uint32_t t = 0;
            std::memcpy(&t, row + x * bytes, bytes);
            uint32_t r = ((t >> layout.mRedShift) << (8 - layout.mRedBits)) & 0xFF;
            uint32_t g = ((t >> layout.mGreenShift) << (8 - layout.mGreenBits)) & 0xFF;
            uint32_t b = ((t >> layout.mBlueShift) << (8 - layout.mBlueBits)) & 0xFF;
            out[y * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    surface->UnlockRect();
    surface->Release();
    return out;
}

template <class Traits> void* DXSurfaceD3D<Traits>::GetDC() {
    if constexpr (Traits::kVersion == 8) {
        return nullptr;
    } else {
        if (!mResource) return nullptr;
        SurfaceDC* dc = nullptr;
        if (!mIsTexture) return static_cast<D3DSurface*>(mResource)->GetDC(&dc) < 0 ? nullptr : dc;
        if (mLevelSurface) return nullptr;
        mLevelSurface = SurfaceToLock();
        if (!mLevelSurface) return nullptr;
        if (mLevelSurface->GetDC(&dc) < 0) {
            mLevelSurface->Release();
            mLevelSurface = nullptr;
            return nullptr;
        }
        return dc;
    }
}

template <class Traits> void DXSurfaceD3D<Traits>::ReleaseDC(void* dc) {
    if constexpr (Traits::kVersion == 9) {
        if (mLevelSurface) {
            mLevelSurface->ReleaseDC(static_cast<SurfaceDC*>(dc));
            mLevelSurface->Release();
            mLevelSurface = nullptr;
        } else if (mResource && !mIsTexture) {
            static_cast<D3DSurface*>(mResource)->ReleaseDC(static_cast<SurfaceDC*>(dc));
        }
    } else {
        (void)dc;
    }
}

template <class Traits> void DXSurfaceD3D<Traits>::SetSurface(void* pointer) {
    auto* resource = static_cast<D3DResource*>(pointer);
    if (!resource) {
        mResource = nullptr;
        return;
    }
    if (resource == mResource) return;
    if (resource->GetType() != D3DRTYPE_SURFACE && resource->GetType() != D3DRTYPE_TEXTURE) return;
    mResource = resource;
    const uint32_t backBuffer = mDevice ? mDevice->mBackBufferFormat : 0;
    D3DSurfaceDesc desc;
    if (resource->GetType() == D3DRTYPE_TEXTURE) {
        mIsTexture = true;
        if (static_cast<D3DTexture*>(resource)->GetLevelDesc(0, &desc) >= 0)
            SetFormat(desc.Format);
        else
            SetFormat(backBuffer == D3DFMT_X8R8G8B8 ? static_cast<uint32_t>(D3DFMT_A8R8G8B8) : backBuffer);
    } else {
        mIsTexture = false;
        SetFormat(static_cast<D3DSurface*>(resource)->GetDesc(&desc) >= 0 ? desc.Format : backBuffer);
    }
}

template <class Traits> void DXSurfaceD3D<Traits>::GetSize(int* width, int* height) {
    *width = *height = 0;
    if (!mResource) return;
    D3DSurfaceDesc desc;
    HRESULT hr = mIsTexture ? static_cast<D3DTexture*>(mResource)->GetLevelDesc(0, &desc)
                            : static_cast<D3DSurface*>(mResource)->GetDesc(&desc);
    if (hr >= 0) {
        *width = static_cast<int>(desc.Width);
        *height = static_cast<int>(desc.Height);
    }
}

namespace DXSurfaceDetail {

inline WinRect ToWin(const SURFACERECT* r, int width, int height) {
    return r ? WinRect{r->left, r->top, r->right, r->bottom} : WinRect{0, 0, width, height};
}

// Copies equal rectangles row by row between two locked surfaces of one format.
inline HRESULT CopyRows(D3DSurface* source, const WinRect& s, D3DSurface* dest, const WinRect& d, int bytes) {
    D3DLockedRect from, to;
    if (source->LockRect(&from, &s, 0) < 0) return D3DERR_INVALIDCALL;
    if (dest->LockRect(&to, &d, 0) < 0) {
        source->UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    for (int y = 0; y < d.Height(); ++y)
        std::memcpy(static_cast<uint8_t*>(to.pBits) + static_cast<ptrdiff_t>(y) * to.Pitch,
                    static_cast<const uint8_t*>(from.pBits) + static_cast<ptrdiff_t>(y) * from.Pitch,
                    static_cast<size_t>(d.Width()) * bytes);
    source->UnlockRect();
    dest->UnlockRect();
    return S_OK;
}

} // namespace DXSurfaceDetail

template <class Traits>
int32_t DXSurfaceD3D<Traits>::Blt(const SURFACERECT* dest, IDXSurface* sourceWrapper,
                                  const SURFACERECT* sourceRect, uint32_t, DDBLTFX*) {
    auto* src = dynamic_cast<DXSurfaceD3D*>(sourceWrapper);
    if (!mResource || !src || !src->mResource || mIsTexture) return D3DERR_INVALIDCALL;
    int tw = 0, th = 0, sw = 0, sh = 0;
    GetSize(&tw, &th);
    src->GetSize(&sw, &sh);
    WinRect d = DXSurfaceDetail::ToWin(dest, tw, th), s = DXSurfaceDetail::ToWin(sourceRect, sw, sh);
    const bool sameSize = d.Width() == s.Width() && d.Height() == s.Height();
    const bool targetRT = IsRenderTarget(), sourceRT = src->IsRenderTarget();
    auto* target = static_cast<D3DSurface*>(mResource);
    if constexpr (Traits::kVersion == 8) {
        if (sourceRT || targetRT) return D3DERR_INVALIDCALL;
    } else {
        auto* device = mDevice ? mDevice->mDevice : nullptr;
        if (sourceRT && !targetRT) {
            if (!sameSize) return E_INVALIDARG;
            if (!device || src->mIsTexture) return D3DERR_INVALIDCALL;
            D3DSurface* temp = nullptr;
            if (device->CreateOffscreenPlainSurface(sw, sh, mFormat, D3DPOOL_SYSTEMMEM, &temp, nullptr) < 0 ||
                !temp)
                return D3DERR_INVALIDCALL;
            HRESULT hr = device->GetRenderTargetData(static_cast<D3DSurface*>(src->mResource), temp);
            int bytes = D3DFormatBytes(mFormat);
            if (hr >= 0 && (mFormat == D3DFMT_X8R8G8B8 || mFormat == D3DFMT_R5G6B5))
                hr = DXSurfaceDetail::CopyRows(temp, s, target, d, bytes);
            temp->Release();
            return hr < 0 ? D3DERR_INVALIDCALL : S_OK;
        }
        if (targetRT && !sourceRT) {
            if (!sameSize || !device || src->mIsTexture) return D3DERR_INVALIDCALL;
            D3DPoint at{d.left, d.top};
            return device->UpdateSurface(static_cast<D3DSurface*>(src->mResource), &s, target, &at);
        }
        if (targetRT && sourceRT) {
            if (!device) return D3DERR_INVALIDCALL;
            D3DSurface* from = src->SurfaceToLock();
            if (!from) return D3DERR_INVALIDCALL;
            HRESULT hr = device->StretchRect(from, &s, target, &d, D3DTEXF_NONE);
            from->Release();
            return hr;
        }
    }
    // Plain surfaces: rows are copied as they stand, so sizes and formats must agree.
    if (!sameSize || src->mFormat != mFormat || src->mIsTexture) return D3DERR_INVALIDCALL;
    if (mFormat != D3DFMT_X8R8G8B8 && mFormat != D3DFMT_R5G6B5) return S_OK;
    return DXSurfaceDetail::CopyRows(static_cast<D3DSurface*>(src->mResource), s, target, d,
                                     D3DFormatBytes(mFormat));
}

} // namespace Sorvan
