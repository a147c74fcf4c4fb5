#pragma once
#include "framework/display/EffectStateManager.h"

#include <cstdint>
#include <string>

namespace Sorvan {

class Buffer;

// The effect compiler library's view of a compiled effect, as the definition writer walks it. Handles name a
// technique, a pass, an annotation or a parameter; null is "none".
using D3DXHandle = const void*;

enum D3DXParameterClass : uint32_t {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};
enum D3DXParameterType : uint32_t {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
};
enum D3DXRegisterSet : uint32_t { D3DXRS_BOOL = 0, D3DXRS_INT4 = 1, D3DXRS_FLOAT4 = 2, D3DXRS_SAMPLER = 3 };

struct D3DXEffectDesc {
    uint32_t Techniques = 0;
};
struct D3DXTechniqueDesc {
    std::string Name;
    uint32_t Passes = 0, Annotations = 0;
};
struct D3DXPassDesc {
    std::string Name;
    uint32_t Annotations = 0;
    const uint32_t* VertexShaderFunction = nullptr;
    const uint32_t* PixelShaderFunction = nullptr;
};
struct D3DXParameterDesc {
    std::string Name;
    const char* Semantic = nullptr;
    uint32_t Class = D3DXPC_SCALAR, Type = D3DXPT_VOID;
    uint32_t Elements = 0, StructMembers = 0;
};
struct D3DXConstantTableDesc {
    uint32_t Constants = 0;
};
struct D3DXConstantDesc {
    std::string Name;
    uint32_t RegisterSet = D3DXRS_FLOAT4, RegisterIndex = 0, RegisterCount = 0;
    uint32_t Class = D3DXPC_SCALAR, Type = D3DXPT_FLOAT, StructMembers = 0;
};

class D3DXEffect {
public:
    virtual uint32_t Release() = 0;
    virtual HRESULT GetDesc(D3DXEffectDesc* desc) = 0;
    virtual D3DXHandle GetTechnique(uint32_t index) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHandle technique, D3DXTechniqueDesc* desc) = 0;
    virtual HRESULT SetTechnique(D3DXHandle technique) = 0;
    virtual HRESULT Begin(uint32_t* passes, uint32_t flags) = 0;
    virtual D3DXHandle GetPass(D3DXHandle technique, uint32_t index) = 0;
    virtual HRESULT GetPassDesc(D3DXHandle pass, D3DXPassDesc* desc) = 0;
    virtual HRESULT BeginPass(uint32_t pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    virtual D3DXHandle GetAnnotation(D3DXHandle object, uint32_t index) = 0;
    virtual HRESULT GetParameterDesc(D3DXHandle parameter, D3DXParameterDesc* desc) = 0;
    virtual D3DXHandle GetParameterByName(D3DXHandle parent, const std::string& name) = 0;
    virtual HRESULT GetBool(D3DXHandle parameter, int* value) = 0;
    virtual HRESULT GetInt(D3DXHandle parameter, int* value) = 0;
    virtual HRESULT GetFloat(D3DXHandle parameter, float* value) = 0;
    virtual HRESULT GetVector(D3DXHandle parameter, float value[4]) = 0;
    virtual HRESULT GetString(D3DXHandle parameter, const char** value) = 0;
    virtual HRESULT SetStateManager(D3DXEffectStateManager* manager) = 0;

protected:
    virtual ~D3DXEffect() = default;
};

class D3DXConstantTable {
public:
    virtual uint32_t Release() = 0;
    virtual HRESULT GetDesc(D3DXConstantTableDesc* desc) = 0;
    virtual D3DXHandle GetConstant(D3DXHandle parent, uint32_t index) = 0;
    // Fills up to *count descriptions and sets *count to how many it gave.
    virtual HRESULT GetConstantDesc(D3DXHandle constant, D3DXConstantDesc* descs, uint32_t* count) = 0;

protected:
    virtual ~D3DXConstantTable() = default;
};

// The three functions the definition writer takes from the compiler library; any may be missing.
class D3DXLibrary {
public:
    virtual ~D3DXLibrary() = default;
    virtual bool HasEntryPoints() = 0;
    // Compiles an effect file for the device; compiler output (errors or warnings) goes to *messages.
    virtual HRESULT CreateEffectFromFile(void* device, const std::wstring& path, uint32_t flags,
                                         D3DXEffect** effect, std::string* messages) = 0;
    virtual uint32_t GetShaderSize(const uint32_t* function) = 0;
    virtual HRESULT GetShaderConstantTable(const uint32_t* function, D3DXConstantTable** table) = 0;
};

// The compiler library of the process, "d3dx9_34.dll", looked for once: a later call answers what the first
// found, also when that was nothing. This build ships no such library, so effects are never recompiled.
D3DXLibrary* LoadD3DX();

// Where the compile's messages go: the application shows them.
class EffectCompileHost {
public:
    virtual ~EffectCompileHost() = default;
    virtual void ShowEffectMessage(const std::wstring& text) = 0;
};

// Compiles an effect file through the library and appends its definition to out. False without the library
// (silently), on compiler output, on a failed compile, and on an effect that breaks the framework's rules
// (with its message, then "Effect processing failed."); the effect is released on every path.
bool CompileEffect(D3DXLibrary* library, void* device, const char* path, Buffer& out,
                   EffectCompileHost* host);
bool WriteAnnotations(D3DXEffect* effect, uint32_t count, D3DXHandle object, Buffer& out);
bool WriteShaderConstants(D3DXConstantTable* table, Buffer& out, D3DXEffect* effect, EffectCompileHost* host);

} // namespace Sorvan
