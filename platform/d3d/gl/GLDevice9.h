#pragma once
#include "platform/d3d/D3DDevice9.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLResources.h"
#include "platform/d3d/gl/StageProgram.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace Sorvan::Platform {

// Where the backend's contexts come from: the program's window, or EGL surfaceless in tests. A null
// window asks for a context to read the adapter's identity with.
class GLContextSource {
public:
    virtual ~GLContextSource() = default;
    virtual std::unique_ptr<GLContext> Create(Window* window, std::string* error) = 0;
};

// The Direct3D 9 system object over OpenGL: one adapter, named by GL_RENDERER.
class GLSystem9 : public D3DSystem9 {
public:
    explicit GLSystem9(GLContextSource* source);
    // False when no context could be made: Direct3DCreate9 then answers null.
    bool Probe();

    uint32_t GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, D3DAdapterIdentifier* identifier) override;
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override;
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, D3DDisplayMode* out) override;
    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode* mode) override;
    HRESULT CheckDeviceType(uint32_t adapter, uint32_t deviceType, uint32_t displayFormat,
                            uint32_t backBufferFormat, bool windowed) override;
    HRESULT CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t checkFormat) override;
    HRESULT CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                   uint32_t renderTargetFormat, uint32_t depthFormat) override;
    HRESULT GetDeviceCaps(uint32_t adapter, uint32_t deviceType, D3DCaps* caps) override;
    HRESULT CreateDevice(uint32_t adapter, uint32_t deviceType, Window* focusWindow, uint32_t behaviorFlags,
                         D3DPresentParameters* parameters, D3DDevice9** device) override;

    const D3DCaps& Caps() const { return mCaps; }

private:
    GLContextSource* mSource;
    std::string mRenderer, mVendor, mVersion;
    uint32_t mVendorId = 0;
    D3DCaps mCaps;
};

// Vendor ids of the GL_VENDOR names we know; 0 for the others.
uint32_t VendorIdOf(const std::string& glVendor);

} // namespace Sorvan::Platform
