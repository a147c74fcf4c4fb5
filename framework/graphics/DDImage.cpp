#include "framework/graphics/DDImage.h"

#include "framework/graphics/RotateSupport.h"
#include "framework/graphics/TriangleRasterizer.h"

#include <algorithm>
#include <cstring>

namespace Sorvan {

namespace {
ImageDisplayHost* gImageDisplay = nullptr;
}

void SetImageDisplayHost(ImageDisplayHost* display) {
    gImageDisplay = display;
}
ImageDisplayHost* GetImageDisplayHost() {
    return gImageDisplay;
}

bool gDisplayRGBOrder = false;
bool gFastBlend16 = true;
#if defined(__x86_64__) && defined(__GNUC__)
// Asked before any constructor of the processor model may have run, so the model is read first.
bool gWideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
bool gWideLanes = false;
#endif

DDImage::DDImage(ImageDisplayHost* display)
    : MemoryImage(display ? display->GetGraphicsHost() : GetGraphicsHost()), mDisplay(display) {
    Construct();
}

DDImage::DDImage() : DDImage(GetImageDisplayHost()) {}

void DDImage::Construct() {
    mSurface = nullptr;
    if (mDisplay) mDisplay->AddImage(this);
    mSurfaceSupplied = mNoLock = mWantDDSurface = false;
    mLockCount = 0;
}

DDImage::~DDImage() {
    delete mSurface;
    mSurface = nullptr;
    if (mDisplay) mDisplay->RemoveImage(this);
}

bool DDImage::Is3D() const {
    return mDisplay && mDisplay->Is3DMode();
}

bool DDImage::GenerateSurface() {
    if (mSurface) return false;
    int kind = mDisplay ? mDisplay->SurfaceKind() : 7;
    mSurface = mDisplay ? mDisplay->CreateSurfaceWrapper(kind) : nullptr;
    if (!mSurface) return false;
    mSurface->mFlags = mFlags;
    return mSurface->CreateFromImage(*this);
}

bool DDImage::LockSurface() {
    if (Is3D() && (mFlags & FLAG_RENDERTARGET)) return false;
    if (mLockCount == 0) {
        mLockedSurfaceDesc = DDSURFACEDESC{};
        mLockedSurfaceDesc.dwSize = 108;
        if (!mSurface) GenerateSurface();
        if (!mSurface || mSurface->Lock(mLockedSurfaceDesc) != 0) return false;
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface() {
    if (Is3D() && (mFlags & FLAG_RENDERTARGET)) return false;
    --mLockCount;
    if (mLockCount == 0 && mSurface) mSurface->Unlock(nullptr);
    return true;
}

void DDImage::RecreateSurface(void* surface) {
    mSurfaceSupplied = true;
    int expected = mDisplay ? mDisplay->SurfaceKind() : 7;
    if (mSurface && mSurface->GetDXVersion() != expected) {
        delete mSurface;
        mSurface = nullptr;
    }
    if (surface) {
        if (!mSurface && mDisplay) mSurface = mDisplay->CreateSurfaceWrapper(expected);
        if (mSurface) {
            mSurface->SetSurface(surface);
            mSurface->GetSize(&mWidth, &mHeight);
        }
        mNoLock = false;
    } else {
        delete mSurface;
        mSurface = nullptr;
        mWidth = mHeight = 0;
        mNoLock = true;
    }
}

uint32_t* DDImage::GetBits() {
    if (mBits) return mBits;
    if (!mSurface) return MemoryImage::GetBits();
    if (mNoLock) return nullptr;
    mBits = mSurface->ReadBits(*this);
    // A wrapper that cannot read back (no device surface) must not leave the software drawing without pixels.
    if (!mBits) return MemoryImage::GetBits();
    return mBits;
}

void DDImage::Create(int width, int height) {
    // As the memory image's: an impossible size refused, and a colour table of the old size dropped (it
    // would be expanded over the new size); unlike it, the transparency flags stay as they were.
    const bool hasTrans = mHasTrans, hasAlpha = mHasAlpha;
    MemoryImage::Create(width, height);
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void DDImage::BitsChanged() {
    MemoryImage::BitsChanged();
    if (mSurfaceSupplied && mSurface && !mNoLock && mBits && mSurface->HasSurface()) {
        // A display-owned surface stays; the software result is written back so the surface shows it.
        DDSURFACEDESC d;
        d.dwSize = 108;
        bool wasLocked = mLockCount > 0;
        if (wasLocked || mSurface->Lock(d) == 0) {
            const DDSURFACEDESC& l = wasLocked ? mLockedSurfaceDesc : d;
            int w = std::min(mWidth, static_cast<int>(l.dwWidth)),
                h = std::min(mHeight, static_cast<int>(l.dwHeight));
            NativeDisplay f;
            f.SetMasks(l.dwRGBBitCount, l.dwRBitMask, l.dwGBitMask, l.dwBBitMask);
            for (int y = 0; y < h; ++y) {
                uint8_t* row = static_cast<uint8_t*>(l.lpSurface) + static_cast<ptrdiff_t>(y) * l.lPitch;
                const uint32_t* s = mBits + static_cast<size_t>(y) * mWidth;
                for (int x = 0; x < w; ++x) {
                    uint32_t p = s[x];
                    uint32_t v = (((p >> (24 - f.mRedBits)) << f.mRedShift) & f.mRedMask) |
                                 (((p >> (16 - f.mGreenBits)) << f.mGreenShift) & f.mGreenMask) |
                                 (((p & 0xFF) >> (8 - f.mBlueBits)) << f.mBlueShift & f.mBlueMask);
                    if (l.dwRGBBitCount == 16) {
                        uint16_t v16 = static_cast<uint16_t>(v);
                        std::memcpy(row + x * 2, &v16, 2);
                    } else if (l.dwRGBBitCount == 32) {
                        std::memcpy(row + x * 4, &v, 4);
                    }
                }
            }
            if (!wasLocked) mSurface->Unlock(nullptr);
        }
        return;
    }
    delete mSurface;
    mSurface = nullptr;
}

void DDImage::CommitBits() {
    if (mSurface) return;
    MemoryImage::CommitBits();
}

void DDImage::ReInit() {
    MemoryImage::ReInit();
    if (mWantDDSurface) GenerateSurface();
}

void DDImage::PurgeBits() {
    if (mSurfaceSupplied) return;
    mPurgeBits = true;
    CommitBits();
    if (mApp && mApp->Is3DAccelerated()) {
        if (mSurface) {
            GetBits();
            DropSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    if (mWantDDSurface && GenerateSurface()) {
        DropDerivedValues();
        delete[] mBits;
        mBits = nullptr;
        delete[] mColorIndices;
        mColorIndices = nullptr;
        delete[] mColorTable;
        mColorTable = nullptr;
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::DeleteNativeData() {
    if (mSurfaceSupplied) return;
    MemoryImage::DeleteNativeData();
    DropSurface();
}

void DDImage::DeleteExtraBuffers() {
    if (mSurfaceSupplied) return;
    MemoryImage::DeleteExtraBuffers();
    DropSurface();
}

bool DDImage::Palletize() {
    if (!MemoryImage::Palletize()) return false;
    DropSurface();
    return true;
}

void DDImage::DropSurface() {
    if (!mSurface) return;
    if (!mColorTable && !mBits && !mRenderData) GetBits();
    delete mSurface;
    mSurface = nullptr;
}

void DDImage::DiscardSoftwareData() {
    DropDerivedValues();
    delete[] mBits;
    mBits = nullptr;
    delete[] mNativeAlphaData;
    mNativeAlphaData = nullptr;
    delete[] mRLAdditiveData;
    mRLAdditiveData = nullptr;
    delete[] mRLAlphaData;
    mRLAlphaData = nullptr;
    delete[] mColorTable;
    mColorTable = nullptr;
    delete[] mColorIndices;
    mColorIndices = nullptr;
}

void DDImage::DiscardSoftwareDataIfDrawn() {
    if (mSurfaceDrawn && mSurface && mSurface->HasSurface()) DiscardSoftwareData();
    mSurfaceDrawn = false;
}

// ---- dispatch between the surface and the software drawing ----

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    CommitBits();
    if (!IsOpaque() || Is3D()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    mSurfaceDrawn = false;
    if (drawMode == 0)
        SurfaceFillRect(rect, color);
    else if (drawMode == 1)
        SurfaceFillRectAdditive(rect, color);
    DiscardSoftwareDataIfDrawn();
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                       bool antiAlias) {
    if (!IsOpaque() || Is3D()) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode, antiAlias);
        return;
    }
    if (y1 == y2) {
        int x = static_cast<int>(std::min(x1, x2));
        int y = static_cast<int>(y1);
        FillRect(Rect(x, y, static_cast<int>(std::max(x1, x2)) - x + 1, static_cast<int>(y2 - y1 + 1)), color,
                 drawMode);
        return;
    }
    if (x1 == x2) {
        int x = static_cast<int>(x1);
        int y = static_cast<int>(std::min(y1, y2));
        FillRect(Rect(x, y, static_cast<int>(x2 - x1 + 1), static_cast<int>(std::max(y1, y2)) - y + 1), color,
                 drawMode);
        return;
    }
    CommitBits();
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        if (antiAlias)
            SurfaceDrawLineAA(x1, y1, x2, y2, color);
        else
            SurfaceDrawLine(x1, y1, x2, y2, color);
    } else if (drawMode == 1) {
        if (antiAlias)
            SurfaceDrawLineAAAdditive(x1, y1, x2, y2, color);
        else
            SurfaceDrawLineAdditive(x1, y1, x2, y2, color);
    }
    DiscardSoftwareDataIfDrawn();
}

void DDImage::Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    image->mDrawn = true;
    CommitBits();
    if (IsOpaque() && (!Is3D() || (mDisplay && mDisplay->IsCursorAreaImage(this)))) {
        mSurfaceDrawn = false;
        if (drawMode == 0)
            SurfaceBlt(image, x, y, src, color);
        else if (drawMode == 1)
            SurfaceBltAdditive(image, x, y, src, color);
        DiscardSoftwareDataIfDrawn();
        return;
    }
    MemoryImage::Blt(image, x, y, src, color, drawMode);
}

void DDImage::BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                   int drawMode) {
    image->mDrawn = true;
    CommitBits();
    RenderDevice* self = this;
    self->BltRotated(image, x, y, &src, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BltRotated(Image* image, float x, float y, const Rect* src, const Rect& clip,
                         const Color& color, int drawMode, double angle, float centerX, float centerY) {
    image->mDrawn = true;
    CommitBits();
    if (mNoLock) return;
    if (!IsOpaque() || Is3D()) {
        MemoryImage::BltRotated(image, x, y, src, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    MemoryImage* s = image->AsMemoryImage();
    if (!s) return;
    Rect r = src ? *src : Rect(0, 0, s->mWidth, s->mHeight);
    mSurfaceDrawn = false;
    SurfaceBltRotated(s, x, y, r, clip, color, drawMode, angle, centerX, centerY);
    DiscardSoftwareDataIfDrawn();
}

void DDImage::BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    CommitBits();
    mSurfaceDrawn = false;
    if (drawMode == 0)
        SurfaceBltMirror(image, x, y, src, color);
    else if (drawMode == 1)
        SurfaceBltMirrorAdditive(image, x, y, src, color);
    DiscardSoftwareDataIfDrawn();
}

namespace {
int SurfaceRasterFormat(const DDSURFACEDESC& d) {
    if (d.dwRGBBitCount == 32) return 0x888;
    if (d.dwRBitMask == 0xF800 && d.dwGBitMask == 0x7E0 && d.dwBBitMask == 0x1F) return 0x565;
    if (d.dwRBitMask == 0x7C00 && d.dwGBitMask == 0x3E0 && d.dwBBitMask == 0x1F) return 0x555;
    return 0;
}
} // namespace

void DDImage::BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                        const Color& color, int drawMode, const Rect& src, bool blend) {
    image->mDrawn = true;
    MemoryImage* s = image->AsMemoryImage();
    TriangleRasterizerHost* raster = GetTriangleRasterizerHost();
    if (mNoLock || !LockSurface()) return;
    int format = SurfaceRasterFormat(mLockedSurfaceDesc);
    Rect cl = Rect::Intersection(clip, Bounds());
    // A 16-bit layout the rasteriser has no variants for is not drawn on.
    if (s && raster && format && cl.mWidth > 0 && cl.mHeight > 0 && s->mWidth > 0 && s->mHeight > 0) {
        float verts[4 * 5];
        BuildMatrixQuad(verts, matrix, x, y, src, *s);
        raster->RasterizeTriangles(cl, color, verts, 4, s, drawMode,
                                   static_cast<uint32_t*>(mLockedSurfaceDesc.lpSurface),
                                   mLockedSurfaceDesc.lPitch, format, blend, false);
    }
    UnlockSurface();
    mSurfaceDrawn = true;
    DiscardSoftwareDataIfDrawn();
}

void DDImage::BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int triangleCount,
                              const Color& color, int drawMode, float tx, float ty, bool blend,
                              const Rect* clip) {
    if (texture) texture->mDrawn = true;
    MemoryImage* tex = texture ? texture->AsMemoryImage() : nullptr;
    TriangleRasterizerHost* raster = GetTriangleRasterizerHost();
    if (mNoLock || !LockSurface()) return;
    int format = SurfaceRasterFormat(mLockedSurfaceDesc);
    Rect cl = Rect::Intersection(clip ? *clip : Bounds(), Bounds());
    if (raster && format && cl.mWidth > 0 && cl.mHeight > 0) {
        for (int t = 0; t < triangleCount; ++t) {
            float verts[3 * 5];
            bool vertexColors = BuildTriangleVertices(verts, triangles[t], tx, ty);
            raster->RasterizeTriangles(cl, color, verts, 3, tex, drawMode,
                                       static_cast<uint32_t*>(mLockedSurfaceDesc.lpSurface),
                                       mLockedSurfaceDesc.lPitch, format, blend, vertexColors);
        }
    }
    UnlockSurface();
    mSurfaceDrawn = true;
    DiscardSoftwareDataIfDrawn();
}

} // namespace Sorvan
