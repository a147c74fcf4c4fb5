#pragma once
// The Direct3D 9 and 8 devices share one implementation of start-up, the frame cycle, device loss, the
// queries and the device wrappers; Traits names the interfaces of one kind, and `if constexpr` takes the
// few steps where the older device differs.
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager.h"
#include "platform/d3d/D3DDevice8.h"
#include "platform/d3d/D3DDevice9.h"

#include <string>

namespace Sorvan {

class Buffer;
class D3DStateManager8;
class D3DStateManager9;
class D3D8Interface;
class D3D9Interface;

struct D3D9Traits {
    using System = D3DSystem9;
    using Device = D3DDevice9;
    using StateManager = D3DStateManager9;
    using Interface = D3D9Interface;
    static constexpr int kVersion = 9;
};

struct D3D8Traits {
    using System = D3DSystem8;
    using Device = D3DDevice8;
    using StateManager = D3DStateManager8;
    using Interface = D3D8Interface;
    static constexpr int kVersion = 8;
};

template <class Traits> class D3DDeviceInterface : public D3DInterface {
public:
    using System = typename Traits::System;
    using Device = typename Traits::Device;

    D3DDeviceInterface() = default;
    ~D3DDeviceInterface() override;

    bool Init(DDInterface* display, int* errorCode, bool testOnly, bool* recommended) override;
    bool InitD3D(int* errorCode, bool testOnly, bool* recommended);
    void SetupSupportRenderTargetFormats();
    void SetupSupportTextureFormats(uint32_t adapterFormat);
    bool CheckTextureCaps(const D3DCaps& caps);
    void Cleanup() override;
    bool Flush(uint32_t flags) override;
    bool Present(const WinRect* source, const WinRect* destination) override;

    int GetCapsFlags() override;
    int GetMaxTextureStages() override { return static_cast<int>(mCaps.MaxTextureBlendStages); }
    std::string DescribeDevice(int kind) override;
    void GetDisplaySize(int* width, int* height) override;
    D3DResource* CreateRenderTargetImage(int width, int height, bool renderTarget, bool asTexture) override;
    bool SupportsRenderTargets(bool asTexture) override { return Traits::kVersion == 9 ? true : asTexture; }
    void StretchRect(D3DResource* source, const Rect& destRect, const Rect& sourceRect) override;
    bool SetRenderTarget(D3DResource* surface) override;
    void ClearColor(const Color& color) override;
    void ClearZ() override;

    // Device wrappers.
    HRESULT BeginScene() override;
    HRESULT SetDeviceRenderTarget(D3DResource* surface) override;
    void DrawPrimitiveInternal(uint32_t type, uint32_t count, const void* vertices, int stride,
                               uint32_t fvf) override;
    HRESULT CreateVertexBuffer(uint32_t length, bool dynamic, uint32_t fvf, uint32_t pool,
                               D3DVertexBuffer** out) override;
    HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t stride) override;
    HRESULT CreateTexture(int width, int height, int levels, bool renderTarget, int formatCode, uint32_t pool,
                          D3DTexture** out) override;
    // Image textures' wrappers.
    HRESULT CreateCubeTexture(int edge, int formatCode, D3DCubeTexture** out) override;
    HRESULT CreateVolumeTexture(int edge, int formatCode, D3DVolumeTexture** out) override;
    HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) override;
    HRESULT SetPaletteEntries(int slot, const PaletteEntry* entries) override;
    HRESULT GetPaletteEntries(int slot, PaletteEntry* entries) override;
    HRESULT CreateOffscreenSurface(int width, int height, int formatCode, D3DSurface** out) override;
    HRESULT GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) override;
    HRESULT ValidateDevice(uint32_t* passes) override;
    HRESULT CreateVertexShader(const uint32_t* tokens, D3DVertexShader** out) override;
    // Render effects: only the newer device compiles effect files.
    bool CompileEffect(const char* path, Buffer& out);
    bool ReloadEffects() override;
    HRESULT CreatePixelShader(const uint32_t* tokens, D3DPixelShader** out) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t pool, D3DIndexBuffer** out) override;
    HRESULT DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                 uint32_t primitiveCount) override;

    RenderDevice3D* Get3D() override { return this; }
    bool CanFillPoly() override { return true; }
    int GetTextureFormatFlags() override { return static_cast<int>(gSupportedTextureFormats); }

    System* mD3D = nullptr;
    Device* mDevice = nullptr;
    D3DPresentParameters mPresentParameters;
    D3DSurface* mDepthSurface = nullptr;
    D3DCaps mCaps;
    // Frame-latency limiter of the newer device: two tiny targets drawn in turn and one read-back surface.
    D3DSurface* mSyncTargets[2] = {nullptr, nullptr};
    D3DSurface* mSyncSystem = nullptr;
    bool mSyncFlip = false;

private:
    bool Fail();
    void PublishAdapter(bool* matchDepth, bool* recommended, bool* refused);
    HRESULT MakeDepthSurface(const char* createLabel, const char* setLabel);
    void RunLatencyLimiter();
    // Direct3D refuses to reset while default-pool objects or extra back-buffer references live.
    void ReleaseDefaultPoolObjects();
    bool RestoreDefaultPoolObjects();
    // False when Present must give up at once; *result is what Present reports otherwise.
    bool ResetDevice(HRESULT* result);
};

} // namespace Sorvan
