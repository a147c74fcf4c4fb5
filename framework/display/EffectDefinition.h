#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class Buffer;

// One named value attached to a technique or a pass; it steers fallbacks and texture remaps.
struct EffectAnnotation {
    enum Type : int32_t { BOOL = 0, INT = 1, FLOAT = 2, FLOAT4 = 3, STRING = 4 };
    int32_t mType = BOOL;
    std::vector<uint8_t> mValue; // 1, 4, 4 or 16 bytes, or the string's bytes and a NUL
    std::string mName;

    bool GetBool() const { return !mValue.empty() && mValue[0] != 0; }
    int32_t GetInt() const;
    float GetFloat() const;
    std::string GetString() const;
};

struct StateAssignment {
    enum Kind : int32_t { RENDER = 1, SAMPLER = 2, TEXTURE_STAGE = 3 };
    int32_t mKind = RENDER;
    uint32_t mState = 0;
    int32_t mStage = 0; // sampler or stage; 0 for render states
    uint32_t mValue = 0;
};

struct ShaderConstant {
    enum RegisterSet : int32_t { FLOAT4 = 0, SAMPLER = 1 };
    int32_t mRegisterSet = FLOAT4;
    std::string mName;
    std::string mSemantic;
    int32_t mSemanticCode = 0;
    int32_t mRegisterIndex = 0;
    int32_t mRegisterCount = 0;
};

struct ShaderDefinition {
    std::vector<uint8_t> mBytecode; // empty: no shader
    std::vector<ShaderConstant> mConstants;
};

struct PassDefinition {
    std::string mName;
    std::vector<EffectAnnotation> mAnnotations;
    std::vector<StateAssignment> mStates;
    ShaderDefinition mVertexShader;
    ShaderDefinition mPixelShader;
};

struct TechniqueDefinition {
    std::string mName;
    std::vector<EffectAnnotation> mAnnotations;
    std::vector<PassDefinition> mPasses;
};

// A compiled render effect: its techniques and the effect file it came from.
class EffectDefinition {
public:
    virtual ~EffectDefinition() = default;
    std::vector<TechniqueDefinition> mTechniques;
    std::string mName;
};

constexpr uint32_t kEffectDefinitionMagic = 0x1234FFFFu;
constexpr uint32_t kEffectDefinitionEnd = 0xFFFF5678u;
constexpr int kEffectDefinitionVersion = 1;
// Shader constant registers of the devices: constants outside them make the blob unreadable.
constexpr int kVertexShaderRegisters = 256;
constexpr int kPixelShaderRegisters = 32;

// Fills the definition from a compiled blob. True only when the whole blob was read and ended with the end
// marker; otherwise the definition keeps its name and no techniques. Counts that promise more than the
// bytes left, shader sizes with the top bit set and constants outside the registers are refused, so a
// damaged blob costs work in proportion to its length.
bool ReadEffectDefinition(const std::string& name, EffectDefinition& definition, int byteCount,
                          const uint8_t* bytes);
// The readers of one annotation list and one shader; false on bytes that cannot be right.
bool ReadEffectAnnotations(Buffer& buffer, std::vector<EffectAnnotation>& list);
bool ReadShaderDefinition(Buffer& buffer, ShaderDefinition& shader, int registerLimit);

// The semantic code of a shader constant's semantic: exact, case-sensitive names; 0 when unknown.
int32_t EffectSemanticCode(const std::string& semantic);

// Where the content keeps the compiled definition of an effect source file: its name with the extension
// ".rfx" in place of its own ("effects\\wave.fx" -> "effects\\wave.rfx").
std::string CompiledEffectFileName(const std::string& effectFile);

} // namespace Sorvan
