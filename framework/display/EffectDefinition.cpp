#include "framework/display/EffectDefinition.h"

#include "framework/resources/Buffer.h"

#include <cstring>
#include <utility>

namespace Sorvan {

namespace {

// Reads from the buffer only what is there: every read first checks the bytes left, and a count is taken
// only when the smallest items it promises still fit.
class BlobReader {
public:
    explicit BlobReader(Buffer& buffer) : mBuffer(buffer) {}
    bool Has(int64_t bytes) {
        if (mOk && Remaining() < bytes) mOk = false;
        return mOk;
    }
    int64_t Remaining() const { return (mBuffer.GetDataBitSize() - mBuffer.GetReadBitPos()) / 8; }
    uint8_t Byte() { return Has(1) ? mBuffer.ReadByte() : 0; }
    int16_t Short() { return Has(2) ? mBuffer.ReadShort() : 0; }
    uint32_t Long() { return Has(4) ? static_cast<uint32_t>(mBuffer.ReadLong()) : 0; }
    std::string String() {
        int16_t length = Short();
        if (length <= 0 || !Has(length)) return std::string();
        std::string out(static_cast<size_t>(length), '\0');
        mBuffer.ReadBytes(out.data(), length);
        return out;
    }
    void Bytes(std::vector<uint8_t>& out, int count) {
        out.clear();
        if (count <= 0 || !Has(count)) return;
        out.resize(static_cast<size_t>(count));
        mBuffer.ReadBytes(out.data(), count);
    }
    // A count of items each at least minBytes long.
    bool CountFits(int count, int minBytes) { return Has(static_cast<int64_t>(count) * minBytes); }
    void Fail() { mOk = false; }
    bool Ok() const { return mOk; }

private:
    Buffer& mBuffer;
    bool mOk = true;
};

bool ReadAnnotations(BlobReader& in, std::vector<EffectAnnotation>& list) {
    list.clear();
    int count = in.Byte();
    if (!in.CountFits(count, 1)) return false;
    for (int i = 0; i < count && in.Ok(); ++i) {
        int type = in.Byte();
        if (type == 0) continue;
        if (type > 5) return false; // nothing tells how long its value is
        EffectAnnotation a;
        a.mType = type - 1;
        a.mName = in.String();
        switch (type) {
        case 1:
            a.mValue.assign(1, in.Byte());
            break;
        case 2:
        case 3:
            in.Bytes(a.mValue, 4);
            break;
        case 4:
            in.Bytes(a.mValue, 16);
            break;
        case 5: {
            std::string s = in.String();
            a.mValue.assign(s.begin(), s.end());
            a.mValue.push_back(0);
            break;
        }
        }
        if (in.Ok()) list.push_back(std::move(a));
    }
    return in.Ok();
}

bool ReadStates(BlobReader& in, std::vector<StateAssignment>& states) {
    states.clear();
    for (int kind = in.Byte(); kind != 0 && in.Ok(); kind = in.Byte()) {
        StateAssignment s;
        s.mKind = kind;
        if (kind == 1) {
            s.mState = in.Long();
            s.mValue = in.Long();
        } else if (kind == 2 || kind == 3) {
            s.mStage = in.Byte();
            s.mState = in.Long();
            s.mValue = in.Long();
        }
        if (in.Ok()) states.push_back(s);
    }
    return in.Ok();
}

bool ReadShader(BlobReader& in, ShaderDefinition& shader, int registerLimit) {
    shader = ShaderDefinition();
    int16_t size = in.Short();
    if (size < 0) in.Fail(); // 32768 and up lie outside the format
    if (size <= 0) return in.Ok();
    in.Bytes(shader.mBytecode, size);
    int16_t count = in.Short();
    if (count < 0 || !in.CountFits(count, 1)) return false;
    for (int i = 0; i < count && in.Ok(); ++i) {
        int kind = in.Byte();
        if (kind == 0) continue;
        ShaderConstant c;
        c.mRegisterSet = kind == 1 ? ShaderConstant::FLOAT4 : ShaderConstant::SAMPLER;
        c.mName = in.String();
        c.mSemantic = in.String();
        c.mRegisterIndex = in.Short();
        c.mRegisterCount = in.Byte();
        if (!c.mSemantic.empty()) c.mSemanticCode = EffectSemanticCode(c.mSemantic);
        if (c.mRegisterSet == ShaderConstant::FLOAT4 &&
            (c.mRegisterIndex < 0 || c.mRegisterIndex + c.mRegisterCount > registerLimit))
            in.Fail();
        if (in.Ok()) shader.mConstants.push_back(std::move(c));
    }
    return in.Ok();
}

// The smallest technique is an empty name, no annotations and no passes; the smallest pass adds the state
// list's end byte and two empty shaders.
constexpr int kMinTechniqueBytes = 2 + 1 + 2;
constexpr int kMinPassBytes = 2 + 1 + 1 + 2 + 2;

} // namespace

int32_t EffectAnnotation::GetInt() const {
    int32_t v = 0;
    if (mValue.size() >= 4) std::memcpy(&v, mValue.data(), 4);
    return v;
}

float EffectAnnotation::GetFloat() const {
    float v = 0;
    if (mValue.size() >= 4) std::memcpy(&v, mValue.data(), 4);
    return v;
}

std::string EffectAnnotation::GetString() const {
    const char* s = reinterpret_cast<const char*>(mValue.data());
    return std::string(s, strnlen(s, mValue.size()));
}

bool ReadEffectAnnotations(Buffer& buffer, std::vector<EffectAnnotation>& list) {
    BlobReader in(buffer);
    return ReadAnnotations(in, list);
}

bool ReadShaderDefinition(Buffer& buffer, ShaderDefinition& shader, int registerLimit) {
    BlobReader in(buffer);
    return ReadShader(in, shader, registerLimit);
}

bool ReadEffectDefinition(const std::string& name, EffectDefinition& definition, int byteCount,
                          const uint8_t* bytes) {
    definition.mName = name;
    definition.mTechniques.clear();
    if (byteCount <= 0 || !bytes) return false;
    Buffer buffer;
    buffer.SetData(bytes, byteCount);
    BlobReader in(buffer);
    if (in.Long() != kEffectDefinitionMagic || in.Short() != kEffectDefinitionVersion) return false;
    std::vector<TechniqueDefinition> techniques;
    int techniqueCount = in.Short();
    if (techniqueCount > 0 && !in.CountFits(techniqueCount, kMinTechniqueBytes)) return false;
    for (int t = 0; t < techniqueCount && in.Ok(); ++t) {
        TechniqueDefinition& technique = techniques.emplace_back();
        technique.mName = in.String();
        if (!ReadAnnotations(in, technique.mAnnotations)) break;
        int passCount = in.Short();
        if (passCount > 0 && !in.CountFits(passCount, kMinPassBytes)) break;
        for (int p = 0; p < passCount && in.Ok(); ++p) {
            PassDefinition& pass = technique.mPasses.emplace_back();
            pass.mName = in.String();
            if (!ReadAnnotations(in, pass.mAnnotations) || !ReadStates(in, pass.mStates) ||
                !ReadShader(in, pass.mVertexShader, kVertexShaderRegisters) ||
                !ReadShader(in, pass.mPixelShader, kPixelShaderRegisters))
                break;
        }
    }
    if (!in.Ok() || in.Long() != kEffectDefinitionEnd || !in.Ok()) return false;
    definition.mTechniques = std::move(techniques);
    return true;
}

int32_t EffectSemanticCode(const std::string& semantic) {
    static const std::pair<const char*, int32_t> kNames[] = {
        {"WORLD", 1},
        {"VIEW", 2},
        {"WORLDVIEW", 3},
        {"PROJ", 4},
        {"VIEWPROJ", 6},
        {"WORLDVIEWPROJ", 7},
        {"INVWORLD", 9},
        {"INVVIEW", 10},
        {"INVWORLDVIEW", 11},
        {"INVPROJ", 12},
        {"INVVIEWPROJ", 14},
        {"INVWORLDVIEWPROJ", 15},
        {"LIGHTAMBIENT", 32},
        {"LIGHTATTENUATION", 33},
        {"LIGHTDIFFUSE", 34},
        {"LIGHTSPECULAR", 35},
        {"LIGHTDIRECTION", 36},
        {"LIGHTPOSITION", 37},
        {"LIGHTMISC", 38},
        {"MATERIALAMBIENT", 39},
        {"MATERIALDIFFUSE", 40},
        {"MATERIALSPECULAR", 41},
        {"MATERIALEMISSIVE", 42},
        {"MATERIALPOWER", 43},
        {"GLOBALAMBIENT", 44},
        {"TEXTUREFACTOR", 45},
    };
    for (const auto& [name, code] : kNames)
        if (semantic == name) return code;
    for (const auto& [prefix, base] : {std::pair<const char*, int32_t>{"TEXTURETRANSFORM", 16},
                                       std::pair<const char*, int32_t>{"INVTEXTURETRANSFORM", 24}}) {
        size_t n = std::strlen(prefix);
        if (semantic.size() == n + 1 && semantic.compare(0, n, prefix) == 0 && semantic[n] >= '0' &&
            semantic[n] <= '7')
            return base + (semantic[n] - '0');
    }
    return 0;
}

std::string CompiledEffectFileName(const std::string& effectFile) {
    const size_t slash = effectFile.find_last_of("\\/");
    const size_t dot = effectFile.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? effectFile.substr(0, dot) : effectFile) + ".rfx";
}

} // namespace Sorvan
