#pragma once
// The reference-counted objects of a 3-D device: surfaces, textures, buffers and shaders. A backend (the
// OpenGL one, the tests' recording fake) derives from them; the framework only calls these operations.
#include "platform/d3d/D3DTypes.h"
#include "platform/ddraw/DDrawTypes.h"

#include <atomic>
#include <cstdint>

namespace Sorvan {

class SurfaceDC;

// Results of the device calls, as the 3-D code checks them.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The kinds of device resource, numbered as the device numbers them.
enum D3DResourceType : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// Goes away with its last Release.
class D3DUnknown {
public:
    D3DUnknown() = default;
    D3DUnknown(const D3DUnknown&) = delete;
    D3DUnknown& operator=(const D3DUnknown&) = delete;

    uint32_t AddRef() { return ++mRefs; }
    // The count left; at zero the object is deleted.
    uint32_t Release();
    uint32_t RefCount() const { return mRefs; }

protected:
    virtual ~D3DUnknown() = default;

private:
    std::atomic<uint32_t> mRefs{1};
};

// A surface, texture, volume or buffer owned by a device. Width and height are those of level 0 (a buffer's
// width is its length in bytes).
class D3DResource : public D3DUnknown {
public:
    D3DResource(D3DResourceType type, int width, int height) : mType(type), mWidth(width), mHeight(height) {}

    D3DResourceType GetType() const { return mType; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    D3DResourceType mType;
    int mWidth, mHeight;
};

// A 2-D block of pixels: a plain surface, a render target, a depth buffer, or one level of a texture.
class D3DSurface : public D3DResource {
public:
    D3DSurface(int width, int height) : D3DResource(D3DRTYPE_SURFACE, width, height) {}

    virtual HRESULT GetDesc(D3DSurfaceDesc* desc) = 0;
    // Null rect: the whole surface. Refused (INVALIDCALL) for surfaces that cannot be locked, as render
    // targets made not lockable and levels of render-target textures.
    virtual HRESULT LockRect(D3DLockedRect* locked, const WinRect* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect() = 0;
    // The texture whose level this surface is, with a reference added; E_NOINTERFACE for a surface of its
    // own.
    virtual HRESULT GetContainer(D3DResource** container) = 0;

    // A text context over the locked surface (16- or 32-bit formats only); the surface stays locked until
    // ReleaseDC. Backends need not implement them: they lock through LockRect.
    virtual HRESULT GetDC(SurfaceDC** dc);
    virtual HRESULT ReleaseDC(SurfaceDC* dc);

private:
    SurfaceDC* mDC = nullptr;
};

// What every texture has.
class D3DBaseTexture : public D3DResource {
public:
    using D3DResource::D3DResource;
    virtual uint32_t GetLevelCount() = 0;
    // Managed textures: copies what changed to the device now rather than at first use.
    virtual void PreLoad() {}
};

class D3DTexture : public D3DBaseTexture {
public:
    D3DTexture(int width, int height) : D3DBaseTexture(D3DRTYPE_TEXTURE, width, height) {}

    virtual HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) = 0;
    // The level's surface with a reference added.
    virtual HRESULT GetSurfaceLevel(uint32_t level, D3DSurface** surface) = 0;
    // Render-target textures cannot be locked (INVALIDCALL).
    virtual HRESULT LockRect(uint32_t level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t level) = 0;
    // Null: the whole texture.
    virtual HRESULT AddDirtyRect(const WinRect* rect) = 0;
};

class D3DCubeTexture : public D3DBaseTexture {
public:
    explicit D3DCubeTexture(int edge) : D3DBaseTexture(D3DRTYPE_CUBETEXTURE, edge, edge) {}

    virtual HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) = 0;
    virtual HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, D3DSurface** surface) = 0;
    virtual HRESULT LockRect(uint32_t face, uint32_t level, D3DLockedRect* locked, const WinRect* rect,
                             uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t face, uint32_t level) = 0;
    virtual HRESULT AddDirtyRect(uint32_t face, const WinRect* rect) = 0;
};

class D3DVolumeTexture : public D3DBaseTexture {
public:
    D3DVolumeTexture(int width, int height, int depth)
        : D3DBaseTexture(D3DRTYPE_VOLUMETEXTURE, width, height), mDepth(depth) {}
    int Depth() const { return mDepth; }

    virtual HRESULT GetLevelDesc(uint32_t level, D3DVolumeDesc* desc) = 0;
    // Null box: the whole volume.
    virtual HRESULT LockBox(uint32_t level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) = 0;
    virtual HRESULT UnlockBox(uint32_t level) = 0;
    virtual HRESULT AddDirtyBox(const D3DBox* box) = 0;

private:
    int mDepth;
};

class D3DVertexBuffer : public D3DResource {
public:
    explicit D3DVertexBuffer(int length) : D3DResource(D3DRTYPE_VERTEXBUFFER, length, 1) {}
    virtual HRESULT GetDesc(D3DBufferDesc* desc) = 0;
    // Size 0 with offset 0 locks the whole buffer. DISCARD hands out a fresh buffer; NOOVERWRITE promises
    // not to touch what the device may still draw.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class D3DIndexBuffer : public D3DResource {
public:
    explicit D3DIndexBuffer(int length) : D3DResource(D3DRTYPE_INDEXBUFFER, length, 1) {}
    virtual HRESULT GetDesc(D3DBufferDesc* desc) = 0;
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

// Shaders carry nothing the framework reads; they are made and bound through the device.
class D3DVertexShader : public D3DUnknown {};
class D3DPixelShader : public D3DUnknown {};

// The 4-byte tag ("GLSL") that starts shader text handed to CreateVertexShader/CreatePixelShader in place of
// bytecode; the text follows, ended by a zero byte.
constexpr uint32_t D3DShaderTextTag = 0x4C534C47u;

} // namespace Sorvan
