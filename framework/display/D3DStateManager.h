#pragma once
// The registry of device states (which exist, their names, device defaults and framework values) and the
// typed setters and getters the device interface uses. The concrete managers for the two device kinds add
// the device and the apply callbacks.
#include "framework/display/RenderStateManager.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "platform/d3d/D3DResource.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sorvan {

enum StateGroup {
    STATEGROUP_RENDER = 0,
    STATEGROUP_TEXTURESTAGE = 1,
    STATEGROUP_SAMPLER = 2,
    STATEGROUP_LIGHT = 3,
    STATEGROUP_MATERIAL = 4,
    STATEGROUP_STREAM = 5,
    STATEGROUP_TRANSFORM = 6,
    STATEGROUP_VIEWPORT = 7,
    STATEGROUP_MISC = 8,
    STATEGROUP_COUNT = 9,
};

enum LightProperty : uint32_t {
    LIGHT_ENABLED = 0,
    LIGHT_TYPE,
    LIGHT_DIFFUSE,
    LIGHT_SPECULAR,
    LIGHT_AMBIENT,
    LIGHT_POSITION,
    LIGHT_DIRECTION,
    LIGHT_RANGE,
    LIGHT_FALLOFF,
    LIGHT_ATTENUATION,
    LIGHT_ANGLES,
    LIGHT_PROPERTY_COUNT,
};

enum MaterialProperty : uint32_t { MAT_DIFFUSE = 0, MAT_AMBIENT, MAT_SPECULAR, MAT_EMISSIVE, MAT_POWER };

enum StreamProperty : uint32_t { STREAM_DATA = 0, STREAM_OFFSET, STREAM_STRIDE, STREAM_FREQ };

enum ViewportField : uint32_t {
    VIEWPORT_X = 0,
    VIEWPORT_Y,
    VIEWPORT_WIDTH,
    VIEWPORT_HEIGHT,
    VIEWPORT_MINZ,
    VIEWPORT_MAXZ
};

enum MiscSlot : uint32_t {
    MISC_FVF = 0,
    MISC_FVFSIZE,
    MISC_INDICES,
    MISC_PIXELSHADER,
    MISC_VERTEXSHADER,
    MISC_TEXTUREPALETTE,
    MISC_SCISSORRECT,
    MISC_NPATCHMODE,
    MISC_SRCBLENDOVERRIDE,
    MISC_DESTBLENDOVERRIDE,
    MISC_BLTDEPTH,
    MISC_TEXTURE,
    MISC_PIXELSHADERCONST,
    MISC_VERTEXSHADERCONST,
    MISC_CLIPPLANE,
    MISC_TEXTUREREMAP,
    MISC_SLOT_COUNT,
};

// The colours of one light and the intensity that scales them.
struct LightColors {
    Color mDiffuse{255, 255, 255, 255};
    Color mSpecular{0, 0, 0, 255};
    Color mAmbient{0, 0, 0, 255};
    float mIntensity = 1.0f;
};

struct Vector3f {
    float x = 0, y = 0, z = 0;
};

StateValue ColorToStateValue(const Color& color, float scale);
Color StateValueToColor(const StateValue& value);
int GetFVFVertexSize(uint32_t fvf);

class D3DStateManager : public RenderStateManager {
public:
    static constexpr int kRenderStates = 256, kStageTypes = 48, kStages = 8, kSamplerTypes = 16,
                         kSamplers = 8, kLights = 8, kTransformTypes = 512, kPixelConstants = 32,
                         kVertexConstants = 256, kTextureSlots = 8, kClipPlanes = 4;

    D3DStateManager();
    ~D3DStateManager() override;

    void Init() override;
    void ResetAppliedToDefaults() override;

    // Addressing a record: (group, type, index); outside a store's shape is a caller error.
    StateRecord& Record(int group, uint32_t type, uint32_t index = 0);
    StateRecord& RenderRecord(uint32_t state) { return mRender[state]; }
    StateRecord& StageRecord(uint32_t type, uint32_t stage) { return mStage[type][stage]; }
    StateRecord& SamplerRecord(uint32_t type, uint32_t sampler) { return mSampler[type][sampler]; }
    StateRecord& LightRecord(uint32_t property, uint32_t light) { return mLight[property][light]; }
    StateRecord& MaterialRecord(uint32_t property) { return mMaterial[property]; }
    StateRecord& StreamRecord(uint32_t property, uint32_t stream = 0) { return mStream[property][stream]; }
    StateRecord& TransformRecord(uint32_t type, uint32_t row) { return mTransform[type][row]; }
    StateRecord& ViewportRecord(uint32_t field) { return mViewport[field]; }
    StateRecord& MiscRecord(uint32_t slot, uint32_t element = 0) { return mMisc[slot][element]; }
    size_t RecordCount() const;
    // Every record of every group, in group order.
    template <class F> void ForEachRecord(F f);

    // A state with a framework value gets it as well as its Direct3D default.
    void RegisterRenderState(uint32_t number, const char* name, uint32_t value,
                             std::optional<uint32_t> framework = std::nullopt);
    void RegisterTextureStageState(const char* name, int firstStage, int lastStage, uint32_t type,
                                   uint32_t value, std::optional<uint32_t> framework = std::nullopt);
    void RegisterSamplerState(const char* name, int firstSampler, int lastSampler, uint32_t type,
                              uint32_t value, std::optional<uint32_t> framework = std::nullopt);
    void InitIntRecord(StateRecord& record, const std::string& name, uint32_t value,
                       std::optional<uint32_t> framework);

    // Setters: an unchanged value is neither logged nor sent.
    void SetRenderState(uint32_t state, uint32_t value);
    void SetTextureStageState(uint32_t type, uint32_t stage, uint32_t value);
    void SetSamplerState(uint32_t type, uint32_t sampler, uint32_t value);
    void SetLightEnable(int light, bool enable);
    void SetPointLight(int light, const Vector3f& position, const LightColors& colors, float range,
                       const Vector3f& attenuation);
    void SetDirectionalLight(int light, const Vector3f& direction, const LightColors& colors);
    // Source: -1 the colour given, 0 the first vertex colour, 1 the second.
    void SetMaterialDiffuse(const Color& color, int source);
    void SetMaterialAmbient(const Color& color, int source);
    void SetMaterialSpecular(const Color& color, int source, float power);
    void SetMaterialEmissive(const Color& color, int source);
    void SetStreamSource(D3DVertexBuffer* vertexBuffer, uint32_t stride);
    void SetTransform(const Matrix4& matrix, uint32_t type);
    void SetViewport(int width, int height, float minZ, float maxZ);
    void SetFVF(uint32_t fvf);
    void SetIndices(D3DIndexBuffer* indexBuffer);
    void SetPixelShader(D3DPixelShader* shader);
    void SetVertexShader(D3DVertexShader* shader);
    void SetTexturePalette(uint32_t palette);
    void SetTexture(int slot, D3DBaseTexture* texture);
    void SetTextureRemap(int slot, int stage);
    void SetPixelShaderConstants(const float* data, int first, int count);
    void SetVertexShaderConstants(const float* data, int first, int count);
    void SetBlendOverrides(uint32_t source, uint32_t destination);
    void SetBltDepth(float depth);
    void SetScissorRect(float left, float top, float right, float bottom);

    // Getters read the current values.
    uint32_t GetRenderState(uint32_t state);
    uint32_t GetTextureStageState(uint32_t type, uint32_t stage);
    uint32_t GetSamplerState(uint32_t type, uint32_t sampler);
    void GetTransform(uint32_t type, Matrix4* out);
    uint32_t GetFVFSize();
    D3DBaseTexture* GetTexture(int slot);
    void GetLight(int light, LightColors* colors, Vector3f* position, Vector3f* direction,
                  Vector3f* attenuation, float* range);
    void GetMaterial(Color* ambient, Color* diffuse, Color* specular, Color* emissive, float* power);
    void GetBlendOverrides(uint32_t* source, uint32_t* destination);
    float GetBltDepth();

private:
    void RegisterAll();
    void SetLightColors(int light, const LightColors& colors);

    std::vector<StateRecord> mRender;
    std::vector<std::vector<StateRecord>> mStage, mSampler, mLight;
    std::vector<StateRecord> mMaterial;
    std::vector<std::vector<StateRecord>> mStream, mTransform;
    std::vector<StateRecord> mViewport;
    std::vector<std::vector<StateRecord>> mMisc;
};

template <class F> void D3DStateManager::ForEachRecord(F f) {
    for (auto& r : mRender)
        f(r);
    for (auto* store : {&mStage, &mSampler, &mLight})
        for (auto& v : *store)
            for (auto& r : v)
                f(r);
    for (auto& r : mMaterial)
        f(r);
    for (auto* store : {&mStream, &mTransform})
        for (auto& v : *store)
            for (auto& r : v)
                f(r);
    for (auto& r : mViewport)
        f(r);
    for (auto& v : mMisc)
        for (auto& r : v)
            f(r);
}

} // namespace Sorvan
