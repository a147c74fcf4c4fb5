#include "framework/display/EffectStateManager.h"

#include "framework/resources/Buffer.h"

namespace Sorvan {

namespace {
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr const char* kLightingMessage =
    "Fixed-function lighting parameters should not be set directly in fx files";
} // namespace

HRESULT CD3DEffectStateManager::QueryInterface(const void*, void** out) {
    if (out) *out = nullptr;
    return kNoInterface;
}

uint32_t CD3DEffectStateManager::Release() {
    if (mRefs > 0) return static_cast<uint32_t>(--mRefs);
    delete this;
    return 0;
}

HRESULT CD3DEffectStateManager::Refuse(const char* message) {
    if (mErrorText.empty()) mErrorText = message;
    return S_OK;
}

HRESULT CD3DEffectStateManager::SetTransform(uint32_t, const D3DMatrix*) {
    return Refuse("Fixed-function transform parameters should not be set directly in fx files");
}
HRESULT CD3DEffectStateManager::SetMaterial(const D3DMaterial*) {
    return Refuse(kLightingMessage);
}
HRESULT CD3DEffectStateManager::SetLight(uint32_t, const D3DLight*) {
    return Refuse(kLightingMessage);
}
HRESULT CD3DEffectStateManager::LightEnable(uint32_t, int) {
    return Refuse(kLightingMessage);
}
HRESULT CD3DEffectStateManager::SetTexture(uint32_t, D3DBaseTexture*) {
    return Refuse("Textures should not be set directly from fx files");
}
HRESULT CD3DEffectStateManager::SetNPatchMode(float) {
    return Refuse("NPatchMode is not supported in our framework");
}
HRESULT CD3DEffectStateManager::SetFVF(uint32_t) {
    return Refuse("Vertex format should not be set directly in fx files");
}

HRESULT CD3DEffectStateManager::SetRenderState(uint32_t state, uint32_t value) {
    mOut->WriteByte(1);
    mOut->WriteLong(static_cast<int32_t>(state));
    mOut->WriteLong(static_cast<int32_t>(value));
    return S_OK;
}

void CD3DEffectStateManager::WriteStageRecord(uint8_t kind, uint32_t stage, uint32_t type, uint32_t value) {
    mOut->WriteByte(kind);
    mOut->WriteByte(static_cast<uint8_t>(stage));
    mOut->WriteLong(static_cast<int32_t>(type));
    mOut->WriteLong(static_cast<int32_t>(value));
}

HRESULT CD3DEffectStateManager::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    WriteStageRecord(3, stage, type, value);
    return S_OK;
}

HRESULT CD3DEffectStateManager::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    WriteStageRecord(2, sampler, type, value);
    return S_OK;
}

} // namespace Sorvan
