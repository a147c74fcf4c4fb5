// The effect compile walk over a fake compiled effect: what reaches the definition, the framework's rules
// and their messages. The platform has no compiler library, so the device's own compile fails silently.
#include "framework/display/EffectCompiler.h"
#include "framework/display/EffectDefinition.h"
#include "framework/resources/Buffer.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

struct FakeAnnotation {
    D3DXParameterDesc desc;
    std::vector<float> floats;
    int integer = 0;
    const char* text = nullptr;
};
struct FakePass {
    std::string name;
    std::vector<FakeAnnotation> annotations;
    std::function<void(D3DXEffectStateManager*)> states;
    std::vector<uint32_t>* vertexShader = nullptr;
    std::vector<uint32_t>* pixelShader = nullptr;
};
struct FakeTechnique {
    std::string name;
    std::vector<FakeAnnotation> annotations;
    std::vector<FakePass> passes;
    uint32_t begun = 0xFFFFFFFF; // what Begin reports; all passes by default
};

// Handles are pointers into the fake's own records.
class FakeEffect : public D3DXEffect {
public:
    uint32_t Release() override {
        released = true;
        return 0;
    }
    HRESULT GetDesc(D3DXEffectDesc* d) override {
        d->Techniques = static_cast<uint32_t>(techniques.size());
        return S_OK;
    }
    D3DXHandle GetTechnique(uint32_t i) override { return i < techniques.size() ? &techniques[i] : nullptr; }
    HRESULT GetTechniqueDesc(D3DXHandle h, D3DXTechniqueDesc* d) override {
        auto* t = static_cast<const FakeTechnique*>(h);
        d->Name = t->name;
        d->Passes = static_cast<uint32_t>(t->passes.size());
        d->Annotations = static_cast<uint32_t>(t->annotations.size());
        return S_OK;
    }
    HRESULT SetTechnique(D3DXHandle h) override {
        current = static_cast<const FakeTechnique*>(h);
        return S_OK;
    }
    HRESULT Begin(uint32_t* passes, uint32_t flags) override {
        EXPECT_EQ(flags, 7u);
        *passes =
            current->begun == 0xFFFFFFFF ? static_cast<uint32_t>(current->passes.size()) : current->begun;
        return S_OK;
    }
    D3DXHandle GetPass(D3DXHandle t, uint32_t i) override {
        auto* technique = static_cast<const FakeTechnique*>(t);
        return i < technique->passes.size() ? &technique->passes[i] : nullptr;
    }
    HRESULT GetPassDesc(D3DXHandle h, D3DXPassDesc* d) override {
        auto* p = static_cast<const FakePass*>(h);
        d->Name = p->name;
        d->Annotations = static_cast<uint32_t>(p->annotations.size());
        d->VertexShaderFunction = p->vertexShader ? p->vertexShader->data() : nullptr;
        d->PixelShaderFunction = p->pixelShader ? p->pixelShader->data() : nullptr;
        return S_OK;
    }
    HRESULT BeginPass(uint32_t p) override {
        const FakePass& pass = current->passes.at(p);
        if (pass.states) pass.states(manager);
        return S_OK;
    }
    HRESULT CommitChanges() override { return S_OK; }
    HRESULT EndPass() override { return S_OK; }
    HRESULT End() override { return S_OK; }
    D3DXHandle GetAnnotation(D3DXHandle object, uint32_t i) override {
        for (auto& t : techniques) {
            if (&t == object) return &t.annotations.at(i);
            for (auto& p : t.passes)
                if (&p == object) return &p.annotations.at(i);
        }
        return nullptr;
    }
    HRESULT GetParameterDesc(D3DXHandle h, D3DXParameterDesc* d) override {
        if (h == &semanticParameter) {
            d->Semantic = "WORLDVIEWPROJ";
            return S_OK;
        }
        *d = static_cast<const FakeAnnotation*>(h)->desc;
        return S_OK;
    }
    D3DXHandle GetParameterByName(D3DXHandle, const std::string& name) override {
        return name == "mvp" ? &semanticParameter : nullptr;
    }
    HRESULT GetBool(D3DXHandle h, int* v) override {
        *v = static_cast<const FakeAnnotation*>(h)->integer;
        return S_OK;
    }
    HRESULT GetInt(D3DXHandle h, int* v) override { return GetBool(h, v); }
    HRESULT GetFloat(D3DXHandle h, float* v) override {
        *v = static_cast<const FakeAnnotation*>(h)->floats.at(0);
        return S_OK;
    }
    HRESULT GetVector(D3DXHandle h, float v[4]) override {
        auto* a = static_cast<const FakeAnnotation*>(h);
        for (int i = 0; i < 4; ++i)
            v[i] = i < static_cast<int>(a->floats.size()) ? a->floats[static_cast<size_t>(i)] : 0.0f;
        return S_OK;
    }
    HRESULT GetString(D3DXHandle h, const char** v) override {
        *v = static_cast<const FakeAnnotation*>(h)->text;
        return S_OK;
    }
    HRESULT SetStateManager(D3DXEffectStateManager* m) override {
        if (m) m->AddRef();
        if (manager) manager->Release();
        manager = m;
        return S_OK;
    }

    std::vector<FakeTechnique> techniques;
    const FakeTechnique* current = nullptr;
    D3DXEffectStateManager* manager = nullptr;
    int semanticParameter = 0;
    bool released = false;
};

class FakeTable : public D3DXConstantTable {
public:
    explicit FakeTable(std::vector<D3DXConstantDesc> c) : constants(std::move(c)) {}
    uint32_t Release() override {
        delete this;
        return 0;
    }
    HRESULT GetDesc(D3DXConstantTableDesc* d) override {
        d->Constants = static_cast<uint32_t>(constants.size());
        return S_OK;
    }
    D3DXHandle GetConstant(D3DXHandle, uint32_t i) override { return &constants.at(i); }
    HRESULT GetConstantDesc(D3DXHandle h, D3DXConstantDesc* d, uint32_t* n) override {
        *d = *static_cast<const D3DXConstantDesc*>(h);
        *n = 1;
        return S_OK;
    }
    std::vector<D3DXConstantDesc> constants;
};

// The shader "functions" are token vectors whose first token is their size in bytes.
class FakeLibrary : public D3DXLibrary {
public:
    bool HasEntryPoints() override { return true; }
    HRESULT CreateEffectFromFile(void*, const std::wstring& path, uint32_t flags, D3DXEffect** out,
                                 std::string* text) override {
        EXPECT_EQ(path, L"effects\\grey.fx");
        EXPECT_EQ(flags, 0x10100u);
        *text = messages;
        *out = compiles ? &effect : nullptr;
        return compiles ? S_OK : E_FAIL;
    }
    uint32_t GetShaderSize(const uint32_t* f) override { return f[0]; }
    HRESULT GetShaderConstantTable(const uint32_t* f, D3DXConstantTable** t) override {
        *t = new FakeTable(tables[f]);
        return S_OK;
    }
    FakeEffect effect;
    std::string messages;
    bool compiles = true;
    std::map<const uint32_t*, std::vector<D3DXConstantDesc>> tables;
};

struct Messages : EffectCompileHost {
    void ShowEffectMessage(const std::wstring& text) override { shown.push_back(text); }
    std::vector<std::wstring> shown;
};

FakeAnnotation Annotation(const char* name, uint32_t type, uint32_t cls, std::vector<float> floats = {},
                          uint32_t elements = 0) {
    FakeAnnotation a;
    a.desc.Name = name;
    a.desc.Type = type;
    a.desc.Class = cls;
    a.desc.Elements = elements;
    a.floats = std::move(floats);
    return a;
}

D3DXConstantDesc Constant(const char* name, uint32_t set, uint32_t type, uint32_t cls, uint32_t index,
                          uint32_t count) {
    D3DXConstantDesc c;
    c.Name = name;
    c.RegisterSet = set;
    c.Type = type;
    c.Class = cls;
    c.RegisterIndex = index;
    c.RegisterCount = count;
    return c;
}

// One compile's fake library, its effect and what the compile writes and shows.
struct CompileRig {
    CompileRig() {
        pixelShader = {6, 0x00FFFFFF}; // 6 bytes: the definition needs padding
        library.tables[pixelShader.data()] = {
            Constant("mvp", D3DXRS_FLOAT4, D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 0, 4),
            Constant("s0", D3DXRS_SAMPLER, D3DXPT_SAMPLER2D, D3DXPC_OBJECT, 0, 1)};
        FakeTechnique t;
        t.name = "Default";
        t.annotations = {Annotation("tint", D3DXPT_FLOAT, D3DXPC_VECTOR, {1, 2, 3}),
                         Annotation("m", D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS),
                         Annotation("list", D3DXPT_FLOAT, D3DXPC_SCALAR, {1}, 2)};
        FakeAnnotation s = Annotation("rfx_fallback_technique", D3DXPT_STRING, D3DXPC_OBJECT);
        s.text = "Plain";
        t.annotations.push_back(s);
        FakePass p;
        p.name = "P0";
        p.states = [](D3DXEffectStateManager* m) {
            m->SetRenderState(27, 1);
            m->SetPixelShader(nullptr);
        };
        p.pixelShader = &pixelShader;
        t.passes = {p};
        FakePass unbegun;
        unbegun.name = "P1";
        unbegun.states = [](D3DXEffectStateManager* m) { m->SetRenderState(7, 0); };
        t.passes.push_back(unbegun);
        t.begun = 1;
        library.effect.techniques = {t};
    }
    bool Compile() { return CompileEffect(&library, nullptr, "effects\\grey.fx", out, &messages); }

    FakeLibrary library;
    std::vector<uint32_t> pixelShader;
    Buffer out;
    Messages messages;
};

TEST(EffectCompiler, WritesADefinitionTheReaderTakes) {
    CompileRig r;
    auto& library = r.library;
    auto& messages = r.messages;
    auto& out = r.out;
    auto Compile = [&] { return r.Compile(); };
    ASSERT_TRUE(Compile());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(library.effect.released);
    EXPECT_EQ(library.effect.manager, nullptr);
    ASSERT_EQ(out.GetDataLen() % 4, 0);
    EffectDefinition d;
    ASSERT_TRUE(ReadEffectDefinition("effects\\grey.fx", d, out.GetDataLen(), out.GetDataPtr()));
    ASSERT_EQ(d.mTechniques.size(), 1u);
    const TechniqueDefinition& t = d.mTechniques[0];
    ASSERT_EQ(t.mAnnotations.size(), 2u); // the matrix and the array are skipped
    EXPECT_EQ(t.mAnnotations[0].mType, EffectAnnotation::FLOAT4);
    EXPECT_EQ(t.mAnnotations[0].mValue.size(), 16u);
    EXPECT_EQ(t.mAnnotations[1].GetString(), "Plain");
    ASSERT_EQ(t.mPasses.size(), 2u);
    ASSERT_EQ(t.mPasses[0].mStates.size(), 1u);
    EXPECT_EQ(t.mPasses[0].mStates[0].mState, 27u);
    EXPECT_TRUE(t.mPasses[1].mStates.empty()); // beyond what Begin reported: no states
    const ShaderDefinition& ps = t.mPasses[0].mPixelShader;
    EXPECT_EQ(ps.mBytecode.size(), 6u);
    ASSERT_EQ(ps.mConstants.size(), 2u);
    EXPECT_EQ(ps.mConstants[0].mSemanticCode, 7);
    EXPECT_EQ(ps.mConstants[0].mRegisterCount, 4);
    EXPECT_EQ(ps.mConstants[1].mRegisterSet, ShaderConstant::SAMPLER);
}

TEST(EffectCompiler, CompilerOutputFailsTheCompile) {
    CompileRig r;
    auto& library = r.library;
    auto& messages = r.messages;
    auto& out = r.out;
    auto Compile = [&] { return r.Compile(); };
    library.messages = "grey.fx(3): warning X3206: implicit truncation";
    EXPECT_FALSE(Compile());
    EXPECT_EQ(messages.shown, std::vector<std::wstring>{L"grey.fx(3): warning X3206: implicit truncation"});
    EXPECT_EQ(out.GetDataLen(), 0);
    library.messages.clear();
    library.compiles = false;
    EXPECT_FALSE(Compile());
    EXPECT_EQ(messages.shown.back(), L"Effect compilation failed.");
    EXPECT_EQ(out.GetDataLen(), 0);
}

TEST(EffectCompiler, TheFrameworksRulesAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(CompileRig&)> change;
        const wchar_t* message;
    } cases[] = {
        {"int constant",
         [](CompileRig& t) {
             t.library.tables[t.pixelShader.data()] = {
                 Constant("n", D3DXRS_INT4, D3DXPT_INT, D3DXPC_SCALAR, 0, 1)};
         },
         L"Int and Bool constant registers are not permitted in our framework,\nplease use Floats and "
         L"Samplers only"},
        {"texture in a sampler register",
         [](CompileRig& t) {
             t.library.tables[t.pixelShader.data()] = {
                 Constant("s", D3DXRS_SAMPLER, D3DXPT_TEXTURE, D3DXPC_OBJECT, 0, 1)};
         },
         L"Sampler registers must only use sampler data types"},
        {"int in a float register",
         [](CompileRig& t) {
             t.library.tables[t.pixelShader.data()] = {
                 Constant("f", D3DXRS_FLOAT4, D3DXPT_INT, D3DXPC_SCALAR, 0, 1)};
         },
         L"Float registers must only use float data types"},
        {"a texture set in a pass",
         [](CompileRig& t) {
             t.library.effect.techniques[0].passes[0].states = [](D3DXEffectStateManager* m) {
                 m->SetTexture(0, nullptr);
                 m->SetTransform(256, nullptr);
             };
         },
         L"Effect error: Textures should not be set directly from fx files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompileRig t;
        c.change(t);
        EXPECT_FALSE(t.Compile());
        EXPECT_EQ(t.messages.shown, (std::vector<std::wstring>{c.message, L"Effect processing failed."}));
        // What was written stays, ended by the marker and the padding.
        ASSERT_EQ(t.out.GetDataLen() % 4, 0);
        EffectDefinition d;
        EXPECT_FALSE(ReadEffectDefinition("x", d, t.out.GetDataLen(), t.out.GetDataPtr()));
        EXPECT_TRUE(t.library.effect.released);
    }
}

TEST(EffectCompilerDevice, NoCompilerLibraryMeansNoRecompile) {
    EXPECT_EQ(LoadD3DX(), nullptr);
    EXPECT_EQ(LoadD3DX(), nullptr);
    Buffer out;
    Messages messages;
    EXPECT_FALSE(CompileEffect(nullptr, nullptr, "effects\\wave.fx", out, &messages));
    EXPECT_TRUE(messages.shown.empty());
    Sorvan::Test::DeviceFixture<D3D9Interface> f;
    ASSERT_TRUE(f.Init());
    const uint8_t minimal[12] = {0xFF, 0xFF, 0x34, 0x12, 1, 0, 0, 0, 0x78, 0x56, 0xFF, 0xFF};
    RenderEffectDefinition* def = f.display->AddRenderEffectDefinition(12, minimal, "effects\\wave.fx");
    RenderEffect* effect = f.device->GetEffect(def);
    EXPECT_FALSE(f.device->CompileEffect("effects\\wave.fx", out));
    EXPECT_FALSE(f.device->ReloadEffects());
    EXPECT_EQ(f.device->GetEffect(def), effect); // kept
    EXPECT_EQ(out.GetDataLen(), 0);
}

} // namespace
