// Render effects on the Direct3D devices over the recording fake: technique validation and fallbacks,
// passes with their states, remaps and shader constants, and the semantic values.
#include "framework/display/D3DRenderEffect.h"
#include "framework/display/D3DStateManager.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

using Device9 = DeviceFixture<D3D9Interface>;
using Device8 = DeviceFixture<D3D8Interface>;

TechniqueDefinition Technique(const std::string& name, std::vector<EffectAnnotation> annotations = {},
                              int passes = 1) {
    TechniqueDefinition t;
    t.mName = name;
    t.mAnnotations = std::move(annotations);
    for (int i = 0; i < passes; ++i)
        t.mPasses.emplace_back().mName = "P" + std::to_string(i);
    return t;
}

EffectAnnotation Fallback(const std::string& to) {
    return MakeAnnotation("rfx_fallback_technique", to);
}
EffectAnnotation MinStages(int n) {
    return MakeAnnotation("rfx_min_texture_stages", int32_t{n});
}

uint32_t Remap(D3DInterface* d, int slot) {
    return d->mStateManager->MiscRecord(MISC_TEXTUREREMAP, static_cast<uint32_t>(slot)).mCurrent.AsInt();
}
std::vector<float> Registers(D3DInterface* d, uint32_t slot, int first, int count) {
    std::vector<float> out;
    for (int r = first; r < first + count; ++r)
        for (int k = 0; k < 4; ++k)
            out.push_back(d->mStateManager->MiscRecord(slot, static_cast<uint32_t>(r)).mCurrent.Component(k));
    return out;
}

TEST(D3DRenderEffect, TheMinimalBuiltInDefinitionsDrawOnce) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    const uint8_t minimal[12] = {0xFF, 0xFF, 0x34, 0x12, 1, 0, 0, 0, 0x78, 0x56, 0xFF, 0xFF};
    RenderEffectDefinition* def = f.display->AddRenderEffectDefinition(12, minimal, "effects\\wave.fx");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->mName, "effects\\wave.fx");
    RenderEffect* effect = f.device->GetEffect(def);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(f.device->GetEffect(def), effect); // made once
    EXPECT_EQ(f.device->GetEffect(static_cast<RenderEffectDefinition*>(nullptr)), nullptr);
    EXPECT_EQ(effect->GetDefinition(), def);
    EXPECT_EQ(effect->GetDevice(), f.device.get());
    EXPECT_EQ(effect->GetTechniqueName(), "");
    DeviceContext context = 7;
    EXPECT_EQ(effect->Begin(&context, nullptr), 1);
    uint32_t before = f.device->mStateManager->GetRenderState(27);
    effect->BeginPass(&context, 0);
    EXPECT_FALSE(effect->PassHasPixelShader(0));
    f.device->mStateManager->SetRenderState(27, before + 1); // undone by the pass's end
    effect->EndPass(&context, 0);
    effect->End(&context);
    EXPECT_EQ(f.device->mStateManager->GetRenderState(27), before);
}

TEST(D3DRenderEffect, TechniquesFallBackAlongTheirChains) {
    Device9 f;
    f.fake.caps.MaxTextureBlendStages = 2;
    ASSERT_TRUE(f.Init());
    EffectDefinition d;
    d.mTechniques = {Technique("Default", {MinStages(4), Fallback("Mid")}),
                     Technique("Mid", {MinStages(3), Fallback("Low")}),
                     Technique("Low", {MinStages(2)}),
                     Technique("A", {MinStages(4), Fallback("B")}),
                     Technique("B", {MinStages(4), Fallback("A")}),
                     Technique("Lost", {MinStages(4), Fallback("Nowhere")})};
    D3DRenderEffect effect(&d, f.device.get());
    EXPECT_EQ(effect.GetTechniqueName(), "Low");
    EXPECT_EQ(effect.Begin(nullptr, nullptr), 1);
    effect.SelectTechnique("A", true); // a chain that comes back to itself ends
    EXPECT_EQ(effect.GetTechniqueName(), "");
    effect.SelectTechnique("A", false);
    EXPECT_EQ(effect.GetTechniqueName(), "A");
    effect.SelectTechnique("Lost", true);
    EXPECT_EQ(effect.GetTechniqueName(), "");
    effect.SelectTechnique("Unknown", false);
    EXPECT_EQ(effect.GetTechniqueName(), "");

    // A fixed-function pass the device refuses falls back too.
    EffectDefinition refused;
    refused.mTechniques = {Technique("Default", {Fallback("Plain")}), Technique("Plain", {}, 0)};
    f.fake.FailCall("ValidateDevice", D3DERR_INVALIDCALL);
    D3DRenderEffect second(&refused, f.device.get());
    EXPECT_EQ(second.GetTechniqueName(), "Plain");
    EXPECT_EQ(second.Begin(nullptr, nullptr), 0);
}

TEST(D3DRenderEffect, TheOlderDeviceFallsBackFromShaders) {
    Device8 f;
    ASSERT_TRUE(f.Init());
    EffectDefinition d;
    d.mTechniques = {Technique("Default", {Fallback("Fixed")}), Technique("Fixed")};
    d.mTechniques[0].mPasses[0].mPixelShader.mBytecode = GLSLShaderBytes("void main() {}");
    D3DRenderEffect effect(&d, f.device.get());
    EXPECT_EQ(effect.GetTechniqueName(), "Fixed");
    effect.SelectTechnique("Default", false);
    EXPECT_FALSE(effect.PassHasPixelShader(0)); // the older device makes no shaders
}

TEST(D3DRenderEffect, CompatibilityRedirectsEndOnACycle) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    f.host.stringProperties["compat_Grey"] = L"Other";
    f.host.stringProperties["compat_Back"] = L"Default";
    EffectDefinition d;
    d.mTechniques = {
        Technique("Default", {MakeAnnotation("rfx_fallback_compat_property", std::string("compat_Grey"))}),
        Technique("Other", {MakeAnnotation("rfx_fallback_compat_property", std::string("compat_Back"))}),
        Technique("Third", {MakeAnnotation("rfx_fallback_compat_property", std::string("compat_Grey"))})};
    D3DRenderEffect effect(&d, f.device.get());
    EXPECT_EQ(effect.GetTechniqueName(), "");
    effect.SelectTechnique("Third", true);
    EXPECT_EQ(effect.GetTechniqueName(), "");

    f.host.script = false; // without the script there is no redirect
    D3DRenderEffect plain(&d, f.device.get());
    EXPECT_EQ(plain.GetTechniqueName(), "Default");
}

TEST(D3DRenderEffect, ParametersPadAndUploadInsideAPass) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    EffectDefinition d;
    d.mTechniques = {Technique("Default")};
    ShaderDefinition& ps = d.mTechniques[0].mPasses[0].mPixelShader;
    ps.mBytecode = GLSLShaderBytes("void main() {}");
    ps.mConstants = {{ShaderConstant::FLOAT4, "Params", "", 0, 2, 1},
                     {ShaderConstant::SAMPLER, "s0", "", 0, 0, 1}};
    D3DRenderEffect effect(&d, f.device.get());
    ASSERT_EQ(effect.GetTechniqueName(), "Default");
    EXPECT_TRUE(effect.PassHasPixelShader(0));
    EXPECT_FALSE(effect.PassHasVertexShader(0));
    const float three[3] = {1, 2, 3};
    effect.SetParameter("Params", three, 3);
    EXPECT_EQ(effect.mParameters["Params"], (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(Registers(f.device.get(), MISC_PIXELSHADERCONST, 2, 1), (std::vector<float>{0, 0, 0, 0}));
    DeviceContext c = 0;
    ASSERT_EQ(effect.Begin(&c, nullptr), 1);
    effect.BeginPass(&c, 0);
    EXPECT_EQ(Registers(f.device.get(), MISC_PIXELSHADERCONST, 2, 1), (std::vector<float>{1, 2, 3, 0}));
    const float five[5] = {5, 6, 7, 8, 9};
    effect.SetParameter("Params", five, 5);
    EXPECT_EQ(effect.mParameters["Params"].size(), 8u);
    EXPECT_EQ(Registers(f.device.get(), MISC_PIXELSHADERCONST, 2, 2),
              (std::vector<float>{5, 6, 7, 8, 0, 0, 0, 0}));
    effect.EndPass(&c, 0);
    effect.End(&c);
    EXPECT_EQ(Registers(f.device.get(), MISC_PIXELSHADERCONST, 2, 1), (std::vector<float>{0, 0, 0, 0}));
}

TEST(D3DRenderEffect, TextureRemapsUseTheEightSlots) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    struct Case {
        const char* remap;
        std::vector<uint32_t> slots;
    } cases[] = {
        {"10", {1, 0, 2, 3, 4, 5, 6, 7}},
        {"x1", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"76543210123", {7, 6, 5, 4, 3, 2, 1, 0}}, // past the eighth character nothing changes
        {"8901", {0, 1, 0, 1, 4, 5, 6, 7}},        // stages 8 and 9 do not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remap);
        EffectDefinition d;
        d.mTechniques = {Technique("Default")};
        d.mTechniques[0].mPasses[0].mAnnotations = {
            MakeAnnotation("rfx_pass_texture_remap", std::string("0")),
            MakeAnnotation("rfx_pass_texture_remap", std::string(c.remap))};
        D3DRenderEffect effect(&d, f.device.get());
        effect.BeginPass(nullptr, 0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Remap(f.device.get(), i), c.slots[static_cast<size_t>(i)]) << i;
        effect.EndPass(nullptr, 0);
        EXPECT_EQ(Remap(f.device.get(), 0), 0u);
    }
}

TEST(D3DRenderEffect, SemanticConstantsAndValues) {
    Device9 f;
    ASSERT_TRUE(f.Init());
    float w[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    float v[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    Matrix4 world = Matrix4::Matrix4Values(w), view = Matrix4::Matrix4Values(v), proj;
    f.device->SetWorldTransform(&world);
    f.device->SetViewTransform(&view);
    f.device->SetProjectionTransform(&proj);
    EffectDefinition d;
    d.mTechniques = {Technique("Default")};
    ShaderDefinition& vs = d.mTechniques[0].mPasses[0].mVertexShader;
    vs.mBytecode = GLSLShaderBytes("void main() {}");
    vs.mConstants = {{ShaderConstant::FLOAT4, "mvp", "WORLDVIEWPROJ", 7, 4, 4}};
    D3DRenderEffect effect(&d, f.device.get());
    effect.BeginPass(nullptr, 0);
    // world x view is scale 2 with translation (10, 12, 14); transposed, the translation is the last column.
    EXPECT_EQ(Registers(f.device.get(), MISC_VERTEXSHADERCONST, 4, 4),
              (std::vector<float>{2, 0, 0, 10, 0, 2, 0, 12, 0, 0, 2, 14, 0, 0, 0, 1}));
    effect.EndPass(nullptr, 0);

    float out[16] = {};
    effect.GetSemanticValue(15, out, 16); // as stored
    EXPECT_EQ(out[12], 10);
    EXPECT_EQ(out[3], 0);
    f.device->SetTextureFactor(0x80FF0000);
    effect.GetSemanticValue(45, out, 4);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[3], 128 / 255.0f);
    EXPECT_TRUE(effect.SemanticValue(5, 4).empty());
    EXPECT_TRUE(effect.SemanticValue(46, 4).empty());
    EXPECT_EQ(effect.SemanticValue(34, 3).size(), 12u); // one colour per light asked for
}

} // namespace
