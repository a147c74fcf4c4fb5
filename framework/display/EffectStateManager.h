#pragma once
#include "platform/d3d/D3DResource.h"
#include "platform/d3d/D3DTypes.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class Buffer;

// The effect compiler's state-manager interface: while a pass of an effect is run, the compiler hands
// every state assignment of the pass to it in place of the device.
class D3DXEffectStateManager {
public:
    virtual HRESULT QueryInterface(const void* iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT SetTransform(uint32_t state, const D3DMatrix* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMaterial* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const D3DLight* light) = 0;
    virtual HRESULT LightEnable(uint32_t index, int enable) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT SetTexture(uint32_t stage, D3DBaseTexture* texture) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT SetVertexShader(D3DVertexShader* shader) = 0;
    virtual HRESULT SetVertexShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual HRESULT SetVertexShaderConstantI(uint32_t first, const int* data, uint32_t count) = 0;
    virtual HRESULT SetVertexShaderConstantB(uint32_t first, const int* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShader(D3DPixelShader* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(uint32_t first, const float* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShaderConstantI(uint32_t first, const int* data, uint32_t count) = 0;
    virtual HRESULT SetPixelShaderConstantB(uint32_t first, const int* data, uint32_t count) = 0;

protected:
    virtual ~D3DXEffectStateManager() = default;
};

// Records a compiled pass's render, sampler and texture-stage states into the definition being written, and
// refuses what the framework's effects may not set (fixed-function transforms, lights, material, textures,
// vertex format, N-patches). A refusal keeps only the first message and still answers S_OK, so the compiler
// carries on and the caller fails the compile afterwards.
class CD3DEffectStateManager : public D3DXEffectStateManager {
public:
    explicit CD3DEffectStateManager(Buffer* out) : mOut(out) {}

    HRESULT QueryInterface(const void* iid, void** out) override;
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefs); }
    uint32_t Release() override;
    HRESULT SetTransform(uint32_t, const D3DMatrix*) override;
    HRESULT SetMaterial(const D3DMaterial*) override;
    HRESULT SetLight(uint32_t, const D3DLight*) override;
    HRESULT LightEnable(uint32_t, int) override;
    HRESULT SetRenderState(uint32_t state, uint32_t value) override;
    HRESULT SetTexture(uint32_t, D3DBaseTexture*) override;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    HRESULT SetNPatchMode(float) override;
    HRESULT SetFVF(uint32_t) override;
    HRESULT SetVertexShader(D3DVertexShader*) override { return S_OK; }
    HRESULT SetVertexShaderConstantF(uint32_t, const float*, uint32_t) override { return S_OK; }
    HRESULT SetVertexShaderConstantI(uint32_t, const int*, uint32_t) override { return S_OK; }
    HRESULT SetVertexShaderConstantB(uint32_t, const int*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShader(D3DPixelShader*) override { return S_OK; }
    HRESULT SetPixelShaderConstantF(uint32_t, const float*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantI(uint32_t, const int*, uint32_t) override { return S_OK; }
    HRESULT SetPixelShaderConstantB(uint32_t, const int*, uint32_t) override { return S_OK; }

    const std::string& ErrorText() const { return mErrorText; }
    void ClearError() { mErrorText.clear(); }

private:
    HRESULT Refuse(const char* message);
    void WriteStageRecord(uint8_t kind, uint32_t stage, uint32_t type, uint32_t value);

    int mRefs = 0;
    Buffer* mOut; // not owned
    std::string mErrorText;
};

} // namespace Sorvan
