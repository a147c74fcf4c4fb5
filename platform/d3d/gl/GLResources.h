#pragma once
#include "platform/d3d/D3DResource.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLFormats.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Sorvan::Platform {

// What a device's objects share with it: the context to delete their GL names in, and the set of
// default-pool objects alive, which decides whether Reset may run. Objects can outlive their device;
// they then free only their memory.
struct GLShared {
    GLContext* context = nullptr;
    bool gles = true;
    bool alive = true;
    std::set<D3DUnknown*> defaultPool;

    bool MakeCurrent() const { return alive && context && context->MakeCurrent(); }
};
using GLSharedRef = std::shared_ptr<GLShared>;

// Keeps `object` in the shared default-pool set for its lifetime when it lives in the default pool.
class GLPoolEntry {
public:
    GLPoolEntry(GLSharedRef shared, D3DUnknown* object, uint32_t pool);
    ~GLPoolEntry();
    GLPoolEntry(const GLPoolEntry&) = delete;
    GLPoolEntry& operator=(const GLPoolEntry&) = delete;
    const GLSharedRef& Shared() const { return mShared; }

private:
    GLSharedRef mShared;
    D3DUnknown* mObject;
    bool mListed;
};

// The pixels of one level (or cube face) of a texture held as Direct3D lays them out, with the GL name
// they are copied to. Render-target textures have no system copy: GL draws them and they cannot be locked.
class GLTextureStore {
public:
    GLTextureStore(GLSharedRef shared, uint32_t target, uint32_t format, uint32_t usage, uint32_t pool,
                   int width, int height, int depth, int levels, int faces);
    ~GLTextureStore();
    bool Valid() const { return mName != 0; }
    uint32_t Name() const { return mName; }
    uint32_t Target() const { return mTarget; }
    uint32_t Format() const { return mFormat; }
    uint32_t Usage() const { return mUsage; }
    uint32_t Pool() const { return mPool; }
    int Levels() const { return mLevels; }
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    int LevelDepth(int level) const;
    bool IsRenderTarget() const { return (mUsage & 0x1) != 0; }
    size_t Bytes() const;

    HRESULT Lock(int face, int level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags);
    HRESULT Unlock(int face, int level);
    HRESULT LockBox(int level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags);
    HRESULT UnlockBox(int level);
    // Uploads the whole of every level (AddDirtyRect, UpdateTexture).
    void UploadAll();
    // Copies a system-memory store of the same kind and format into this one, as UpdateTexture does:
    // this store's top level takes the source level of the same size, and each level below it the next.
    // A render-target destination receives the pixels in GL's channel order. False when the shapes do
    // not fit.
    bool CopyFrom(const GLTextureStore& source);
    void FillDesc(int level, D3DSurfaceDesc* desc) const;
    // The one surface object of a level, made on first use and kept while someone holds it, so that
    // asking twice gives the same surface, as on Direct3D.
    D3DSurface* LevelSurface(D3DBaseTexture* container, int face, int level);
    void ForgetSurface(int face, int level);

private:
    struct Level {
        std::vector<uint8_t> bits;
        int pitch = 0, slicePitch = 0;
        bool locked = false;
        WinRect lockRect;
        D3DBox lockBox;
        bool readOnly = false;
    };
    Level* Find(int face, int level);
    void Upload(int face, int level, int x, int y, int z, int w, int h, int d);

    GLSharedRef mShared;
    uint32_t mTarget, mFormat, mUsage, mPool;
    int mWidth, mHeight, mDepth, mLevels, mFaces;
    uint32_t mName = 0;
    const GLFormat* mGLFormat;
    std::vector<Level> mStore; // face-major
    std::vector<D3DSurface*> mSurfaces;
};

class GLTexture;

// A surface: system memory, a render target (a framebuffer texture), a depth buffer, or a level of a
// texture.
class GLSurface : public D3DSurface {
public:
    enum Kind { SystemMemory, RenderTarget, DepthStencil, TextureLevel };

    // A plain surface in system memory, a render target or a depth buffer.
    GLSurface(GLSharedRef shared, Kind kind, int width, int height, uint32_t format, uint32_t pool,
              bool lockable);
    // Level `level` (face `face` of a cube) of a texture; holds a reference to it.
    GLSurface(D3DBaseTexture* container, GLTextureStore* store, int face, int level);

    HRESULT GetDesc(D3DSurfaceDesc* desc) override;
    HRESULT LockRect(D3DLockedRect* locked, const WinRect* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetContainer(D3DResource** container) override;

    Kind GetKind() const { return mKind; }
    uint32_t Format() const { return mFormat; }
    bool Valid() const;
    // The GL texture (colour) or renderbuffer (depth) and level to attach to a framebuffer; 0 for memory.
    uint32_t GLName() const;
    int GLLevel() const { return mLevel; }
    int GLFace() const { return mFace; }
    bool IsColourTarget() const;
    // System memory: the pixels.
    uint8_t* Bits() { return mBits.data(); }
    int Pitch() const { return mPitch; }
    bool HasStencil() const { return mFormat == D3DFMT_D24S8; }

protected:
    ~GLSurface() override;

private:
    GLSharedRef mShared;
    std::unique_ptr<GLPoolEntry> mPoolEntry;
    Kind mKind;
    uint32_t mFormat, mPool;
    bool mLockable;
    uint32_t mName = 0; // texture for render targets, renderbuffer for depth
    std::vector<uint8_t> mBits;
    int mPitch = 0;
    bool mLocked = false;
    bool mReadOnlyLock = false;
    WinRect mLockRect;
    D3DBaseTexture* mContainer = nullptr;
    GLTextureStore* mStore = nullptr;
    int mFace = 0, mLevel = 0;
};

class GLTexture : public D3DTexture {
public:
    GLTexture(GLSharedRef shared, int width, int height, int levels, uint32_t usage, uint32_t format,
              uint32_t pool);
    GLTextureStore& Store() { return mStore; }

    uint32_t GetLevelCount() override { return static_cast<uint32_t>(mStore.Levels()); }
    HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) override;
    HRESULT GetSurfaceLevel(uint32_t level, D3DSurface** surface) override;
    HRESULT LockRect(uint32_t level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;
    HRESULT AddDirtyRect(const WinRect* rect) override;

protected:
    ~GLTexture() override = default;

private:
    GLPoolEntry mPoolEntry;
    GLTextureStore mStore;
};

class GLCubeTexture : public D3DCubeTexture {
public:
    GLCubeTexture(GLSharedRef shared, int edge, int levels, uint32_t usage, uint32_t format, uint32_t pool);
    GLTextureStore& Store() { return mStore; }

    uint32_t GetLevelCount() override { return static_cast<uint32_t>(mStore.Levels()); }
    HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) override;
    HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, D3DSurface** surface) override;
    HRESULT LockRect(uint32_t face, uint32_t level, D3DLockedRect* locked, const WinRect* rect,
                     uint32_t flags) override;
    HRESULT UnlockRect(uint32_t face, uint32_t level) override;
    HRESULT AddDirtyRect(uint32_t face, const WinRect* rect) override;

protected:
    ~GLCubeTexture() override = default;

private:
    GLPoolEntry mPoolEntry;
    GLTextureStore mStore;
};

class GLVolumeTexture : public D3DVolumeTexture {
public:
    GLVolumeTexture(GLSharedRef shared, int width, int height, int depth, int levels, uint32_t usage,
                    uint32_t format, uint32_t pool);
    GLTextureStore& Store() { return mStore; }

    uint32_t GetLevelCount() override { return static_cast<uint32_t>(mStore.Levels()); }
    HRESULT GetLevelDesc(uint32_t level, D3DVolumeDesc* desc) override;
    HRESULT LockBox(uint32_t level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) override;
    HRESULT UnlockBox(uint32_t level) override;
    HRESULT AddDirtyBox(const D3DBox* box) override;

protected:
    ~GLVolumeTexture() override = default;

private:
    GLPoolEntry mPoolEntry;
    GLTextureStore mStore;
};

// Writes a `width` x `height` block of Direct3D's bytes of `d3dFormat` into a texture that GL draws in
// its own channel order (a render target), at (x, y) of `level` of `glTarget`.
void UploadToTargetTexture(uint32_t glTarget, uint32_t name, int level, int x, int y, int width, int height,
                           uint32_t d3dFormat, const uint8_t* bits, int pitch);

// The store behind any of the three texture kinds; null for someone else's object.
GLTextureStore* StoreOf(D3DBaseTexture* texture);

// Vertex and index data kept in memory and copied to a GL buffer before the draw that needs it.
class GLBufferStore {
public:
    GLBufferStore(GLSharedRef shared, const D3DBufferDesc& desc);
    ~GLBufferStore();
    HRESULT GetDesc(D3DBufferDesc* desc) const;
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT Unlock();
    // The GL buffer holding the current bytes.
    uint32_t Bind(uint32_t target);
    const uint8_t* Data() const { return mBytes.data(); }
    uint32_t Length() const { return static_cast<uint32_t>(mBytes.size()); }

private:
    GLSharedRef mShared;
    D3DBufferDesc mDesc;
    std::vector<uint8_t> mBytes;
    uint32_t mName = 0;
    uint32_t mDirtyBegin = 0, mDirtyEnd = 0;
    bool mLocked = false;
};

class GLVertexBuffer : public D3DVertexBuffer {
public:
    GLVertexBuffer(GLSharedRef shared, uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool);
    HRESULT GetDesc(D3DBufferDesc* desc) override { return mStore.GetDesc(desc); }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        return mStore.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return mStore.Unlock(); }
    GLBufferStore& Store() { return mStore; }

protected:
    ~GLVertexBuffer() override = default;

private:
    GLPoolEntry mPoolEntry;
    GLBufferStore mStore;
};

class GLIndexBuffer : public D3DIndexBuffer {
public:
    GLIndexBuffer(GLSharedRef shared, uint32_t length, uint32_t usage, uint32_t format, uint32_t pool);
    HRESULT GetDesc(D3DBufferDesc* desc) override { return mStore.GetDesc(desc); }
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        return mStore.Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override { return mStore.Unlock(); }
    GLBufferStore& Store() { return mStore; }
    bool Is32Bit() const {
        D3DBufferDesc desc;
        mStore.GetDesc(&desc);
        return desc.Format == D3DFMT_INDEX32;
    }

protected:
    ~GLIndexBuffer() override = default;

private:
    GLPoolEntry mPoolEntry;
    GLBufferStore mStore;
};

// Shader text handed in after the "GLSL" tag; the device compiles it with the stage it pairs with.
class GLVertexShader : public D3DVertexShader {
public:
    explicit GLVertexShader(std::string text) : mText(std::move(text)), mId(NextId()) {}
    const std::string& Text() const { return mText; }
    uint64_t Id() const { return mId; }
    static uint64_t NextId();

private:
    std::string mText;
    uint64_t mId;
};

class GLPixelShader : public D3DPixelShader {
public:
    explicit GLPixelShader(std::string text) : mText(std::move(text)), mId(GLVertexShader::NextId()) {}
    const std::string& Text() const { return mText; }
    uint64_t Id() const { return mId; }

private:
    std::string mText;
    uint64_t mId;
};

// Reads shader text after the tag; false for bytecode or text without its ending zero within `limit`
// bytes.
bool ReadShaderText(const uint32_t* tokens, std::string& text, size_t limit = 1 << 20);

} // namespace Sorvan::Platform
