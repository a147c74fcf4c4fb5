// The state manager that records a compiled pass's states into the definition being written.
#include "framework/display/EffectStateManager.h"
#include "framework/resources/Buffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Sorvan;

namespace {

std::vector<uint8_t> BytesOf(const Buffer& b) {
    const uint8_t* p = b.GetDataPtr();
    return p ? std::vector<uint8_t>(p, p + b.GetDataLen()) : std::vector<uint8_t>();
}

TEST(EffectStateManager, RecordsRenderSamplerAndStageStates) {
    Buffer out;
    auto* m = new CD3DEffectStateManager(&out);
    EXPECT_EQ(m->SetRenderState(27, 1), S_OK);
    EXPECT_EQ(m->SetSamplerState(0, 5, 2), S_OK);
    EXPECT_EQ(m->SetTextureStageState(1, 1, 4), S_OK);
    EXPECT_EQ(BytesOf(out),
              (std::vector<uint8_t>{0x01, 0x1B, 0, 0, 0,    0x01, 0,    0, 0, 0x02, 0x00, 0x05, 0, 0, 0,
                                    0x02, 0,    0, 0, 0x03, 0x01, 0x01, 0, 0, 0,    0x04, 0,    0, 0}));
    out.Clear();
    m->SetSamplerState(260, 5, 2);
    EXPECT_EQ(BytesOf(out).at(1), 4); // the sampler's low 8 bits

    // Shaders and constants are the compiler's business: nothing is recorded.
    out.Clear();
    const float f[4] = {};
    const int i[4] = {};
    EXPECT_EQ(m->SetVertexShader(nullptr), S_OK);
    EXPECT_EQ(m->SetPixelShader(nullptr), S_OK);
    EXPECT_EQ(m->SetVertexShaderConstantF(0, f, 1), S_OK);
    EXPECT_EQ(m->SetVertexShaderConstantI(0, i, 1), S_OK);
    EXPECT_EQ(m->SetVertexShaderConstantB(0, i, 1), S_OK);
    EXPECT_EQ(m->SetPixelShaderConstantF(0, f, 1), S_OK);
    EXPECT_EQ(m->SetPixelShaderConstantI(0, i, 1), S_OK);
    EXPECT_EQ(m->SetPixelShaderConstantB(0, i, 1), S_OK);
    EXPECT_EQ(out.GetDataLen(), 0);
    EXPECT_EQ(m->Release(), 0u);
}

TEST(EffectStateManager, KeepsTheFirstRefusal) {
    Buffer out;
    auto* m = new CD3DEffectStateManager(&out);
    EXPECT_EQ(m->SetTexture(0, nullptr), S_OK);
    EXPECT_EQ(m->SetTransform(256, nullptr), S_OK);
    EXPECT_EQ(m->ErrorText(), "Textures should not be set directly from fx files");
    EXPECT_EQ(out.GetDataLen(), 0);
    const std::pair<HRESULT (*)(CD3DEffectStateManager*), const char*> refusals[] = {
        {[](CD3DEffectStateManager* s) { return s->SetTransform(2, nullptr); },
         "Fixed-function transform parameters should not be set directly in fx files"},
        {[](CD3DEffectStateManager* s) { return s->SetMaterial(nullptr); },
         "Fixed-function lighting parameters should not be set directly in fx files"},
        {[](CD3DEffectStateManager* s) { return s->SetLight(0, nullptr); },
         "Fixed-function lighting parameters should not be set directly in fx files"},
        {[](CD3DEffectStateManager* s) { return s->LightEnable(0, 1); },
         "Fixed-function lighting parameters should not be set directly in fx files"},
        {[](CD3DEffectStateManager* s) { return s->SetNPatchMode(1); },
         "NPatchMode is not supported in our framework"},
        {[](CD3DEffectStateManager* s) { return s->SetFVF(0x142); },
         "Vertex format should not be set directly in fx files"},
    };
    for (const auto& [call, text] : refusals) {
        m->ClearError();
        EXPECT_EQ(call(m), S_OK);
        EXPECT_EQ(m->ErrorText(), text);
    }
    void* p = m;
    EXPECT_LT(m->QueryInterface(nullptr, &p), 0);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m->AddRef(), 1u);
    EXPECT_EQ(m->Release(), 0u); // kept
    EXPECT_EQ(m->Release(), 0u); // destroyed
}

} // namespace
