#pragma once
// The Direct3D 9 shaped system object (adapter queries and device creation) and device.
#include "platform/d3d/D3DResource.h"
#include "platform/d3d/D3DTypes.h"

#include <cstdint>

namespace Sorvan {

class D3DDevice9;

// What the module's entry point hands out: one adapter, its formats, modes and capabilities.
class D3DSystem9 : public D3DUnknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         D3DAdapterIdentifier* identifier) = 0;
    // Modes of one format.
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode,
                                     D3DDisplayMode* out) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode* mode) = 0;
    virtual HRESULT CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                    uint32_t backBufferFormat, bool windowed) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                      uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                           uint32_t renderTargetFormat, uint32_t depthFormat) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCaps* caps) = 0;
    // On success *device holds one reference.
    virtual HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow,
                                 uint32_t behaviorFlags, D3DPresentParameters* parameters,
                                 D3DDevice9** device) = 0;
};

// A Direct3D 9 shaped device. Objects handed out through out-pointers carry one reference for the caller;
// objects passed in are referenced by the device while it holds them (textures, targets, buffers, shaders).
class D3DDevice9 : public D3DUnknown {
public:
    // S_OK, DEVICELOST while the device cannot be used, DEVICENOTRESET when Reset would restore it.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT GetDirect3D(D3DSystem9** system) = 0;
    virtual HRESULT GetDeviceCaps(D3DCaps* caps) = 0;
    virtual HRESULT GetDisplayMode(uint32_t swapChain, D3DDisplayMode* mode) = 0;

    // Fails (INVALIDCALL) while default-pool resources or extra references to the back buffer live; the
    // managed and system-memory pools survive it.
    virtual HRESULT Reset(D3DPresentParameters* parameters) = 0;
    // Rectangles apply to windowed presentation only; null means the whole buffer or window.
    virtual HRESULT Present(const WinRect* source, const WinRect* destination, Window* destWindowOverride,
                            const void* dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                                  D3DSurface** surface) = 0;

    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, D3DTexture** texture,
                                  void* sharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        D3DVolumeTexture** texture, void* sharedHandle) = 0;
    virtual HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, D3DCubeTexture** texture, void* sharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       D3DVertexBuffer** buffer, void* sharedHandle) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      D3DIndexBuffer** buffer, void* sharedHandle) = 0;
    virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       uint32_t multiSampleQuality, bool lockable, D3DSurface** surface,
                                       void* sharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t multiSample, uint32_t multiSampleQuality, bool discard,
                                              D3DSurface** surface, void* sharedHandle) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                                uint32_t pool, D3DSurface** surface, void* sharedHandle) = 0;

    // System-memory source into a default-pool destination of the same format.
    virtual HRESULT UpdateSurface(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                                  const D3DPoint* destPoint) = 0;
    virtual HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) = 0;
    // Render target into a system-memory surface of the same size and format.
    virtual HRESULT GetRenderTargetData(D3DSurface* renderTarget, D3DSurface* destination) = 0;
    virtual HRESULT StretchRect(D3DSurface* source, const WinRect* sourceRect, D3DSurface* destination,
                                const WinRect* destRect, uint32_t filter) = 0;
    virtual HRESULT ColorFill(D3DSurface* surface, const WinRect* rect, uint32_t color) = 0;

    virtual HRESULT SetRenderTarget(uint32_t index, D3DSurface* surface) = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, D3DSurface** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(D3DSurface* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(D3DSurface** surface) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(uint32_t count, const D3DRect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;

    virtual HRESULT SetTransform(uint32_t state, const D3DMatrix* matrix) = 0;
    virtual HRESULT GetTransform(uint32_t state, D3DMatrix* matrix) = 0;
    virtual HRESULT SetViewport(const D3DViewport* viewport) = 0;
    virtual HRESULT GetViewport(D3DViewport* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMaterial* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLight* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT SetClipPlane(uint32_t index, const float* plane) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, D3DBaseTexture* texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual HRESULT ValidateDevice(uint32_t* passes) = 0;
    virtual HRESULT SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) = 0;
    virtual HRESULT GetPaletteEntries(uint32_t palette, PaletteEntry* entries) = 0;
    virtual HRESULT SetCurrentTexturePalette(uint32_t palette) = 0;
    virtual HRESULT SetScissorRect(const WinRect* rect) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;

    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, int baseVertex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                           uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                           const void* vertices, uint32_t stride) = 0;

    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    // Tokens: Direct3D bytecode (refused by backends that cannot run it), or shader text after the
    // D3DShaderTextTag.
    virtual HRESULT CreateVertexShader(const uint32_t* tokens, D3DVertexShader** shader) = 0;
    virtual HRESULT SetVertexShader(D3DVertexShader* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual HRESULT CreatePixelShader(const uint32_t* tokens, D3DPixelShader** shader) = 0;
    virtual HRESULT SetPixelShader(D3DPixelShader* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;

    virtual HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t offset,
                                    uint32_t stride) = 0;
    virtual HRESULT SetStreamSourceFreq(uint32_t stream, uint32_t frequency) = 0;
    virtual HRESULT SetIndices(D3DIndexBuffer* buffer) = 0;
};

} // namespace Sorvan
