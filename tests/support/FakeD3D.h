#pragma once
// An in-memory Direct3D 9 and 8 device for tests: surfaces and textures hold real pixels in Direct3D's
// layouts, the adapter is scripted (formats, caps, modes, identifier), any call can be made to fail by
// name and count, presents can report a lost device, and the pool and Reset rules of Direct3D hold. Every
// call is written to a CallLog ("SetRenderState 7 0", "CreateTexture 64x64 l1 u1 f21 p0 -> tex1").
// Scripting and the log belong to FakeD3D; the device interfaces stay as the backends see them.
#include "platform/d3d/D3DDevice8.h"
#include "platform/d3d/D3DDevice9.h"
#include "platform/d3d/D3DModule.h"
#include "tests/support/CallLog.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Sorvan::Test {

class FakeD3D;

// A surface with pixels; also the levels and faces of the fake's textures.
class FakeSurface : public D3DSurface {
public:
    FakeSurface(FakeD3D* fake, std::string name, int width, int height, uint32_t format, uint32_t pool,
                uint32_t usage, bool lockable, D3DResource* container);
    ~FakeSurface() override;

    HRESULT GetDesc(D3DSurfaceDesc* desc) override;
    HRESULT LockRect(D3DLockedRect* locked, const WinRect* rect, uint32_t flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetContainer(D3DResource** container) override;

    // The pixel at (x, y) as stored (2 or 4 bytes).
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);
    int Pitch() const { return Width() * mBytes; }

    FakeD3D* mFake;
    std::string mName;
    uint32_t mFormat, mPool, mUsage;
    bool mLockable;
    D3DResource* mContainer; // not referenced: the container owns its levels
    int mBytes;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
};

class FakeTexture : public D3DTexture {
public:
    FakeTexture(FakeD3D* fake, std::string name, int width, int height, uint32_t levels, uint32_t usage,
                uint32_t format, uint32_t pool);
    ~FakeTexture() override;
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(mLevels.size()); }
    HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) override;
    HRESULT GetSurfaceLevel(uint32_t level, D3DSurface** surface) override;
    HRESULT LockRect(uint32_t level, D3DLockedRect* locked, const WinRect* rect, uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;
    HRESULT AddDirtyRect(const WinRect* rect) override;

    FakeD3D* mFake;
    std::string mName;
    uint32_t mFormat, mPool, mUsage;
    std::vector<FakeSurface*> mLevels; // one reference each
};

class FakeCubeTexture : public D3DCubeTexture {
public:
    FakeCubeTexture(FakeD3D* fake, std::string name, int edge, uint32_t levels, uint32_t usage,
                    uint32_t format, uint32_t pool);
    ~FakeCubeTexture() override;
    uint32_t GetLevelCount() override { return mLevelCount; }
    HRESULT GetLevelDesc(uint32_t level, D3DSurfaceDesc* desc) override;
    HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, D3DSurface** surface) override;
    HRESULT LockRect(uint32_t face, uint32_t level, D3DLockedRect* locked, const WinRect* rect,
                     uint32_t flags) override;
    HRESULT UnlockRect(uint32_t face, uint32_t level) override;
    HRESULT AddDirtyRect(uint32_t face, const WinRect* rect) override;

    FakeD3D* mFake;
    std::string mName;
    uint32_t mFormat, mPool, mUsage, mLevelCount;
    std::vector<FakeSurface*> mFaces; // face * levels + level
};

class FakeVolumeTexture : public D3DVolumeTexture {
public:
    FakeVolumeTexture(FakeD3D* fake, std::string name, int width, int height, int depth, uint32_t usage,
                      uint32_t format, uint32_t pool);
    ~FakeVolumeTexture() override;
    uint32_t GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(uint32_t level, D3DVolumeDesc* desc) override;
    HRESULT LockBox(uint32_t level, D3DLockedBox* locked, const D3DBox* box, uint32_t flags) override;
    HRESULT UnlockBox(uint32_t level) override;
    HRESULT AddDirtyBox(const D3DBox* box) override;

    FakeD3D* mFake;
    std::string mName;
    uint32_t mFormat, mPool, mUsage;
    int mBytes;
    std::vector<uint8_t> mVoxels;
};

// A vertex or an index buffer; its format is a vertex format or an index format.
template <class Interface> class FakeBuffer : public Interface {
public:
    FakeBuffer(FakeD3D* fake, std::string name, uint32_t length, uint32_t usage, uint32_t format,
               uint32_t pool);
    ~FakeBuffer() override;
    HRESULT GetDesc(D3DBufferDesc* desc) override;
    HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    HRESULT Unlock() override;

    FakeD3D* mFake;
    std::string mName;
    uint32_t mUsage, mFormat, mPool;
    std::vector<uint8_t> mBytes;
};
using FakeVertexBuffer = FakeBuffer<D3DVertexBuffer>;
using FakeIndexBuffer = FakeBuffer<D3DIndexBuffer>;
extern template class FakeBuffer<D3DVertexBuffer>;
extern template class FakeBuffer<D3DIndexBuffer>;

class FakeVertexShader : public D3DVertexShader {
public:
    explicit FakeVertexShader(std::string name) : mName(std::move(name)) {}
    std::string mName;
};
class FakePixelShader : public D3DPixelShader {
public:
    explicit FakePixelShader(std::string name) : mName(std::move(name)) {}
    std::string mName;
};

class FakeD3DDevice9;
class FakeD3DDevice8;

// The scripted adapter, the rules, the failure injection and the log.
class FakeD3D {
public:
    explicit FakeD3D(CallLog& log);
    ~FakeD3D();
    FakeD3D(const FakeD3D&) = delete;
    FakeD3D& operator=(const FakeD3D&) = delete;

    // Registers this fake as "d3d9.dll" (and "d3d8.dll" when offer8) for its lifetime.
    void InstallModules(bool offer9 = true, bool offer8 = true);

    // The adapter.
    std::set<uint32_t> backBufferFormats{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    std::set<uint32_t> textureFormats{D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
    std::vector<D3DDisplayMode> modes{{640, 480, 60, D3DFMT_X8R8G8B8},
                                      {800, 600, 60, D3DFMT_X8R8G8B8},
                                      {1024, 768, 60, D3DFMT_X8R8G8B8},
                                      {800, 600, 60, D3DFMT_R5G6B5}};
    D3DDisplayMode displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    D3DCaps caps = DefaultCaps();
    D3DAdapterIdentifier identifier = DefaultIdentifier();
    // Null answers from the entry points, by SDK version (Create8(220) null, then 120).
    std::set<uint32_t> refusedSdkVersions;
    static D3DCaps DefaultCaps();
    static D3DAdapterIdentifier DefaultIdentifier();

    // Fails the named call (the first word of its log line) with `result`, after `skip` successful calls,
    // `times` times (-1: always).
    void FailCall(const std::string& call, HRESULT result, int skip = 0, int times = 1);
    // Results that Present and TestCooperativeLevel return next, one per call, before S_OK again.
    std::deque<HRESULT> presentResults;
    // Off: neither the log nor the drawn vertices are kept.
    bool logging = true;

    // The vertices each draw sent, from the caller's memory or from the stream's buffer, oldest first.
    struct Draw {
        uint32_t type, count, stride;
        std::vector<uint8_t> bytes;
    };
    std::vector<Draw> draws;
    // Every vertex drawn since the last clear, read as V (the draws' stride must be sizeof(V)).
    template <class V> std::vector<V> DrawnVertices() const {
        std::vector<V> out;
        for (const Draw& d : draws)
            for (size_t at = 0; d.stride == sizeof(V) && at + sizeof(V) <= d.bytes.size(); at += sizeof(V)) {
                V v;
                std::memcpy(&v, d.bytes.data() + at, sizeof(V));
                out.push_back(v);
            }
        return out;
    }

    // What the device holds now.
    FakeD3DDevice9* device9 = nullptr;
    FakeD3DDevice8* device8 = nullptr;
    // Live resources by pool, to check the Reset rules and leaks.
    int LiveCount(uint32_t pool) const;
    int LiveResources() const { return static_cast<int>(mLive.size()); }
    FakeSurface* FindSurface(const std::string& name) const;
    // The name the log gives an object: "null", or the name it was made with.
    std::string NameOf(D3DUnknown* object) const;

    // Internal: used by the fake's objects.
    void Log(const std::string& line);
    HRESULT Injected(const std::string& call);
    std::string NewName(const std::string& kind);
    void Track(D3DUnknown* object, uint32_t pool, const std::string& name);
    void Untrack(D3DUnknown* object);
    CallLog& log;

private:
    struct Failure {
        HRESULT result;
        int skip, times;
    };
    std::map<std::string, std::vector<Failure>> mFailures;
    std::map<std::string, int> mCounters;
    struct Live {
        uint32_t pool;
        std::string name;
    };
    std::map<D3DUnknown*, Live> mLive;
    bool mInstalled9 = false, mInstalled8 = false;
};

// What the two versions of the device do differently in the calls they share.
struct FakeDeviceRules {
    uint32_t renderStates;    // SetRenderState refuses states from here on
    uint32_t textureStages;   // SetTexture refuses stages from here on
    uint32_t stageStateTypes; // SetTextureStageState refuses types from here on
    bool keepsPalettes;       // else palettes are only logged: never refused, failed or read back
};

// The state and resources both device faces share.
class FakeDeviceCore {
public:
    FakeDeviceCore(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior,
                   const FakeDeviceRules& rules);
    virtual ~FakeDeviceCore();

    HRESULT CreateTextureCore(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, uint32_t format,
                              uint32_t pool, D3DTexture** out);
    HRESULT CreateSurfaceCore(const char* call, uint32_t w, uint32_t h, uint32_t format, uint32_t pool,
                              uint32_t usage, bool lockable, D3DSurface** out);
    HRESULT GetBackBufferCore(uint32_t index, D3DSurface** surface);
    HRESULT GetDepthStencilCore(D3DSurface** surface);
    HRESULT CopyCore(FakeSurface* source, const WinRect* sourceRect, FakeSurface* destination,
                     const WinRect* destRect, bool stretch);
    void MakeBackBuffers();
    void ReleaseBackBuffers();
    void KeepVertices(uint32_t type, uint32_t count, const uint8_t* first, uint32_t stride, size_t available);
    void SetStreamCore(D3DVertexBuffer* buffer, uint32_t offset, uint32_t stride);

    FakeD3D* mFake;
    D3DPresentParameters mParameters;
    uint32_t mBehavior;
    FakeDeviceRules mRules;
    FakeSurface* mBackBuffer = nullptr;   // one reference held by the device
    FakeSurface* mAutoDepth = nullptr;    // one reference held by the device
    FakeSurface* mRenderTarget = nullptr; // referenced while set
    FakeSurface* mDepthStencil = nullptr; // referenced while set
    bool mInScene = false;
    bool mLost = false; // lost until a Reset succeeds
    int mPresents = 0;
    std::map<uint32_t, uint32_t> mRenderStates;
    std::vector<PaletteEntry> mPalettes[4];
    // Stream 0, not referenced: a buffer forgets itself here when it goes.
    D3DVertexBuffer* mStream = nullptr;
    uint32_t mStreamOffset = 0, mStreamStride = 0;
};

// The calls whose shape both versions' interfaces share, written once over either interface.
template <class Device> class FakeDevice : public Device, public FakeDeviceCore {
public:
    using FakeDeviceCore::FakeDeviceCore;

    HRESULT TestCooperativeLevel() override;
    uint32_t GetAvailableTextureMem() override { return 256u << 20; }
    HRESULT GetDeviceCaps(D3DCaps* caps) override;
    HRESULT Reset(D3DPresentParameters* parameters) override;
    HRESULT Present(const WinRect* source, const WinRect* destination, Window*, const void*) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t count, const D3DRect* rects, uint32_t flags, uint32_t color, float z,
                  uint32_t stencil) override;
    HRESULT SetTransform(uint32_t state, const D3DMatrix* matrix) override;
    HRESULT SetViewport(const D3DViewport* viewport) override;
    HRESULT SetMaterial(const D3DMaterial* material) override;
    HRESULT SetLight(uint32_t index, const D3DLight* light) override;
    HRESULT LightEnable(uint32_t index, bool enable) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane) override;
    HRESULT SetRenderState(uint32_t state, uint32_t value) override;
    HRESULT SetTexture(uint32_t stage, D3DBaseTexture* texture) override;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    HRESULT ValidateDevice(uint32_t* passes) override;
    HRESULT SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) override;
    HRESULT GetPaletteEntries(uint32_t palette, PaletteEntry* entries) override;
    HRESULT SetCurrentTexturePalette(uint32_t palette) override;
    HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) override;
    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride) override;
};

extern template class FakeDevice<D3DDevice9>;
extern template class FakeDevice<D3DDevice8>;

class FakeD3DDevice9 : public FakeDevice<D3DDevice9> {
public:
    FakeD3DDevice9(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior);
    ~FakeD3DDevice9() override;

    HRESULT EvictManagedResources() override;
    HRESULT GetDirect3D(D3DSystem9** system) override;
    HRESULT GetDisplayMode(uint32_t swapChain, D3DDisplayMode* mode) override;
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, D3DSurface** surface) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, D3DTexture** texture, void*) override;
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, uint32_t format, uint32_t pool, D3DVolumeTexture** texture,
                                void*) override;
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DCubeTexture** texture, void*) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               D3DVertexBuffer** buffer, void*) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DIndexBuffer** buffer, void*) override;
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                               uint32_t quality, bool lockable, D3DSurface** surface, void*) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      uint32_t quality, bool discard, D3DSurface** surface, void*) override;
    HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                        D3DSurface** surface, void*) override;
    HRESULT UpdateSurface(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                          const D3DPoint* destPoint) override;
    HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) override;
    HRESULT GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) override;
    HRESULT StretchRect(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                        const WinRect* destRect, uint32_t filter) override;
    HRESULT ColorFill(D3DSurface* surface, const WinRect* rect, uint32_t color) override;
    HRESULT SetRenderTarget(uint32_t index, D3DSurface* surface) override;
    HRESULT GetRenderTarget(uint32_t index, D3DSurface** surface) override;
    HRESULT SetDepthStencilSurface(D3DSurface* surface) override;
    HRESULT GetDepthStencilSurface(D3DSurface** surface) override;
    HRESULT GetTransform(uint32_t state, D3DMatrix* matrix) override;
    HRESULT GetViewport(D3DViewport* viewport) override;
    HRESULT GetRenderState(uint32_t state, uint32_t* value) override;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    HRESULT SetScissorRect(const WinRect* rect) override;
    HRESULT SetNPatchMode(float segments) override;
    HRESULT DrawIndexedPrimitive(uint32_t type, int baseVertex, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t count) override;
    HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t count,
                                   const void* indices, uint32_t indexFormat, const void* vertices,
                                   uint32_t stride) override;
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT CreateVertexShader(const uint32_t* tokens, D3DVertexShader** shader) override;
    HRESULT SetVertexShader(D3DVertexShader* shader) override;
    HRESULT SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) override;
    HRESULT CreatePixelShader(const uint32_t* tokens, D3DPixelShader** shader) override;
    HRESULT SetPixelShader(D3DPixelShader* shader) override;
    HRESULT SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) override;
    HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t offset,
                            uint32_t stride) override;
    HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t frequency) override;
    HRESULT SetIndices(D3DIndexBuffer* buffer) override;
};

class FakeD3DDevice8 : public FakeDevice<D3DDevice8> {
public:
    FakeD3DDevice8(FakeD3D* fake, const D3DPresentParameters& parameters, uint32_t behavior);
    ~FakeD3DDevice8() override;

    HRESULT ResourceManagerDiscardBytes(uint32_t bytes) override;
    HRESULT GetDirect3D(D3DSystem8** system) override;
    HRESULT GetDisplayMode(D3DDisplayMode* mode) override;
    HRESULT GetBackBuffer(uint32_t index, uint32_t type, D3DSurface** surface) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, D3DTexture** texture) override;
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                uint32_t usage, uint32_t format, uint32_t pool,
                                D3DVolumeTexture** texture) override;
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DCubeTexture** texture) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               D3DVertexBuffer** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              D3DIndexBuffer** buffer) override;
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                               bool lockable, D3DSurface** surface) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                      D3DSurface** surface) override;
    HRESULT CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                               D3DSurface** surface) override;
    HRESULT CopyRects(D3DSurface* source, const WinRect* sourceRects, uint32_t count, D3DSurface* destination,
                      const D3DPoint* destPoints) override;
    HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) override;
    HRESULT SetRenderTarget(D3DSurface* renderTarget, D3DSurface* depthStencil) override;
    HRESULT GetRenderTarget(D3DSurface** surface) override;
    HRESULT GetDepthStencilSurface(D3DSurface** surface) override;
    HRESULT DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                 uint32_t count) override;
    HRESULT SetVertexShader(uint32_t fvf) override;
    HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t stride) override;
    HRESULT SetIndices(D3DIndexBuffer* buffer, uint32_t baseVertex) override;
};

// The adapter queries both versions' system objects answer alike.
template <class System> class FakeSystem : public System {
public:
    explicit FakeSystem(FakeD3D* fake) : mFake(fake) {}
    uint32_t GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DAdapterIdentifier* identifier) override;
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode* mode) override;
    HRESULT CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                            uint32_t backBufferFormat, bool windowed) override;
    HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override;
    HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCaps* caps) override;
    FakeD3D* mFake;
};
extern template class FakeSystem<D3DSystem9>;
extern template class FakeSystem<D3DSystem8>;

class FakeD3DSystem9 : public FakeSystem<D3DSystem9> {
public:
    using FakeSystem::FakeSystem;
    ~FakeD3DSystem9() override;
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, D3DDisplayMode* out) override;
    HRESULT CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthFormat) override;
    HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow, uint32_t behaviorFlags,
                         D3DPresentParameters* parameters, D3DDevice9** device) override;
};

class FakeD3DSystem8 : public FakeSystem<D3DSystem8> {
public:
    using FakeSystem::FakeSystem;
    ~FakeD3DSystem8() override;
    uint32_t GetAdapterModeCount(uint32_t adapter) override;
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, D3DDisplayMode* out) override;
    HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow, uint32_t behaviorFlags,
                         D3DPresentParameters* parameters, D3DDevice8** device) override;
};

} // namespace Sorvan::Test
