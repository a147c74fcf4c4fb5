#pragma once
// The Direct3D 8 shaped system object and device: the faces the older device calls. Surfaces, textures and
// buffers are the same objects as on the Direct3D 9 device; samplers are texture-stage states 13-21, there is
// no stream offset, frequency, scissor or N-patch state, and shaders are fixed-function vertex formats only.
#include "platform/d3d/D3DResource.h"
#include "platform/d3d/D3DTypes.h"

#include <cstdint>

namespace Sorvan {

class D3DDevice8;

class D3DSystem8 : public D3DUnknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                         D3DAdapterIdentifier* identifier) = 0;
    // All modes of every format.
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, D3DDisplayMode* out) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode* mode) = 0;
    virtual HRESULT CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                                    uint32_t backBufferFormat, bool windowed) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                      uint32_t usage, uint32_t resourceType, uint32_t checkFormat) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCaps* caps) = 0;
    virtual HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow,
                                 uint32_t behaviorFlags, D3DPresentParameters* parameters,
                                 D3DDevice8** device) = 0;
};

class D3DDevice8 : public D3DUnknown {
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual uint32_t GetAvailableTextureMem() = 0;
    // Evicts managed resources; 0 means all of them.
    virtual HRESULT ResourceManagerDiscardBytes(uint32_t bytes) = 0;
    virtual HRESULT GetDirect3D(D3DSystem8** system) = 0;
    virtual HRESULT GetDeviceCaps(D3DCaps* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDisplayMode* mode) = 0;

    virtual HRESULT Reset(D3DPresentParameters* parameters) = 0;
    virtual HRESULT Present(const WinRect* source, const WinRect* destination, Window* destWindowOverride,
                            const void* dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(uint32_t index, uint32_t type, D3DSurface** surface) = 0;

    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, D3DTexture** texture) = 0;
    virtual HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                        uint32_t usage, uint32_t format, uint32_t pool,
                                        D3DVolumeTexture** texture) = 0;
    virtual HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                      uint32_t pool, D3DCubeTexture** texture) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       D3DVertexBuffer** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      D3DIndexBuffer** buffer) = 0;
    virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                       bool lockable, D3DSurface** surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t multiSample, D3DSurface** surface) = 0;
    // A lockable system-memory surface.
    virtual HRESULT CreateImageSurface(uint32_t width, uint32_t height, uint32_t format,
                                       D3DSurface** surface) = 0;

    // Copies rectangles between surfaces of one format without stretching; no rectangles means the whole
    // source to the destination's top-left.
    virtual HRESULT CopyRects(D3DSurface* source, const WinRect* sourceRects, uint32_t count,
                              D3DSurface* destination, const D3DPoint* destPoints) = 0;
    virtual HRESULT UpdateTexture(D3DBaseTexture* source, D3DBaseTexture* destination) = 0;

    // Either may be null: that one stays as it is.
    virtual HRESULT SetRenderTarget(D3DSurface* renderTarget, D3DSurface* depthStencil) = 0;
    virtual HRESULT GetRenderTarget(D3DSurface** surface) = 0;
    virtual HRESULT GetDepthStencilSurface(D3DSurface** surface) = 0;

    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(uint32_t count, const D3DRect* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;

    virtual HRESULT SetTransform(uint32_t state, const D3DMatrix* matrix) = 0;
    virtual HRESULT SetViewport(const D3DViewport* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMaterial* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLight* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT SetClipPlane(uint32_t index, const float* plane) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, D3DBaseTexture* texture) = 0;
    // Types 13-21 are the sampler states.
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT ValidateDevice(uint32_t* passes) = 0;
    virtual HRESULT SetPaletteEntries(uint32_t palette, const PaletteEntry* entries) = 0;
    virtual HRESULT GetPaletteEntries(uint32_t palette, PaletteEntry* entries) = 0;
    virtual HRESULT SetCurrentTexturePalette(uint32_t palette) = 0;

    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // Indices are relative to the base vertex given with SetIndices.
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;

    // A fixed-function vertex format in place of a shader handle.
    virtual HRESULT SetVertexShader(uint32_t fvf) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, D3DVertexBuffer* buffer, uint32_t stride) = 0;
    virtual HRESULT SetIndices(D3DIndexBuffer* buffer, uint32_t baseVertex) = 0;
};

} // namespace Sorvan
