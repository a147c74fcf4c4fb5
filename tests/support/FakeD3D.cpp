#include "tests/support/FakeD3D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace Sorvan::Test {

namespace {

FakeD3D* gActiveFake = nullptr;

D3DSystem9* FakeCreate9(uint32_t sdk) {
    if (!gActiveFake) return nullptr;
    gActiveFake->Log("Direct3DCreate9 " + std::to_string(sdk));
    if (gActiveFake->refusedSdkVersions.count(sdk)) return nullptr;
    return new FakeD3DSystem9(gActiveFake);
}

D3DSystem8* FakeCreate8(uint32_t sdk) {
    if (!gActiveFake) return nullptr;
    gActiveFake->Log("Direct3DCreate8 " + std::to_string(sdk));
    if (gActiveFake->refusedSdkVersions.count(sdk)) return nullptr;
    return new FakeD3DSystem8(gActiveFake);
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
}

std::string Rect(const WinRect* r) {
    if (!r) return "null";
    char b[64];
    std::snprintf(b, sizeof b, "(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
    return b;
}

std::string Float(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", f);
    return b;
}

// A colour of Clear or ColorFill in the surface's own layout.
uint32_t PackColor(uint32_t argb, uint32_t format) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case D3DFMT_R5G6B5:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case D3DFMT_A4R4G4B4:
        return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    default:
        return argb;
    }
}

FakeSurface* AsFake(D3DSurface* s) {
    return static_cast<FakeSurface*>(s);
}

} // namespace

// ---- FakeD3D -------------------------------------------------------------------------------------------

FakeD3D::FakeD3D(CallLog& callLog) : log(callLog) {
    gActiveFake = this;
}

FakeD3D::~FakeD3D() {
    if (mInstalled9) RegisterD3D9Module(nullptr);
    if (mInstalled8) RegisterD3D8Module(nullptr);
    if (gActiveFake == this) gActiveFake = nullptr;
}

void FakeD3D::InstallModules(bool offer9, bool offer8) {
    if (offer9) RegisterD3D9Module(&FakeCreate9);
    if (offer8) RegisterD3D8Module(&FakeCreate8);
    mInstalled9 = offer9;
    mInstalled8 = offer8;
}

D3DCaps FakeD3D::DefaultCaps() {
    D3DCaps c;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                    D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_ALPHAPALETTE;
    c.MaxTextureWidth = c.MaxTextureHeight = 2048;
    c.MaxVolumeExtent = 256;
    c.MaxTextureAspectRatio = 2048;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 4;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 16;
    c.VertexShaderVersion = D3DVertexShaderVersion(2, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPixelShaderVersion(2, 0);
    c.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.NumSimultaneousRTs = 1;
    return c;
}

D3DAdapterIdentifier FakeD3D::DefaultIdentifier() {
    D3DAdapterIdentifier id;
    std::snprintf(id.Driver, sizeof id.Driver, "%s", "fakedrv.so");
    std::snprintf(id.Description, sizeof id.Description, "%s", "Fake Adapter");
    id.VendorId = 0x10DE;
    id.DeviceId = 0x1234;
    id.SubSysId = 0x5678;
    id.Revision = 0xA1;
    id.DriverVersionHighPart = (6u << 16) | 14u;
    id.DriverVersionLowPart = (10u << 16) | 9147u;
    return id;
}

void FakeD3D::FailCall(const std::string& call, HRESULT result, int skip, int times) {
    mFailures[call].push_back(Failure{result, skip, times});
}

HRESULT FakeD3D::Injected(const std::string& call) {
    auto it = mFailures.find(call);
    if (it == mFailures.end()) return S_OK;
    for (Failure& f : it->second) {
        if (f.times == 0) continue;
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.times > 0) --f.times;
        return f.result;
    }
    return S_OK;
}

void FakeD3D::Log(const std::string& line) {
    if (logging) log.Add(line);
}

std::string FakeD3D::NewName(const std::string& kind) {
    return kind + std::to_string(++mCounters[kind]);
}

void FakeD3D::Track(D3DUnknown* object, uint32_t pool, const std::string& name) {
    mLive[object] = Live{pool, name};
}

void FakeD3D::Untrack(D3DUnknown* object) {
    mLive.erase(object);
}

int FakeD3D::LiveCount(uint32_t pool) const {
    int n = 0;
    for (const auto& [object, live] : mLive)
        n += live.pool == pool;
    return n;
}

FakeSurface* FakeD3D::FindSurface(const std::string& name) const {
    for (const auto& [object, live] : mLive)
        if (live.name == name) return dynamic_cast<FakeSurface*>(object);
    return nullptr;
}

std::string FakeD3D::NameOf(D3DUnknown* object) const {
    if (!object) return "null";
    auto it = mLive.find(object);
    if (it != mLive.end()) return it->second.name;
    if (auto* s = dynamic_cast<FakeSurface*>(object)) return s->mName;
    if (auto* v = dynamic_cast<FakeVertexShader*>(object)) return v->mName;
    if (auto* p = dynamic_cast<FakePixelShader*>(object)) return p->mName;
    return "?";
}

// ---- Surfaces and textures -----------------------------------------------------------------------------

FakeSurface::FakeSurface(FakeD3D* fake, std::string name, int width, int height, uint32_t format,
                         uint32_t pool, uint32_t usage, bool lockable, D3DResource* container)
    : D3DSurface(width, height), mFake(fake), mName(std::move(name)), mFormat(format), mPool(pool),
      mUsage(usage), mLockable(lockable), mContainer(container) {
    mBytes = std::max(1, D3DFormatBytes(format));
    mPixels.assign(static_cast<size_t>(width) * height * mBytes, 0);
    if (!container) mFake->Track(this, pool, mName);
}

FakeSurface::~FakeSurface() {
    if (!mContainer) mFake->Untrack(this);
}

HRESULT FakeSurface::GetDesc(D3DSurfaceDesc* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->Width = Width();
    desc->Height = Height();
    return S_OK;
}

HRESULT FakeSurface::LockRect(D3DLockedRect* locked, const WinRect* rect, uint32_t flags) {
    mFake->Log("LockRect " + mName + " " + Rect(rect) + " " + Hex(flags));
    if (HRESULT hr = mFake->Injected("LockRect")) return hr;
    if (!locked || mLocked || !mLockable) return D3DERR_INVALIDCALL;
    int x = rect ? rect->left : 0, y = rect ? rect->top : 0;
    if (rect && (rect->left < 0 || rect->top < 0 || rect->right > Width() || rect->bottom > Height() ||
                 rect->left >= rect->right || rect->top >= rect->bottom))
        return D3DERR_INVALIDCALL;
    mLocked = true;
    locked->Pitch = Pitch();
    locked->pBits = mPixels.data() + static_cast<size_t>(y) * Pitch() + static_cast<size_t>(x) * mBytes;
    return S_OK;
}

HRESULT FakeSurface::UnlockRect() {
    mFake->Log("UnlockRect " + mName);
    if (!mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    return S_OK;
}

HRESULT FakeSurface::GetContainer(D3DResource** container) {
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    if (!mContainer) return E_NOINTERFACE;
    mContainer->AddRef();
    *container = mContainer;
    return S_OK;
}

uint32_t FakeSurface::Pixel(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, mPixels.data() + static_cast<size_t>(y) * Pitch() + static_cast<size_t>(x) * mBytes,
                mBytes);
    return v;
}

void FakeSurface::SetPixel(int x, int y, uint32_t value) {
    std::memcpy(mPixels.data() + static_cast<size_t>(y) * Pitch() + static_cast<size_t>(x) * mBytes, &value,
                mBytes);
}

namespace {
int LevelSize(int size, uint32_t level) {
    return std::max(1, size >> level);
}
uint32_t LevelCount(uint32_t levels, int w, int h) {
    if (levels) return levels;
    uint32_t n = 1;
    while ((w >> n) > 0 || (h >> n) > 0)
        ++n;
    return n;
}
} // namespace

FakeTexture::FakeTexture(FakeD3D* fake, std::string name, int width, int height, uint32_t levels,
                         uint32_t usage, uint32_t format, uint32_t pool)
    : D3DTexture(width, height), mFake(fake), mName(std::move(name)), mFormat(format), mPool(pool),
      mUsage(usage) {
    uint32_t n = LevelCount(levels, width, height);
    for (uint32_t l = 0; l < n; ++l)
        mLevels.push_back(new FakeSurface(fake, mName + "." + std::to_string(l), LevelSize(width, l),
                                          LevelSize(height, l), format, pool, usage,
                                          !(usage & D3DUSAGE_RENDERTARGET), this));
    fake->Track(this, pool, mName);
}

FakeTexture::~FakeTexture() {
    for (FakeSurface* s : mLevels) {
        s->mContainer = nullptr; // a level somebody still holds outlives the texture as a plain surface
        s->Release();
    }
    mFake->Untrack(this);
}

HRESULT FakeTexture::GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) {
    if (level >= mLevels.size()) return D3DERR_INVALIDCALL;
    return mLevels[level]->GetDesc(desc);
}

HRESULT FakeTexture::GetSurfaceLevel(uint32_t level, D3DSurface** surface) {
    if (!surface || level >= mLevels.size()) return D3DERR_INVALIDCALL;
    mLevels[level]->AddRef();
    *surface = mLevels[level];
    return S_OK;
}

HRESULT FakeTexture::LockRect(uint32_t level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags) {
    if (level >= mLevels.size()) return D3DERR_INVALIDCALL;
    return mLevels[level]->LockRect(locked, rect, flags);
}

HRESULT FakeTexture::UnlockRect(uint32_t level) {
    if (level >= mLevels.size()) return D3DERR_INVALIDCALL;
    return mLevels[level]->UnlockRect();
}

HRESULT FakeTexture::AddDirtyRect(const WinRect* rect) {
    mFake->Log("AddDirtyRect " + mName + " " + Rect(rect));
    return S_OK;
}

FakeCubeTexture::FakeCubeTexture(FakeD3D* fake, std::string name, int edge, uint32_t levels, uint32_t usage,
                                 uint32_t format, uint32_t pool)
    : D3DCubeTexture(edge), mFake(fake), mName(std::move(name)), mFormat(format), mPool(pool), mUsage(usage) {
    mLevelCount = LevelCount(levels, edge, edge);
    for (int face = 0; face < 6; ++face)
        for (uint32_t l = 0; l < mLevelCount; ++l)
            mFaces.push_back(new FakeSurface(
                fake, mName + ".f" + std::to_string(face) + "." + std::to_string(l), LevelSize(edge, l),
                LevelSize(edge, l), format, pool, usage, !(usage & D3DUSAGE_RENDERTARGET), this));
    fake->Track(this, pool, mName);
}

FakeCubeTexture::~FakeCubeTexture() {
    for (FakeSurface* s : mFaces) {
        s->mContainer = nullptr;
        s->Release();
    }
    mFake->Untrack(this);
}

HRESULT FakeCubeTexture::GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) {
    if (level >= mLevelCount) return D3DERR_INVALIDCALL;
    return mFaces[level]->GetDesc(desc);
}

HRESULT FakeCubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, D3DSurface** surface) {
    if (!surface || face >= 6 || level >= mLevelCount) return D3DERR_INVALIDCALL;
    FakeSurface* s = mFaces[face * mLevelCount + level];
    s->AddRef();
    *surface = s;
    return S_OK;
}

HRESULT FakeCubeTexture::LockRect(uint32_t face, uint32_t level, D3DLockedRect* locked, const WinRect* rect,
                                  uint32_t flags) {
    if (face >= 6 || level >= mLevelCount) return D3DERR_INVALIDCALL;
    return mFaces[face * mLevelCount + level]->LockRect(locked, rect, flags);
}

HRESULT FakeCubeTexture::UnlockRect(uint32_t face, uint32_t level) {
    if (face >= 6 || level >= mLevelCount) return D3DERR_INVALIDCALL;
    return mFaces[face * mLevelCount + level]->UnlockRect();
}

HRESULT FakeCubeTexture::AddDirtyRect(uint32_t face, const WinRect* rect) {
    mFake->Log("AddDirtyRect " + mName + " face " + std::to_string(face) + " " + Rect(rect));
    return S_OK;
}

FakeVolumeTexture::FakeVolumeTexture(FakeD3D* fake, std::string name, int width, int height, int depth,
                                     uint32_t usage, uint32_t format, uint32_t pool)
    : D3DVolumeTexture(width, height, depth), mFake(fake), mName(std::move(name)), mFormat(format),
      mPool(pool), mUsage(usage) {
    mBytes = std::max(1, D3DFormatBytes(format));
    mVoxels.assign(static_cast<size_t>(width) * height * depth * mBytes, 0);
    fake->Track(this, pool, mName);
}

FakeVolumeTexture::~FakeVolumeTexture() {
    mFake->Untrack(this);
}

HRESULT FakeVolumeTexture::GetLevelDesc(uint32_t level, D3DVolumeDesc* desc) {
    if (level != 0 || !desc) return D3DERR_INVALIDCALL;
    desc->Format = mFormat;
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->Width = Width();
    desc->Height = Height();
    desc->Depth = Depth();
    return S_OK;
}

HRESULT FakeVolumeTexture::LockBox(uint32_t level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) {
    mFake->Log("LockBox " + mName + " " + Hex(flags));
    if (HRESULT hr = mFake->Injected("LockBox")) return hr;
    if (level != 0 || !locked || box) return D3DERR_INVALIDCALL;
    locked->RowPitch = Width() * mBytes;
    locked->SlicePitch = Width() * Height() * mBytes;
    locked->pBits = mVoxels.data();
    return S_OK;
}

HRESULT FakeVolumeTexture::UnlockBox(uint32_t level) {
    mFake->Log("UnlockBox " + mName);
    return level == 0 ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeVolumeTexture::AddDirtyBox(const D3DBox*) {
    return S_OK;
}

// ---- Buffers ---------------------------------------------------------------------------------------------

template <class Interface>
FakeBuffer<Interface>::FakeBuffer(FakeD3D* fake, std::string name, uint32_t length, uint32_t usage,
                                  uint32_t format, uint32_t pool)
    : Interface(static_cast<int>(length)), mFake(fake), mName(std::move(name)), mUsage(usage),
      mFormat(format), mPool(pool), mBytes(length) {
    fake->Track(this, pool, mName);
}

template <class Interface> FakeBuffer<Interface>::~FakeBuffer() {
    mFake->Untrack(this);
    if constexpr (std::is_same_v<Interface, D3DVertexBuffer>) {
        // A device's stream does not hold its buffer: forget it here.
        FakeDeviceCore* devices[2] = {mFake->device9, mFake->device8};
        for (FakeDeviceCore* device : devices)
            if (device && device->mStream == this) device->mStream = nullptr;
    }
}

template <class Interface> HRESULT FakeBuffer<Interface>::GetDesc(D3DBufferDesc* desc) {
    if constexpr (std::is_same_v<Interface, D3DVertexBuffer>) {
        desc->Type = D3DRTYPE_VERTEXBUFFER;
        desc->FVF = mFormat;
    } else {
        desc->Format = mFormat;
        desc->Type = D3DRTYPE_INDEXBUFFER;
    }
    desc->Usage = mUsage;
    desc->Pool = mPool;
    desc->Size = static_cast<uint32_t>(mBytes.size());
    return S_OK;
}

template <class Interface>
HRESULT FakeBuffer<Interface>::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    mFake->Log("Lock " + mName + " " + std::to_string(offset) + " " + std::to_string(size) + " " +
               Hex(flags));
    if (HRESULT hr = mFake->Injected("Lock")) return hr;
    if (!data || offset > mBytes.size() || (size && offset + size > mBytes.size())) return D3DERR_INVALIDCALL;
    *data = mBytes.data() + offset;
    return S_OK;
}

template <class Interface> HRESULT FakeBuffer<Interface>::Unlock() {
    mFake->Log("Unlock " + mName);
    return S_OK;
}

template class FakeBuffer<D3DVertexBuffer>;
template class FakeBuffer<D3DIndexBuffer>;

// ---- The shared device core
// --------------------------------------------------------------------------------

FakeDeviceCore::FakeDeviceCore(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior,
                               const FakeDeviceRules& rules)
    : mFake(fake), mParameters(parameters), mBehavior(behavior), mRules(rules) {
    MakeBackBuffers();
    if (rules.keepsPalettes)
        for (auto& p : mPalettes)
            p.resize(256);
}

FakeDeviceCore::~FakeDeviceCore() {
    ReleaseBackBuffers();
}

namespace {

uint32_t VertexCount(uint32_t type, uint32_t count) {
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2 * count;
    case D3DPT_LINESTRIP:
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    default:
        return 0;
    }
}

} // namespace

void FakeDeviceCore::KeepVertices(uint32_t type, uint32_t count, const uint8_t* first, uint32_t stride,
                                  size_t available) {
    if (!mFake->logging || !first || stride == 0) return;
    const size_t bytes = std::min(available, static_cast<size_t>(VertexCount(type, count)) * stride);
    mFake->draws.push_back(FakeD3D::Draw{type, count, stride, std::vector<uint8_t>(first, first + bytes)});
}

void FakeDeviceCore::SetStreamCore(D3DVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    mStream = buffer;
    mStreamOffset = offset;
    mStreamStride = stride;
}

void FakeDeviceCore::MakeBackBuffers() {
    int w = static_cast<int>(mParameters.BackBufferWidth), h = static_cast<int>(mParameters.BackBufferHeight);
    mBackBuffer = new FakeSurface(mFake, "backbuffer", w, h, mParameters.BackBufferFormat, D3DPOOL_DEFAULT,
                                  D3DUSAGE_RENDERTARGET, false, nullptr);
    mBackBuffer->AddRef();
    mRenderTarget = mBackBuffer;
    if (mParameters.EnableAutoDepthStencil) {
        mAutoDepth = new FakeSurface(mFake, "autodepth", w, h, mParameters.AutoDepthStencilFormat,
                                     D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false, nullptr);
        mAutoDepth->AddRef();
        mDepthStencil = mAutoDepth;
    }
}

void FakeDeviceCore::ReleaseBackBuffers() {
    for (FakeSurface** s : {&mRenderTarget, &mDepthStencil, &mBackBuffer, &mAutoDepth}) {
        if (*s) (*s)->Release();
        *s = nullptr;
    }
}

HRESULT FakeDeviceCore::CreateTextureCore(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                                          uint32_t format, uint32_t pool, D3DTexture** out) {
    std::string name = mFake->NewName("tex");
    mFake->Log("CreateTexture " + std::to_string(w) + "x" + std::to_string(h) + " l" +
               std::to_string(levels) + " u" + Hex(usage) + " f" + std::to_string(format) + " p" +
               std::to_string(pool) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateTexture")) return hr;
    if (!out || !w || !h || !mFake->textureFormats.count(format)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (w > mFake->caps.MaxTextureWidth || h > mFake->caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    *out = new FakeTexture(mFake, name, w, h, levels, usage, format, pool);
    return S_OK;
}

HRESULT FakeDeviceCore::CreateSurfaceCore(const char* call, uint32_t w, uint32_t h, uint32_t format,
                                          uint32_t pool, uint32_t usage, bool lockable, D3DSurface** out) {
    std::string name = mFake->NewName("surf");
    mFake->Log(std::string(call) + " " + std::to_string(w) + "x" + std::to_string(h) + " f" +
               std::to_string(format) + " p" + std::to_string(pool) + (lockable ? " lockable" : "") + " -> " +
               name);
    if (HRESULT hr = mFake->Injected(call)) return hr;
    if (!out || !w || !h || D3DFormatBytes(format) == 0) return D3DERR_INVALIDCALL;
    *out = new FakeSurface(mFake, name, w, h, format, pool, usage, lockable, nullptr);
    return S_OK;
}

HRESULT FakeDeviceCore::GetBackBufferCore(uint32_t index, D3DSurface** surface) {
    mFake->Log("GetBackBuffer " + std::to_string(index));
    if (HRESULT hr = mFake->Injected("GetBackBuffer")) return hr;
    if (!surface || index != 0) return D3DERR_INVALIDCALL;
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return S_OK;
}

HRESULT FakeDeviceCore::GetDepthStencilCore(D3DSurface** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = mDepthStencil;
    if (!mDepthStencil) return D3DERR_NOTFOUND;
    mDepthStencil->AddRef();
    return S_OK;
}

HRESULT FakeDeviceCore::CopyCore(FakeSurface* src, const WinRect* sourceRect, FakeSurface* dst,
                                 const WinRect* destRect, bool stretch) {
    if (!src || !dst || src->mFormat != dst->mFormat) return D3DERR_INVALIDCALL;
    WinRect s = sourceRect ? *sourceRect : WinRect{0, 0, src->Width(), src->Height()};
    WinRect d = destRect ? *destRect : WinRect{0, 0, dst->Width(), dst->Height()};
    if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return D3DERR_INVALIDCALL;
    if (s.left < 0 || s.top < 0 || s.right > src->Width() || s.bottom > src->Height() || d.left < 0 ||
        d.top < 0 || d.right > dst->Width() || d.bottom > dst->Height())
        return D3DERR_INVALIDCALL;
    if (!stretch && (s.Width() != d.Width() || s.Height() != d.Height())) return D3DERR_INVALIDCALL;
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
            dst->SetPixel(
                d.left + x, d.top + y,
                src->Pixel(s.left + x * s.Width() / d.Width(), s.top + y * s.Height() / d.Height()));
    return S_OK;
}

// ---- The calls both faces share
// ------------------------------------------------------------------------------

namespace {
std::string MatrixText(const D3DMatrix* m) {
    if (!m) return "null";
    std::string s;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            s += (r || c ? "," : "") + Float(m->m[r][c]);
    return s;
}
std::string ColorText(const D3DColorValue& c) {
    return "(" + Float(c.r) + "," + Float(c.g) + "," + Float(c.b) + "," + Float(c.a) + ")";
}
std::string LightText(uint32_t index, const D3DLight* l) {
    return "SetLight " + std::to_string(index) + " type " + std::to_string(l->Type) + " d" +
           ColorText(l->Diffuse) + " s" + ColorText(l->Specular) + " a" + ColorText(l->Ambient) + " pos(" +
           Float(l->Position.x) + "," + Float(l->Position.y) + "," + Float(l->Position.z) + ") dir(" +
           Float(l->Direction.x) + "," + Float(l->Direction.y) + "," + Float(l->Direction.z) + ") range " +
           Float(l->Range) + " att(" + Float(l->Attenuation0) + "," + Float(l->Attenuation1) + "," +
           Float(l->Attenuation2) + ")";
}
std::string MaterialText(const D3DMaterial* m) {
    return "SetMaterial d" + ColorText(m->Diffuse) + " a" + ColorText(m->Ambient) + " s" +
           ColorText(m->Specular) + " e" + ColorText(m->Emissive) + " p" + Float(m->Power);
}
std::string ViewportText(const D3DViewport* v) {
    return "SetViewport " + std::to_string(v->X) + "," + std::to_string(v->Y) + "," +
           std::to_string(v->Width) + "," + std::to_string(v->Height) + " " + Float(v->MinZ) + "-" +
           Float(v->MaxZ);
}
std::string FloatsText(const float* f, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i)
        s += (i ? "," : "") + Float(f[i]);
    return s;
}
} // namespace

template <class Device> HRESULT FakeDevice<Device>::TestCooperativeLevel() {
    if (!mFake->presentResults.empty()) return mFake->presentResults.front();
    return mLost ? D3DERR_DEVICENOTRESET : S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::GetDeviceCaps(D3DCaps* caps) {
    mFake->Log("GetDeviceCaps");
    if (HRESULT hr = mFake->Injected("DeviceGetDeviceCaps")) return hr;
    *caps = mFake->caps;
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::Reset(D3DPresentParameters* parameters) {
    mFake->Log("Reset " + std::to_string(parameters ? parameters->BackBufferWidth : 0) + "x" +
               std::to_string(parameters ? parameters->BackBufferHeight : 0));
    if (HRESULT hr = mFake->Injected("Reset")) return hr;
    if (!parameters) return D3DERR_INVALIDCALL;
    if (!mFake->presentResults.empty() && mFake->presentResults.front() == D3DERR_DEVICELOST)
        return D3DERR_DEVICELOST;
    // Direct3D refuses to reset while the caller holds default-pool objects or extra back-buffer references.
    if (mFake->LiveCount(D3DPOOL_DEFAULT) > (mAutoDepth ? 2 : 1)) return D3DERR_INVALIDCALL;
    for (FakeSurface* own : {mBackBuffer, mAutoDepth}) {
        if (!own) continue;
        uint32_t internal = 1 + (mRenderTarget == own) + (mDepthStencil == own);
        if (own->RefCount() > internal) return D3DERR_INVALIDCALL;
    }
    ReleaseBackBuffers();
    mParameters = *parameters;
    MakeBackBuffers();
    mRenderStates.clear();
    mInScene = false;
    mLost = false;
    return S_OK;
}

template <class Device>
HRESULT FakeDevice<Device>::Present(const WinRect* source, const WinRect* destination, Window*, const void*) {
    mFake->Log("Present " + Rect(source) + " " + Rect(destination));
    if (HRESULT hr = mFake->Injected("Present")) return hr;
    if (!mFake->presentResults.empty()) {
        HRESULT hr = mFake->presentResults.front();
        mFake->presentResults.pop_front();
        if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET) mLost = true;
        return hr;
    }
    if (mLost) return D3DERR_DEVICENOTRESET;
    ++mPresents;
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::BeginScene() {
    mFake->Log("BeginScene");
    if (HRESULT hr = mFake->Injected("BeginScene")) return hr;
    if (mInScene) return D3DERR_INVALIDCALL;
    mInScene = true;
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::EndScene() {
    mFake->Log("EndScene");
    if (HRESULT hr = mFake->Injected("EndScene")) return hr;
    if (!mInScene) return D3DERR_INVALIDCALL;
    mInScene = false;
    return S_OK;
}

template <class Device>
HRESULT FakeDevice<Device>::Clear(uint32_t count, const D3DRect* rects, uint32_t flags, uint32_t color,
                                  float z, uint32_t) {
    mFake->Log("Clear " + std::to_string(count) + " " + Hex(flags) + " " + Hex(color) + " " + Float(z));
    if (HRESULT hr = mFake->Injected("Clear")) return hr;
    if ((flags & D3DCLEAR_TARGET) && mRenderTarget) {
        FakeSurface* t = mRenderTarget;
        uint32_t packed = PackColor(color, t->mFormat);
        auto fill = [&](int x1, int y1, int x2, int y2) {
            for (int y = std::max(0, y1); y < std::min(t->Height(), y2); ++y)
                for (int x = std::max(0, x1); x < std::min(t->Width(), x2); ++x)
                    t->SetPixel(x, y, packed);
        };
        if (!count || !rects)
            fill(0, 0, t->Width(), t->Height());
        else
            for (uint32_t i = 0; i < count; ++i)
                fill(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::SetTransform(uint32_t state, const D3DMatrix* matrix) {
    mFake->Log("SetTransform " + std::to_string(state) + " " + MatrixText(matrix));
    return mFake->Injected("SetTransform");
}

template <class Device> HRESULT FakeDevice<Device>::SetViewport(const D3DViewport* viewport) {
    mFake->Log(ViewportText(viewport));
    return mFake->Injected("SetViewport");
}

template <class Device> HRESULT FakeDevice<Device>::SetMaterial(const D3DMaterial* material) {
    mFake->Log(MaterialText(material));
    return mFake->Injected("SetMaterial");
}

template <class Device> HRESULT FakeDevice<Device>::SetLight(uint32_t index, const D3DLight* light) {
    mFake->Log(LightText(index, light));
    return mFake->Injected("SetLight");
}

template <class Device> HRESULT FakeDevice<Device>::LightEnable(uint32_t index, bool enable) {
    mFake->Log("LightEnable " + std::to_string(index) + " " + std::to_string(enable));
    return mFake->Injected("LightEnable");
}

template <class Device> HRESULT FakeDevice<Device>::SetClipPlane(uint32_t index, const float* plane) {
    mFake->Log("SetClipPlane " + std::to_string(index) + " " + FloatsText(plane, 4));
    return mFake->Injected("SetClipPlane");
}

template <class Device> HRESULT FakeDevice<Device>::SetRenderState(uint32_t state, uint32_t value) {
    mFake->Log("SetRenderState " + std::to_string(state) + " " + std::to_string(value));
    if (HRESULT hr = mFake->Injected("SetRenderState")) return hr;
    if (state >= mRules.renderStates) return D3DERR_INVALIDCALL;
    mRenderStates[state] = value;
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::SetTexture(uint32_t stage, D3DBaseTexture* texture) {
    mFake->Log("SetTexture " + std::to_string(stage) + " " + mFake->NameOf(texture));
    if (HRESULT hr = mFake->Injected("SetTexture")) return hr;
    return stage < mRules.textureStages ? S_OK : D3DERR_INVALIDCALL;
}

template <class Device>
HRESULT FakeDevice<Device>::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    // The type is logged signed: a state the older device cannot map arrives as -1.
    mFake->Log("SetTextureStageState " + std::to_string(stage) + " " +
               std::to_string(static_cast<int>(type)) + " " + std::to_string(value));
    if (HRESULT hr = mFake->Injected("SetTextureStageState")) return hr;
    return stage < 8 && type < mRules.stageStateTypes ? S_OK : D3DERR_INVALIDCALL;
}

template <class Device> HRESULT FakeDevice<Device>::ValidateDevice(uint32_t* passes) {
    mFake->Log("ValidateDevice");
    if (passes) *passes = 1;
    return mFake->Injected("ValidateDevice");
}

template <class Device>
HRESULT FakeDevice<Device>::SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) {
    mFake->Log("SetPaletteEntries " + std::to_string(palette));
    if (!mRules.keepsPalettes) return S_OK;
    if (HRESULT hr = mFake->Injected("SetPaletteEntries")) return hr;
    if (palette >= 4 || !entries) return D3DERR_INVALIDCALL;
    mPalettes[palette].assign(entries, entries + 256);
    return S_OK;
}

template <class Device>
HRESULT FakeDevice<Device>::GetPaletteEntries(uint32_t palette, PaletteEntry* entries) {
    if (!mRules.keepsPalettes) return S_OK;
    if (palette >= 4 || !entries) return D3DERR_INVALIDCALL;
    std::copy(mPalettes[palette].begin(), mPalettes[palette].end(), entries);
    return S_OK;
}

template <class Device> HRESULT FakeDevice<Device>::SetCurrentTexturePalette(uint32_t palette) {
    mFake->Log("SetCurrentTexturePalette " + std::to_string(palette));
    return mFake->Injected("SetCurrentTexturePalette");
}

template <class Device>
HRESULT FakeDevice<Device>::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
    mFake->Log("DrawPrimitive " + std::to_string(type) + " " + std::to_string(startVertex) + " " +
               std::to_string(count));
    if (mStream) {
        const auto& bytes = static_cast<FakeVertexBuffer*>(mStream)->mBytes;
        const size_t at = mStreamOffset + static_cast<size_t>(startVertex) * mStreamStride;
        if (at <= bytes.size())
            KeepVertices(type, count, bytes.data() + at, mStreamStride, bytes.size() - at);
    }
    return mFake->Injected("DrawPrimitive");
}

template <class Device>
HRESULT FakeDevice<Device>::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices,
                                            uint32_t stride) {
    mFake->Log("DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) + " " +
               std::to_string(stride));
    KeepVertices(type, count, static_cast<const uint8_t*>(vertices), stride, SIZE_MAX);
    return mFake->Injected("DrawPrimitiveUP");
}

template class FakeDevice<D3DDevice9>;
template class FakeDevice<D3DDevice8>;

namespace {
// The older device knows no render state past 173 and fewer texture-stage types; its fake checks no texture
// stage and only logs palettes.
constexpr FakeDeviceRules k9Rules{256, 8, 48, true};
constexpr FakeDeviceRules k8Rules{174, UINT32_MAX, 29, false};
} // namespace

namespace {

// The two kinds of shader differ only in their names and how many constant registers they have.
template <class Shader, class Interface>
HRESULT CreateShader(FakeD3D* fake, const std::string& call, const std::string& kind, const uint32_t* tokens,
                     Interface** shader) {
    std::string name = fake->NewName(kind);
    fake->Log(call + " -> " + name);
    if (HRESULT hr = fake->Injected(call)) return hr;
    if (!tokens || !shader) return D3DERR_INVALIDCALL;
    *shader = new Shader(name);
    return S_OK;
}

HRESULT SetShaderConstants(FakeD3D* fake, const std::string& call, uint32_t first, const float* data,
                           uint32_t count, uint32_t registers) {
    fake->Log(call + " " + std::to_string(first) + " " + FloatsText(data, 4 * count) + " " +
              std::to_string(count));
    return first + count <= registers ? fake->Injected(call) : D3DERR_INVALIDCALL;
}

} // namespace

// ---- Direct3D 9 face
// ---------------------------------------------------------------------------------------

FakeD3DDevice9::FakeD3DDevice9(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior)
    : FakeDevice(fake, parameters, behavior, k9Rules) {
    fake->device9 = this;
}

FakeD3DDevice9::~FakeD3DDevice9() {
    mFake->Log("~Device9");
    if (mFake->device9 == this) mFake->device9 = nullptr;
}

HRESULT FakeD3DDevice9::EvictManagedResources() {
    mFake->Log("EvictManagedResources");
    return mFake->Injected("EvictManagedResources");
}

HRESULT FakeD3DDevice9::GetDirect3D(D3DSystem9** system) {
    *system = new FakeD3DSystem9(mFake);
    return S_OK;
}

HRESULT FakeD3DDevice9::GetDisplayMode(uint32_t, D3DDisplayMode* mode) {
    *mode = mFake->displayMode;
    return S_OK;
}

HRESULT FakeD3DDevice9::GetBackBuffer(uint32_t, uint32_t index, uint32_t, D3DSurface** surface) {
    return GetBackBufferCore(index, surface);
}

HRESULT FakeD3DDevice9::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, D3DTexture** texture, void*) {
    return CreateTextureCore(width, height, levels, usage, format, pool, texture);
}

HRESULT FakeD3DDevice9::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                            uint32_t usage, uint32_t format, uint32_t pool,
                                            D3DVolumeTexture** texture, void*) {
    std::string name = mFake->NewName("vol");
    mFake->Log("CreateVolumeTexture " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(depth) + " l" + std::to_string(levels) + " f" + std::to_string(format) +
               " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateVolumeTexture")) return hr;
    if (!texture || !mFake->textureFormats.count(format)) return D3DERR_INVALIDCALL;
    *texture = new FakeVolumeTexture(mFake, name, width, height, depth, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice9::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                          uint32_t pool, D3DCubeTexture** texture, void*) {
    std::string name = mFake->NewName("cube");
    mFake->Log("CreateCubeTexture " + std::to_string(edge) + " l" + std::to_string(levels) + " f" +
               std::to_string(format) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateCubeTexture")) return hr;
    if (!texture || !mFake->textureFormats.count(format)) return D3DERR_INVALIDCALL;
    *texture = new FakeCubeTexture(mFake, name, edge, levels, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                           D3DVertexBuffer** buffer, void*) {
    std::string name = mFake->NewName("vb");
    mFake->Log("CreateVertexBuffer " + std::to_string(length) + " u" + Hex(usage) + " fvf" + Hex(fvf) + " p" +
               std::to_string(pool) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateVertexBuffer")) return hr;
    if (!buffer || !length) return D3DERR_INVALIDCALL;
    *buffer = new FakeVertexBuffer(mFake, name, length, usage, fvf, pool);
    return S_OK;
}

HRESULT FakeD3DDevice9::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                          D3DIndexBuffer** buffer, void*) {
    std::string name = mFake->NewName("ib");
    mFake->Log("CreateIndexBuffer " + std::to_string(length) + " f" + std::to_string(format) + " p" +
               std::to_string(pool) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateIndexBuffer")) return hr;
    if (!buffer || !length) return D3DERR_INVALIDCALL;
    *buffer = new FakeIndexBuffer(mFake, name, length, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice9::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                           uint32_t, bool lockable, D3DSurface** surface, void*) {
    return CreateSurfaceCore("CreateRenderTarget", width, height, format, D3DPOOL_DEFAULT,
                             D3DUSAGE_RENDERTARGET, lockable, surface);
}

HRESULT FakeD3DDevice9::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                                  uint32_t, bool, D3DSurface** surface, void*) {
    return CreateSurfaceCore("CreateDepthStencilSurface", width, height, format, D3DPOOL_DEFAULT,
                             D3DUSAGE_DEPTHSTENCIL, false, surface);
}

HRESULT FakeD3DDevice9::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                    uint32_t pool, D3DSurface** surface, void*) {
    return CreateSurfaceCore("CreateOffscreenPlainSurface", width, height, format, pool, 0, true, surface);
}

HRESULT FakeD3DDevice9::UpdateSurface(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                                      const D3DPoint* destPoint) {
    mFake->Log("UpdateSurface " + mFake->NameOf(source) + " " + Rect(sourceRect) + " " +
               mFake->NameOf(destination));
    if (HRESULT hr = mFake->Injected("UpdateSurface")) return hr;
    FakeSurface *s = AsFake(source), *d = AsFake(destination);
    if (!s || !d || s->mPool != D3DPOOL_SYSTEMMEM || d->mPool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    WinRect sr = sourceRect ? *sourceRect : WinRect{0, 0, s->Width(), s->Height()};
    WinRect dr{destPoint ? destPoint->x : 0, destPoint ? destPoint->y : 0, 0, 0};
    dr.right = dr.left + sr.Width();
    dr.bottom = dr.top + sr.Height();
    return CopyCore(s, &sr, d, &dr, false);
}

HRESULT FakeD3DDevice9::UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) {
    mFake->Log("UpdateTexture " + mFake->NameOf(source) + " " + mFake->NameOf(destination));
    if (HRESULT hr = mFake->Injected("UpdateTexture")) return hr;
    auto* s = dynamic_cast<FakeTexture*>(source);
    auto* d = dynamic_cast<FakeTexture*>(destination);
    if (!s || !d || s->mPool != D3DPOOL_SYSTEMMEM || d->mPool != D3DPOOL_DEFAULT || d->mLevels.empty())
        return D3DERR_INVALIDCALL;
    // The destination's top level takes the source level of its size; source levels above it are skipped.
    size_t skip = 0;
    while (skip < s->mLevels.size() && (s->mLevels[skip]->Width() != d->mLevels[0]->Width() ||
                                        s->mLevels[skip]->Height() != d->mLevels[0]->Height()))
        ++skip;
    if (skip + d->mLevels.size() > s->mLevels.size()) return D3DERR_INVALIDCALL;
    for (size_t l = 0; l < d->mLevels.size(); ++l)
        if (HRESULT hr = CopyCore(s->mLevels[skip + l], nullptr, d->mLevels[l], nullptr, false)) return hr;
    return S_OK;
}

HRESULT FakeD3DDevice9::GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) {
    mFake->Log("GetRenderTargetData " + mFake->NameOf(renderTarget) + " " + mFake->NameOf(destination));
    if (HRESULT hr = mFake->Injected("GetRenderTargetData")) return hr;
    FakeSurface *s = AsFake(renderTarget), *d = AsFake(destination);
    if (!s || !d || !(s->mUsage & D3DUSAGE_RENDERTARGET) || d->mPool != D3DPOOL_SYSTEMMEM ||
        s->Width() != d->Width() || s->Height() != d->Height())
        return D3DERR_INVALIDCALL;
    return CopyCore(s, nullptr, d, nullptr, false);
}

HRESULT FakeD3DDevice9::StretchRect(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                                    const WinRect* destRect, uint32_t filter) {
    mFake->Log("StretchRect " + mFake->NameOf(source) + " " + Rect(sourceRect) + " " +
               mFake->NameOf(destination) + " " + Rect(destRect) + " " + std::to_string(filter));
    if (HRESULT hr = mFake->Injected("StretchRect")) return hr;
    FakeSurface *s = AsFake(source), *d = AsFake(destination);
    if (!s || !d || s->mPool != D3DPOOL_DEFAULT || d->mPool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    return CopyCore(s, sourceRect, d, destRect, true);
}

HRESULT FakeD3DDevice9::ColorFill(D3DSurface* surface, const WinRect* rect, uint32_t color) {
    mFake->Log("ColorFill " + mFake->NameOf(surface) + " " + Rect(rect) + " " + Hex(color));
    FakeSurface* s = AsFake(surface);
    if (!s) return D3DERR_INVALIDCALL;
    WinRect r = rect ? *rect : WinRect{0, 0, s->Width(), s->Height()};
    for (int y = std::max(0, r.top); y < std::min(s->Height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(s->Width(), r.right); ++x)
            s->SetPixel(x, y, PackColor(color, s->mFormat));
    return S_OK;
}

HRESULT FakeD3DDevice9::SetRenderTarget(uint32_t index, D3DSurface* surface) {
    mFake->Log("SetRenderTarget " + std::to_string(index) + " " + mFake->NameOf(surface));
    if (HRESULT hr = mFake->Injected("SetRenderTarget")) return hr;
    FakeSurface* s = AsFake(surface);
    if (index != 0 || !s || !(s->mUsage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    s->AddRef();
    if (mRenderTarget) mRenderTarget->Release();
    mRenderTarget = s;
    return S_OK;
}

HRESULT FakeD3DDevice9::GetRenderTarget(uint32_t index, D3DSurface** surface) {
    mFake->Log("GetRenderTarget " + std::to_string(index));
    if (!surface || index != 0 || !mRenderTarget) return D3DERR_INVALIDCALL;
    mRenderTarget->AddRef();
    *surface = mRenderTarget;
    return S_OK;
}

HRESULT FakeD3DDevice9::SetDepthStencilSurface(D3DSurface* surface) {
    mFake->Log("SetDepthStencilSurface " + mFake->NameOf(surface));
    if (HRESULT hr = mFake->Injected("SetDepthStencilSurface")) return hr;
    if (surface) surface->AddRef();
    if (mDepthStencil) mDepthStencil->Release();
    mDepthStencil = AsFake(surface);
    return S_OK;
}

HRESULT FakeD3DDevice9::GetDepthStencilSurface(D3DSurface** surface) {
    return GetDepthStencilCore(surface);
}

HRESULT FakeD3DDevice9::GetTransform(uint32_t, D3DMatrix*) {
    return D3DERR_INVALIDCALL;
}

HRESULT FakeD3DDevice9::GetViewport(D3DViewport*) {
    return D3DERR_INVALIDCALL;
}

HRESULT FakeD3DDevice9::GetRenderState(uint32_t state, uint32_t* value) {
    auto it = mRenderStates.find(state);
    *value = it == mRenderStates.end() ? 0 : it->second;
    return S_OK;
}

HRESULT FakeD3DDevice9::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    mFake->Log("SetSamplerState " + std::to_string(sampler) + " " + std::to_string(type) + " " +
               std::to_string(value));
    if (HRESULT hr = mFake->Injected("SetSamplerState")) return hr;
    return sampler < 8 && type < 16 ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeD3DDevice9::SetScissorRect(const WinRect* rect) {
    mFake->Log("SetScissorRect " + Rect(rect));
    return mFake->Injected("SetScissorRect");
}

HRESULT FakeD3DDevice9::SetNPatchMode(float segments) {
    mFake->Log("SetNPatchMode " + Float(segments));
    return mFake->Injected("SetNPatchMode");
}

HRESULT FakeD3DDevice9::DrawIndexedPrimitive(uint32_t type, int baseVertex, uint32_t minIndex,
                                             uint32_t numVertices, uint32_t startIndex, uint32_t count) {
    mFake->Log("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(baseVertex) + " " +
               std::to_string(minIndex) + " " + std::to_string(numVertices) + " " +
               std::to_string(startIndex) + " " + std::to_string(count));
    return mFake->Injected("DrawIndexedPrimitive");
}

HRESULT FakeD3DDevice9::DrawIndexedPrimitiveUP(uint32_t type, uint32_t, uint32_t numVertices, uint32_t count,
                                               const void*, uint32_t, const void*, uint32_t stride) {
    mFake->Log("DrawIndexedPrimitiveUP " + std::to_string(type) + " " + std::to_string(numVertices) + " " +
               std::to_string(count) + " " + std::to_string(stride));
    return mFake->Injected("DrawIndexedPrimitiveUP");
}

HRESULT FakeD3DDevice9::SetFVF(uint32_t fvf) {
    mFake->Log("SetFVF " + Hex(fvf));
    return mFake->Injected("SetFVF");
}

HRESULT FakeD3DDevice9::CreateVertexShader(const uint32_t* tokens, D3DVertexShader** shader) {
    return CreateShader<FakeVertexShader>(mFake, "CreateVertexShader", "vs", tokens, shader);
}

HRESULT FakeD3DDevice9::SetVertexShader(D3DVertexShader* shader) {
    mFake->Log("SetVertexShader " + mFake->NameOf(shader));
    return mFake->Injected("SetVertexShader");
}

HRESULT FakeD3DDevice9::SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) {
    return SetShaderConstants(mFake, "SetVertexShaderConstantF", first, data, count, 256);
}

HRESULT FakeD3DDevice9::CreatePixelShader(const uint32_t* tokens, D3DPixelShader** shader) {
    return CreateShader<FakePixelShader>(mFake, "CreatePixelShader", "ps", tokens, shader);
}

HRESULT FakeD3DDevice9::SetPixelShader(D3DPixelShader* shader) {
    mFake->Log("SetPixelShader " + mFake->NameOf(shader));
    return mFake->Injected("SetPixelShader");
}

HRESULT FakeD3DDevice9::SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) {
    return SetShaderConstants(mFake, "SetPixelShaderConstantF", first, data, count, 32);
}

HRESULT FakeD3DDevice9::SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t offset,
                                        uint32_t stride) {
    mFake->Log("SetStreamSource " + std::to_string(stream) + " " + mFake->NameOf(buffer) + " " +
               std::to_string(offset) + " " + std::to_string(stride));
    if (stream == 0) SetStreamCore(buffer, offset, stride);
    return mFake->Injected("SetStreamSource");
}

HRESULT FakeD3DDevice9::SetStreamSourceFreq(uint32_t stream, uint32_t frequency) {
    mFake->Log("SetStreamSourceFreq " + std::to_string(stream) + " " + std::to_string(frequency));
    return mFake->Injected("SetStreamSourceFreq");
}

HRESULT FakeD3DDevice9::SetIndices(D3DIndexBuffer* buffer) {
    mFake->Log("SetIndices " + mFake->NameOf(buffer));
    return mFake->Injected("SetIndices");
}

// ---- Direct3D 8 face
// ---------------------------------------------------------------------------------------

FakeD3DDevice8::FakeD3DDevice8(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior)
    : FakeDevice(fake, parameters, behavior, k8Rules) {
    fake->device8 = this;
}

FakeD3DDevice8::~FakeD3DDevice8() {
    mFake->Log("~Device8");
    if (mFake->device8 == this) mFake->device8 = nullptr;
}

HRESULT FakeD3DDevice8::ResourceManagerDiscardBytes(uint32_t bytes) {
    mFake->Log("ResourceManagerDiscardBytes " + std::to_string(bytes));
    return mFake->Injected("ResourceManagerDiscardBytes");
}

HRESULT FakeD3DDevice8::GetDirect3D(D3DSystem8** system) {
    *system = new FakeD3DSystem8(mFake);
    return S_OK;
}

HRESULT FakeD3DDevice8::GetDisplayMode(D3DDisplayMode* mode) {
    *mode = mFake->displayMode;
    return S_OK;
}

HRESULT FakeD3DDevice8::GetBackBuffer(uint32_t index, uint32_t, D3DSurface** surface) {
    return GetBackBufferCore(index, surface);
}

HRESULT FakeD3DDevice8::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      uint32_t format, uint32_t pool, D3DTexture** texture) {
    return CreateTextureCore(width, height, levels, usage, format, pool, texture);
}

HRESULT FakeD3DDevice8::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t,
                                            uint32_t usage, uint32_t format, uint32_t pool,
                                            D3DVolumeTexture** texture) {
    std::string name = mFake->NewName("vol");
    mFake->Log("CreateVolumeTexture " + std::to_string(width) + "x" + std::to_string(height) + "x" +
               std::to_string(depth) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateVolumeTexture")) return hr;
    *texture = new FakeVolumeTexture(mFake, name, width, height, depth, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice8::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                          uint32_t pool, D3DCubeTexture** texture) {
    std::string name = mFake->NewName("cube");
    mFake->Log("CreateCubeTexture " + std::to_string(edge) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateCubeTexture")) return hr;
    *texture = new FakeCubeTexture(mFake, name, edge, levels, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice8::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                           D3DVertexBuffer** buffer) {
    std::string name = mFake->NewName("vb");
    mFake->Log("CreateVertexBuffer " + std::to_string(length) + " u" + Hex(usage) + " fvf" + Hex(fvf) + " p" +
               std::to_string(pool) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateVertexBuffer")) return hr;
    *buffer = new FakeVertexBuffer(mFake, name, length, usage, fvf, pool);
    return S_OK;
}

HRESULT FakeD3DDevice8::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                          D3DIndexBuffer** buffer) {
    std::string name = mFake->NewName("ib");
    mFake->Log("CreateIndexBuffer " + std::to_string(length) + " -> " + name);
    if (HRESULT hr = mFake->Injected("CreateIndexBuffer")) return hr;
    *buffer = new FakeIndexBuffer(mFake, name, length, usage, format, pool);
    return S_OK;
}

HRESULT FakeD3DDevice8::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                           bool lockable, D3DSurface** surface) {
    return CreateSurfaceCore("CreateRenderTarget", width, height, format, D3DPOOL_DEFAULT,
                             D3DUSAGE_RENDERTARGET, lockable, surface);
}

HRESULT FakeD3DDevice8::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t,
                                                  D3DSurface** surface) {
    return CreateSurfaceCore("CreateDepthStencilSurface", width, height, format, D3DPOOL_DEFAULT,
                             D3DUSAGE_DEPTHSTENCIL, false, surface);
}

HRESULT FakeD3DDevice8::CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                           D3DSurface** surface) {
    return CreateSurfaceCore("CreateImageSurface", width, height, format, D3DPOOL_SYSTEMMEM, 0, true,
                             surface);
}

HRESULT FakeD3DDevice8::CopyRects(D3DSurface* source, const WinRect* sourceRects, uint32_t count,
                                  D3DSurface* destination, const D3DPoint* destPoints) {
    mFake->Log("CopyRects " + mFake->NameOf(source) + " " + std::to_string(count) + " " +
               mFake->NameOf(destination));
    if (HRESULT hr = mFake->Injected("CopyRects")) return hr;
    FakeSurface *s = AsFake(source), *d = AsFake(destination);
    if (!sourceRects || !count) return CopyCore(s, nullptr, d, nullptr, false);
    for (uint32_t i = 0; i < count; ++i) {
        const WinRect& sr = sourceRects[i];
        WinRect dr{destPoints ? destPoints[i].x : sr.left, destPoints ? destPoints[i].y : sr.top, 0, 0};
        dr.right = dr.left + sr.Width();
        dr.bottom = dr.top + sr.Height();
        if (HRESULT hr = CopyCore(s, &sr, d, &dr, false)) return hr;
    }
    return S_OK;
}

HRESULT FakeD3DDevice8::UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) {
    mFake->Log("UpdateTexture " + mFake->NameOf(source) + " " + mFake->NameOf(destination));
    return mFake->Injected("UpdateTexture");
}

HRESULT FakeD3DDevice8::SetRenderTarget(D3DSurface* renderTarget, D3DSurface* depthStencil) {
    mFake->Log("SetRenderTarget " + mFake->NameOf(renderTarget) + " " + mFake->NameOf(depthStencil));
    if (HRESULT hr = mFake->Injected("SetRenderTarget")) return hr;
    if (renderTarget) {
        if (!(AsFake(renderTarget)->mUsage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
        renderTarget->AddRef();
        if (mRenderTarget) mRenderTarget->Release();
        mRenderTarget = AsFake(renderTarget);
    }
    if (depthStencil) depthStencil->AddRef();
    if (mDepthStencil) mDepthStencil->Release();
    mDepthStencil = AsFake(depthStencil);
    return S_OK;
}

HRESULT FakeD3DDevice8::GetRenderTarget(D3DSurface** surface) {
    if (!surface || !mRenderTarget) return D3DERR_INVALIDCALL;
    mRenderTarget->AddRef();
    *surface = mRenderTarget;
    return S_OK;
}

HRESULT FakeD3DDevice8::GetDepthStencilSurface(D3DSurface** surface) {
    mFake->Log("GetDepthStencilSurface");
    if (HRESULT hr = mFake->Injected("GetDepthStencilSurface")) return hr;
    return GetDepthStencilCore(surface);
}

HRESULT FakeD3DDevice8::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t startIndex, uint32_t count) {
    mFake->Log("DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(minIndex) + " " +
               std::to_string(numVertices) + " " + std::to_string(startIndex) + " " + std::to_string(count));
    return mFake->Injected("DrawIndexedPrimitive");
}

HRESULT FakeD3DDevice8::SetVertexShader(uint32_t fvf) {
    mFake->Log("SetVertexShader " + Hex(fvf));
    return mFake->Injected("SetVertexShader");
}

HRESULT FakeD3DDevice8::SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t stride) {
    mFake->Log("SetStreamSource " + std::to_string(stream) + " " + mFake->NameOf(buffer) + " " +
               std::to_string(stride));
    if (stream == 0) SetStreamCore(buffer, 0, stride);
    return mFake->Injected("SetStreamSource");
}

HRESULT FakeD3DDevice8::SetIndices(D3DIndexBuffer* buffer, uint32_t baseVertex) {
    mFake->Log("SetIndices " + mFake->NameOf(buffer) + " " + std::to_string(baseVertex));
    return mFake->Injected("SetIndices");
}

// ---- The system objects
// ------------------------------------------------------------------------------------

template <class System>
HRESULT FakeSystem<System>::GetAdapterIdentifier(uint32_t, uint32_t flags, D3DAdapterIdentifier* identifier) {
    mFake->Log("GetAdapterIdentifier " + std::to_string(flags));
    if (HRESULT hr = mFake->Injected("GetAdapterIdentifier")) return hr;
    *identifier = mFake->identifier;
    return S_OK;
}

template <class System> HRESULT FakeSystem<System>::GetAdapterDisplayMode(uint32_t, D3DDisplayMode* mode) {
    mFake->Log("GetAdapterDisplayMode");
    if (HRESULT hr = mFake->Injected("GetAdapterDisplayMode")) return hr;
    *mode = mFake->displayMode;
    return S_OK;
}

template <class System>
HRESULT FakeSystem<System>::CheckDeviceType(uint32_t, uint32_t, uint32_t displayFormat,
                                            uint32_t backBufferFormat, bool windowed) {
    mFake->Log("CheckDeviceType " + std::to_string(displayFormat) + " " + std::to_string(backBufferFormat) +
               " " + std::to_string(windowed));
    if (HRESULT hr = mFake->Injected("CheckDeviceType")) return hr;
    return mFake->backBufferFormats.count(backBufferFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

template <class System>
HRESULT FakeSystem<System>::CheckDeviceFormat(uint32_t, uint32_t, uint32_t adapterFormat, uint32_t usage,
                                              uint32_t resourceType, uint32_t checkFormat) {
    mFake->Log("CheckDeviceFormat " + std::to_string(adapterFormat) + " " + Hex(usage) + " " +
               std::to_string(resourceType) + " " + std::to_string(checkFormat));
    if (HRESULT hr = mFake->Injected("CheckDeviceFormat")) return hr;
    return mFake->textureFormats.count(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

template <class System> HRESULT FakeSystem<System>::GetDeviceCaps(uint32_t, uint32_t, D3DCaps* caps) {
    mFake->Log("GetDeviceCaps");
    if (HRESULT hr = mFake->Injected("GetDeviceCaps")) return hr;
    *caps = mFake->caps;
    return S_OK;
}

template class FakeSystem<D3DSystem9>;
template class FakeSystem<D3DSystem8>;

namespace {

// Logs the request and makes the device with the sizes Direct3D fills in for a zero width or height.
template <class FakeDevice, class Device>
HRESULT CreateFakeDevice(FakeD3D* fake, D3DPresentParameters* p, uint32_t flags, const char* face,
                         Device** device) {
    fake->Log(std::string("CreateDevice") + face + " " + Hex(flags) + " " +
              std::to_string(p->BackBufferWidth) + "x" + std::to_string(p->BackBufferHeight) + " f" +
              std::to_string(p->BackBufferFormat) + " swap" + std::to_string(p->SwapEffect) +
              (p->Windowed ? " windowed" : " full") + " depth" + std::to_string(p->EnableAutoDepthStencil) +
              ":" + std::to_string(p->AutoDepthStencilFormat) + " interval" + Hex(p->PresentationInterval));
    D3DPresentParameters q = *p;
    if (!q.BackBufferWidth) q.BackBufferWidth = 640;
    if (!q.BackBufferHeight) q.BackBufferHeight = 480;
    if (HRESULT hr = fake->Injected("CreateDevice")) return hr;
    *device = new FakeDevice(fake, q, flags);
    return S_OK;
}

} // namespace

FakeD3DSystem9::~FakeD3DSystem9() = default;

uint32_t FakeD3DSystem9::GetAdapterModeCount(uint32_t, uint32_t format) {
    uint32_t n = 0;
    for (const auto& m : mFake->modes)
        n += m.Format == format;
    return n;
}

HRESULT FakeD3DSystem9::EnumAdapterModes(uint32_t, uint32_t format, uint32_t mode, D3DDisplayMode* out) {
    for (const auto& m : mFake->modes)
        if (m.Format == format && mode-- == 0) {
            *out = m;
            return S_OK;
        }
    return D3DERR_INVALIDCALL;
}

HRESULT FakeD3DSystem9::CheckDepthStencilMatch(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return S_OK;
}

HRESULT FakeD3DSystem9::CreateDevice(uint32_t, uint32_t, Window*, uint32_t behaviorFlags,
                                     D3DPresentParameters* parameters, D3DDevice9** device) {
    return CreateFakeDevice<FakeD3DDevice9>(mFake, parameters, behaviorFlags, "9", device);
}

FakeD3DSystem8::~FakeD3DSystem8() = default;

uint32_t FakeD3DSystem8::GetAdapterModeCount(uint32_t) {
    return static_cast<uint32_t>(mFake->modes.size());
}

HRESULT FakeD3DSystem8::EnumAdapterModes(uint32_t, uint32_t mode, D3DDisplayMode* out) {
    if (mode >= mFake->modes.size()) return D3DERR_INVALIDCALL;
    *out = mFake->modes[mode];
    return S_OK;
}

HRESULT FakeD3DSystem8::CreateDevice(uint32_t, uint32_t, Window*, uint32_t behaviorFlags,
                                     D3DPresentParameters* parameters, D3DDevice8** device) {
    return CreateFakeDevice<FakeD3DDevice8>(mFake, parameters, behaviorFlags, "8", device);
}

} // namespace Sorvan::Test
