#include "platform/d3d/gl/GLResources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Sorvan::Platform {

namespace {

// Clips a lock rectangle to the level; false when it is empty or outside.
bool LockArea(const WinRect* rect, int width, int height, WinRect& out) {
    out = rect ? *rect : WinRect{0, 0, width, height};
    return out.left >= 0 && out.top >= 0 && out.right <= width && out.bottom <= height &&
           out.left < out.right && out.top < out.bottom;
}

} // namespace

GLPoolEntry::GLPoolEntry(GLSharedRef shared, D3DUnknown* object, uint32_t pool)
    : mShared(std::move(shared)), mObject(object), mListed(pool == D3DPOOL_DEFAULT) {
    if (mListed) mShared->defaultPool.insert(mObject);
}

GLPoolEntry::~GLPoolEntry() {
    if (mListed) mShared->defaultPool.erase(mObject);
}

// ---- textures ----

GLTextureStore::GLTextureStore(GLSharedRef shared, uint32_t target, uint32_t format, uint32_t usage,
                               uint32_t pool, int width, int height, int depth, int levels, int faces)
    : mShared(std::move(shared)), mTarget(target), mFormat(format), mUsage(usage), mPool(pool), mWidth(width),
      mHeight(height), mDepth(depth), mFaces(faces), mGLFormat(FindGLFormat(format)) {
    int maxLevels = 1;
    for (int s = std::max({width, height, depth}); s > 1; s >>= 1)
        ++maxLevels;
    mLevels = levels <= 0 ? maxLevels : std::min(levels, maxLevels);
    if (IsRenderTarget()) mLevels = 1;
    if (!mGLFormat || width <= 0 || height <= 0 || depth <= 0 || !mShared->MakeCurrent()) return;
    glGenTextures(1, &mName);
    glBindTexture(mTarget, mName);
    const GLenum internal = InternalFormatFor(*mGLFormat, mShared->gles);
    if (mTarget == GL_TEXTURE_3D)
        glTexStorage3D(mTarget, mLevels, internal, width, height, depth);
    else
        glTexStorage2D(mTarget, mLevels, internal, width, height);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &mName);
        mName = 0;
        return;
    }
    glTexParameteri(mTarget, GL_TEXTURE_MAX_LEVEL, mLevels - 1);
    if (IsRenderTarget()) {
        // GL draws render targets in its own channel order; an X8 target reads as opaque.
        const GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE,
                                  mFormat == D3DFMT_X8R8G8B8 || mFormat == D3DFMT_R5G6B5 ? GL_ONE : GL_ALPHA};
        glTexParameteriv(mTarget, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
        return;
    }
    glTexParameteriv(mTarget, GL_TEXTURE_SWIZZLE_RGBA, mGLFormat->swizzle);
    mStore.resize(static_cast<size_t>(mFaces) * mLevels);
    for (int f = 0; f < mFaces; ++f)
        for (int l = 0; l < mLevels; ++l) {
            Level& lv = mStore[f * mLevels + l];
            lv.pitch = LevelWidth(l) * mGLFormat->bytesPerPixel;
            lv.slicePitch = lv.pitch * LevelHeight(l);
            lv.bits.assign(static_cast<size_t>(lv.slicePitch) * LevelDepth(l), 0);
        }
    UploadAll();
}

GLTextureStore::~GLTextureStore() {
    if (mName && mShared->MakeCurrent()) glDeleteTextures(1, &mName);
}

int GLTextureStore::LevelWidth(int level) const {
    return std::max(1, mWidth >> level);
}
int GLTextureStore::LevelHeight(int level) const {
    return std::max(1, mHeight >> level);
}
int GLTextureStore::LevelDepth(int level) const {
    return mTarget == GL_TEXTURE_3D ? std::max(1, mDepth >> level) : 1;
}

size_t GLTextureStore::Bytes() const {
    size_t total = 0;
    const int bpp = mGLFormat ? mGLFormat->bytesPerPixel : 0;
    for (int l = 0; l < mLevels; ++l)
        total += static_cast<size_t>(LevelWidth(l)) * LevelHeight(l) * LevelDepth(l) * bpp;
    return total * mFaces;
}

GLTextureStore::Level* GLTextureStore::Find(int face, int level) {
    if (face < 0 || face >= mFaces || level < 0 || level >= mLevels || mStore.empty()) return nullptr;
    return &mStore[face * mLevels + level];
}

void GLTextureStore::Upload(int face, int level, int x, int y, int z, int w, int h, int d) {
    Level* lv = Find(face, level);
    if (!lv || !mName || !mShared->MakeCurrent()) return;
    const int bpp = mGLFormat->bytesPerPixel;
    glBindTexture(mTarget, mName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, lv->pitch / bpp);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, LevelHeight(level));
    const uint8_t* start = lv->bits.data() + static_cast<size_t>(z) * lv->slicePitch +
                           static_cast<size_t>(y) * lv->pitch + x * bpp;
    if (mTarget == GL_TEXTURE_3D)
        glTexSubImage3D(mTarget, level, x, y, z, w, h, d, mGLFormat->uploadFormat, mGLFormat->uploadType,
                        start);
    else {
        GLenum target = mTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : mTarget;
        glTexSubImage2D(target, level, x, y, w, h, mGLFormat->uploadFormat, mGLFormat->uploadType, start);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

void GLTextureStore::UploadAll() {
    for (int f = 0; f < mFaces; ++f)
        for (int l = 0; l < mLevels; ++l)
            Upload(f, l, 0, 0, 0, LevelWidth(l), LevelHeight(l), LevelDepth(l));
}

HRESULT GLTextureStore::Lock(int face, int level, D3DLockedRect* locked, const WinRect* rect,
                             uint32_t flags) {
    if (IsRenderTarget() || !locked) return D3DERR_INVALIDCALL;
    Level* lv = Find(face, level);
    WinRect area;
    if (!lv || lv->locked || !LockArea(rect, LevelWidth(level), LevelHeight(level), area))
        return D3DERR_INVALIDCALL;
    lv->locked = true;
    lv->lockRect = area;
    lv->readOnly = (flags & D3DLOCK_READONLY) || (flags & D3DLOCK_NO_DIRTY_UPDATE);
    locked->Pitch = lv->pitch;
    locked->pBits =
        lv->bits.data() + static_cast<size_t>(area.top) * lv->pitch + area.left * mGLFormat->bytesPerPixel;
    return S_OK;
}

HRESULT GLTextureStore::Unlock(int face, int level) {
    Level* lv = Find(face, level);
    if (!lv || !lv->locked) return D3DERR_INVALIDCALL;
    lv->locked = false;
    // Only the locked rectangle goes to GL.
    if (!lv->readOnly)
        Upload(face, level, lv->lockRect.left, lv->lockRect.top, 0, lv->lockRect.right - lv->lockRect.left,
               lv->lockRect.bottom - lv->lockRect.top, 1);
    return S_OK;
}

HRESULT GLTextureStore::LockBox(int level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) {
    if (IsRenderTarget() || !locked) return D3DERR_INVALIDCALL;
    Level* lv = Find(0, level);
    if (!lv || lv->locked) return D3DERR_INVALIDCALL;
    D3DBox b = box ? *box
                   : D3DBox{0,
                            0,
                            static_cast<uint32_t>(LevelWidth(level)),
                            static_cast<uint32_t>(LevelHeight(level)),
                            0,
                            static_cast<uint32_t>(LevelDepth(level))};
    if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back ||
        b.Right > uint32_t(LevelWidth(level)) || b.Bottom > uint32_t(LevelHeight(level)) ||
        b.Back > uint32_t(LevelDepth(level)))
        return D3DERR_INVALIDCALL;
    lv->locked = true;
    lv->lockBox = b;
    lv->readOnly = (flags & D3DLOCK_READONLY) != 0;
    locked->RowPitch = lv->pitch;
    locked->SlicePitch = lv->slicePitch;
    locked->pBits = lv->bits.data() + static_cast<size_t>(b.Front) * lv->slicePitch +
                    static_cast<size_t>(b.Top) * lv->pitch + b.Left * mGLFormat->bytesPerPixel;
    return S_OK;
}

HRESULT GLTextureStore::UnlockBox(int level) {
    Level* lv = Find(0, level);
    if (!lv || !lv->locked) return D3DERR_INVALIDCALL;
    lv->locked = false;
    const D3DBox& b = lv->lockBox;
    if (!lv->readOnly)
        Upload(0, level, b.Left, b.Top, b.Front, b.Right - b.Left, b.Bottom - b.Top, b.Back - b.Front);
    return S_OK;
}

bool GLTextureStore::CopyFrom(const GLTextureStore& source) {
    if (source.mStore.empty() || source.mTarget != mTarget || source.mFormat != mFormat ||
        source.mFaces != mFaces || !mName)
        return false;
    int skip = 0;
    while (skip < source.mLevels &&
           (source.LevelWidth(skip) != mWidth || source.LevelHeight(skip) != mHeight ||
            source.LevelDepth(skip) != LevelDepth(0)))
        ++skip;
    if (skip + mLevels > source.mLevels) return false;
    for (int f = 0; f < mFaces; ++f)
        for (int l = 0; l < mLevels; ++l) {
            const Level& from = source.mStore[static_cast<size_t>(f) * source.mLevels + skip + l];
            if (!IsRenderTarget()) {
                mStore[static_cast<size_t>(f) * mLevels + l].bits = from.bits;
                continue;
            }
            if (mTarget == GL_TEXTURE_3D || !mShared->MakeCurrent()) return false;
            const uint32_t target =
                mTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : mTarget;
            glBindTexture(mTarget, mName);
            UploadToTargetTexture(target, mName, l, 0, 0, LevelWidth(l), LevelHeight(l), mFormat,
                                  from.bits.data(), from.pitch);
        }
    if (!IsRenderTarget()) UploadAll();
    return true;
}

void UploadToTargetTexture(uint32_t glTarget, uint32_t name, int level, int x, int y, int width, int height,
                           uint32_t d3dFormat, const uint8_t* bits, int pitch) {
    // GLES takes 5-6-5 targets only from RGB bytes, and every other target from RGBA bytes.
    const bool rgb = d3dFormat == D3DFMT_R5G6B5;
    const size_t rowBytes = static_cast<size_t>(width) * (rgb ? 3 : 4);
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
    std::vector<uint8_t> packed(rowBytes * height);
    for (int row = 0; row < height; ++row) {
        RowToRGBA(d3dFormat, bits + static_cast<size_t>(row) * pitch, rgba.data(), width);
        uint8_t* out = &packed[row * rowBytes];
        if (!rgb) {
            std::memcpy(out, rgba.data(), rowBytes);
            continue;
        }
        for (int i = 0; i < width; ++i)
            std::memcpy(out + i * 3, &rgba[static_cast<size_t>(i) * 4], 3);
    }
    if (glTarget == GL_TEXTURE_2D) glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(glTarget, level, x, y, width, height, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                    packed.data());
}

void GLTextureStore::FillDesc(int level, D3DSurfaceDesc* desc) const {
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->MultiSampleType = 0;
    desc->MultiSampleQuality = 0;
    desc->Width = static_cast<uint32_t>(LevelWidth(level));
    desc->Height = static_cast<uint32_t>(LevelHeight(level));
}

D3DSurface* GLTextureStore::LevelSurface(D3DBaseTexture* container, int face, int level) {
    mSurfaces.resize(static_cast<size_t>(mFaces) * mLevels, nullptr);
    D3DSurface*& slot = mSurfaces[static_cast<size_t>(face) * mLevels + level];
    if (slot)
        slot->AddRef();
    else
        slot = new GLSurface(container, this, face, level);
    return slot;
}

void GLTextureStore::ForgetSurface(int face, int level) {
    size_t i = static_cast<size_t>(face) * mLevels + level;
    if (i < mSurfaces.size()) mSurfaces[i] = nullptr;
}

GLTexture::GLTexture(GLSharedRef shared, int width, int height, int levels, uint32_t usage, uint32_t format,
                     uint32_t pool)
    : D3DTexture(width, height), mPoolEntry(shared, this, pool),
      mStore(shared, GL_TEXTURE_2D, format, usage, pool, width, height, 1, levels, 1) {}

HRESULT GLTexture::GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) {
    if (!desc || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    mStore.FillDesc(static_cast<int>(level), desc);
    return S_OK;
}

HRESULT GLTexture::GetSurfaceLevel(uint32_t level, D3DSurface** surface) {
    if (!surface || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    *surface = mStore.LevelSurface(this, 0, static_cast<int>(level));
    return S_OK;
}

HRESULT GLTexture::LockRect(uint32_t level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags) {
    return mStore.Lock(0, static_cast<int>(level), locked, rect, flags);
}
HRESULT GLTexture::UnlockRect(uint32_t level) {
    return mStore.Unlock(0, static_cast<int>(level));
}
HRESULT GLTexture::AddDirtyRect(const WinRect*) {
    if (!mStore.IsRenderTarget()) mStore.UploadAll();
    return S_OK;
}

GLCubeTexture::GLCubeTexture(GLSharedRef shared, int edge, int levels, uint32_t usage, uint32_t format,
                             uint32_t pool)
    : D3DCubeTexture(edge), mPoolEntry(shared, this, pool),
      mStore(shared, GL_TEXTURE_CUBE_MAP, format, usage, pool, edge, edge, 1, levels, 6) {}

HRESULT GLCubeTexture::GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) {
    if (!desc || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    mStore.FillDesc(static_cast<int>(level), desc);
    return S_OK;
}
HRESULT GLCubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, D3DSurface** surface) {
    if (!surface || face > 5 || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    *surface = mStore.LevelSurface(this, static_cast<int>(face), static_cast<int>(level));
    return S_OK;
}
HRESULT GLCubeTexture::LockRect(uint32_t face, uint32_t level, D3DLockedRect* locked, const WinRect* rect,
                                uint32_t flags) {
    return mStore.Lock(static_cast<int>(face), static_cast<int>(level), locked, rect, flags);
}
HRESULT GLCubeTexture::UnlockRect(uint32_t face, uint32_t level) {
    return mStore.Unlock(static_cast<int>(face), static_cast<int>(level));
}
HRESULT GLCubeTexture::AddDirtyRect(uint32_t, const WinRect*) {
    if (!mStore.IsRenderTarget()) mStore.UploadAll();
    return S_OK;
}

GLVolumeTexture::GLVolumeTexture(GLSharedRef shared, int width, int height, int depth, int levels,
                                 uint32_t usage, uint32_t format, uint32_t pool)
    : D3DVolumeTexture(width, height, depth), mPoolEntry(shared, this, pool),
      mStore(shared, GL_TEXTURE_3D, format, usage, pool, width, height, depth, levels, 1) {}

HRESULT GLVolumeTexture::GetLevelDesc(uint32_t level, D3DVolumeDesc* desc) {
    if (!desc || level >= GetLevelCount()) return D3DERR_INVALIDCALL;
    desc->Format = mStore.Format();
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = mStore.Usage();
    desc->Pool = mStore.Pool();
    desc->Width = static_cast<uint32_t>(mStore.LevelWidth(static_cast<int>(level)));
    desc->Height = static_cast<uint32_t>(mStore.LevelHeight(static_cast<int>(level)));
    desc->Depth = static_cast<uint32_t>(mStore.LevelDepth(static_cast<int>(level)));
    return S_OK;
}
HRESULT GLVolumeTexture::LockBox(uint32_t level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) {
    return mStore.LockBox(static_cast<int>(level), locked, box, flags);
}
HRESULT GLVolumeTexture::UnlockBox(uint32_t level) {
    return mStore.UnlockBox(static_cast<int>(level));
}
HRESULT GLVolumeTexture::AddDirtyBox(const D3DBox*) {
    mStore.UploadAll();
    return S_OK;
}

GLTextureStore* StoreOf(D3DBaseTexture* texture) {
    if (auto* t = dynamic_cast<GLTexture*>(texture)) return &t->Store();
    if (auto* c = dynamic_cast<GLCubeTexture*>(texture)) return &c->Store();
    if (auto* v = dynamic_cast<GLVolumeTexture*>(texture)) return &v->Store();
    return nullptr;
}

// ---- surfaces ----

GLSurface::GLSurface(GLSharedRef shared, Kind kind, int width, int height, uint32_t format, uint32_t pool,
                     bool lockable)
    : D3DSurface(width, height), mShared(std::move(shared)), mKind(kind), mFormat(format), mPool(pool),
      mLockable(lockable) {
    // A plain surface in the default pool holds Reset back as any other default-pool object does.
    mPoolEntry = std::make_unique<GLPoolEntry>(mShared, this, pool);
    if (kind == SystemMemory) {
        const GLFormat* f = FindGLFormat(format);
        mPitch = width * (f ? f->bytesPerPixel : 4);
        mBits.assign(static_cast<size_t>(mPitch) * height, 0);
        return;
    }
    if (!mShared->MakeCurrent()) return;
    if (kind == DepthStencil) {
        GLenum internal = format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE ? GL_DEPTH_COMPONENT16
                                                                                : GL_DEPTH24_STENCIL8;
        glGenRenderbuffers(1, &mName);
        glBindRenderbuffer(GL_RENDERBUFFER, mName);
        glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    } else {
        const GLFormat* f = FindGLFormat(format);
        if (!f) return;
        glGenTextures(1, &mName);
        glBindTexture(GL_TEXTURE_2D, mName);
        glTexStorage2D(GL_TEXTURE_2D, 1, InternalFormatFor(*f, mShared->gles), width, height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    if (glGetError() != GL_NO_ERROR) {
        if (kind == DepthStencil)
            glDeleteRenderbuffers(1, &mName);
        else
            glDeleteTextures(1, &mName);
        mName = 0;
    }
}

GLSurface::GLSurface(D3DBaseTexture* container, GLTextureStore* store, int face, int level)
    : D3DSurface(store->LevelWidth(level), store->LevelHeight(level)), mKind(TextureLevel),
      mFormat(store->Format()), mPool(store->Pool()), mLockable(!store->IsRenderTarget()),
      mContainer(container), mStore(store), mFace(face), mLevel(level) {
    mContainer->AddRef();
}

GLSurface::~GLSurface() {
    if (mContainer) {
        mStore->ForgetSurface(mFace, mLevel);
        mContainer->Release();
        return;
    }
    if (mName && mShared->MakeCurrent()) {
        if (mKind == DepthStencil)
            glDeleteRenderbuffers(1, &mName);
        else
            glDeleteTextures(1, &mName);
    }
}

bool GLSurface::Valid() const {
    if (mKind == SystemMemory) return !mBits.empty();
    if (mKind == TextureLevel) return mStore->Valid();
    return mName != 0;
}

uint32_t GLSurface::GLName() const {
    if (mKind == TextureLevel) return mStore->Name();
    return mName;
}

bool GLSurface::IsColourTarget() const {
    return mKind == RenderTarget || (mKind == TextureLevel && mStore->IsRenderTarget());
}

HRESULT GLSurface::GetDesc(D3DSurfaceDesc* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    if (mKind == TextureLevel) {
        mStore->FillDesc(mLevel, desc);
        return S_OK;
    }
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = mKind == RenderTarget   ? D3DUSAGE_RENDERTARGET
                  : mKind == DepthStencil ? D3DUSAGE_DEPTHSTENCIL
                                          : 0u;
    desc->Pool = mPool;
    desc->MultiSampleType = 0;
    desc->MultiSampleQuality = 0;
    desc->Width = static_cast<uint32_t>(Width());
    desc->Height = static_cast<uint32_t>(Height());
    return S_OK;
}

HRESULT GLSurface::LockRect(D3DLockedRect* locked, const WinRect* rect, uint32_t flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    if (mKind == TextureLevel) return mStore->Lock(mFace, mLevel, locked, rect, flags);
    WinRect area;
    if (mLocked || !mLockable || mKind == DepthStencil || !LockArea(rect, Width(), Height(), area))
        return D3DERR_INVALIDCALL;
    const GLFormat* f = FindGLFormat(mFormat);
    if (!f) return D3DERR_INVALIDCALL;
    if (mKind == RenderTarget) {
        // A lockable render target hands out what GL drew, read back into Direct3D's bytes.
        if (!mShared->MakeCurrent()) return D3DERR_INVALIDCALL;
        mPitch = Width() * f->bytesPerPixel;
        mBits.assign(static_cast<size_t>(mPitch) * Height(), 0);
        GLint previous = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mName, 0);
        std::vector<uint8_t> rgba(static_cast<size_t>(Width()) * Height() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Width(), Height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, previous);
        glDeleteFramebuffers(1, &fb);
        for (int y = 0; y < Height(); ++y)
            RowFromRGBA(mFormat, &rgba[static_cast<size_t>(y) * Width() * 4],
                        &mBits[static_cast<size_t>(y) * mPitch], Width());
    }
    mLocked = true;
    mReadOnlyLock = (flags & D3DLOCK_READONLY) != 0;
    mLockRect = area;
    locked->Pitch = mPitch;
    locked->pBits = mBits.data() + static_cast<size_t>(area.top) * mPitch + area.left * f->bytesPerPixel;
    return S_OK;
}

HRESULT GLSurface::UnlockRect() {
    if (mKind == TextureLevel) return mStore->Unlock(mFace, mLevel);
    if (!mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    if (mKind == RenderTarget && !mReadOnlyLock && mShared->MakeCurrent()) {
        const int w = mLockRect.right - mLockRect.left, h = mLockRect.bottom - mLockRect.top;
        const GLFormat* f = FindGLFormat(mFormat);
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            RowToRGBA(
                mFormat,
                &mBits[static_cast<size_t>(mLockRect.top + y) * mPitch + mLockRect.left * f->bytesPerPixel],
                &rgba[static_cast<size_t>(y) * w * 4], w);
        glBindTexture(GL_TEXTURE_2D, mName);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, mLockRect.left, mLockRect.top, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.data());
    }
    if (mKind == RenderTarget) std::vector<uint8_t>().swap(mBits);
    return S_OK;
}

HRESULT GLSurface::GetContainer(D3DResource** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    if (!mContainer) return E_NOINTERFACE;
    mContainer->AddRef();
    *container = mContainer;
    return S_OK;
}

// ---- buffers ----

GLBufferStore::GLBufferStore(GLSharedRef shared, const D3DBufferDesc& desc)
    : mShared(std::move(shared)), mDesc(desc), mBytes(desc.Size, 0) {}

HRESULT GLBufferStore::GetDesc(D3DBufferDesc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return S_OK;
}

GLBufferStore::~GLBufferStore() {
    if (mName && mShared->MakeCurrent()) glDeleteBuffers(1, &mName);
}

HRESULT GLBufferStore::Lock(uint32_t offset, uint32_t size, void** data, uint32_t) {
    if (!data || mLocked || offset > mBytes.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<uint32_t>(mBytes.size()) - offset;
    if (size > mBytes.size() - offset) return D3DERR_INVALIDCALL;
    mLocked = true;
    if (mDirtyBegin == mDirtyEnd) mDirtyBegin = offset, mDirtyEnd = offset + size;
    mDirtyBegin = std::min(mDirtyBegin, offset);
    mDirtyEnd = std::max(mDirtyEnd, offset + size);
    *data = mBytes.data() + offset;
    return S_OK;
}

HRESULT GLBufferStore::Unlock() {
    if (!mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    return S_OK;
}

uint32_t GLBufferStore::Bind(uint32_t target) {
    if (!mName) {
        glGenBuffers(1, &mName);
        glBindBuffer(target, mName);
        glBufferData(target, static_cast<GLsizeiptr>(mBytes.size()), mBytes.data(), GL_DYNAMIC_DRAW);
        mDirtyBegin = mDirtyEnd = 0;
        return mName;
    }
    glBindBuffer(target, mName);
    if (mDirtyEnd > mDirtyBegin) {
        glBufferSubData(target, mDirtyBegin, mDirtyEnd - mDirtyBegin, mBytes.data() + mDirtyBegin);
        mDirtyBegin = mDirtyEnd = 0;
    }
    return mName;
}

GLVertexBuffer::GLVertexBuffer(GLSharedRef shared, uint32_t length, uint32_t usage, uint32_t fvf,
                               uint32_t pool)
    : D3DVertexBuffer(static_cast<int>(length)), mPoolEntry(shared, this, pool),
      mStore(shared, D3DBufferDesc{0, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf}) {}

GLIndexBuffer::GLIndexBuffer(GLSharedRef shared, uint32_t length, uint32_t usage, uint32_t format,
                             uint32_t pool)
    : D3DIndexBuffer(static_cast<int>(length)), mPoolEntry(shared, this, pool),
      mStore(shared, D3DBufferDesc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length, 0}) {}

uint64_t GLVertexShader::NextId() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

bool ReadShaderText(const uint32_t* tokens, std::string& text, size_t limit) {
    if (!tokens || tokens[0] != D3DShaderTextTag) return false;
    const char* s = reinterpret_cast<const char*>(tokens + 1);
    const size_t length = strnlen(s, limit);
    if (length == limit) return false;
    text.assign(s, length);
    return true;
}

} // namespace Sorvan::Platform
