#include "framework/display/EffectCompiler.h"

#include "framework/core/FormatString.h"
#include "framework/display/EffectDefinition.h"
#include "framework/resources/Buffer.h"

#include <cstring>

namespace Sorvan {

namespace {

constexpr uint32_t kCompileFlags = 0x10100; // no preshaders, the older compiler
constexpr uint32_t kBeginFlags = 7;         // save no state of any kind
constexpr int kMaxConstantDescs = 16;

void Show(EffectCompileHost* host, const std::wstring& text) {
    if (host) host->ShowEffectMessage(text);
}

std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

bool WriteShader(D3DXLibrary* library, const uint32_t* function, Buffer& out, D3DXEffect* effect,
                 EffectCompileHost* host) {
    uint32_t size = function ? library->GetShaderSize(function) : 0;
    if (size > 32767) return false; // the format's byte count is 15 bits
    out.WriteShort(static_cast<int16_t>(size));
    if (size == 0) return true;
    out.WriteBytes(function, static_cast<int>(size));
    D3DXConstantTable* table = nullptr;
    if (library->GetShaderConstantTable(function, &table) < 0 || !table) return false;
    bool ok = WriteShaderConstants(table, out, effect, host);
    table->Release();
    return ok;
}

bool WritePass(D3DXLibrary* library, D3DXEffect* effect, D3DXHandle technique, uint32_t p, uint32_t begun,
               CD3DEffectStateManager* manager, Buffer& out, EffectCompileHost* host) {
    D3DXHandle pass = effect->GetPass(technique, p);
    D3DXPassDesc desc;
    if (!pass || effect->GetPassDesc(pass, &desc) < 0) return false;
    out.WriteString(desc.Name);
    if (!WriteAnnotations(effect, desc.Annotations, pass, out)) return false;
    if (p < begun) {
        manager->ClearError();
        if (effect->BeginPass(p) < 0 || effect->CommitChanges() < 0 || effect->EndPass() < 0) return false;
        if (!manager->ErrorText().empty()) {
            Show(host, Widen(FormatString("Effect error: %s", manager->ErrorText().c_str())));
            return false;
        }
    }
    out.WriteByte(0);
    return WriteShader(library, desc.VertexShaderFunction, out, effect, host) &&
           WriteShader(library, desc.PixelShaderFunction, out, effect, host);
}

// Techniques and passes after the header; false at the first error, with what was written kept.
bool WriteTechniques(D3DXLibrary* library, D3DXEffect* effect, uint32_t count,
                     CD3DEffectStateManager* manager, Buffer& out, EffectCompileHost* host) {
    out.WriteShort(static_cast<int16_t>(count));
    for (uint32_t t = 0; t < count; ++t) {
        D3DXHandle technique = effect->GetTechnique(t);
        D3DXTechniqueDesc desc;
        uint32_t begun = 0;
        if (!technique || effect->GetTechniqueDesc(technique, &desc) < 0 ||
            effect->SetTechnique(technique) < 0 || effect->Begin(&begun, kBeginFlags) < 0)
            return false;
        out.WriteString(desc.Name);
        if (!WriteAnnotations(effect, desc.Annotations, technique, out)) return false;
        out.WriteShort(static_cast<int16_t>(desc.Passes));
        bool ok = true;
        for (uint32_t p = 0; p < desc.Passes && ok; ++p)
            ok = WritePass(library, effect, technique, p, begun, manager, out, host);
        if (effect->End() < 0 || !ok) return false;
    }
    return true;
}

} // namespace

D3DXLibrary* LoadD3DX() {
    // Looked for once; no other release is tried. No library of that name exists on this platform.
    static const std::string name = FormatString("d3dx9_%d.dll", 34);
    static D3DXLibrary* const library = nullptr;
    (void)name;
    return library;
}

bool WriteAnnotations(D3DXEffect* effect, uint32_t count, D3DXHandle object, Buffer& out) {
    out.WriteByte(static_cast<uint8_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        D3DXHandle a = effect->GetAnnotation(object, i);
        D3DXParameterDesc desc;
        if (!a || effect->GetParameterDesc(a, &desc) < 0) return false;
        if (desc.Elements > 0) {
            out.WriteByte(0);
            continue;
        }
        if (desc.Type == D3DXPT_BOOL && desc.Class == D3DXPC_SCALAR) {
            int v = 0;
            if (effect->GetBool(a, &v) < 0) return false;
            out.WriteByte(1);
            out.WriteString(desc.Name);
            out.WriteByte(v ? 1 : 0);
        } else if (desc.Type == D3DXPT_INT && desc.Class == D3DXPC_SCALAR) {
            int v = 0;
            if (effect->GetInt(a, &v) < 0) return false;
            out.WriteByte(2);
            out.WriteString(desc.Name);
            out.WriteLong(v);
        } else if (desc.Type == D3DXPT_FLOAT && desc.Class == D3DXPC_SCALAR) {
            float v = 0;
            if (effect->GetFloat(a, &v) < 0) return false;
            out.WriteByte(3);
            out.WriteString(desc.Name);
            out.WriteBytes(&v, 4);
        } else if (desc.Type == D3DXPT_FLOAT && desc.Class == D3DXPC_VECTOR) {
            float v[4] = {};
            if (effect->GetVector(a, v) < 0) return false;
            out.WriteByte(4);
            out.WriteString(desc.Name);
            out.WriteBytes(v, 16);
        } else if (desc.Type == D3DXPT_STRING && desc.Class == D3DXPC_OBJECT) {
            const char* v = nullptr;
            if (effect->GetString(a, &v) < 0) return false;
            out.WriteByte(5);
            out.WriteString(desc.Name);
            out.WriteString(v ? v : "");
        } else {
            out.WriteByte(0);
        }
    }
    return true;
}

bool WriteShaderConstants(D3DXConstantTable* table, Buffer& out, D3DXEffect* effect,
                          EffectCompileHost* host) {
    D3DXConstantTableDesc tableDesc;
    if (table->GetDesc(&tableDesc) < 0) return false;
    out.WriteShort(static_cast<int16_t>(tableDesc.Constants));
    for (uint32_t i = 0; i < tableDesc.Constants; ++i) {
        D3DXHandle constant = table->GetConstant(nullptr, i);
        D3DXConstantDesc descs[kMaxConstantDescs];
        uint32_t n = kMaxConstantDescs;
        if (!constant || table->GetConstantDesc(constant, descs, &n) < 0) return false;
        for (uint32_t k = 0; k < n && k < kMaxConstantDescs; ++k) {
            const D3DXConstantDesc& d = descs[k];
            if (d.Class == D3DXPC_STRUCT || d.StructMembers > 0) {
                out.WriteByte(0);
                continue;
            }
            uint8_t kind = 0;
            if (d.RegisterSet == D3DXRS_FLOAT4) {
                if (d.Type != D3DXPT_FLOAT) {
                    Show(host, L"Float registers must only use float data types");
                    return false;
                }
                kind = 1;
            } else if (d.RegisterSet == D3DXRS_SAMPLER) {
                if (d.Type < D3DXPT_SAMPLER || d.Type > D3DXPT_SAMPLERCUBE) {
                    Show(host, L"Sampler registers must only use sampler data types");
                    return false;
                }
                if (d.Class != D3DXPC_OBJECT) {
                    Show(host, L"Sampler registers must only be of the object class");
                    return false;
                }
                kind = 2;
            } else {
                Show(host, L"Int and Bool constant registers are not permitted in our framework,\n"
                           L"please use Floats and Samplers only");
                return false;
            }
            out.WriteByte(kind);
            std::string semantic;
            if (D3DXHandle parameter = effect->GetParameterByName(nullptr, d.Name)) {
                D3DXParameterDesc p;
                if (effect->GetParameterDesc(parameter, &p) < 0) return false;
                if (p.Semantic) semantic = p.Semantic;
            }
            out.WriteString(d.Name);
            out.WriteString(semantic);
            out.WriteShort(static_cast<int16_t>(d.RegisterIndex));
            out.WriteByte(static_cast<uint8_t>(d.RegisterCount));
        }
    }
    return true;
}

bool CompileEffect(D3DXLibrary* library, void* device, const char* path, Buffer& out,
                   EffectCompileHost* host) {
    if (!library || !library->HasEntryPoints()) return false;
    std::string p = path ? path : "";
    D3DXEffect* effect = nullptr;
    std::string messages;
    HRESULT hr = library->CreateEffectFromFile(device, Widen(p), kCompileFlags, &effect, &messages);
    if (!messages.empty()) {
        Show(host, Widen(messages));
        if (effect) effect->Release();
        return false;
    }
    if (hr != S_OK || !effect) {
        Show(host, L"Effect compilation failed.");
        if (effect) effect->Release();
        return false;
    }
    auto* manager = new CD3DEffectStateManager(&out);
    effect->SetStateManager(manager);
    out.WriteLong(static_cast<int32_t>(kEffectDefinitionMagic));
    out.WriteShort(kEffectDefinitionVersion);
    D3DXEffectDesc desc;
    bool ok = effect->GetDesc(&desc) >= 0;
    if (ok) {
        ok = WriteTechniques(library, effect, desc.Techniques, manager, out, host);
        out.WriteLong(static_cast<int32_t>(kEffectDefinitionEnd));
        while (out.GetDataLen() % 4)
            out.WriteByte(0);
    }
    effect->SetStateManager(nullptr);
    effect->Release();
    manager->Release();
    if (!ok) Show(host, L"Effect processing failed.");
    return ok;
}

} // namespace Sorvan
