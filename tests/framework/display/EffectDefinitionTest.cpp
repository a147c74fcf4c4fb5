// Compiled render-effect definitions: the byte format, the writer-to-reader round trip, and damaged blobs.
#include "framework/display/EffectDefinition.h"
#include "framework/resources/Buffer.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

using Bytes = std::vector<uint8_t>;

bool Read(EffectDefinition& d, const Bytes& b) {
    return ReadEffectDefinition("effects\\test.fx", d, static_cast<int>(b.size()), b.data());
}
bool Read(EffectDefinition& d, const std::string& b) {
    return ReadEffectDefinition("effects\\test.fx", d, static_cast<int>(b.size()),
                                reinterpret_cast<const uint8_t*>(b.data()));
}
Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}
void Put(Bytes& b, uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutString(Bytes& b, const std::string& s) {
    Put(b, static_cast<uint32_t>(s.size()), 2);
    b.insert(b.end(), s.begin(), s.end());
}
Bytes Header(int techniques) {
    Bytes b;
    Put(b, 0x1234FFFF, 4);
    Put(b, 1, 2);
    Put(b, static_cast<uint32_t>(techniques), 2);
    return b;
}

// A definition with every kind of item the format carries.
EffectDefinition FullDefinition() {
    EffectDefinition d;
    TechniqueDefinition& t = d.mTechniques.emplace_back();
    t.mName = "Default";
    t.mAnnotations = {MakeAnnotation("rfx_fallback_technique", std::string("Plain")),
                      MakeAnnotation("rfx_min_texture_stages", int32_t{4}),
                      MakeAnnotation("rfx_requires_cubemaps", true)};
    PassDefinition& p = t.mPasses.emplace_back();
    p.mName = "P0";
    const float four[4] = {1, 2, 3, 4};
    p.mAnnotations = {MakeAnnotation("rfx_pass_texture_remap", std::string("10")),
                      MakeAnnotation("scale", 0.5f), MakeAnnotation("tint", four)};
    p.mStates = {{StateAssignment::RENDER, 27, 0, 1},
                 {StateAssignment::SAMPLER, 5, 1, 2},
                 {StateAssignment::TEXTURE_STAGE, 1, 2, 4}};
    p.mVertexShader.mBytecode = GLSLShaderBytes("void main() {}\n");
    p.mVertexShader.mConstants = {{ShaderConstant::FLOAT4, "mvp", "WORLDVIEWPROJ", 7, 0, 4},
                                  {ShaderConstant::FLOAT4, "last", "", 0, 255, 1}};
    p.mPixelShader.mBytecode = GLSLShaderBytes("out vec4 fragColor; void main() { fragColor = vec4(1); }\n");
    p.mPixelShader.mConstants = {{ShaderConstant::FLOAT4, "Params", "", 0, 31, 1},
                                 {ShaderConstant::SAMPLER, "s0", "", 0, 0, 1}};
    TechniqueDefinition& plain = d.mTechniques.emplace_back();
    plain.mName = "Plain";
    plain.mPasses.emplace_back().mName = "P0";
    return d;
}

TEST(EffectDefinitionFormat, TheSmallestBlobIsTwelveBytes) {
    Bytes b = Header(0);
    Put(b, 0xFFFF5678, 4);
    ASSERT_EQ(b.size(), 12u);
    EffectDefinition d;
    d.mTechniques.emplace_back();
    EXPECT_TRUE(Read(d, b));
    EXPECT_TRUE(d.mTechniques.empty());
    EXPECT_EQ(d.mName, "effects\\test.fx");

    EffectDefinition written;
    std::string out;
    ASSERT_TRUE(WriteEffectDefinition(written, &out));
    EXPECT_EQ(ToBytes(out), b);
}

TEST(EffectDefinitionFormat, ADefaultTechniqueByteForByte) {
    EffectDefinition d;
    TechniqueDefinition& t = d.mTechniques.emplace_back();
    t.mName = "Default";
    PassDefinition& p = t.mPasses.emplace_back();
    p.mName = "P0";
    p.mPixelShader.mBytecode = {0xAA, 0xBB, 0xCC, 0xDD};
    p.mPixelShader.mConstants = {{ShaderConstant::FLOAT4, "Params", "", 0, 2, 1}};

    Bytes expected = Header(1);
    PutString(expected, "Default");
    expected.push_back(0); // technique annotations
    Put(expected, 1, 2);   // passes
    PutString(expected, "P0");
    expected.push_back(0); // pass annotations
    expected.push_back(0); // end of states
    Put(expected, 0, 2);   // no vertex shader
    Put(expected, 4, 2);
    expected.insert(expected.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    Put(expected, 1, 2); // one constant
    expected.push_back(1);
    PutString(expected, "Params");
    PutString(expected, "");
    Put(expected, 2, 2);
    expected.push_back(1);
    Put(expected, 0xFFFF5678, 4);
    while (expected.size() % 4)
        expected.push_back(0);

    std::string out;
    ASSERT_TRUE(WriteEffectDefinition(d, &out));
    EXPECT_EQ(ToBytes(out), expected);
    EffectDefinition back;
    ASSERT_TRUE(Read(back, expected));
    ASSERT_EQ(back.mTechniques.size(), 1u);
    ASSERT_EQ(back.mTechniques[0].mPasses.size(), 1u);
    const ShaderDefinition& ps = back.mTechniques[0].mPasses[0].mPixelShader;
    EXPECT_EQ(ps.mBytecode, (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
    ASSERT_EQ(ps.mConstants.size(), 1u);
    EXPECT_EQ(ps.mConstants[0].mName, "Params");
    EXPECT_EQ(ps.mConstants[0].mRegisterIndex, 2);
}

TEST(EffectDefinitionFormat, StateListsAndAnnotationLists) {
    Buffer states;
    Bytes s = {2, 0};
    Put(s, 5, 4);
    Put(s, 2, 4);
    s.push_back(0);
    // A one-pass technique around the state list.
    Bytes b = Header(1);
    PutString(b, "T");
    b.push_back(3); // three annotations, the second skipped
    b.push_back(2);
    PutString(b, "a");
    Put(b, 7, 4);
    b.push_back(0);
    b.push_back(5);
    PutString(b, "s");
    PutString(b, "xy");
    Put(b, 1, 2);
    PutString(b, "P");
    b.push_back(0);
    b.insert(b.end(), s.begin(), s.end());
    Put(b, 0, 2);
    Put(b, 0, 2);
    Put(b, 0xFFFF5678, 4);
    EffectDefinition d;
    ASSERT_TRUE(Read(d, b));
    const TechniqueDefinition& t = d.mTechniques.at(0);
    ASSERT_EQ(t.mAnnotations.size(), 2u);
    EXPECT_EQ(t.mAnnotations[0].mType, EffectAnnotation::INT);
    EXPECT_EQ(t.mAnnotations[0].GetInt(), 7);
    EXPECT_EQ(t.mAnnotations[1].mType, EffectAnnotation::STRING);
    EXPECT_EQ(t.mAnnotations[1].mValue, (Bytes{'x', 'y', 0}));
    ASSERT_EQ(t.mPasses.at(0).mStates.size(), 1u);
    const StateAssignment& a = t.mPasses[0].mStates[0];
    EXPECT_EQ(a.mKind, StateAssignment::SAMPLER);
    EXPECT_EQ(a.mStage, 0);
    EXPECT_EQ(a.mState, 5u);
    EXPECT_EQ(a.mValue, 2u);

    // Reading again replaces.
    ASSERT_TRUE(Read(d, b));
    EXPECT_EQ(d.mTechniques.size(), 1u);
}

TEST(EffectDefinitionFormat, SemanticCodes) {
    const std::pair<const char*, int> cases[] = {
        {"WORLDVIEWPROJ", 7},     {"worldviewproj", 0},      {"WORLD", 1},
        {"INVWORLDVIEWPROJ", 15}, {"TEXTURETRANSFORM0", 16}, {"INVTEXTURETRANSFORM7", 31},
        {"TEXTURETRANSFORM", 0},  {"TEXTURETRANSFORM8", 0},  {"WORLDPROJ", 0},
        {"TEXTUREFACTOR", 45},    {"LIGHTMISC", 38},         {"", 0}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(EffectSemanticCode(name), code) << name;
}

// The compiled definition's file: the extension of the file name (not of a folder) becomes ".rfx".
TEST(EffectDefinitionFormat, CompiledFileNamesReplaceTheSourcesExtension) {
    const std::pair<const char*, const char*> cases[] = {{"effects\\wave.fx", "effects\\wave.rfx"},
                                                         {"effects/gem_light.fx", "effects/gem_light.rfx"},
                                                         {"effects.d\\plain", "effects.d\\plain.rfx"},
                                                         {"grey", "grey.rfx"},
                                                         {"", ".rfx"}};
    for (const auto& [source, compiled] : cases)
        EXPECT_EQ(CompiledEffectFileName(source), compiled) << source;
}

TEST(EffectDefinitionFormat, WriterToReaderRoundTrip) {
    EffectDefinition d = FullDefinition();
    std::string bytes;
    ASSERT_TRUE(WriteEffectDefinition(d, &bytes));
    EXPECT_EQ(bytes.size() % 4, 0u);
    EffectDefinition back;
    ASSERT_TRUE(Read(back, bytes));
    ASSERT_EQ(back.mTechniques.size(), 2u);
    const TechniqueDefinition& t = back.mTechniques[0];
    EXPECT_EQ(t.mName, "Default");
    ASSERT_EQ(t.mAnnotations.size(), 3u);
    EXPECT_EQ(t.mAnnotations[0].GetString(), "Plain");
    EXPECT_EQ(t.mAnnotations[1].GetInt(), 4);
    EXPECT_TRUE(t.mAnnotations[2].GetBool());
    const PassDefinition& p = t.mPasses.at(0);
    EXPECT_FLOAT_EQ(p.mAnnotations.at(1).GetFloat(), 0.5f);
    EXPECT_EQ(p.mAnnotations.at(2).mValue.size(), 16u);
    ASSERT_EQ(p.mStates.size(), 3u);
    EXPECT_EQ(p.mStates[1].mStage, 1);
    EXPECT_EQ(p.mStates[2].mKind, StateAssignment::TEXTURE_STAGE);
    EXPECT_EQ(p.mVertexShader.mBytecode, d.mTechniques[0].mPasses[0].mVertexShader.mBytecode);
    ASSERT_EQ(p.mVertexShader.mConstants.size(), 2u);
    EXPECT_EQ(p.mVertexShader.mConstants[0].mSemanticCode, 7);
    EXPECT_EQ(p.mVertexShader.mConstants[0].mRegisterCount, 4);
    ASSERT_EQ(p.mPixelShader.mConstants.size(), 2u);
    EXPECT_EQ(p.mPixelShader.mConstants[1].mRegisterSet, ShaderConstant::SAMPLER);
    EXPECT_EQ(back.mTechniques[1].mName, "Plain");

    // The GLSL bytes: the tag, the text, a zero, whole tokens.
    Bytes glsl = GLSLShaderBytes("abc");
    EXPECT_EQ(glsl, (Bytes{'G', 'L', 'S', 'L', 'a', 'b', 'c', 0}));
}

TEST(EffectDefinitionFormat, TheWritersTextDescription) {
    const std::string text = "# grey\n"
                             "technique Default\n"
                             "annotation string rfx_fallback_technique Plain\n"
                             "pass P0\n"
                             "annotation string rfx_pass_texture_remap 10\n"
                             "state render 27 1\n"
                             "state sampler 0 5 0x2\n"
                             "constant pixel float4 Params - 0 1\n"
                             "constant vertex float4 mvp WORLDVIEWPROJ 0 4\n";
    EffectDefinition d;
    std::string error;
    ASSERT_TRUE(ParseEffectDescription(text, "", &d, &error)) << error;
    ASSERT_EQ(d.mTechniques.size(), 1u);
    EXPECT_EQ(d.mTechniques[0].mAnnotations.size(), 1u);
    const PassDefinition& p = d.mTechniques[0].mPasses.at(0);
    EXPECT_EQ(p.mAnnotations.size(), 1u);
    EXPECT_EQ(p.mStates.size(), 2u);
    EXPECT_EQ(p.mStates[1].mValue, 2u);
    EXPECT_EQ(p.mVertexShader.mConstants.at(0).mSemanticCode, 7);

    EXPECT_FALSE(ParseEffectDescription("pass P0\n", "", &d, &error));
    EXPECT_EQ(error, "line 1: a pass outside a technique");
    EXPECT_FALSE(ParseEffectDescription("technique T\npass P\npixelshader /no/such.glsl\n", "", &d, &error));
    EXPECT_EQ(error, "line 3: cannot read /no/such.glsl");
    EXPECT_FALSE(ParseEffectDescription("technique T\nbogus\n", "", &d, &error));
}

// Every cut of a valid blob, and blobs that promise more than they hold, are refused without techniques.
TEST(EffectDefinitionFormat, TruncatedAndCorruptBlobsAreRefused) {
    std::string bytes;
    ASSERT_TRUE(WriteEffectDefinition(FullDefinition(), &bytes));
    size_t end = bytes.size();
    while (bytes[end - 1] == 0)
        --end; // the padding is not needed
    for (size_t n = 0; n < end; ++n) {
        EffectDefinition d;
        EXPECT_FALSE(Read(d, bytes.substr(0, n))) << n;
        EXPECT_TRUE(d.mTechniques.empty()) << n;
    }

    auto expectRefused = [](Bytes b, const char* why) {
        Put(b, 0xFFFF5678, 4);
        EffectDefinition d;
        EXPECT_FALSE(Read(d, b)) << why;
        EXPECT_TRUE(d.mTechniques.empty()) << why;
    };
    Bytes wrongVersion;
    Put(wrongVersion, 0x1234FFFF, 4);
    Put(wrongVersion, 2, 2);
    Put(wrongVersion, 0, 2);
    expectRefused(wrongVersion, "version 2");
    expectRefused(Header(32767), "more techniques than bytes");

    auto onePass = [](auto shaders) {
        Bytes b = Header(1);
        PutString(b, "T");
        b.push_back(0);
        Put(b, 1, 2);
        PutString(b, "P");
        b.push_back(0);
        b.push_back(0);
        shaders(b);
        return b;
    };
    expectRefused(onePass([](Bytes& b) {
                      Put(b, 0x8000, 2); // a negative byte count
                      Put(b, 0, 2);
                  }),
                  "shader of 32768 bytes");
    auto constant = [&](int index, int count, bool pixel) {
        return onePass([&](Bytes& b) {
            if (pixel) Put(b, 0, 2);
            Put(b, 4, 2);
            Put(b, 0, 4);
            Put(b, 1, 2);
            b.push_back(1);
            PutString(b, "c");
            PutString(b, "");
            Put(b, static_cast<uint32_t>(index), 2);
            b.push_back(static_cast<uint8_t>(count));
            if (!pixel) Put(b, 0, 2);
        });
    };
    expectRefused(constant(-1, 1, false), "a negative register");
    expectRefused(constant(255, 2, false), "past the vertex registers");
    expectRefused(constant(31, 2, true), "past the pixel registers");
    Bytes fits = constant(255, 1, false);
    Put(fits, 0xFFFF5678, 4);
    EffectDefinition d;
    EXPECT_TRUE(Read(d, fits));
    fits = constant(31, 1, true);
    Put(fits, 0xFFFF5678, 4);
    EXPECT_TRUE(Read(d, fits));

    // An annotation type the format does not have.
    Bytes badType = Header(1);
    PutString(badType, "T");
    badType.push_back(1);
    badType.push_back(9);
    Put(badType, 0, 2);
    expectRefused(badType, "annotation type 9");
}

} // namespace
