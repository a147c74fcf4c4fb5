#include "framework/display/D3DRenderEffect.h"

#include "framework/core/StringUtil.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager.h"
#include "framework/display/DDInterface.h"
#include "framework/display/DisplayHost.h"
#include "framework/graphics/Matrix3.h"

#include <algorithm>

namespace Sorvan {

namespace {

constexpr int kRemapSlots = 8;

const EffectAnnotation* LastStringAnnotation(const std::vector<EffectAnnotation>& list, const char* name) {
    const EffectAnnotation* found = nullptr;
    for (const EffectAnnotation& a : list)
        if (a.mType == EffectAnnotation::STRING && a.mName == name) found = &a;
    return found;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

void AppendColor(std::vector<float>& out, const Color& c) {
    for (int v : {c.mRed, c.mGreen, c.mBlue, c.mAlpha})
        out.push_back(static_cast<float>(v) / 255.0f);
}

void AppendVector(std::vector<float>& out, const Vector3f& v, float w) {
    out.insert(out.end(), {v.x, v.y, v.z, w});
}

} // namespace

// ---- EffectPass

EffectPass::EffectPass(D3DRenderEffect* effect, D3DInterface* device, const PassDefinition* definition)
    : mEffect(effect), mDevice(device), mDefinition(definition) {
    // The device reads whole 32-bit tokens: the bytes are copied into an aligned block that ends in zeros.
    auto tokens = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint32_t> t(bytes.size() / 4 + 2, 0);
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(t.data()));
        return t;
    };
    if (!definition->mVertexShader.mBytecode.empty()) {
        std::vector<uint32_t> t = tokens(definition->mVertexShader.mBytecode);
        if (device->CreateVertexShader(t.data(), &mVertexShader) < 0) mVertexShader = nullptr;
    }
    if (!definition->mPixelShader.mBytecode.empty()) {
        std::vector<uint32_t> t = tokens(definition->mPixelShader.mBytecode);
        if (device->CreatePixelShader(t.data(), &mPixelShader) < 0) mPixelShader = nullptr;
    }
    if (const EffectAnnotation* remap =
            LastStringAnnotation(definition->mAnnotations, "rfx_pass_texture_remap"))
        mTextureRemap = remap->GetString();
}

EffectPass::~EffectPass() {
    if (mVertexShader) mVertexShader->Release();
    if (mPixelShader) mPixelShader->Release();
}

void EffectPass::Apply(const EffectParameters& parameters, bool constantsOnly) {
    D3DStateManager* states = mDevice->mStateManager;
    if (!constantsOnly) {
        if (states) {
            states->SetVertexShader(mVertexShader);
            states->SetPixelShader(mPixelShader);
        }
        for (const StateAssignment& s : mDefinition->mStates) {
            switch (s.mKind) {
            case StateAssignment::RENDER:
                mDevice->SetRenderStateCached(s.mValue, s.mState);
                break;
            case StateAssignment::SAMPLER:
                mDevice->SetSamplerStateCached(s.mValue, static_cast<uint32_t>(s.mStage), s.mState);
                break;
            case StateAssignment::TEXTURE_STAGE:
                mDevice->SetTextureStageStateCached(s.mValue, static_cast<uint32_t>(s.mStage), s.mState);
                break;
            }
        }
        // Only the eight texture slots exist: a longer string or a stage digit past 7 changes nothing.
        int n = std::min(static_cast<int>(mTextureRemap.size()), kRemapSlots);
        for (int i = 0; i < n && states; ++i) {
            char c = mTextureRemap[static_cast<size_t>(i)];
            if (c >= '0' && c < '0' + kRemapSlots) states->SetTextureRemap(i, c - '0');
        }
    }
    if (mVertexShader) ApplyConstants(mDefinition->mVertexShader, true, parameters);
    if (mPixelShader) ApplyConstants(mDefinition->mPixelShader, false, parameters);
}

void EffectPass::ApplyConstants(const ShaderDefinition& shader, bool vertex,
                                const EffectParameters& parameters) {
    D3DStateManager* states = mDevice->mStateManager;
    if (!states) return;
    const int limit = vertex ? kVertexShaderRegisters : kPixelShaderRegisters;
    for (const ShaderConstant& c : shader.mConstants) {
        if (c.mRegisterSet != ShaderConstant::FLOAT4) continue;
        std::vector<float> value;
        auto it = parameters.find(c.mName);
        if (it != parameters.end())
            value = it->second;
        else if (c.mSemanticCode != 0)
            value = mEffect->SemanticValue(c.mSemanticCode, c.mRegisterCount);
        else
            continue;
        int registers = std::min(static_cast<int>(value.size()), c.mRegisterCount * 4) / 4;
        // The reader refuses constants outside the registers; this keeps a hand-made definition inside too.
        registers = std::min(registers, limit - c.mRegisterIndex);
        if (registers <= 0 || c.mRegisterIndex < 0) continue;
        if (vertex)
            states->SetVertexShaderConstants(value.data(), c.mRegisterIndex, registers);
        else
            states->SetPixelShaderConstants(value.data(), c.mRegisterIndex, registers);
    }
}

// ---- EffectTechnique

EffectTechnique::EffectTechnique(D3DRenderEffect* effect, D3DInterface* device,
                                 const TechniqueDefinition* definition, EffectParameters* parameters)
    : mEffect(effect), mDevice(device), mDefinition(definition), mParameters(parameters) {
    for (const PassDefinition& p : definition->mPasses)
        mPasses.push_back(new EffectPass(effect, device, &p));
}

EffectTechnique::~EffectTechnique() {
    for (EffectPass* p : mPasses)
        delete p;
}

bool EffectTechnique::TryPass(EffectPass* pass) {
    mDevice->PushState();
    pass->Apply(*mParameters, false);
    pass->mActive = true;
    bool ok = !mDevice->mStateManager || mDevice->mStateManager->ApplyDirtyStates();
    uint32_t passes = 0;
    if (ok && mDevice->ValidateDevice(&passes) < 0) ok = false;
    pass->mActive = false;
    mDevice->PopState();
    return ok;
}

EffectTechnique* EffectTechnique::Validate(const std::map<std::string, EffectTechnique*>& names) {
    if (mIsValidated) return mValidated;
    if (mValidating) return nullptr; // a fallback chain that came back here
    mValidating = true;
    std::string fallbackName;
    int minStages = 0;
    bool needCube = false, needVolume = false;
    DisplayHost* app = mDevice->mDisplay ? mDevice->mDisplay->mApp : nullptr;
    for (const EffectAnnotation& a : mDefinition->mAnnotations) {
        if (a.mType == EffectAnnotation::STRING && a.mName == "rfx_fallback_technique")
            fallbackName = a.GetString();
        else if (a.mType == EffectAnnotation::STRING && a.mName == "rfx_fallback_compat_property") {
            if (app && app->HasConfigScript()) {
                std::wstring value;
                mRedirect =
                    app->GetStringProperty(a.GetString(), &value) ? WStringToString(value) : std::string();
            }
        } else if (a.mType == EffectAnnotation::INT && a.mName == "rfx_min_texture_stages")
            minStages = a.GetInt();
        else if (a.mType == EffectAnnotation::BOOL && a.mName == "rfx_requires_cubemaps")
            needCube = a.GetBool();
        else if (a.mType == EffectAnnotation::BOOL && a.mName == "rfx_requires_volumemaps")
            needVolume = a.GetBool();
    }
    auto fallback = [&]() -> EffectTechnique* {
        auto it = fallbackName.empty() ? names.end() : names.find(fallbackName);
        return it == names.end() ? nullptr : it->second->Validate(names);
    };
    const int caps = mDevice->GetCapsFlags();
    EffectTechnique* result = this;
    if (minStages > 0 && mDevice->GetMaxTextureStages() < minStages)
        result = fallback();
    else if ((needCube && !(caps & 0x20)) || (needVolume && !(caps & 0x40)))
        result = fallback();
    else {
        for (EffectPass* pass : mPasses) {
            const PassDefinition* d = pass->mDefinition;
            bool hasVS = !d->mVertexShader.mBytecode.empty(), hasPS = !d->mPixelShader.mBytecode.empty();
            if ((hasVS && !(caps & 0x04)) || (hasPS && !(caps & 0x02)) || (!hasPS && !TryPass(pass))) {
                result = fallback();
                break;
            }
        }
    }
    mValidating = false;
    mValidated = result;
    mIsValidated = true;
    return result;
}

void EffectTechnique::ApplyPass(int pass) {
    if (pass < 0 || pass >= PassCount()) return;
    mPasses[static_cast<size_t>(pass)]->Apply(*mParameters, false);
    mPasses[static_cast<size_t>(pass)]->mActive = true;
}

void EffectTechnique::ReapplyConstants() {
    for (EffectPass* p : mPasses)
        if (p->mActive) p->Apply(*mParameters, true);
}

// ---- D3DRenderEffect

D3DRenderEffect::D3DRenderEffect(EffectDefinition* definition, D3DInterface* device)
    : mDevice(device), mDefinition(definition) {
    for (const TechniqueDefinition& t : definition->mTechniques) {
        auto* technique = new EffectTechnique(this, device, &t, &mParameters);
        mTechniques.push_back(technique);
        mTechniqueNames[t.mName] = technique;
    }
    for (EffectTechnique* t : mTechniques)
        t->Validate(mTechniqueNames);
    if (mTechniqueNames.count("Default")) SelectTechnique("Default", true);
}

D3DRenderEffect::~D3DRenderEffect() {
    for (EffectTechnique* t : mTechniques)
        delete t;
}

RenderDevice3D* D3DRenderEffect::GetDevice() {
    return mDevice;
}

void D3DRenderEffect::SetParameter(const std::string& name, const float* values, int count) {
    count = std::max(count, 0);
    std::vector<float>& v = mParameters[name];
    v.assign(values, values + count);
    v.resize((v.size() + 3) & ~size_t{3}, 0.0f);
    if (mPassDepth > 0 && mCurrentTechnique) mCurrentTechnique->ReapplyConstants();
}

void D3DRenderEffect::GetSemanticValue(int semantic, float* out, int count) {
    std::vector<float> v = SemanticValue(semantic, count / 4);
    std::copy_n(v.begin(), std::min(static_cast<size_t>(std::max(count, 0)), v.size()), out);
}

void D3DRenderEffect::SelectTechnique(const std::string& name, bool validate) {
    std::set<std::string> visited;
    SelectTechnique(name, validate, visited);
}

void D3DRenderEffect::SelectTechnique(const std::string& name, bool validate,
                                      std::set<std::string>& visited) {
    auto it = mTechniqueNames.find(name);
    // A redirect chain that returns to a name already followed stops there, with no technique.
    if (it == mTechniqueNames.end() || !visited.insert(name).second) {
        mCurrentTechnique = nullptr;
        return;
    }
    mCurrentTechnique = it->second;
    if (!mCurrentTechnique->mRedirect.empty())
        SelectTechnique(mCurrentTechnique->mRedirect, validate, visited);
    if (validate && mCurrentTechnique) mCurrentTechnique = mCurrentTechnique->Validate(mTechniqueNames);
}

std::string D3DRenderEffect::GetTechniqueName() {
    return mCurrentTechnique ? mCurrentTechnique->mDefinition->mName : std::string();
}

void D3DRenderEffect::MakeCurrent(const DeviceContext* context) {
    DeviceContext c = context ? *context : 0;
    mDevice->SetCurrentContext(&c);
}

int D3DRenderEffect::Begin(DeviceContext* out, const DeviceContext* in) {
    DeviceContext context = 0;
    if (in && *in) {
        context = *in;
        mDevice->SetCurrentContext(&context);
    } else {
        mDevice->GetCurrentContext(&context);
    }
    if (out) *out = context;
    return mCurrentTechnique ? mCurrentTechnique->PassCount() : 1;
}

void D3DRenderEffect::BeginPass(const DeviceContext* context, int pass) {
    MakeCurrent(context);
    ++mPassDepth;
    mDevice->PushState();
    if (mCurrentTechnique) mCurrentTechnique->ApplyPass(pass);
}

void D3DRenderEffect::EndPass(const DeviceContext* context, int pass) {
    MakeCurrent(context);
    if (mCurrentTechnique && pass >= 0 && pass < mCurrentTechnique->PassCount())
        mCurrentTechnique->mPasses[static_cast<size_t>(pass)]->mActive = false;
    mDevice->PopState();
    --mPassDepth;
}

void D3DRenderEffect::End(const DeviceContext* context) {
    MakeCurrent(context);
}

bool D3DRenderEffect::PassHasVertexShader(int pass) {
    if (!mCurrentTechnique || pass < 0 || pass >= mCurrentTechnique->PassCount()) return false;
    return mCurrentTechnique->mPasses[static_cast<size_t>(pass)]->mVertexShader != nullptr;
}

bool D3DRenderEffect::PassHasPixelShader(int pass) {
    if (!mCurrentTechnique || pass < 0 || pass >= mCurrentTechnique->PassCount()) return false;
    return mCurrentTechnique->mPasses[static_cast<size_t>(pass)]->mPixelShader != nullptr;
}

std::vector<float> D3DRenderEffect::SemanticValue(int semantic, int registers) {
    std::vector<float> out;
    D3DStateManager* states = mDevice->mStateManager;
    if (!states) return out;
    const bool matrix = semantic >= 1 && semantic <= 15 && (semantic & 7) != 0 && (semantic & 7) != 5;
    if (matrix || (semantic >= 16 && semantic <= 31)) {
        Matrix4 m;
        if (semantic & 16) {
            states->GetTransform(D3DTS_TEXTURE0 + static_cast<uint32_t>(semantic & 7), &m);
        } else {
            bool first = true;
            auto take = [&](uint32_t type) {
                Matrix4 t;
                states->GetTransform(type, &t);
                m = first ? t : Multiply(m, t);
                first = false;
            };
            if (semantic & 1) take(D3DTS_WORLD);
            if (semantic & 2) take(D3DTS_VIEW);
            if (semantic & 4) take(D3DTS_PROJECTION);
        }
        bool asStored = (semantic & 8) != 0;
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b)
                out.push_back(asStored ? m.m[a][b] : m.m[b][a]);
        return out;
    }
    if (semantic >= 32 && semantic <= 38) {
        for (int light = 0; light < std::min(registers, 8); ++light) {
            LightColors colors;
            Vector3f position, direction, attenuation;
            float range = 0;
            states->GetLight(light, &colors, &position, &direction, &attenuation, &range);
            switch (semantic) {
            case 32:
                AppendColor(out, colors.mAmbient);
                break;
            case 33:
                AppendVector(out, attenuation, 0);
                break;
            case 34:
                AppendColor(out, colors.mDiffuse);
                break;
            case 35:
                AppendColor(out, colors.mSpecular);
                break;
            case 36:
                AppendVector(out, direction, 0);
                break;
            case 37:
                AppendVector(out, position, 0);
                break;
            case 38:
                out.insert(out.end(), {range, 1.0f, 0.0f, 3.1415927f});
                break;
            }
        }
        return out;
    }
    if (semantic >= 39 && semantic <= 43) {
        Color ambient, diffuse, specular, emissive;
        float power = 0;
        states->GetMaterial(&ambient, &diffuse, &specular, &emissive, &power);
        const Color* colors[] = {&ambient, &diffuse, &specular, &emissive};
        if (semantic == 43)
            out.push_back(power);
        else
            AppendColor(out, *colors[semantic - 39]);
        return out;
    }
    if (semantic == 44 || semantic == 45) {
        uint32_t argb = states->GetRenderState(semantic == 44 ? D3DRS_AMBIENT : D3DRS_TEXTUREFACTOR);
        AppendColor(out, Color::ColorARGBExact(argb));
    }
    return out;
}

} // namespace Sorvan
