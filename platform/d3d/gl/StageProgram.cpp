#include "platform/d3d/gl/StageProgram.h"

#include "platform/d3d/D3DTypes.h"

#include <epoxy/gl.h>

#include <cstring>
#include <sstream>

namespace Sorvan::Platform {

namespace {

// Stage operations D3DTypes.h does not name, as Direct3D numbers them.
enum : uint8_t {
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR,
    TOP_MODULATECOLOR_ADDALPHA,
    TOP_MODULATEINVALPHA_ADDCOLOR,
    TOP_MODULATEINVCOLOR_ADDALPHA,
};
// The generation modes as the key holds them: TEXCOORDINDEX's high word.
constexpr int kGenNormal = D3DTSS_TCI_CAMERASPACENORMAL >> 16,
              kGenPosition = D3DTSS_TCI_CAMERASPACEPOSITION >> 16,
              kGenReflection = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16;

bool IsScreenSpace(uint32_t fvf) {
    return (fvf & 0x00E) == D3DFVF_XYZRHW;
}

int ActiveStages(const StageProgramKey& key) {
    int n = 0;
    while (n < 8 && key.stages[n].colorOp != 0 && key.stages[n].colorOp != D3DTOP_DISABLE)
        ++n;
    return n;
}

std::string Header(bool gles) {
    return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                  "precision highp sampler3D;\nprecision highp samplerCube;\n"
                : "#version 330 core\n";
}

std::string Argument(uint8_t arg, int stage, const char* current) {
    std::string v;
    switch (arg & 0xF) {
    case D3DTA_DIFFUSE:
        v = "vDiffuse";
        break;
    case D3DTA_CURRENT:
        v = current;
        break;
    case D3DTA_TEXTURE:
        v = "t" + std::to_string(stage);
        break;
    case D3DTA_TFACTOR:
        v = "uTextureFactor";
        break;
    case D3DTA_SPECULAR:
        v = "vSpecular";
        break;
    case D3DTA_TEMP:
        v = "vec4(0.0)";
        break;
    case D3DTA_CONSTANT:
        v = "uStageConstants[" + std::to_string(stage) + "]";
        break;
    default:
        v = "vec4(1.0)";
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) v = "vec4((" + v + ").a)";
    if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One stage operation on arguments a1, a2; `swz` selects the channels (".rgb" or ".a").
std::string Operation(uint8_t op, int stage, const std::string& a1, const std::string& a2, const char* swz) {
    std::string s = std::string(swz);
    std::string x1 = "(" + a1 + ")" + s, x2 = "(" + a2 + ")" + s;
    std::string t = "t" + std::to_string(stage);
    auto blend = [&](const std::string& alpha) { return "mix(" + x2 + ", " + x1 + ", " + alpha + ")"; };
    switch (op) {
    case D3DTOP_SELECTARG1:
        return x1;
    case D3DTOP_SELECTARG2:
        return x2;
    case D3DTOP_MODULATE:
        return x1 + " * " + x2;
    case D3DTOP_MODULATE2X:
        return "clamp(2.0 * " + x1 + " * " + x2 + ", 0.0, 1.0)";
    case D3DTOP_MODULATE4X:
        return "clamp(4.0 * " + x1 + " * " + x2 + ", 0.0, 1.0)";
    case D3DTOP_ADD:
        return "clamp(" + x1 + " + " + x2 + ", 0.0, 1.0)";
    case D3DTOP_ADDSIGNED:
        return "clamp(" + x1 + " + " + x2 + " - 0.5, 0.0, 1.0)";
    case D3DTOP_ADDSIGNED2X:
        return "clamp(2.0 * (" + x1 + " + " + x2 + " - 0.5), 0.0, 1.0)";
    case D3DTOP_SUBTRACT:
        return "clamp(" + x1 + " - " + x2 + ", 0.0, 1.0)";
    case D3DTOP_ADDSMOOTH:
        return "clamp(" + x1 + " + " + x2 + " * (1.0 - " + x1 + "), 0.0, 1.0)";
    case D3DTOP_BLENDDIFFUSEALPHA:
        return blend("vDiffuse.a");
    case D3DTOP_BLENDTEXTUREALPHA:
        return blend(t + ".a");
    case D3DTOP_BLENDFACTORALPHA:
        return blend("uTextureFactor.a");
    case TOP_BLENDTEXTUREALPHAPM:
        return "clamp(" + x1 + " + " + x2 + " * (1.0 - " + t + ".a), 0.0, 1.0)";
    case D3DTOP_BLENDCURRENTALPHA:
        return blend("cur.a");
    case TOP_MODULATEALPHA_ADDCOLOR:
        return "clamp(" + x1 + " + (" + a1 + ").a * " + x2 + ", 0.0, 1.0)";
    case TOP_MODULATECOLOR_ADDALPHA:
        return "clamp(" + x1 + " * " + x2 + " + (" + a1 + ").a, 0.0, 1.0)";
    case TOP_MODULATEINVALPHA_ADDCOLOR:
        return "clamp(" + x1 + " + (1.0 - (" + a1 + ").a) * " + x2 + ", 0.0, 1.0)";
    case TOP_MODULATEINVCOLOR_ADDALPHA:
        return "clamp((1.0 - " + x1 + ") * " + x2 + " + (" + a1 + ").a, 0.0, 1.0)";
    case D3DTOP_DOTPRODUCT3:
        return "(vec4(clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5), 0.0, 1.0)))" + s;
    default:
        return "(cur)" + s; // PREMODULATE, the bump maps and unknown ops leave the value alone
    }
}

std::string AlphaCompare(uint8_t func) {
    // Direct3D compares 8-bit values: the fragment's alpha is rounded to them first.
    switch (func) {
    case 1:
        return "false";
    case 2:
        return "a8 < uAlphaRef";
    case 3:
        return "a8 == uAlphaRef";
    case 4:
        return "a8 <= uAlphaRef";
    case 5:
        return "a8 > uAlphaRef";
    case 6:
        return "a8 != uAlphaRef";
    case 7:
        return "a8 >= uAlphaRef";
    default:
        return "true";
    }
}

std::string VertexShader(const StageProgramKey& key, bool gles) {
    std::ostringstream o;
    const uint32_t fvf = key.fvf;
    const bool screen = IsScreenSpace(fvf);
    const bool hasNormal = (fvf & D3DFVF_NORMAL) && !screen;
    const bool lit = key.lighting && !screen;
    const int stages = ActiveStages(key);
    o << Header(gles);
    o << "layout(location = 0) in vec4 aPosition;\n";
    if (hasNormal) o << "layout(location = 1) in vec3 aNormal;\n";
    if (fvf & D3DFVF_DIFFUSE) o << "layout(location = 2) in vec4 aDiffuse;\n";
    if (fvf & D3DFVF_SPECULAR) o << "layout(location = 3) in vec4 aSpecular;\n";
    for (int i = 0; i < TexCoordCount(fvf); ++i)
        o << "layout(location = " << (AttribTexCoord0 + i) << ") in vec4 aTexCoord" << i << ";\n";
    o << "uniform vec2 uTargetSize;\nuniform vec2 uViewportSize;\n"
         "uniform mat4 uWorldView;\nuniform mat4 uProjection;\n";
    if (lit) {
        o << "uniform vec4 uAmbient;\nuniform vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, "
             "uMaterialEmissive;\nuniform float uMaterialPower;\n"
             "uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightAttenuation[8];\n"
             "uniform vec3 uLightPosition[8], uLightDirection[8];\n";
    }
    bool transforms = false;
    for (int i = 0; i < stages; ++i)
        transforms = transforms || (key.stages[i].transform & 7) != 0;
    if (transforms) o << "uniform mat4 uTextureMatrices[8];\n";
    if (key.clipPlanes) o << "uniform vec4 uClipPlanes[6];\n";
    o << "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
    for (int i = 0; i < stages; ++i)
        o << "out vec4 vTex" << i << ";\n";
    if (key.fogSource != StageProgramKey::NoFog) o << "out float vFog;\n";
    for (int i = 0; i < 6; ++i)
        if (key.clipPlanes & (1 << i)) o << "out float vClip" << i << ";\n";
    o << "void main() {\n";
    // Direct3D's vertex colours are B, G, R, A bytes.
    o << "  vec4 diffuse = " << ((fvf & D3DFVF_DIFFUSE) ? "aDiffuse.bgra" : "vec4(1.0)") << ";\n";
    o << "  vec4 specular = " << ((fvf & D3DFVF_SPECULAR) ? "aSpecular.bgra" : "vec4(0.0)") << ";\n";
    if (screen) {
        // Direct3D's pixel centres sit on whole coordinates, GL's half a pixel further on; rows are
        // stored top first in every target, so y needs no turning.
        o << "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
             "  vec2 ndc = (aPosition.xy + 0.5) * 2.0 / uTargetSize - 1.0;\n"
             "  gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);\n";
    } else {
        o << "  vec4 viewPos = uWorldView * vec4(aPosition.xyz, 1.0);\n"
             "  vec4 clip = uProjection * viewPos;\n"
             // Direct3D's depth runs 0..w and its y points up the screen; the half-pixel shift as above.
             "  gl_Position = vec4(clip.x + clip.w / uViewportSize.x, -clip.y + clip.w / uViewportSize.y,"
             " 2.0 * clip.z - clip.w, clip.w);\n";
    }
    if (hasNormal) o << "  vec3 normal = normalize(mat3(uWorldView) * aNormal);\n";
    if (lit) {
        auto source = [&](uint8_t s, const char* material) -> std::string {
            if (key.colorVertex && s == 1 && (fvf & D3DFVF_DIFFUSE)) return "diffuse";
            if (key.colorVertex && s == 2 && (fvf & D3DFVF_SPECULAR)) return "specular";
            return material;
        };
        o << "  vec4 cd = " << source(key.diffuseSource, "uMaterialDiffuse") << ";\n";
        o << "  vec4 ca = " << source(key.ambientSource, "uMaterialAmbient") << ";\n";
        o << "  vec4 cs = " << source(key.specularSource, "uMaterialSpecular") << ";\n";
        o << "  vec4 ce = " << source(key.emissiveSource, "uMaterialEmissive") << ";\n";
        o << "  vec3 amb = uAmbient.rgb, dif = vec3(0.0), spe = vec3(0.0);\n";
        for (int i = 0; i < 8; ++i) {
            if (key.lights[i] == StageProgramKey::NoLight) continue;
            std::string n = std::to_string(i);
            o << "  {\n";
            if (key.lights[i] == StageProgramKey::DirectionalLight) {
                o << "    vec3 L = -normalize(uLightDirection[" << n << "]);\n    float att = 1.0;\n";
            } else {
                o << "    vec3 d = uLightPosition[" << n << "] - viewPos.xyz;\n    float dist = length(d);\n"
                  << "    vec3 L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                  << "    vec4 at = uLightAttenuation[" << n << "];\n"
                  << "    float att = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, "
                     "1e-6);\n";
            }
            o << "    amb += att * uLightAmbient[" << n << "].rgb;\n";
            if (hasNormal) {
                o << "    float nl = max(dot(normal, L), 0.0);\n"
                  << "    dif += att * nl * uLightDiffuse[" << n << "].rgb;\n";
                if (key.specularEnable) {
                    o << "    vec3 H = normalize("
                      << (key.localViewer ? "normalize(-viewPos.xyz)" : "vec3(0.0, 0.0, 1.0)") << " + L);\n"
                      << "    float nh = max(dot(normal, H), 0.0);\n"
                      << "    if (nl > 0.0 && nh > 0.0) spe += att * pow(nh, uMaterialPower) * "
                         "uLightSpecular["
                      << n << "].rgb;\n";
                }
            }
            o << "  }\n";
        }
        o << "  diffuse = vec4(clamp(ca.rgb * amb + cd.rgb * dif + ce.rgb, 0.0, 1.0), cd.a);\n";
        o << "  specular = vec4(clamp(cs.rgb * spe, 0.0, 1.0), cs.a);\n";
    }
    o << "  vDiffuse = diffuse;\n  vSpecular = specular;\n";
    for (int i = 0; i < stages; ++i) {
        const int set = key.stages[i].texCoordIndex & 0xF;
        const int gen = key.stages[i].texCoordIndex >> 4;
        const bool transformed = (key.stages[i].transform & 7) != 0;
        std::string coords;
        if (gen == kGenNormal && hasNormal)
            coords = "vec4(normal, 1.0)";
        else if (gen == kGenPosition && !screen)
            coords = "vec4(viewPos.xyz, 1.0)";
        else if (gen == kGenReflection && hasNormal)
            coords = "vec4(reflect(normalize(viewPos.xyz), normal), 1.0)";
        else if (set < TexCoordCount(fvf)) {
            // A set shorter than four floats is filled out: for the stage's matrix with a 1 after its last
            // coordinate (so that the matrix's next row translates it), else as a texture reads it.
            static const char* fill[5] = {"", "0.0, 0.0, 1.0", "0.0, 1.0", "1.0", ""};
            static const char* transformFill[5] = {"", "1.0, 0.0, 0.0", "1.0, 0.0", "1.0", ""};
            const int size = TexCoordSize(fvf, set);
            const std::string a = "aTexCoord" + std::to_string(set);
            coords = size == 4 ? a
                               : "vec4(" + a + "." + std::string("xyz").substr(0, size) + ", " +
                                     (transformed ? transformFill : fill)[size] + ")";
        } else
            coords = "vec4(0.0, 0.0, 0.0, 1.0)";
        o << "  vTex" << i << " = " << (transformed ? "uTextureMatrices[" + std::to_string(i) + "] * " : "")
          << coords << ";\n";
    }
    switch (key.fogSource) {
    case StageProgramKey::SpecularFog:
        o << "  vFog = specular.a;\n";
        break;
    case StageProgramKey::VertexFog:
    case StageProgramKey::PixelFog:
        // The fog's depth: w for screen-space vertices, else the camera-space depth (or distance).
        if (screen)
            o << "  vFog = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n";
        else if (key.rangeFog && key.fogSource == StageProgramKey::VertexFog)
            o << "  vFog = length(viewPos.xyz);\n";
        else
            o << "  vFog = viewPos.z;\n";
        break;
    default:
        break;
    }
    for (int i = 0; i < 6; ++i)
        if (key.clipPlanes & (1 << i))
            o << "  vClip" << i << " = dot(uClipPlanes[" << i << "], vec4(viewPos.xyz, 1.0));\n";
    o << "}\n";
    return o.str();
}

std::string FragmentShader(const StageProgramKey& key, bool gles) {
    std::ostringstream o;
    const int stages = ActiveStages(key);
    o << Header(gles);
    o << "in vec4 vDiffuse;\nin vec4 vSpecular;\n";
    for (int i = 0; i < stages; ++i)
        o << "in vec4 vTex" << i << ";\n";
    if (key.fogSource != StageProgramKey::NoFog)
        o << "in float vFog;\nuniform vec4 uFogColor;\nuniform vec3 uFogParams;\n";
    for (int i = 0; i < 6; ++i)
        if (key.clipPlanes & (1 << i)) o << "in float vClip" << i << ";\n";
    o << "uniform vec4 uTextureFactor;\nuniform vec4 uStageConstants[8];\nuniform float uAlphaRef;\n";
    for (int i = 0; i < stages; ++i) {
        switch (key.stages[i].textureKind) {
        case StageProgramKey::Texture2D:
            o << "uniform sampler2D uTexture" << i << ";\n";
            break;
        case StageProgramKey::TextureCube:
            o << "uniform samplerCube uTexture" << i << ";\n";
            break;
        case StageProgramKey::TextureVolume:
            o << "uniform sampler3D uTexture" << i << ";\n";
            break;
        default:
            break;
        }
    }
    o << "out vec4 fragColor;\nvoid main() {\n";
    for (int i = 0; i < 6; ++i)
        if (key.clipPlanes & (1 << i)) o << "  if (vClip" << i << " < 0.0) discard;\n";
    o << "  vec4 cur = vDiffuse;\n";
    for (int i = 0; i < stages; ++i) {
        const auto& s = key.stages[i];
        std::string t = "t" + std::to_string(i), tc = "vTex" + std::to_string(i);
        // A projected transform divides by the last coordinate its matrix gives, at each pixel.
        const int count = s.transform & 7;
        if ((s.transform & StageProgramKey::kProjected) && count >= 2)
            tc = "(" + tc + " / " + tc + "." + "xyzw"[count - 1] + ")";
        o << "  vec4 " << t << " = ";
        switch (s.textureKind) {
        case StageProgramKey::Texture2D:
            o << "texture(uTexture" << i << ", " << tc << ".xy);\n";
            break;
        case StageProgramKey::TextureCube:
            o << "texture(uTexture" << i << ", " << tc << ".xyz);\n";
            break;
        case StageProgramKey::TextureVolume:
            o << "texture(uTexture" << i << ", " << tc << ".xyz);\n";
            break;
        // A stage without a texture reads as opaque white: untextured fills under the default MODULATE
        // then draw their diffuse colour.
        default:
            o << "vec4(1.0);\n";
            break;
        }
        o << "  {\n";
        o << "    vec3 rgb = "
          << Operation(s.colorOp, i, Argument(s.colorArg1, i, "cur"), Argument(s.colorArg2, i, "cur"), ".rgb")
          << ";\n";
        if (s.alphaOp != 0 && s.alphaOp != D3DTOP_DISABLE)
            o << "    float a = "
              << Operation(s.alphaOp, i, Argument(s.alphaArg1, i, "cur"), Argument(s.alphaArg2, i, "cur"),
                           ".a")
              << ";\n";
        else
            o << "    float a = cur.a;\n";
        o << "    cur = vec4(rgb, a);\n  }\n";
    }
    if (key.specularEnable) o << "  cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    if (key.fogSource == StageProgramKey::SpecularFog) {
        o << "  float fog = vFog;\n";
    } else if (key.fogSource != StageProgramKey::NoFog) {
        // uFogParams: start, end, density.
        switch (key.fogFormula) {
        case D3DFOG_EXP:
            o << "  float fog = exp(-vFog * uFogParams.z);\n";
            break;
        case D3DFOG_EXP2:
            o << "  float fog = exp(-(vFog * uFogParams.z) * (vFog * uFogParams.z));\n";
            break;
        default:
            o << "  float range = uFogParams.y - uFogParams.x;\n"
                 "  float fog = range != 0.0 ? (uFogParams.y - vFog) / range : (vFog < uFogParams.y ? 1.0 : "
                 "0.0);\n";
            break;
        }
    }
    if (key.fogSource != StageProgramKey::NoFog)
        o << "  cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(fog, 0.0, 1.0));\n";
    if (key.alphaFunc) {
        o << "  float a8 = floor(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n";
        o << "  if (!(" << AlphaCompare(key.alphaFunc) << ")) discard;\n";
    }
    o << "  fragColor = cur;\n}\n";
    return o.str();
}

uint32_t Compile(GLenum type, const std::string& text, std::string* error) {
    GLuint shader = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

int TexCoordCount(uint32_t fvf) {
    return static_cast<int>((fvf >> 8) & 0xF);
}

int TexCoordSize(uint32_t fvf, int set) {
    // The size codes: 0 two floats, 1 three, 2 four, 3 one.
    static const int sizes[4] = {2, 3, 4, 1};
    return sizes[(fvf >> (16 + 2 * set)) & 3];
}

size_t StageProgramKeyHash::operator()(const StageProgramKey& key) const {
    // FNV-1a over the fields; the key has no padding worth hashing around, so hash them one by one.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(key.fvf);
    for (const auto& s : key.stages) {
        mix(s.colorOp | s.colorArg1 << 8 | s.colorArg2 << 16 | static_cast<uint64_t>(s.alphaOp) << 24);
        mix(s.alphaArg1 | s.alphaArg2 << 8 | s.texCoordIndex << 16 |
            static_cast<uint64_t>(s.textureKind) << 24);
    }
    mix(key.lighting | key.localViewer << 1 | key.specularEnable << 2 | key.colorVertex << 3);
    for (uint8_t l : key.lights)
        mix(l);
    mix(key.diffuseSource | key.ambientSource << 4 | key.specularSource << 8 | key.emissiveSource << 12 |
        key.alphaFunc << 16);
    uint64_t transforms = 0;
    for (int i = 0; i < 8; ++i)
        transforms |= static_cast<uint64_t>(key.stages[i].transform) << (8 * i);
    mix(transforms);
    mix(key.fogSource | key.fogFormula << 8 | static_cast<uint64_t>(key.rangeFog) << 16 |
        static_cast<uint64_t>(key.clipPlanes) << 24);
    return static_cast<size_t>(h);
}

void FindStageUniforms(StageProgram& p) {
    const GLuint prog = p.program;
    auto loc = [prog](const char* name) { return glGetUniformLocation(prog, name); };
    p.targetSize = loc("uTargetSize");
    p.viewportSize = loc("uViewportSize");
    p.worldView = loc("uWorldView");
    p.projection = loc("uProjection");
    p.textureFactor = loc("uTextureFactor");
    p.alphaRef = loc("uAlphaRef");
    p.stageConstants = loc("uStageConstants");
    p.ambient = loc("uAmbient");
    p.materialDiffuse = loc("uMaterialDiffuse");
    p.materialAmbient = loc("uMaterialAmbient");
    p.materialSpecular = loc("uMaterialSpecular");
    p.materialEmissive = loc("uMaterialEmissive");
    p.materialPower = loc("uMaterialPower");
    p.lightDiffuse = loc("uLightDiffuse");
    p.lightSpecular = loc("uLightSpecular");
    p.lightAmbient = loc("uLightAmbient");
    p.lightPosition = loc("uLightPosition");
    p.lightDirection = loc("uLightDirection");
    p.lightAttenuation = loc("uLightAttenuation");
    p.textureMatrices = loc("uTextureMatrices");
    p.fogColor = loc("uFogColor");
    p.fogParams = loc("uFogParams");
    p.clipPlanes = loc("uClipPlanes");
}

void GenerateStageShaders(const StageProgramKey& key, bool gles, std::string& vertex, std::string& fragment) {
    vertex = VertexShader(key, gles);
    fragment = FragmentShader(key, gles);
}

uint32_t LinkProgram(const std::string& vertex, const std::string& fragment, std::string* error,
                     bool bindStageAttributes) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    if (bindStageAttributes) {
        glBindAttribLocation(program, AttribPosition, "aPosition");
        glBindAttribLocation(program, AttribNormal, "aNormal");
        glBindAttribLocation(program, AttribDiffuse, "aDiffuse");
        glBindAttribLocation(program, AttribSpecular, "aSpecular");
    }
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

StageProgramCache::~StageProgramCache() {
    for (auto& [key, p] : mPrograms)
        if (p && p->program) glDeleteProgram(p->program);
}

const StageProgram* StageProgramCache::Get(const StageProgramKey& key) {
    auto it = mPrograms.find(key);
    if (it != mPrograms.end()) return it->second.get();
    std::string vs, fs;
    GenerateStageShaders(key, mGLES, vs, fs);
    auto p = std::make_unique<StageProgram>();
    p->program = LinkProgram(vs, fs, &mLastError);
    if (!p->program) {
        mPrograms.emplace(key, nullptr); // no second attempt at a text that failed once
        return nullptr;
    }
    GLuint prog = p->program;
    FindStageUniforms(*p);
    glUseProgram(prog);
    for (int i = 0; i < 8; ++i) {
        std::string name = "uTexture" + std::to_string(i);
        p->samplers[i] = glGetUniformLocation(prog, name.c_str());
        if (p->samplers[i] >= 0) glUniform1i(p->samplers[i], i);
    }
    const StageProgram* result = p.get();
    mPrograms.emplace(key, std::move(p));
    return result;
}

} // namespace Sorvan::Platform
