#include "framework/display/D3DStateManager.h"

#include "framework/core/FormatString.h"
#include "platform/d3d/D3DTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Sorvan {

namespace {

struct RenderStateDefault {
    uint32_t number;
    const char* name;
    uint32_t value;
};

// Every render state but DEBUGMONITORTOKEN, with the device's defaults (floats as their bit patterns).
const RenderStateDefault kRenderStateTable[] = {
    {7, "ZENABLE", 1},
    {8, "FILLMODE", 3},
    {9, "SHADEMODE", 2},
    {14, "ZWRITEENABLE", 1},
    {15, "ALPHATESTENABLE", 0},
    {16, "LASTPIXEL", 1},
    {19, "SRCBLEND", 2},
    {20, "DESTBLEND", 1},
    {22, "CULLMODE", 3},
    {23, "ZFUNC", 4},
    {24, "ALPHAREF", 0},
    {25, "ALPHAFUNC", 8},
    {26, "DITHERENABLE", 0},
    {27, "ALPHABLENDENABLE", 0},
    {28, "FOGENABLE", 0},
    {29, "SPECULARENABLE", 0},
    {34, "FOGCOLOR", 0},
    {35, "FOGTABLEMODE", 0},
    {36, "FOGSTART", 0x00000000},
    {37, "FOGEND", 0x3F800000},
    {38, "FOGDENSITY", 0x3F800000},
    {48, "RANGEFOGENABLE", 0},
    {52, "STENCILENABLE", 0},
    {53, "STENCILFAIL", 1},
    {54, "STENCILZFAIL", 1},
    {55, "STENCILPASS", 1},
    {56, "STENCILFUNC", 8},
    {57, "STENCILREF", 0},
    {58, "STENCILMASK", 0xFFFFFFFF},
    {59, "STENCILWRITEMASK", 0xFFFFFFFF},
    {60, "TEXTUREFACTOR", 0xFFFFFFFF},
    {128, "WRAP0", 0},
    {129, "WRAP1", 0},
    {130, "WRAP2", 0},
    {131, "WRAP3", 0},
    {132, "WRAP4", 0},
    {133, "WRAP5", 0},
    {134, "WRAP6", 0},
    {135, "WRAP7", 0},
    {136, "CLIPPING", 1},
    {137, "LIGHTING", 1},
    {139, "AMBIENT", 0},
    {140, "FOGVERTEXMODE", 0},
    {141, "COLORVERTEX", 1},
    {142, "LOCALVIEWER", 1},
    {143, "NORMALIZENORMALS", 0},
    {145, "DIFFUSEMATERIALSOURCE", 1},
    {146, "SPECULARMATERIALSOURCE", 2},
    {147, "AMBIENTMATERIALSOURCE", 0},
    {148, "EMISSIVEMATERIALSOURCE", 0},
    {151, "VERTEXBLEND", 0},
    {152, "CLIPPLANEENABLE", 0},
    {154, "POINTSIZE", 0x42800000},
    {155, "POINTSIZE_MIN", 0x3F800000},
    {156, "POINTSPRITEENABLE", 0},
    {157, "POINTSCALEENABLE", 0},
    {158, "POINTSCALE_A", 0x3F800000},
    {159, "POINTSCALE_B", 0},
    {160, "POINTSCALE_C", 0},
    {161, "MULTISAMPLEANTIALIAS", 1},
    {162, "MULTISAMPLEMASK", 0xFFFFFFFF},
    {163, "PATCHEDGESTYLE", 0},
    {166, "POINTSIZE_MAX", 0x42800000},
    {167, "INDEXEDVERTEXBLENDENABLE", 0},
    {168, "COLORWRITEENABLE", 0xF},
    {170, "TWEENFACTOR", 0},
    {171, "BLENDOP", 1},
    {172, "POSITIONDEGREE", 3},
    {173, "NORMALDEGREE", 1},
    {174, "SCISSORTESTENABLE", 0},
    {175, "SLOPESCALEDEPTHBIAS", 0},
    {176, "ANTIALIASEDLINEENABLE", 0},
    {178, "MINTESSELLATIONLEVEL", 0x3F800000},
    {179, "MAXTESSELLATIONLEVEL", 0x3F800000},
    {180, "ADAPTIVETESS_X", 0},
    {181, "ADAPTIVETESS_Y", 0},
    {182, "ADAPTIVETESS_Z", 0x3F800000},
    {183, "ADAPTIVETESS_W", 0},
    {184, "ENABLEADAPTIVETESSELLATION", 0},
    {185, "TWOSIDEDSTENCILMODE", 0},
    {186, "CCW_STENCILFAIL", 1},
    {187, "CCW_STENCILZFAIL", 1},
    {188, "CCW_STENCILPASS", 1},
    {189, "CCW_STENCILFUNC", 8},
    {190, "COLORWRITEENABLE1", 0},
    {191, "COLORWRITEENABLE2", 0},
    {192, "COLORWRITEENABLE3", 0},
    {193, "BLENDFACTOR", 0xFFFFFFFF},
    {194, "SRGBWRITEENABLE", 0},
    {195, "DEPTHBIAS", 0},
    {198, "WRAP8", 0},
    {199, "WRAP9", 0},
    {200, "WRAP10", 0},
    {201, "WRAP11", 0},
    {202, "WRAP12", 0},
    {203, "WRAP13", 0},
    {204, "WRAP14", 0},
    {205, "WRAP15", 0},
    {206, "SEPARATEALPHABLENDENABLE", 0},
    {207, "SRCBLENDALPHA", 2},
    {208, "DESTBLENDALPHA", 1},
    {209, "BLENDOPALPHA", 1},
};

// Render states the framework re-establishes at every scene, in registration order.
struct FrameworkValue {
    uint32_t number;
    uint32_t value;
};
const FrameworkValue kRenderFramework[] = {
    {7, 0},  {8, 3},  {14, 0}, {15, 0}, {19, 5}, {20, 6},  {22, 1},
    {24, 0}, {25, 5}, {26, 0}, {27, 1}, {29, 0}, {137, 0},
};

std::string TransformName(uint32_t type) {
    if (type == D3DTS_WORLD) return "WORLD";
    if (type == D3DTS_VIEW) return "VIEW";
    if (type == D3DTS_PROJECTION) return "PROJECTION";
    if (type >= 16 && type <= 23) return FormatString("TEXTURE%d", static_cast<int>(type - 16));
    return FormatString("%d", static_cast<int>(type));
}

void MakeStore(std::vector<std::vector<StateRecord>>& store, RenderStateManager* owner, int group, int types,
               const std::vector<int>& lengths) {
    store.clear();
    store.resize(types);
    for (int t = 0; t < types; ++t) {
        int n = lengths.size() == 1 ? lengths[0] : lengths[t];
        store[t].reserve(n);
        for (int i = 0; i < n; ++i)
            store[t].push_back(StateRecord(owner, group, t, i));
    }
}

void MakeFlat(std::vector<StateRecord>& store, RenderStateManager* owner, int group, int count) {
    store.clear();
    store.reserve(count);
    for (int t = 0; t < count; ++t)
        store.push_back(StateRecord(owner, group, t, 0));
}

int MaterialSource(int source) {
    return source < 0 ? 0 : source + 1;
}

} // namespace

StateValue ColorToStateValue(const Color& c, float scale) {
    return StateValue::Vector(c.mRed / 255.0f * scale, c.mGreen / 255.0f * scale, c.mBlue / 255.0f * scale,
                              c.mAlpha / 255.0f * scale);
}

Color StateValueToColor(const StateValue& v) {
    auto channel = [&](int i) {
        float f = v.Component(i) * 255.0f;
        if (!(f > 0.0f)) return 0;
        if (f > 255.0f) return 255;
        return static_cast<int>(f);
    };
    return Color(channel(0), channel(1), channel(2), channel(3));
}

int GetFVFVertexSize(uint32_t fvf) {
    int size = 0;
    if (fvf & D3DFVF_XYZ)
        size = 12;
    else if (fvf & D3DFVF_XYZRHW)
        size = 16;
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    int sets = (fvf >> 8) & 0xF;
    for (int i = 0; i < sets; ++i) {
        uint32_t bits = (fvf >> (16 + 2 * i)) & 3;
        size += bits == 3 ? 4 : bits == 1 ? 12 : bits == 2 ? 16 : 8;
    }
    return size;
}

D3DStateManager::D3DStateManager() = default;
D3DStateManager::~D3DStateManager() = default;

void D3DStateManager::Init() {
    MakeFlat(mRender, this, STATEGROUP_RENDER, kRenderStates);
    MakeStore(mStage, this, STATEGROUP_TEXTURESTAGE, kStageTypes, {kStages});
    MakeStore(mSampler, this, STATEGROUP_SAMPLER, kSamplerTypes, {kSamplers});
    MakeStore(mLight, this, STATEGROUP_LIGHT, LIGHT_PROPERTY_COUNT, {kLights});
    MakeFlat(mMaterial, this, STATEGROUP_MATERIAL, 5);
    MakeStore(mStream, this, STATEGROUP_STREAM, 4, {1});
    MakeStore(mTransform, this, STATEGROUP_TRANSFORM, kTransformTypes, {4});
    MakeFlat(mViewport, this, STATEGROUP_VIEWPORT, 6);
    MakeStore(mMisc, this, STATEGROUP_MISC, MISC_SLOT_COUNT,
              {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, kTextureSlots, kPixelConstants, kVertexConstants, kClipPlanes,
               kTextureSlots});
    RegisterAll();
}

void D3DStateManager::RegisterAll() {
    // Render states: those with a framework value register with it, in number order.
    for (const auto& rs : kRenderStateTable) {
        const FrameworkValue* fw = nullptr;
        for (const auto& f : kRenderFramework)
            if (f.number == rs.number) fw = &f;
        if (fw)
            RegisterRenderState(rs.number, rs.name, rs.value, fw->value);
        else
            RegisterRenderState(rs.number, rs.name, rs.value);
    }

    RegisterTextureStageState("COLOROP", 0, 0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_MODULATE);
    RegisterTextureStageState("COLOROP", 1, 1, D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_DISABLE);
    RegisterTextureStageState("COLOROP", 2, 7, D3DTSS_COLOROP, D3DTOP_DISABLE);
    RegisterTextureStageState("COLORARG1", 0, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE);
    RegisterTextureStageState("COLORARG1", 1, 7, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    RegisterTextureStageState("COLORARG2", 0, 0, D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_DIFFUSE);
    RegisterTextureStageState("COLORARG2", 1, 7, D3DTSS_COLORARG2, D3DTA_CURRENT);
    RegisterTextureStageState("ALPHAOP", 0, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_MODULATE);
    RegisterTextureStageState("ALPHAOP", 1, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_DISABLE);
    RegisterTextureStageState("ALPHAOP", 2, 7, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    RegisterTextureStageState("ALPHAARG1", 0, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE);
    RegisterTextureStageState("ALPHAARG1", 1, 7, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RegisterTextureStageState("ALPHAARG2", 0, 0, D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_DIFFUSE);
    RegisterTextureStageState("ALPHAARG2", 1, 7, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    for (uint32_t type = D3DTSS_BUMPENVMAT00; type <= D3DTSS_BUMPENVMAT11; ++type) {
        static const char* names[] = {"BUMPENVMAT00", "BUMPENVMAT01", "BUMPENVMAT10", "BUMPENVMAT11"};
        RegisterTextureStageState(names[type - D3DTSS_BUMPENVMAT00], 0, 7, type, 0);
    }
    for (int stage = 0; stage < kStages; ++stage)
        RegisterTextureStageState("TEXCOORDINDEX", stage, stage, D3DTSS_TEXCOORDINDEX, stage);
    RegisterTextureStageState("BUMPENVLSCALE", 0, 7, D3DTSS_BUMPENVLSCALE, 0);
    RegisterTextureStageState("BUMPENVLOFFSET", 0, 7, D3DTSS_BUMPENVLOFFSET, 0);
    RegisterTextureStageState("TEXTURETRANSFORMFLAGS", 0, 7, D3DTSS_TEXTURETRANSFORMFLAGS, 0, 0);
    RegisterTextureStageState("COLORARG0", 0, 7, D3DTSS_COLORARG0, D3DTA_CURRENT);
    RegisterTextureStageState("ALPHAARG0", 0, 7, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
    RegisterTextureStageState("RESULTARG", 0, 7, D3DTSS_RESULTARG, D3DTA_CURRENT);
    RegisterTextureStageState("CONSTANT", 0, 7, D3DTSS_CONSTANT, 0);

    RegisterSamplerState("ADDRESSU", 0, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP);
    RegisterSamplerState("ADDRESSU", 1, 7, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    RegisterSamplerState("ADDRESSV", 0, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP);
    RegisterSamplerState("ADDRESSV", 1, 7, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    RegisterSamplerState("ADDRESSW", 0, 7, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    RegisterSamplerState("BORDERCOLOR", 0, 7, D3DSAMP_BORDERCOLOR, 0);
    RegisterSamplerState("MAGFILTER", 0, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT, D3DTEXF_POINT);
    RegisterSamplerState("MAGFILTER", 1, 7, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    RegisterSamplerState("MINFILTER", 0, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT, D3DTEXF_POINT);
    RegisterSamplerState("MINFILTER", 1, 7, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    RegisterSamplerState("MIPFILTER", 0, 0, D3DSAMP_MIPFILTER, D3DTEXF_NONE, D3DTEXF_POINT);
    RegisterSamplerState("MIPFILTER", 1, 7, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    RegisterSamplerState("MIPMAPLODBIAS", 0, 7, D3DSAMP_MIPMAPLODBIAS, 0);
    RegisterSamplerState("MAXMIPLEVEL", 0, 7, D3DSAMP_MAXMIPLEVEL, 0);
    RegisterSamplerState("MAXANISOTROPY", 0, 7, D3DSAMP_MAXANISOTROPY, 1);
    RegisterSamplerState("SRGBTEXTURE", 0, 7, D3DSAMP_SRGBTEXTURE, 0);
    RegisterSamplerState("ELEMENTINDEX", 0, 7, D3DSAMP_ELEMENTINDEX, 0);
    RegisterSamplerState("DMAPOFFSET", 0, 7, D3DSAMP_DMAPOFFSET, 0);

    static const char* lightNames[] = {"ENABLED",   "TYPE",  "DIFFUSE", "SPECULAR",    "AMBIENT", "POSITION",
                                       "DIRECTION", "RANGE", "FALLOFF", "ATTENUATION", "ANGLES"};
    for (int light = 0; light < kLights; ++light) {
        const StateValue defaults[LIGHT_PROPERTY_COUNT] = {
            StateValue::Int(0),
            StateValue::Int(D3DLIGHT_DIRECTIONAL),
            StateValue::Vector(1, 1, 1, 0),
            StateValue::Vector(0, 0, 0, 0),
            StateValue::Vector(0, 0, 0, 0),
            StateValue::Vector(0, 0, 0, 0),
            StateValue::Vector(0, 0, 1, 0),
            StateValue::Float(0),
            StateValue::Float(0),
            StateValue::Vector(0, 0, 0, 0),
            StateValue::Vector(0, 0, 0, 0),
        };
        for (int p = 0; p < static_cast<int>(LIGHT_PROPERTY_COUNT); ++p)
            InitStateRecord(mLight[p][light], FormatString("LIGHT:%s[%d]", lightNames[p], light),
                            defaults[p]);
    }

    static const char* matNames[] = {"MAT:DIFFUSE", "MAT:AMBIENT", "MAT:SPECULAR", "MAT:EMISSIVE"};
    for (int m = 0; m < 4; ++m)
        InitStateRecord(mMaterial[m], matNames[m], StateValue::Vector(0, 0, 0, 0));
    InitStateRecord(mMaterial[MAT_POWER], "MAT:POWER", StateValue::Float(0));

    InitStateRecord(mStream[STREAM_DATA][0], "STREAM:DATA[0]", StateValue::Pointer(nullptr));
    InitStateRecord(mStream[STREAM_OFFSET][0], "STREAM:OFFSET[0]", StateValue::Int(0));
    InitStateRecord(mStream[STREAM_STRIDE][0], "STREAM:STRIDE[0]", StateValue::Int(0));
    InitStateRecord(mStream[STREAM_FREQ][0], "STREAM:FREQ[0]", StateValue::Int(1));

    for (int type = 0; type < kTransformTypes; ++type) {
        std::string name = TransformName(type);
        for (int row = 0; row < 4; ++row)
            InitStateRecord(mTransform[type][row], FormatString("TRANSFORM:%s[%d]", name.c_str(), row),
                            StateValue::Vector(0, 0, 0, 0));
    }

    InitStateRecord(mViewport[VIEWPORT_X], "VIEWPORT:X", StateValue::Int(0));
    InitStateRecord(mViewport[VIEWPORT_Y], "VIEWPORT:Y", StateValue::Int(0));
    InitStateRecord(mViewport[VIEWPORT_WIDTH], "VIEWPORT:WIDTH", StateValue::Int(800));
    InitStateRecord(mViewport[VIEWPORT_HEIGHT], "VIEWPORT:HEIGHT", StateValue::Int(600));
    InitStateRecord(mViewport[VIEWPORT_MINZ], "VIEWPORT_MINZ", StateValue::Float(0));
    InitStateRecord(mViewport[VIEWPORT_MAXZ], "VIEWPORT_MAXZ", StateValue::Float(1));

    InitStateRecord(mMisc[MISC_FVF][0], "MISC:FVF", StateValue::Int(0));
    InitStateRecord(mMisc[MISC_FVFSIZE][0], "MISC:FVFSIZE", StateValue::Int(0));
    InitStateRecord(mMisc[MISC_INDICES][0], "MISC:INDICES", StateValue::Pointer(nullptr));
    InitStateRecord(mMisc[MISC_PIXELSHADER][0], "MISC:PIXELSHADER", StateValue::Pointer(nullptr));
    InitStateRecord(mMisc[MISC_VERTEXSHADER][0], "MISC:VERTEXSHADER", StateValue::Pointer(nullptr));
    InitStateRecord(mMisc[MISC_TEXTUREPALETTE][0], "MISC:TEXTUREPALETTE", StateValue::Int(0));
    InitStateRecord(mMisc[MISC_SCISSORRECT][0], "MISC:SCISSORRECT", StateValue::Vector(0, 0, 0, 0));
    InitStateRecord(mMisc[MISC_NPATCHMODE][0], "MISC:NPATCHMODE", StateValue::Float(0));
    InitStateRecordWithFrameworkValue(mMisc[MISC_SRCBLENDOVERRIDE][0], "MISC:SRCBLENDOVERRIDE",
                                      StateValue::Int(0), StateValue::Int(0xFFFF));
    InitStateRecordWithFrameworkValue(mMisc[MISC_DESTBLENDOVERRIDE][0], "MISC:DESTBLENDOVERRIDE",
                                      StateValue::Int(0), StateValue::Int(0xFFFF));
    InitStateRecordWithFrameworkValue(mMisc[MISC_BLTDEPTH][0], "MISC:BLTDEPTH", StateValue::Float(0),
                                      StateValue::Float(0.5f));
    for (int i = 0; i < kTextureSlots; ++i)
        InitStateRecord(mMisc[MISC_TEXTURE][i], FormatString("MISC:TEXTURE[%d]", i),
                        StateValue::Pointer(nullptr));
    for (int i = 0; i < kPixelConstants; ++i)
        InitStateRecord(mMisc[MISC_PIXELSHADERCONST][i], FormatString("MISC:PIXELSHADERCONST[%d]", i),
                        StateValue::Vector(0, 0, 0, 0));
    for (int i = 0; i < kVertexConstants; ++i)
        InitStateRecord(mMisc[MISC_VERTEXSHADERCONST][i], FormatString("MISC:VERTEXSHADERCONST[%d]", i),
                        StateValue::Vector(0, 0, 0, 0));
    for (int i = 0; i < kClipPlanes; ++i)
        InitStateRecord(mMisc[MISC_CLIPPLANE][i], FormatString("MISC:CLIPPLANE[%d]", i),
                        StateValue::Vector(0, 0, 0, 0));
    for (int i = 0; i < kTextureSlots; ++i)
        InitStateRecord(mMisc[MISC_TEXTUREREMAP][i], FormatString("MISC:TEXTUREREMAP[%d]", i),
                        StateValue::Int(i));
}

void D3DStateManager::ResetAppliedToDefaults() {
    ForEachRecord([](StateRecord& r) { r.mApplied = r.mDeviceDefault; });
}

StateRecord& D3DStateManager::Record(int group, uint32_t type, uint32_t index) {
    switch (group) {
    case STATEGROUP_RENDER:
        return mRender[type];
    case STATEGROUP_TEXTURESTAGE:
        return mStage[type][index];
    case STATEGROUP_SAMPLER:
        return mSampler[type][index];
    case STATEGROUP_LIGHT:
        return mLight[type][index];
    case STATEGROUP_MATERIAL:
        return mMaterial[type];
    case STATEGROUP_STREAM:
        return mStream[type][index];
    case STATEGROUP_TRANSFORM:
        return mTransform[type][index];
    case STATEGROUP_VIEWPORT:
        return mViewport[type];
    default:
        return mMisc[type][index];
    }
}

size_t D3DStateManager::RecordCount() const {
    size_t n = 0;
    const_cast<D3DStateManager*>(this)->ForEachRecord([&](StateRecord&) { ++n; });
    return n;
}

void D3DStateManager::InitIntRecord(StateRecord& record, const std::string& name, uint32_t value,
                                    std::optional<uint32_t> framework) {
    if (framework)
        InitStateRecordWithFrameworkValue(record, name, StateValue::Int(value), StateValue::Int(*framework));
    else
        InitStateRecord(record, name, StateValue::Int(value));
}

void D3DStateManager::RegisterRenderState(uint32_t number, const char* name, uint32_t value,
                                          std::optional<uint32_t> framework) {
    InitIntRecord(mRender[number], FormatString("RS:%s", name), value, framework);
}

void D3DStateManager::RegisterTextureStageState(const char* name, int first, int last, uint32_t type,
                                                uint32_t value, std::optional<uint32_t> framework) {
    for (int s = first; s <= last; ++s)
        InitIntRecord(mStage[type][s], FormatString("TSS:%s[%d]", name, s), value, framework);
}

void D3DStateManager::RegisterSamplerState(const char* name, int first, int last, uint32_t type,
                                           uint32_t value, std::optional<uint32_t> framework) {
    for (int s = first; s <= last; ++s)
        InitIntRecord(mSampler[type][s], FormatString("SS:%s[%d]", name, s), value, framework);
}

void D3DStateManager::SetRenderState(uint32_t state, uint32_t value) {
    SetStateValue(mRender[state], StateValue::Int(value));
}

void D3DStateManager::SetTextureStageState(uint32_t type, uint32_t stage, uint32_t value) {
    SetStateValue(mStage[type][stage], StateValue::Int(value));
}

void D3DStateManager::SetSamplerState(uint32_t type, uint32_t sampler, uint32_t value) {
    SetStateValue(mSampler[type][sampler], StateValue::Int(value));
}

void D3DStateManager::SetLightEnable(int light, bool enable) {
    SetStateValue(mLight[LIGHT_ENABLED][light], StateValue::Int(enable ? 1 : 0));
}

void D3DStateManager::SetLightColors(int light, const LightColors& colors) {
    SetStateValue(mLight[LIGHT_DIFFUSE][light], ColorToStateValue(colors.mDiffuse, colors.mIntensity));
    SetStateValue(mLight[LIGHT_SPECULAR][light], ColorToStateValue(colors.mSpecular, colors.mIntensity));
    SetStateValue(mLight[LIGHT_AMBIENT][light], ColorToStateValue(colors.mAmbient, colors.mIntensity));
}

void D3DStateManager::SetPointLight(int light, const Vector3f& position, const LightColors& colors,
                                    float range, const Vector3f& attenuation) {
    SetStateValue(mLight[LIGHT_TYPE][light], StateValue::Int(D3DLIGHT_POINT));
    SetLightColors(light, colors);
    SetStateValue(mLight[LIGHT_POSITION][light], StateValue::Vector(position.x, position.y, position.z, 0));
    SetStateValue(mLight[LIGHT_RANGE][light], StateValue::Float(range));
    SetStateValue(mLight[LIGHT_FALLOFF][light], StateValue::Float(1.0f));
    SetStateValue(mLight[LIGHT_ATTENUATION][light],
                  StateValue::Vector(attenuation.x, attenuation.y, attenuation.z, 0));
    SetStateValue(mLight[LIGHT_ANGLES][light], StateValue::Vector(0, 3.1415927f, 0, 0));
}

void D3DStateManager::SetDirectionalLight(int light, const Vector3f& direction, const LightColors& colors) {
    SetStateValue(mLight[LIGHT_TYPE][light], StateValue::Int(D3DLIGHT_DIRECTIONAL));
    SetLightColors(light, colors);
    SetStateValue(mLight[LIGHT_DIRECTION][light],
                  StateValue::Vector(direction.x, direction.y, direction.z, 0));
    SetStateValue(mLight[LIGHT_RANGE][light], StateValue::Float(std::sqrt(FLT_MAX) - 1.0f));
    SetStateValue(mLight[LIGHT_FALLOFF][light], StateValue::Float(1.0f));
    SetStateValue(mLight[LIGHT_ATTENUATION][light], StateValue::Vector(0, 1, 0, 0));
    SetStateValue(mLight[LIGHT_ANGLES][light], StateValue::Vector(0, 3.1415927f, 0, 0));
}

void D3DStateManager::SetMaterialDiffuse(const Color& color, int source) {
    SetStateValue(mMaterial[MAT_DIFFUSE], ColorToStateValue(color, 1.0f));
    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, MaterialSource(source));
}

void D3DStateManager::SetMaterialAmbient(const Color& color, int source) {
    SetStateValue(mMaterial[MAT_AMBIENT], ColorToStateValue(color, 1.0f));
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, MaterialSource(source));
}

void D3DStateManager::SetMaterialSpecular(const Color& color, int source, float power) {
    SetStateValue(mMaterial[MAT_SPECULAR], ColorToStateValue(color, 1.0f));
    SetStateValue(mMaterial[MAT_POWER], StateValue::Float(power));
    SetRenderState(D3DRS_SPECULARMATERIALSOURCE, MaterialSource(source));
    SetRenderState(D3DRS_SPECULARENABLE, power > 0 ? 1 : 0);
}

void D3DStateManager::SetMaterialEmissive(const Color& color, int source) {
    SetStateValue(mMaterial[MAT_EMISSIVE], ColorToStateValue(color, 1.0f));
    SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, MaterialSource(source));
}

void D3DStateManager::SetStreamSource(D3DVertexBuffer* vertexBuffer, uint32_t stride) {
    SetStateValue(mStream[STREAM_DATA][0], StateValue::Pointer(vertexBuffer));
    SetStateValue(mStream[STREAM_OFFSET][0], StateValue::Int(0));
    SetStateValue(mStream[STREAM_STRIDE][0], StateValue::Int(stride));
    SetStateValue(mStream[STREAM_FREQ][0], StateValue::Int(1));
}

void D3DStateManager::SetTransform(const Matrix4& m, uint32_t type) {
    for (int row = 0; row < 4; ++row)
        SetStateValue(mTransform[type][row],
                      StateValue::Vector(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]));
}

void D3DStateManager::SetViewport(int width, int height, float minZ, float maxZ) {
    SetStateValue(mViewport[VIEWPORT_X], StateValue::Int(0));
    SetStateValue(mViewport[VIEWPORT_Y], StateValue::Int(0));
    SetStateValue(mViewport[VIEWPORT_WIDTH], StateValue::Int(width));
    SetStateValue(mViewport[VIEWPORT_HEIGHT], StateValue::Int(height));
    SetStateValue(mViewport[VIEWPORT_MINZ], StateValue::Float(minZ));
    SetStateValue(mViewport[VIEWPORT_MAXZ], StateValue::Float(maxZ));
}

void D3DStateManager::SetFVF(uint32_t fvf) {
    if (StateValuesEqual(mMisc[MISC_FVF][0].mCurrent, StateValue::Int(fvf))) return;
    SetStateValue(mMisc[MISC_FVF][0], StateValue::Int(fvf));
    SetStateValue(mMisc[MISC_FVFSIZE][0], StateValue::Int(GetFVFVertexSize(fvf)));
}

void D3DStateManager::SetIndices(D3DIndexBuffer* indexBuffer) {
    SetStateValue(mMisc[MISC_INDICES][0], StateValue::Pointer(indexBuffer));
}

void D3DStateManager::SetPixelShader(D3DPixelShader* shader) {
    SetStateValue(mMisc[MISC_PIXELSHADER][0], StateValue::Pointer(shader));
}

void D3DStateManager::SetVertexShader(D3DVertexShader* shader) {
    SetStateValue(mMisc[MISC_VERTEXSHADER][0], StateValue::Pointer(shader));
}

void D3DStateManager::SetTexturePalette(uint32_t palette) {
    SetStateValue(mMisc[MISC_TEXTUREPALETTE][0], StateValue::Int(palette));
}

void D3DStateManager::SetTexture(int slot, D3DBaseTexture* texture) {
    if (slot < 0 || slot >= kTextureSlots) return;
    SetStateValue(mMisc[MISC_TEXTURE][slot], StateValue::Pointer(texture));
}

// An address no device object can have: the texture record then differs from what the device holds.
static const char kForgottenTexture = 0;

void D3DStateManager::SetTextureRemap(int slot, int stage) {
    if (slot < 0 || slot >= kTextureSlots || stage < 0 || stage >= kStages) return;
    StateRecord& remap = mMisc[MISC_TEXTUREREMAP][slot];
    if (StateValuesEqual(remap.mCurrent, StateValue::Int(stage))) return;
    SetStateValue(remap, StateValue::Int(stage));
    StateRecord& texture = mMisc[MISC_TEXTURE][slot];
    texture.mApplied = StateValue::Pointer(&kForgottenTexture);
    MarkDirty(texture);
}

void D3DStateManager::SetPixelShaderConstants(const float* data, int first, int count) {
    if (first < 0 || count <= 0) return;
    for (int i = 0; i < count && first + i < kPixelConstants; ++i)
        SetStateValue(mMisc[MISC_PIXELSHADERCONST][first + i],
                      StateValue::Vector(data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]));
}

void D3DStateManager::SetVertexShaderConstants(const float* data, int first, int count) {
    if (first < 0 || count <= 0) return;
    for (int i = 0; i < count && first + i < kVertexConstants; ++i)
        SetStateValue(mMisc[MISC_VERTEXSHADERCONST][first + i],
                      StateValue::Vector(data[4 * i], data[4 * i + 1], data[4 * i + 2], data[4 * i + 3]));
}

void D3DStateManager::SetBlendOverrides(uint32_t source, uint32_t destination) {
    SetStateValue(mMisc[MISC_SRCBLENDOVERRIDE][0], StateValue::Int(source));
    SetStateValue(mMisc[MISC_DESTBLENDOVERRIDE][0], StateValue::Int(destination));
}

void D3DStateManager::SetBltDepth(float depth) {
    SetStateValue(mMisc[MISC_BLTDEPTH][0], StateValue::Float(depth));
}

void D3DStateManager::SetScissorRect(float left, float top, float right, float bottom) {
    SetStateValue(mMisc[MISC_SCISSORRECT][0], StateValue::Vector(left, top, right, bottom));
}

uint32_t D3DStateManager::GetRenderState(uint32_t state) {
    return mRender[state].mCurrent.AsInt();
}

uint32_t D3DStateManager::GetTextureStageState(uint32_t type, uint32_t stage) {
    return mStage[type][stage].mCurrent.AsInt();
}

uint32_t D3DStateManager::GetSamplerState(uint32_t type, uint32_t sampler) {
    return mSampler[type][sampler].mCurrent.AsInt();
}

void D3DStateManager::GetTransform(uint32_t type, Matrix4* out) {
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            out->m[row][c] = mTransform[type][row].mCurrent.Component(c);
}

uint32_t D3DStateManager::GetFVFSize() {
    return mMisc[MISC_FVFSIZE][0].mCurrent.AsInt();
}

D3DBaseTexture* D3DStateManager::GetTexture(int slot) {
    if (slot < 0 || slot >= kTextureSlots) return nullptr;
    return static_cast<D3DBaseTexture*>(const_cast<void*>(mMisc[MISC_TEXTURE][slot].mCurrent.AsPointer()));
}

void D3DStateManager::GetLight(int light, LightColors* colors, Vector3f* position, Vector3f* direction,
                               Vector3f* attenuation, float* range) {
    auto vec = [&](uint32_t p) {
        const StateValue& v = mLight[p][light].mCurrent;
        return Vector3f{v.Component(0), v.Component(1), v.Component(2)};
    };
    if (colors) {
        colors->mDiffuse = StateValueToColor(mLight[LIGHT_DIFFUSE][light].mCurrent);
        colors->mSpecular = StateValueToColor(mLight[LIGHT_SPECULAR][light].mCurrent);
        colors->mAmbient = StateValueToColor(mLight[LIGHT_AMBIENT][light].mCurrent);
    }
    if (position) *position = vec(LIGHT_POSITION);
    if (direction) *direction = vec(LIGHT_DIRECTION);
    if (attenuation) *attenuation = vec(LIGHT_ATTENUATION);
    if (range) *range = mLight[LIGHT_RANGE][light].mCurrent.AsFloat();
}

void D3DStateManager::GetMaterial(Color* ambient, Color* diffuse, Color* specular, Color* emissive,
                                  float* power) {
    if (ambient) *ambient = StateValueToColor(mMaterial[MAT_AMBIENT].mCurrent);
    if (diffuse) *diffuse = StateValueToColor(mMaterial[MAT_DIFFUSE].mCurrent);
    if (specular) *specular = StateValueToColor(mMaterial[MAT_SPECULAR].mCurrent);
    if (emissive) *emissive = StateValueToColor(mMaterial[MAT_EMISSIVE].mCurrent);
    if (power) *power = mMaterial[MAT_POWER].mCurrent.AsFloat();
}

void D3DStateManager::GetBlendOverrides(uint32_t* source, uint32_t* destination) {
    if (source) *source = mMisc[MISC_SRCBLENDOVERRIDE][0].mCurrent.AsInt();
    if (destination) *destination = mMisc[MISC_DESTBLENDOVERRIDE][0].mCurrent.AsInt();
}

float D3DStateManager::GetBltDepth() {
    return mMisc[MISC_BLTDEPTH][0].mCurrent.AsFloat();
}

} // namespace Sorvan
