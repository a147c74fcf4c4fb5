#include "tools/effectdef/EffectDefinitionWriter.h"

#include "framework/resources/Buffer.h"
#include "platform/d3d/D3DResource.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace Sorvan {

namespace {

constexpr size_t kMaxField = 32767;

bool WriteName(Buffer& b, const std::string& s) {
    if (s.size() > kMaxField) return false;
    b.WriteString(s);
    return true;
}

bool WriteAnnotationList(Buffer& b, const std::vector<EffectAnnotation>& list) {
    if (list.size() > 255) return false;
    b.WriteByte(static_cast<uint8_t>(list.size()));
    for (const EffectAnnotation& a : list) {
        const size_t sizes[] = {1, 4, 4, 16};
        if (a.mType < EffectAnnotation::BOOL || a.mType > EffectAnnotation::STRING) return false;
        b.WriteByte(static_cast<uint8_t>(a.mType + 1));
        if (!WriteName(b, a.mName)) return false;
        if (a.mType == EffectAnnotation::STRING) {
            if (!WriteName(b, a.GetString())) return false;
            continue;
        }
        std::vector<uint8_t> value = a.mValue;
        value.resize(sizes[a.mType], 0);
        b.WriteBytes(value.data(), static_cast<int>(value.size()));
    }
    return true;
}

bool WriteShader(Buffer& b, const ShaderDefinition& shader) {
    if (shader.mBytecode.size() > kMaxField || shader.mConstants.size() > kMaxField) return false;
    b.WriteShort(static_cast<int16_t>(shader.mBytecode.size()));
    if (shader.mBytecode.empty()) return true;
    b.WriteBytes(shader.mBytecode.data(), static_cast<int>(shader.mBytecode.size()));
    b.WriteShort(static_cast<int16_t>(shader.mConstants.size()));
    for (const ShaderConstant& c : shader.mConstants) {
        if (c.mRegisterIndex < -32768 || c.mRegisterIndex > 32767 || c.mRegisterCount < 0 ||
            c.mRegisterCount > 255)
            return false;
        b.WriteByte(c.mRegisterSet == ShaderConstant::SAMPLER ? 2 : 1);
        if (!WriteName(b, c.mName) || !WriteName(b, c.mSemantic)) return false;
        b.WriteShort(static_cast<int16_t>(c.mRegisterIndex));
        b.WriteByte(static_cast<uint8_t>(c.mRegisterCount));
    }
    return true;
}

bool WriteAll(Buffer& b, const EffectDefinition& d) {
    if (d.mTechniques.size() > kMaxField) return false;
    b.WriteLong(static_cast<int32_t>(kEffectDefinitionMagic));
    b.WriteShort(kEffectDefinitionVersion);
    b.WriteShort(static_cast<int16_t>(d.mTechniques.size()));
    for (const TechniqueDefinition& t : d.mTechniques) {
        if (!WriteName(b, t.mName) || !WriteAnnotationList(b, t.mAnnotations) || t.mPasses.size() > kMaxField)
            return false;
        b.WriteShort(static_cast<int16_t>(t.mPasses.size()));
        for (const PassDefinition& p : t.mPasses) {
            if (!WriteName(b, p.mName) || !WriteAnnotationList(b, p.mAnnotations)) return false;
            for (const StateAssignment& s : p.mStates) {
                if (s.mKind < StateAssignment::RENDER || s.mKind > StateAssignment::TEXTURE_STAGE)
                    return false;
                b.WriteByte(static_cast<uint8_t>(s.mKind));
                if (s.mKind != StateAssignment::RENDER) b.WriteByte(static_cast<uint8_t>(s.mStage));
                b.WriteLong(static_cast<int32_t>(s.mState));
                b.WriteLong(static_cast<int32_t>(s.mValue));
            }
            b.WriteByte(0);
            if (!WriteShader(b, p.mVertexShader) || !WriteShader(b, p.mPixelShader)) return false;
        }
    }
    b.WriteLong(static_cast<int32_t>(kEffectDefinitionEnd));
    while (b.GetDataLen() % 4)
        b.WriteByte(0);
    return true;
}

bool ReadTextFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

bool ParseNumber(const std::string& word, uint32_t* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 0);
    if (*end || v < -2147483648LL || v > 4294967295LL) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

} // namespace

bool WriteEffectDefinition(const EffectDefinition& definition, std::string* out) {
    Buffer b;
    out->clear();
    if (!WriteAll(b, definition)) return false;
    if (b.GetDataLen() > 0) out->assign(reinterpret_cast<const char*>(b.GetDataPtr()), b.GetDataLen());
    return true;
}

std::vector<uint8_t> GLSLShaderBytes(const std::string& text) {
    std::vector<uint8_t> bytes(4 + text.size() + 1, 0);
    std::memcpy(bytes.data(), &D3DShaderTextTag, 4);
    std::memcpy(bytes.data() + 4, text.data(), text.size());
    bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
    return bytes;
}

EffectAnnotation MakeAnnotation(const std::string& name, bool value) {
    return EffectAnnotation{EffectAnnotation::BOOL, {static_cast<uint8_t>(value ? 1 : 0)}, name};
}

EffectAnnotation MakeAnnotation(const std::string& name, int32_t value) {
    EffectAnnotation a{EffectAnnotation::INT, std::vector<uint8_t>(4), name};
    std::memcpy(a.mValue.data(), &value, 4);
    return a;
}

EffectAnnotation MakeAnnotation(const std::string& name, float value) {
    EffectAnnotation a{EffectAnnotation::FLOAT, std::vector<uint8_t>(4), name};
    std::memcpy(a.mValue.data(), &value, 4);
    return a;
}

EffectAnnotation MakeAnnotation(const std::string& name, const float (&value)[4]) {
    EffectAnnotation a{EffectAnnotation::FLOAT4, std::vector<uint8_t>(16), name};
    std::memcpy(a.mValue.data(), value, 16);
    return a;
}

EffectAnnotation MakeAnnotation(const std::string& name, const std::string& value) {
    EffectAnnotation a{EffectAnnotation::STRING, std::vector<uint8_t>(value.begin(), value.end()), name};
    a.mValue.push_back(0);
    return a;
}

bool ParseEffectDescription(const std::string& text, const std::string& baseFolder,
                            EffectDefinition* definition, std::string* error) {
    definition->mTechniques.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        TechniqueDefinition* technique =
            definition->mTechniques.empty() ? nullptr : &definition->mTechniques.back();
        PassDefinition* pass =
            technique && !technique->mPasses.empty() ? &technique->mPasses.back() : nullptr;
        const std::string& key = w[0];
        if (key == "technique" && w.size() == 2) {
            definition->mTechniques.emplace_back().mName = w[1];
        } else if (key == "pass" && w.size() == 2) {
            if (!technique) return fail("a pass outside a technique");
            technique->mPasses.emplace_back().mName = w[1];
        } else if (key == "annotation" && w.size() >= 4) {
            if (!technique) return fail("an annotation outside a technique");
            std::vector<EffectAnnotation>& list = pass ? pass->mAnnotations : technique->mAnnotations;
            const std::string& type = w[1];
            uint32_t n = 0;
            if (type == "bool" && w.size() == 4 && ParseNumber(w[3], &n))
                list.push_back(MakeAnnotation(w[2], n != 0));
            else if (type == "int" && w.size() == 4 && ParseNumber(w[3], &n))
                list.push_back(MakeAnnotation(w[2], static_cast<int32_t>(n)));
            else if (type == "float" && w.size() == 4)
                list.push_back(MakeAnnotation(w[2], std::strtof(w[3].c_str(), nullptr)));
            else if (type == "float4" && w.size() == 7) {
                float v[4];
                for (int i = 0; i < 4; ++i)
                    v[i] = std::strtof(w[3 + i].c_str(), nullptr);
                list.push_back(MakeAnnotation(w[2], v));
            } else if (type == "string" && w.size() == 4)
                list.push_back(MakeAnnotation(w[2], w[3]));
            else
                return fail("annotation TYPE NAME VALUE expected");
        } else if (key == "state") {
            if (!pass) return fail("a state outside a pass");
            StateAssignment s;
            uint32_t stage = 0;
            bool ok = false;
            if (w.size() == 4 && w[1] == "render")
                ok = ParseNumber(w[2], &s.mState) && ParseNumber(w[3], &s.mValue);
            else if (w.size() == 5 && (w[1] == "sampler" || w[1] == "stage")) {
                s.mKind = w[1] == "sampler" ? StateAssignment::SAMPLER : StateAssignment::TEXTURE_STAGE;
                ok = ParseNumber(w[2], &stage) && stage < 256 && ParseNumber(w[3], &s.mState) &&
                     ParseNumber(w[4], &s.mValue);
                s.mStage = static_cast<int32_t>(stage);
            }
            if (!ok) return fail("state render STATE VALUE, or state sampler|stage N STATE VALUE expected");
            pass->mStates.push_back(s);
        } else if ((key == "vertexshader" || key == "pixelshader") && w.size() == 2) {
            if (!pass) return fail("a shader outside a pass");
            std::string source;
            std::string path = w[1][0] == '/' || baseFolder.empty() ? w[1] : baseFolder + "/" + w[1];
            if (!ReadTextFile(path, &source)) return fail("cannot read " + path);
            (key == "vertexshader" ? pass->mVertexShader : pass->mPixelShader).mBytecode =
                GLSLShaderBytes(source);
        } else if (key == "constant" && w.size() == 7 && (w[1] == "vertex" || w[1] == "pixel") &&
                   (w[2] == "float4" || w[2] == "sampler")) {
            if (!pass) return fail("a constant outside a pass");
            ShaderConstant c;
            uint32_t index = 0, count = 0;
            c.mRegisterSet = w[2] == "sampler" ? ShaderConstant::SAMPLER : ShaderConstant::FLOAT4;
            c.mName = w[3];
            c.mSemantic = w[4] == "-" ? std::string() : w[4];
            c.mSemanticCode = EffectSemanticCode(c.mSemantic);
            if (!ParseNumber(w[5], &index) || !ParseNumber(w[6], &count) || index > 255 || count > 255)
                return fail("register index and count expected");
            c.mRegisterIndex = static_cast<int32_t>(index);
            c.mRegisterCount = static_cast<int32_t>(count);
            (w[1] == "vertex" ? pass->mVertexShader : pass->mPixelShader).mConstants.push_back(c);
        } else {
            return fail("cannot read \"" + key + "\"");
        }
    }
    return true;
}

} // namespace Sorvan
