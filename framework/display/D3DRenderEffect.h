#pragma once
#include "framework/display/EffectDefinition.h"
#include "framework/display/RenderEffect.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Sorvan {

class D3DInterface;
class D3DPixelShader;
class D3DVertexShader;
class D3DRenderEffect;

using EffectParameters = std::map<std::string, std::vector<float>>;

// One pass of a technique: its states, its shaders (one reference each) and its texture remap.
class EffectPass {
public:
    EffectPass(D3DRenderEffect* effect, D3DInterface* device, const PassDefinition* definition);
    ~EffectPass();
    EffectPass(const EffectPass&) = delete;
    EffectPass& operator=(const EffectPass&) = delete;

    // Sets the pass's shaders, states and remap (unless constantsOnly), then its shader constants.
    void Apply(const EffectParameters& parameters, bool constantsOnly);

    D3DRenderEffect* mEffect;
    D3DInterface* mDevice;
    const PassDefinition* mDefinition;
    D3DVertexShader* mVertexShader = nullptr;
    D3DPixelShader* mPixelShader = nullptr;
    std::string mTextureRemap;
    bool mActive = false;

private:
    void ApplyConstants(const ShaderDefinition& shader, bool vertex, const EffectParameters& parameters);
};

class EffectTechnique {
public:
    EffectTechnique(D3DRenderEffect* effect, D3DInterface* device, const TechniqueDefinition* definition,
                    EffectParameters* parameters);
    ~EffectTechnique();
    EffectTechnique(const EffectTechnique&) = delete;
    EffectTechnique& operator=(const EffectTechnique&) = delete;

    // The technique itself when the device can run it, else what its fallback chain validates to; none when
    // nothing in the chain runs. Computed once. A chain that comes back to a technique being validated
    // ends there with none.
    EffectTechnique* Validate(const std::map<std::string, EffectTechnique*>& names);
    void ApplyPass(int pass);
    void ReapplyConstants();
    int PassCount() const { return static_cast<int>(mPasses.size()); }

    D3DRenderEffect* mEffect;
    D3DInterface* mDevice;
    const TechniqueDefinition* mDefinition;
    EffectParameters* mParameters;
    std::vector<EffectPass*> mPasses; // owned
    EffectTechnique* mValidated = nullptr;
    bool mIsValidated = false;
    bool mValidating = false;
    std::string mRedirect;

private:
    bool TryPass(EffectPass* pass);
};

// A render effect on the 3-D device, made from a definition the display keeps.
class D3DRenderEffect : public RenderEffect {
public:
    D3DRenderEffect(EffectDefinition* definition, D3DInterface* device);
    ~D3DRenderEffect() override;
    D3DRenderEffect(const D3DRenderEffect&) = delete;
    D3DRenderEffect& operator=(const D3DRenderEffect&) = delete;

    RenderDevice3D* GetDevice() override;
    EffectDefinition* GetDefinition() override { return mDefinition; }
    void SetParameter(const std::string& name, const float* values, int count) override;
    void GetSemanticValue(int semantic, float* out, int count) override;
    void SelectTechnique(const std::string& name, bool validate) override;
    std::string GetTechniqueName() override;
    int Begin(DeviceContext* out, const DeviceContext* in) override;
    void BeginPass(const DeviceContext* context, int pass) override;
    void EndPass(const DeviceContext* context, int pass) override;
    void End(const DeviceContext* context) override;
    bool PassHasVertexShader(int pass) override;
    bool PassHasPixelShader(int pass) override;

    // The value of a semantic code for `registers` float4 registers; empty for an unknown code.
    std::vector<float> SemanticValue(int semantic, int registers);

    D3DInterface* mDevice;
    EffectDefinition* mDefinition;
    EffectParameters mParameters;
    std::vector<EffectTechnique*> mTechniques; // owned
    std::map<std::string, EffectTechnique*> mTechniqueNames;
    EffectTechnique* mCurrentTechnique = nullptr;
    int32_t mPassDepth = 0;

private:
    void SelectTechnique(const std::string& name, bool validate, std::set<std::string>& visited);
    void MakeCurrent(const DeviceContext* context);
};

} // namespace Sorvan
