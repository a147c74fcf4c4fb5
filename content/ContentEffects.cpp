#include "content/ContentEffects.h"

#include "tools/effectdef/EffectDefinitionWriter.h"

#include <map>

namespace Sorvan::Content {

namespace {

// Direct3D's numbers for the states the passes set.
enum : uint32_t {
    kRenderAlphaBlend = 27,
    kRenderSourceBlend = 19,
    kRenderDestBlend = 20,
    kBlendOne = 2,
    kBlendSourceAlpha = 5,
    kSamplerAddressU = 1,
    kSamplerAddressV = 2,
    kAddressWrap = 1,
    kAddressClamp = 3,
};

// Every pass draws the 2-D drawing's screen-space vertices: the position in target pixels with pixel centres
// on whole numbers and 1/w in the fourth component, the colour as B, G, R, A bytes, up to two texture sets.
const char* const kScreenVertexProgram = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 2) in vec4 aDiffuse;
layout(location = 4) in vec4 aTexCoord0;
layout(location = 5) in vec4 aTexCoord1;
uniform vec2 uTargetSize;
out vec4 vDiffuse;
out vec4 vTex0;
out vec4 vTex1;
void main() {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy + 0.5) * 2.0 / uTargetSize - 1.0;
    gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
    vDiffuse = aDiffuse.bgra;
    vTex0 = aTexCoord0;
    vTex1 = aTexCoord1;
}
)";

// What every pixel program sees: the vertex colour, both texture sets, the stages' samplers and the constant
// registers the parameters land in.
const char* const kPixelPrelude = R"(
in vec4 vDiffuse;
in vec4 vTex0;
in vec4 vTex1;
uniform sampler2D s0;
uniform sampler2D s1;
uniform vec4 pc[32];
out vec4 fragColor;
// A gem normal map's texel: x right and y down as red and green around one half, z out of the screen as blue.
vec3 SurfaceNormal(vec4 texel) {
    return normalize(vec3(texel.rg * 2.0 - 1.0, texel.b));
}
)";

// EFFECT_GEM_LIGHT, drawn additively over a gem with its normal map in stage 0 and the light's colour.
// c0 "LightPosition": the light in the picture's texture coordinates (x, y) and its height over the gem (z,
// in heights of the picture); c1 "LightParams": intensity, shininess, and the reach: the light ends where
// 1 + reach x distance^2 comes to 0, the distance measured in heights of the picture.
const char* const kGemLight = R"(
void main() {
    vec4 n = texture(s0, vTex0.xy);
    vec2 size = vec2(textureSize(s0, 0));
    vec2 toLight = (pc[0].xy - vTex0.xy) * size / size.y;
    vec3 l = normalize(vec3(toLight, max(pc[0].z, 0.001)));
    vec3 normal = SurfaceNormal(n);
    float diffuse = max(dot(normal, l), 0.0);
    float shine = pow(max(dot(normal, normalize(l + vec3(0.0, 0.0, 1.0))), 0.0), max(pc[1].y, 1.0));
    float reach = max(1.0 + pc[1].z * dot(toLight, toLight), 0.0);
    float k = max(pc[1].x, 0.0) * reach * (diffuse + shine);
    fragColor = vec4(vDiffuse.rgb * k, n.a * vDiffuse.a);
}
)";

// EFFECT_GEM_SUN, drawn like the light: a directional tint.
// c0 "Params": the hot spot in texture coordinates (x, y) and how fast the light falls off from it across
// (z) and down (w) the picture, per quarter of its height squared; 0 keeps it even along that axis.
// c1 "SunVector": where the light comes from (x right, y down, z out of the screen); its length is the
// strength.
const char* const kGemSun = R"(
void main() {
    vec4 n = texture(s0, vTex0.xy);
    vec2 size = vec2(textureSize(s0, 0));
    vec2 q = (vTex0.xy - pc[0].xy) * size / (0.25 * size.y);
    float spot = max(1.0 - pc[0].z * q.x * q.x - pc[0].w * q.y * q.y, 0.0);
    float k = max(dot(SurfaceNormal(n), pc[1].xyz), 0.0) * spot;
    fragColor = vec4(vDiffuse.rgb * k, n.a * vDiffuse.a);
}
)";

// EFFECT_FRAME_INTERP, drawn over cel i of a strip: c0 "Params" (x, y) is the offset to cel i + 1 in texture
// coordinates and z how far the picture has turned toward it (0..1). The cels mix with their coverage, so
// that one cel's empty corners do not darken the other's edges.
const char* const kFrameInterp = R"(
void main() {
    vec4 a = texture(s0, vTex0.xy);
    vec4 b = texture(s0, vTex0.xy + pc[0].xy);
    vec4 m = mix(vec4(a.rgb * a.a, a.a), vec4(b.rgb * b.a, b.a), clamp(pc[0].z, 0.0, 1.0));
    vec3 rgb = m.a > 0.0 ? m.rgb / m.a : vec3(0.0);
    fragColor = vec4(rgb, m.a) * vDiffuse;
}
)";

// EFFECT_REWIND, drawn with a copy of the screen over the screen: the board wrote runs of colour down the
// copy's left column, read here row by row. A red run pushes its rows sideways, a green one lights them;
// while rewinding (the column's warm base, where playback leaves it black) the picture greys behind a veil.
// The column itself is never shown.
const char* const kRewind = R"(
void main() {
    vec2 size = vec2(textureSize(s0, 0));
    vec4 runs = texture(s0, vec2(0.5 / size.x, vTex0.y));
    float push = max(runs.r - 0.16, 0.0) * 0.1;
    float light = max(runs.g - 0.08, 0.0) * 0.4;
    float rewinding = step(0.06, runs.r);
    vec4 c = texture(s0, vec2(max(vTex0.x - push, 1.5 / size.x), vTex0.y));
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 rgb = mix(c.rgb, vec3(0.12 + 0.6 * grey), 0.5 * rewinding) + light;
    fragColor = vec4(rgb, 1.0) * vDiffuse;
}
)";

// EFFECT_WAVE, drawn with the heat-wave picture into the height picture (grey 128: no push): the picture's
// red is the distance from its centre and its alpha bounds it. Four rings at growing distances, weighted by
// c0 "Params", push outward: red and green carry the direction around one half, alpha the ring's strength.
const char* const kWave = R"(
void main() {
    vec4 t = texture(s0, vTex0.xy);
    vec4 rings = max(1.0 - abs(vec4(t.r) - vec4(0.1, 0.37, 0.64, 0.91)) / 0.15, 0.0);
    float h = clamp(dot(rings, pc[0]), 0.0, 1.0) * t.a;
    vec2 d = vTex0.xy * 2.0 - 1.0;
    float r = length(d);
    vec2 outward = r > 0.0 ? d / r : vec2(0.0);
    fragColor = vec4(0.5 + 0.5 * outward, 0.5, h);
}
)";

// EFFECT_SCREEN_DISTORT, drawn with a copy of the screen over the screen and the height picture in stage 1
// (second texture set): its red and green move the lookup by up to c0 "Params" (x, y) of the screen. Where
// nothing pushes the copy is left out, so the screen stays as it was; the quad's alpha says how soon a push
// shows in full.
const char* const kScreenDistort = R"(
void main() {
    vec2 push = texture(s1, vTex1.xy).rg * 2.0 - 1.0;
    vec4 c = texture(s0, vTex0.xy - push * pc[0].xy);
    fragColor = vec4(c.rgb, clamp(length(push) * 16.0 * vDiffuse.a, 0.0, 1.0));
}
)";

// EFFECT_GRAYSCALE, drawn with the screen into the dialogs' quarter-size backdrop: c0 "Params" x is how far
// the picture turns to a flat grey (0..1); y, z and w drift the grey's tint a little.
const char* const kGrayscale = R"(
void main() {
    vec4 c = texture(s0, vTex0.xy) * vDiffuse;
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 grey = vec3(0.22 + 0.56 * luma) + pc[0].yzw * 0.015;
    fragColor = vec4(mix(c.rgb, grey, clamp(pc[0].x, 0.0, 1.0)), 1.0);
}
)";

// EFFECT_UNDER_DIALOG, one step of the backdrop's blur: four taps a texel and a half apart, moved by the
// drift in c0 "Params" (y, z, w, in texture coordinates); x scales the result.
const char* const kUnderDialog = R"(
void main() {
    vec2 texel = 1.0 / vec2(textureSize(s0, 0));
    vec2 uv = vTex0.xy;
    vec4 sum = texture(s0, uv + vec2(pc[0].y, pc[0].z) + vec2(-1.5, -0.5) * texel) +
               texture(s0, uv + vec2(pc[0].z, pc[0].w) + vec2(1.5, 0.5) * texel) +
               texture(s0, uv + vec2(pc[0].w, pc[0].y) + vec2(0.5, -1.5) * texel) +
               texture(s0, uv - vec2(pc[0].y, pc[0].w) + vec2(-0.5, 1.5) * texel);
    fragColor = vec4(sum.rgb * 0.25 * pc[0].x, 1.0);
}
)";

struct RenderEffectRecipe {
    const char* pixelProgram;
    std::vector<const char*> parameters; // c0, c1, ...
    std::vector<StateAssignment> states;
    int samplers = 1;
};

StateAssignment Render(uint32_t state, uint32_t value) {
    return StateAssignment{StateAssignment::RENDER, state, 0, value};
}

StateAssignment Sampler(int stage, uint32_t state, uint32_t value) {
    return StateAssignment{StateAssignment::SAMPLER, state, stage, value};
}

// The board lights its gems additively; the screen copies and the strips are read up to their edges.
const std::vector<StateAssignment> kAdditive = {Render(kRenderAlphaBlend, 1),
                                                Render(kRenderSourceBlend, kBlendSourceAlpha),
                                                Render(kRenderDestBlend, kBlendOne)};
const std::vector<StateAssignment> kClamped = {Sampler(0, kSamplerAddressU, kAddressClamp),
                                               Sampler(0, kSamplerAddressV, kAddressClamp)};

const std::map<std::string, RenderEffectRecipe>& Recipes() {
    static const std::map<std::string, RenderEffectRecipe> recipes = {
        {"EFFECT_GEM_LIGHT", {kGemLight, {"LightPosition", "LightParams"}, kAdditive}},
        {"EFFECT_GEM_SUN", {kGemSun, {"Params", "SunVector"}, kAdditive}},
        {"EFFECT_FRAME_INTERP", {kFrameInterp, {"Params"}, kClamped}},
        {"EFFECT_REWIND", {kRewind, {}, kClamped}},
        {"EFFECT_WAVE", {kWave, {"Params"}, kClamped}},
        {"EFFECT_SCREEN_DISTORT",
         {kScreenDistort,
          {"Params"},
          {Sampler(0, kSamplerAddressU, kAddressClamp), Sampler(0, kSamplerAddressV, kAddressClamp),
           Sampler(1, kSamplerAddressU, kAddressWrap), Sampler(1, kSamplerAddressV, kAddressWrap)},
          2}},
        {"EFFECT_GRAYSCALE", {kGrayscale, {"Params"}, kClamped}},
        {"EFFECT_UNDER_DIALOG", {kUnderDialog, {"Params"}, kClamped}},
    };
    return recipes;
}

} // namespace

bool MakeRenderEffect(const std::string& id, EffectDefinition* out) {
    auto it = Recipes().find(id);
    if (it == Recipes().end()) return false;
    const RenderEffectRecipe& recipe = it->second;
    PassDefinition pass;
    pass.mName = "P0";
    pass.mStates = recipe.states;
    pass.mVertexShader.mBytecode = GLSLShaderBytes(kScreenVertexProgram);
    pass.mPixelShader.mBytecode = GLSLShaderBytes(std::string(kPixelPrelude) + recipe.pixelProgram);
    for (size_t i = 0; i < recipe.parameters.size(); ++i) {
        ShaderConstant c;
        c.mName = recipe.parameters[i];
        c.mRegisterIndex = static_cast<int32_t>(i);
        c.mRegisterCount = 1;
        pass.mPixelShader.mConstants.push_back(c);
    }
    for (int s = 0; s < recipe.samplers; ++s) {
        ShaderConstant c;
        c.mRegisterSet = ShaderConstant::SAMPLER;
        c.mName = "s" + std::to_string(s);
        c.mRegisterIndex = s;
        c.mRegisterCount = 1;
        pass.mPixelShader.mConstants.push_back(c);
    }
    TechniqueDefinition technique;
    technique.mName = "Default";
    technique.mPasses.push_back(std::move(pass));
    out->mTechniques = {std::move(technique)};
    return true;
}

bool MakeRenderEffectFiles(const std::vector<RenderEffectFile>& effects, std::vector<ContentFile>* out,
                           std::string* error) {
    for (const RenderEffectFile& effect : effects) {
        EffectDefinition definition;
        std::string bytes;
        if (!MakeRenderEffect(effect.id, &definition)) {
            *error = "no render effect for " + effect.id;
            return false;
        }
        if (!WriteEffectDefinition(definition, &bytes)) {
            *error = "the render effect " + effect.id + " does not fit the definition format";
            return false;
        }
        out->push_back({CompiledEffectFileName(effect.file), bytes});
    }
    return true;
}

} // namespace Sorvan::Content
