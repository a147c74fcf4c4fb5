// The content's render effects as definitions: what the game's drawing sets by name lands in the registers
// the programs read, and the written bytes read back as they were made.
#include "content/ContentEffects.h"
#include "platform/d3d/D3DResource.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Sorvan::Content {
namespace {

std::string ShaderText(const ShaderDefinition& shader) {
    const std::vector<uint8_t>& b = shader.mBytecode;
    if (b.size() < 4 || std::memcmp(b.data(), &D3DShaderTextTag, 4) != 0) return std::string();
    return std::string(reinterpret_cast<const char*>(b.data()) + 4);
}

TEST(ContentEffects, EachEffectBindsThePartsParametersToItsProgramsRegisters) {
    struct Case {
        const char* id;
        std::vector<std::string> parameters; // c0, c1, ...
        int samplers;
    };
    const Case cases[] = {
        {"EFFECT_GEM_LIGHT", {"LightPosition", "LightParams"}, 1},
        {"EFFECT_GEM_SUN", {"Params", "SunVector"}, 1},
        {"EFFECT_FRAME_INTERP", {"Params"}, 1},
        {"EFFECT_REWIND", {}, 1},
        {"EFFECT_WAVE", {"Params"}, 1},
        {"EFFECT_SCREEN_DISTORT", {"Params"}, 2},
        {"EFFECT_GRAYSCALE", {"Params"}, 1},
        {"EFFECT_UNDER_DIALOG", {"Params"}, 1},
    };
    for (const Case& c : cases) {
        EffectDefinition made;
        ASSERT_TRUE(MakeRenderEffect(c.id, &made)) << c.id;
        ASSERT_EQ(made.mTechniques.size(), 1u) << c.id;
        EXPECT_EQ(made.mTechniques[0].mName, "Default");
        ASSERT_EQ(made.mTechniques[0].mPasses.size(), 1u) << c.id;
        const PassDefinition& pass = made.mTechniques[0].mPasses[0];
        const std::string vertex = ShaderText(pass.mVertexShader), pixel = ShaderText(pass.mPixelShader);
        EXPECT_NE(vertex.find("void main()"), std::string::npos) << c.id;
        EXPECT_NE(pixel.find("void main()"), std::string::npos) << c.id;
        std::vector<std::string> floats;
        int samplers = 0;
        for (const ShaderConstant& k : pass.mPixelShader.mConstants) {
            if (k.mRegisterSet == ShaderConstant::SAMPLER) {
                EXPECT_EQ(k.mName, "s" + std::to_string(samplers)) << c.id;
                EXPECT_NE(pixel.find(k.mName), std::string::npos) << c.id;
                ++samplers;
                continue;
            }
            EXPECT_EQ(k.mRegisterIndex, static_cast<int>(floats.size())) << c.id << " " << k.mName;
            EXPECT_EQ(k.mRegisterCount, 1) << c.id;
            EXPECT_NE(pixel.find("pc[" + std::to_string(k.mRegisterIndex) + "]"), std::string::npos)
                << c.id << " reads " << k.mName;
            floats.push_back(k.mName);
        }
        EXPECT_EQ(floats, c.parameters) << c.id;
        EXPECT_EQ(samplers, c.samplers) << c.id;

        // Written and read back, the definition is the one made.
        std::string bytes;
        ASSERT_TRUE(WriteEffectDefinition(made, &bytes)) << c.id;
        EffectDefinition read;
        ASSERT_TRUE(ReadEffectDefinition(c.id, read, static_cast<int>(bytes.size()),
                                         reinterpret_cast<const uint8_t*>(bytes.data())))
            << c.id;
        ASSERT_EQ(read.mTechniques.size(), 1u);
        const PassDefinition& back = read.mTechniques[0].mPasses[0];
        EXPECT_EQ(back.mPixelShader.mBytecode, pass.mPixelShader.mBytecode) << c.id;
        EXPECT_EQ(back.mVertexShader.mBytecode, pass.mVertexShader.mBytecode) << c.id;
        EXPECT_EQ(back.mStates.size(), pass.mStates.size()) << c.id;
    }
    EffectDefinition none;
    EXPECT_FALSE(MakeRenderEffect("EFFECT_NONE", &none));
}

TEST(ContentEffects, FilesLieBesideTheirSourceNamesAndAnUnknownIdFails) {
    std::vector<ContentFile> files;
    std::string error;
    ASSERT_TRUE(MakeRenderEffectFiles(
        {{"EFFECT_WAVE", "effects\\wave.fx"}, {"EFFECT_REWIND", "effects\\rewind.fx"}}, &files, &error))
        << error;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "effects\\wave.rfx");
    EXPECT_EQ(files[1].path, "effects\\rewind.rfx");
    EXPECT_EQ(files[0].data.size() % 4, 0u);
    files.clear();
    EXPECT_FALSE(MakeRenderEffectFiles({{"EFFECT_ELSEWHERE", "effects\\elsewhere.fx"}}, &files, &error));
    EXPECT_EQ(error, "no render effect for EFFECT_ELSEWHERE");
}

} // namespace
} // namespace Sorvan::Content
