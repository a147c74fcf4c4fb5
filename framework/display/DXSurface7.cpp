#include "framework/display/DXSurface7.h"

#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "platform/ddraw/DirectDraw.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace Sorvan {

IDXSurface* CreateDXSurface7(DDInterface* display) {
    return new (std::nothrow) DXSurface7(display);
}

DXSurface7::~DXSurface7() {
    ReleaseSurface();
}

int32_t DXSurface7::Lock(DDSURFACEDESC& out) {
    if (!mSurface) return -1;
    DDSurfaceDescription d;
    HRESULT hr = mSurface->Lock(nullptr, &d, DDLOCK_WAIT);
    if (DDFailed(hr)) return hr;
    out.dwFlags = d.flags;
    out.dwWidth = d.width;
    out.dwHeight = d.height;
    out.lPitch = d.pitch;
    out.lpSurface = d.bits;
    out.dwRGBBitCount = d.format.bitCount;
    out.dwRBitMask = d.format.redMask;
    out.dwGBitMask = d.format.greenMask;
    out.dwBBitMask = d.format.blueMask;
    return 0;
}

void DXSurface7::Unlock(const SURFACERECT*) {
    if (mSurface) mSurface->Unlock(nullptr);
}

void DXSurface7::AddRefSurface() {
    if (mSurface) mSurface->AddRef();
}

void DXSurface7::ReleaseSurface() {
    if (mSurface) mSurface->Release();
    mSurface = nullptr;
}

void DXSurface7::SetSurface(void* surface) {
    if (surface != mSurface) mSurface = static_cast<DDSurface*>(surface);
}

void DXSurface7::GetSize(int* width, int* height) {
    *width = *height = 0;
    DDSurfaceDescription d;
    if (mSurface && !DDFailed(mSurface->GetSurfaceDesc(&d))) {
        *width = d.width;
        *height = d.height;
    }
}

void* DXSurface7::GetDC() {
    void* dc = nullptr;
    if (!mSurface || DDFailed(mSurface->GetDC(&dc))) return nullptr;
    return dc;
}

void DXSurface7::ReleaseDC(void* dc) {
    if (mSurface) mSurface->ReleaseDC(dc);
}

bool DXSurface7::CreateFromImage(MemoryImage& image) {
    if (mSurface) return true;
    image.CommitBits();
    if (image.mHasAlpha) return false;
    if (auto* dd = dynamic_cast<DDImage*>(&image)) dd->mWantDDSurface = true;
    if (image.mColorTable) image.GetBits();
    if (!mDisplay) return false;
    ScopedLock lock(mDisplay->mCritSect);
    if (image.mWidth <= 0 || image.mHeight <= 0) return false;
    DDSurfaceDescription desc;
    desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.caps = DDSCAPS_SYSTEMMEMORY;
    desc.width = image.mWidth;
    desc.height = image.mHeight;
    DDSurface* s = nullptr;
    if (DDFailed(mDisplay->CreateSurface(desc, &s)) || !s) return false;
    DDSurfaceDescription l;
    if (DDFailed(s->Lock(nullptr, &l, DDLOCK_WAIT))) {
        s->Release();
        return false;
    }
    // The image's pixels: its own bits (which a surface-backed display image may not hold).
    const uint32_t* bits = image.mBits ? image.mBits : image.MemoryImage::GetBits();
    const NativeDisplay& f = *mDisplay;
    for (int y = 0; y < image.mHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(l.bits) + static_cast<ptrdiff_t>(y) * l.pitch;
        const uint32_t* src = bits + static_cast<size_t>(y) * image.mWidth;
        for (int x = 0; x < image.mWidth; ++x) {
            uint32_t p = src[x];
            uint32_t v = (((p >> (24 - f.mRedBits)) << f.mRedShift) & f.mRedMask) |
                         (((p >> (16 - f.mGreenBits)) << f.mGreenShift) & f.mGreenMask) |
                         ((((p & 0xFF) >> (8 - f.mBlueBits)) << f.mBlueShift) & f.mBlueMask);
            if (l.format.bitCount == 16) {
                uint16_t h = static_cast<uint16_t>(v);
                std::memcpy(row + x * 2, &h, 2);
            } else if (l.format.bitCount == 32) {
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    }
    s->Unlock(nullptr);
    mSurface = s;
    return true;
}

uint32_t* DXSurface7::ReadBits(MemoryImage& image) {
    if (!mSurface) return nullptr;
    DDSurfaceDescription l;
    if (DDFailed(mSurface->Lock(nullptr, &l, DDLOCK_WAIT | DDLOCK_READONLY))) return nullptr;
    size_t n =
        static_cast<size_t>(std::max(image.mWidth, 0)) * static_cast<size_t>(std::max(image.mHeight, 0));
    auto* out = new uint32_t[n + 1];
    std::fill(out, out + n, 0xFF000000u);
    out[n] = MemoryImage::kGuardWord;
    const DDPixelFormat& pf = l.format;
    NativeDisplay f;
    f.SetMasks(pf.bitCount, pf.redMask, pf.greenMask, pf.blueMask);
    // The copy never reaches past the smaller of the image and the surface.
    int w = std::min(image.mWidth, l.width), h = std::min(image.mHeight, l.height);
    if (pf.bitCount == 16 || pf.bitCount == 32) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(l.bits) + static_cast<ptrdiff_t>(y) * l.pitch;
            for (int x = 0; x < w; ++x) {
                uint32_t t;
                if (pf.bitCount == 16) {
                    uint16_t v;
                    std::memcpy(&v, row + x * 2, 2);
                    t = v;
                } else {
                    std::memcpy(&t, row + x * 4, 4);
                }
                uint32_t r = (((t & f.mRedMask) >> f.mRedShift) << (8 - f.mRedBits)) & 0xFF;
                uint32_t g = (((t & f.mGreenMask) >> f.mGreenShift) << (8 - f.mGreenBits)) & 0xFF;
                uint32_t b = (((t & f.mBlueMask) >> f.mBlueShift) << (8 - f.mBlueBits)) & 0xFF;
                out[static_cast<size_t>(y) * image.mWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        }
    }
    mSurface->Unlock(nullptr);
    return out;
}

int32_t DXSurface7::Blt(const SURFACERECT* dest, IDXSurface* source, const SURFACERECT* sourceRect,
                        uint32_t flags, DDBLTFX* fx) {
    if (!mSurface) return -1;
    auto* src = dynamic_cast<DXSurface7*>(source);
    if (source && (!src || !src->mSurface)) return DDERR_INVALIDPARAMS;
    DDRect d, s;
    if (dest) d = DDRect{dest->left, dest->top, dest->right, dest->bottom};
    if (sourceRect) s = DDRect{sourceRect->left, sourceRect->top, sourceRect->right, sourceRect->bottom};
    DDBltFx f;
    if (fx) f.fillColor = fx->dwFillColor;
    // The surface checks both rectangles against both sizes and converts formats, so no copy overruns.
    return mSurface->Blt(dest ? &d : nullptr, src ? src->mSurface : nullptr, sourceRect ? &s : nullptr, flags,
                         &f);
}

} // namespace Sorvan
