#include "platform/ddraw/DirectDraw.h"

#include "platform/ddraw/DDFaults.h"
#include "platform/ddraw/SurfaceDC.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace Sorvan {

namespace {

std::atomic<uint32_t> gVideoMemory{128u << 20};

int LowBit(uint32_t m) {
    if (!m) return 0;
    int s = 0;
    while (!(m & 1)) {
        m >>= 1;
        ++s;
    }
    return s;
}

int BitCount(uint32_t m) {
    int n = 0;
    for (; m; m >>= 1)
        n += m & 1;
    return n;
}

uint32_t ReadPixel(const uint8_t* row, int x, int bpp) {
    if (bpp == 2) {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v;
}

void WritePixel(uint8_t* row, int x, int bpp, uint32_t v) {
    if (bpp == 2) {
        uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(row + x * 2, &s, 2);
    } else {
        std::memcpy(row + x * 4, &v, 4);
    }
}

bool RectInside(const DDRect& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right && r.top < r.bottom;
}

} // namespace

uint32_t PackARGB(uint32_t argb, const DDPixelFormat& f) {
    uint32_t out = 0;
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    const int shifts[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        uint32_t c = (argb >> shifts[i]) & 0xFF;
        int n = BitCount(masks[i]);
        if (n == 0) continue;
        out |= ((c >> (8 - std::min(n, 8))) << LowBit(masks[i])) & masks[i];
    }
    return out;
}

uint32_t UnpackToARGB(uint32_t pixel, const DDPixelFormat& f) {
    uint32_t out = 0xFF000000u;
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    const int shifts[3] = {16, 8, 0};
    for (int i = 0; i < 3; ++i) {
        int n = std::min(BitCount(masks[i]), 8);
        if (n == 0) continue;
        uint32_t c = (pixel & masks[i]) >> LowBit(masks[i]);
        c <<= 8 - n;
        for (int k = n; k < 8; k += n)
            c |= c >> n; // widen by repeating the top bits
        out |= (c & 0xFF) << shifts[i];
    }
    return out;
}

// ---- backend ----

namespace {
DisplayBackend* gBackend = nullptr;
} // namespace

DisplayBackend* MakeSdlDisplayBackend(); // SdlDisplayBackend.cpp

DisplayBackend* GetDisplayBackend() {
    if (!gBackend) gBackend = MakeSdlDisplayBackend();
    return gBackend;
}

void SetDisplayBackend(DisplayBackend* backend) {
    gBackend = backend;
}

// ---- clipper ----

int DDClipper::Release() {
    int n = --mRefs;
    if (n == 0) delete this;
    return n;
}

HRESULT DDClipper::SetHWnd(uint32_t, Window* window) {
    if (HRESULT f = DDFaults::Check("SetHWnd")) return f;
    mWindow = window;
    return DD_OK;
}

// ---- surface ----

DDSurface::DDSurface(DirectDraw* owner, int width, int height, const DDPixelFormat& format, uint32_t caps)
    : mOwner(owner), mWidth(width), mHeight(height), mFormat(format), mCaps(caps) {
    // Rows are kept 4-byte aligned, as display drivers give them.
    mPitch = ((width * format.BytesPerPixel()) + 3) & ~3;
    mPixels.assign(static_cast<size_t>(mPitch) * static_cast<size_t>(height), 0);
    if (mOwner) mOwner->AddRef();
}

DDSurface::~DDSurface() {
    delete mDC;
    if (mBackBuffer) {
        mBackBuffer->mFrontOf = nullptr;
        mBackBuffer->Release();
    }
    if (mClipper) mClipper->Release();
    if (mOwner) {
        mOwner->PrimaryGone(this);
        mOwner->Release();
    }
}

int DDSurface::Release() {
    int n = --mRefs;
    if (n == 0) delete this;
    return n;
}

uint32_t DDSurface::ReadARGB(int x, int y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
    return UnpackToARGB(
        ReadPixel(mPixels.data() + static_cast<size_t>(y) * mPitch, x, mFormat.BytesPerPixel()), mFormat);
}

void DDSurface::FollowClient() {
    if (!(mCaps & DDSCAPS_PRIMARYSURFACE) || mLocked || !mOwner || mOwner->Exclusive() || !mOwner->Backend())
        return;
    int w = 0, h = 0;
    mOwner->Backend()->ClientSize(mOwner->CooperativeWindow(), w, h);
    if (w <= 0 || h <= 0 || (w == mWidth && h == mHeight)) return;
    mWidth = w;
    mHeight = h;
    mPitch = ((w * mFormat.BytesPerPixel()) + 3) & ~3;
    mPixels.assign(static_cast<size_t>(mPitch) * static_cast<size_t>(h), 0);
}

HRESULT DDSurface::Lock(const DDRect* rect, DDSurfaceDescription* out, uint32_t flags) {
    (void)flags;
    if (HRESULT f = DDFaults::Check("Lock")) return f;
    if (!out) return DDERR_INVALIDPARAMS;
    if (mLocked) return DDERR_SURFACEBUSY;
    FollowClient();
    DDRect r = rect ? *rect : DDRect{0, 0, mWidth, mHeight};
    if (!RectInside(r, mWidth, mHeight)) return DDERR_INVALIDRECT;
    mLocked = true;
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_CAPS;
    out->caps = mCaps;
    out->width = r.Width();
    out->height = r.Height();
    out->pitch = mPitch;
    out->format = mFormat;
    out->bits = mPixels.data() + static_cast<size_t>(r.top) * mPitch +
                static_cast<size_t>(r.left) * mFormat.BytesPerPixel();
    mReadOnlyLock = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

HRESULT DDSurface::Unlock(const DDRect*) {
    if (!mLocked) return DDERR_NOTLOCKED;
    mLocked = false;
    if (!mReadOnlyLock) PresentIfPrimary();
    return DD_OK;
}

void DDSurface::PresentIfPrimary() {
    if ((mCaps & DDSCAPS_PRIMARYSURFACE) && mOwner && mOwner->Backend())
        mOwner->Backend()->Present(mOwner->CooperativeWindow(), *this);
}

void DDSurface::PresentIfPrimary(const DDRect& changed) {
    if ((mCaps & DDSCAPS_PRIMARYSURFACE) && mOwner && mOwner->Backend())
        mOwner->Backend()->PresentChanged(mOwner->CooperativeWindow(), *this, changed);
}

namespace {

// The box average of StretchCopy between two distinct surfaces of byte channels (blue, green, red, unused):
// the channels are read as bytes, the cells' columns worked out once, and each row written straight
// into the destination. The unused byte comes out 0, as packing an averaged colour gives.
void BoxAverageBytesInto(uint8_t* dstPixels, int dstPitch, const DDRect& d, const uint8_t* srcPixels,
                         int srcPitch, const DDRect& s) {
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    thread_local std::vector<int> spans;
    spans.resize(static_cast<size_t>(dw) * 2);
    for (int i = 0; i < dw; ++i) {
        const int x0 = s.left + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
        const int x1 = std::max(x0 + 1, s.left + static_cast<int>(static_cast<int64_t>(i + 1) * sw / dw));
        spans[2 * static_cast<size_t>(i)] = x0;
        spans[2 * static_cast<size_t>(i) + 1] = x1;
    }
    for (int j = 0; j < dh; ++j) {
        const int y0 = s.top + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
        const int y1 = std::max(y0 + 1, s.top + static_cast<int>(static_cast<int64_t>(j + 1) * sh / dh));
        uint8_t* dr = dstPixels + static_cast<size_t>(d.top + j) * dstPitch + static_cast<size_t>(d.left) * 4;
        for (int i = 0; i < dw; ++i) {
            const int x0 = spans[2 * static_cast<size_t>(i)], x1 = spans[2 * static_cast<size_t>(i) + 1];
            uint32_t r = 0, g = 0, b = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p =
                    srcPixels + static_cast<size_t>(y) * srcPitch + static_cast<size_t>(x0) * 4;
                for (int x = x0; x < x1; ++x, p += 4) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
            }
            const uint32_t n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
            const uint32_t v = (r / n) << 16 | (g / n) << 8 | (b / n);
            std::memcpy(dr + static_cast<size_t>(i) * 4, &v, 4);
        }
    }
}

} // namespace

void DDSurface::BoxAverageBytes(DDSurface& dst, const DDRect& d, const DDSurface& src, const DDRect& s) {
    BoxAverageBytesInto(dst.mPixels.data(), dst.mPitch, d, src.mPixels.data(), src.mPitch, s);
}

void DDSurface::StretchCopy(DDSurface& dst, const DDRect& d, const DDSurface& src, const DDRect& s) {
    const int sb = src.mFormat.BytesPerPixel(), db = dst.mFormat.BytesPerPixel();
    const bool same = src.mFormat == dst.mFormat;
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    if (dw == sw && dh == sh) {
        // memmove keeps an overlapping copy inside one surface right when it runs downwards.
        bool backwards = &dst == &src && d.top > s.top;
        for (int k = 0; k < dh; ++k) {
            int j = backwards ? dh - 1 - k : k;
            const uint8_t* sr = src.mPixels.data() + static_cast<size_t>(s.top + j) * src.mPitch;
            uint8_t* dr = dst.mPixels.data() + static_cast<size_t>(d.top + j) * dst.mPitch;
            if (same) {
                std::memmove(dr + d.left * db, sr + s.left * sb, static_cast<size_t>(dw) * db);
            } else {
                for (int i = 0; i < dw; ++i)
                    WritePixel(
                        dr, d.left + i, db,
                        PackARGB(UnpackToARGB(ReadPixel(sr, s.left + i, sb), src.mFormat), dst.mFormat));
            }
        }
        return;
    }
    const auto narrow = [](const DDPixelFormat& f) {
        return BitCount(f.redMask) <= 8 && BitCount(f.greenMask) <= 8 && BitCount(f.blueMask) <= 8;
    };
    if (same && &dst != &src && sw <= dw && sh <= dh && narrow(src.mFormat)) {
        // Growing in both directions every destination pixel covers exactly one source pixel, and between
        // two surfaces of one format that pixel passes unchanged but for the bits outside the colour masks
        // (what unpacking and packing it again would give): a nearest copy, column offsets made once.
        const uint32_t keep = src.mFormat.redMask | src.mFormat.greenMask | src.mFormat.blueMask;
        std::vector<int> columns(static_cast<size_t>(dw));
        for (int i = 0; i < dw; ++i)
            columns[static_cast<size_t>(i)] = s.left + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
        int lastY = -1;
        for (int j = 0; j < dh; ++j) {
            const int y = s.top + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
            const uint8_t* sr = src.mPixels.data() + static_cast<size_t>(y) * src.mPitch;
            uint8_t* dr = dst.mPixels.data() + static_cast<size_t>(d.top + j) * dst.mPitch;
            if (y == lastY) {
                // The same source row as the row above: copy that one.
                std::memcpy(dr + d.left * db, dr - dst.mPitch + d.left * db, static_cast<size_t>(dw) * db);
                continue;
            }
            lastY = y;
            for (int i = 0; i < dw; ++i)
                WritePixel(dr, d.left + i, db, ReadPixel(sr, columns[static_cast<size_t>(i)], sb) & keep);
        }
        return;
    }
    if (src.mFormat == DDPixelFormat::X8R8G8B8() && dst.mFormat == DDPixelFormat::X8R8G8B8() &&
        &dst != &src) {
        BoxAverageBytes(dst, d, src, s);
        return;
    }
    std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
    for (int j = 0; j < dh; ++j) {
        int y0 = s.top + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
        int y1 = std::max(y0 + 1, s.top + static_cast<int>(static_cast<int64_t>(j + 1) * sh / dh));
        for (int i = 0; i < dw; ++i) {
            int x0 = s.left + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
            int x1 = std::max(x0 + 1, s.left + static_cast<int>(static_cast<int64_t>(i + 1) * sw / dw));
            // Box average over the source pixels this one covers (a single pixel when growing).
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* sr = src.mPixels.data() + static_cast<size_t>(y) * src.mPitch;
                for (int x = x0; x < x1; ++x) {
                    uint32_t c = UnpackToARGB(ReadPixel(sr, x, sb), src.mFormat);
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            }
            out[static_cast<size_t>(j) * dw + i] = 0xFF000000u | (r / n) << 16 | (g / n) << 8 | (b / n);
        }
    }
    for (int j = 0; j < dh; ++j) {
        uint8_t* dr = dst.mPixels.data() + static_cast<size_t>(d.top + j) * dst.mPitch;
        for (int i = 0; i < dw; ++i)
            WritePixel(dr, d.left + i, db, PackARGB(out[static_cast<size_t>(j) * dw + i], dst.mFormat));
    }
}

HRESULT DDSurface::Blt(const DDRect* dest, DDSurface* source, const DDRect* sourceRect, uint32_t flags,
                       const DDBltFx* fx) {
    if (HRESULT f = DDFaults::Check("Blt")) return f;
    FollowClient();
    DDRect d = dest ? *dest : DDRect{0, 0, mWidth, mHeight};
    if (mLocked || (source && source->mLocked)) return DDERR_SURFACEBUSY;
    if (!source) {
        if (!(flags & DDBLT_COLORFILL) || !fx) return DDERR_INVALIDPARAMS;
        if (!RectInside(d, mWidth, mHeight)) return DDERR_INVALIDRECT;
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x)
                WritePixel(mPixels.data() + static_cast<size_t>(y) * mPitch, x, mFormat.BytesPerPixel(),
                           fx->fillColor);
        PresentIfPrimary();
        return DD_OK;
    }
    DDRect s = sourceRect ? *sourceRect : DDRect{0, 0, source->mWidth, source->mHeight};
    if (!RectInside(s, source->mWidth, source->mHeight)) return DDERR_INVALIDRECT;
    if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
    if (mClipper) {
        // A clipped destination (the window's client area) cuts the picture at its edges.
        DDRect c{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, mWidth),
                 std::min(d.bottom, mHeight)};
        if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
        if (c.left != d.left || c.top != d.top || c.right != d.right || c.bottom != d.bottom) {
            auto mapX = [&](int x) {
                return s.left + static_cast<int>(static_cast<int64_t>(x - d.left) * s.Width() / d.Width());
            };
            auto mapY = [&](int y) {
                return s.top + static_cast<int>(static_cast<int64_t>(y - d.top) * s.Height() / d.Height());
            };
            DDRect cs{mapX(c.left), mapY(c.top), mapX(c.right), mapY(c.bottom)};
            if (cs.left >= cs.right || cs.top >= cs.bottom) return DD_OK;
            s = cs;
            d = c;
        }
    }
    if (!RectInside(d, mWidth, mHeight)) return DDERR_INVALIDRECT;
    StretchCopy(*this, d, *source, s);
    PresentIfPrimary(d);
    return DD_OK;
}

HRESULT DDSurface::Flip(DDSurface* override, uint32_t flags) {
    if (HRESULT f = DDFaults::Check("Flip")) return f;
    if (override || !mBackBuffer) return DDERR_NOTFLIPPABLE;
    if (mLocked || mBackBuffer->mLocked) return DDERR_SURFACEBUSY;
    // The new picture is shown at the next vertical blank unless the caller does not want to wait for it.
    if (!(flags & DDFLIP_NOVSYNC) && mOwner) mOwner->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN);
    mPixels.swap(mBackBuffer->mPixels);
    PresentIfPrimary();
    return DD_OK;
}

HRESULT DDSurface::GetAttachedSurface(uint32_t caps, DDSurface** out) {
    if (HRESULT f = DDFaults::Check("GetAttachedSurface")) return f;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(caps & DDSCAPS_BACKBUFFER) || !mBackBuffer) return DDERR_NOTFOUND;
    mBackBuffer->AddRef();
    *out = mBackBuffer;
    return DD_OK;
}

HRESULT DDSurface::GetSurfaceDesc(DDSurfaceDescription* out) {
    if (HRESULT f = DDFaults::Check("GetSurfaceDesc")) return f;
    if (!out) return DDERR_INVALIDPARAMS;
    FollowClient();
    out->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_CAPS;
    out->caps = mCaps;
    out->caps2 = mCaps2;
    out->width = mWidth;
    out->height = mHeight;
    out->pitch = mPitch;
    out->format = mFormat;
    out->bits = nullptr;
    out->backBufferCount = mBackBuffer ? 1 : 0;
    return DD_OK;
}

HRESULT DDSurface::SetClipper(DDClipper* clipper) {
    if (HRESULT f = DDFaults::Check("SetClipper")) return f;
    if (clipper) clipper->AddRef();
    if (mClipper) mClipper->Release();
    mClipper = clipper;
    return DD_OK;
}

HRESULT DDSurface::GetDC(void** dc) {
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT f = DDFaults::Check("GetDC")) return f;
    if (mDC) return DDERR_DCALREADYCREATED;
    if (mLocked) return DDERR_SURFACEBUSY;
    mLocked = true;
    mReadOnlyLock = false;
    mDC = new SurfaceDC(this);
    *dc = mDC;
    return DD_OK;
}

HRESULT DDSurface::ReleaseDC(void* dc) {
    if (!mDC || dc != mDC) return DDERR_NODC;
    delete mDC;
    mDC = nullptr;
    mLocked = false;
    PresentIfPrimary();
    return DD_OK;
}

// ---- DirectDraw ----

HRESULT DirectDraw::Create(DirectDraw** out, bool version7) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = DDFaults::Check(version7 ? "DirectDrawCreateEx" : "DirectDrawCreate")) return f;
    *out = new DirectDraw(GetDisplayBackend());
    return DD_OK;
}

int DirectDraw::Release() {
    int n = --mRefs;
    if (n == 0) {
        // An object that owned the screen gives its mode back as it goes.
        RestoreDisplayMode();
        delete this;
    }
    return n;
}

HRESULT DirectDraw::QueryInterface(DirectDraw** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = DDFaults::Check("QueryInterface")) return f;
    AddRef();
    *out = this;
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(Window* window, uint32_t flags) {
    if (HRESULT f = DDFaults::Check("SetCooperativeLevel")) return f;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    // Leaving exclusive mode gives the screen its own mode back: the window is then shown as it is.
    if (mExclusive && !exclusive) RestoreDisplayMode();
    mWindow = window;
    mExclusive = exclusive;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(int width, int height, int bitCount) {
    if (HRESULT f = DDFaults::Check("SetDisplayMode")) return f;
    if (!mExclusive) return DDERR_NOEXCLUSIVEMODE;
    if (width <= 0 || height <= 0 || (bitCount != 16 && bitCount != 32)) return DDERR_INVALIDMODE;
    if (mBackend && !mBackend->SetMode(mWindow, width, height, bitCount)) return DDERR_INVALIDMODE;
    mModeWidth = width;
    mModeHeight = height;
    mModeBits = bitCount;
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    if (mModeBits && mBackend) mBackend->RestoreMode(mWindow);
    mModeWidth = mModeHeight = mModeBits = 0;
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(const DDSurfaceDescription& desc, DDSurface** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = DDFaults::Check("CreateSurface")) return f;
    int dw = 0, dh = 0, dbits = 32;
    if (mBackend) mBackend->DesktopMode(dw, dh, dbits);
    // A 15-bit desktop is the 5-5-5 layout in 16-bit pixels.
    DDPixelFormat desktop = dbits == 16   ? DDPixelFormat::R5G6B5()
                            : dbits == 15 ? DDPixelFormat::X1R5G5B5()
                                          : DDPixelFormat::X8R8G8B8();
    if (dbits != 15 && dbits != 16 && dbits != 32) desktop.bitCount = static_cast<uint32_t>(dbits);
    if ((desc.flags & DDSD_CAPS) && (desc.caps & DDSCAPS_PRIMARYSURFACE)) {
        if (mPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        int w = 0, h = 0;
        DDPixelFormat f = desktop;
        if (mExclusive && mModeBits) {
            w = mModeWidth;
            h = mModeHeight;
            f = mModeBits == 16 ? DDPixelFormat::R5G6B5() : DDPixelFormat::X8R8G8B8();
        } else if (mBackend) {
            mBackend->ClientSize(mWindow, w, h);
        }
        if (w <= 0 || h <= 0) w = std::max(dw, 1), h = std::max(dh, 1);
        bool chain = (desc.flags & DDSD_BACKBUFFERCOUNT) != 0;
        if (chain && (desc.backBufferCount != 1 || !(desc.caps & DDSCAPS_FLIP) || !mExclusive))
            return DDERR_INVALIDPARAMS;
        auto* p = new DDSurface(this, w, h, f, desc.caps);
        if (chain) {
            p->mBackBuffer =
                new DDSurface(this, w, h, f, DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
            p->mBackBuffer->mFrontOf = p;
        }
        mPrimary = p;
        *out = p;
        return DD_OK;
    }
    if (!(desc.flags & DDSD_WIDTH) || !(desc.flags & DDSD_HEIGHT) || desc.width <= 0 || desc.height <= 0 ||
        desc.width > 16384 || desc.height > 16384)
        return DDERR_INVALIDPARAMS;
    DDPixelFormat f = mPrimary ? mPrimary->Format() : desktop;
    if (desc.flags & DDSD_PIXELFORMAT) {
        f = desc.format;
        if (f.bitCount != 16 && f.bitCount != 32) return DDERR_INVALIDPIXELFORMAT;
    }
    const bool caps = (desc.flags & DDSD_CAPS) != 0;
    auto* surface = new DDSurface(this, desc.width, desc.height, f, caps ? desc.caps : 0);
    surface->mCaps2 = caps ? desc.caps2 : 0;
    *out = surface;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(uint32_t, DDClipper** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (HRESULT f = DDFaults::Check("CreateClipper")) return f;
    *out = new DDClipper();
    return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(uint32_t* hz) {
    if (!hz) return DDERR_INVALIDPARAMS;
    *hz = 0;
    if (HRESULT f = DDFaults::Check("GetMonitorFrequency")) return f;
    int r = mBackend ? mBackend->MonitorFrequency() : 0;
    if (r <= 0) return DDERR_UNSUPPORTED;
    *hz = static_cast<uint32_t>(r);
    return DD_OK;
}

HRESULT DirectDraw::GetScanLine(uint32_t* line) {
    if (line) *line = 0;
    return DDERR_UNSUPPORTED;
}

HRESULT DirectDraw::WaitForVerticalBlank(uint32_t) {
    if (HRESULT f = DDFaults::Check("WaitForVerticalBlank")) return f;
    int hz = mBackend ? mBackend->MonitorFrequency() : 0;
    if (hz <= 0) hz = 60;
    // Sleeps to the next tick of the refresh period counted from the steady clock's epoch.
    using namespace std::chrono;
    auto now = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    int64_t period = 1000000 / hz;
    std::this_thread::sleep_for(microseconds(period - now % period));
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(uint32_t* total, uint32_t* free) {
    if (HRESULT f = DDFaults::Check("GetAvailableVidMem")) return f;
    if (total) *total = gVideoMemory;
    if (free) *free = gVideoMemory;
    return DD_OK;
}

void DirectDraw::SetAvailableVideoMemory(uint32_t bytes) {
    gVideoMemory = bytes;
}

HRESULT DirectDraw::FlipToGDISurface() {
    return DD_OK;
}

} // namespace Sorvan
