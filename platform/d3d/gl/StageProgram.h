#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Sorvan::Platform {

// What decides the fixed-function program of a draw: the vertex layout, the texture stages, lighting,
// material sources and the alpha test. Everything else (matrices, colours, the alpha reference) goes
// in uniforms, so a frame needs few programs and changing a value never compiles one. Stage values
// carry Direct3D's numbers.
struct StageProgramKey {
    enum TextureKind : uint8_t { NoTexture = 0, Texture2D = 1, TextureCube = 2, TextureVolume = 3 };
    enum LightKind : uint8_t { NoLight = 0, PointLight = 1, DirectionalLight = 3 };
    // Where the fog factor comes from: none, the specular colour's alpha (the vertices carry it), the depth
    // of each vertex, the depth of each pixel.
    enum FogSource : uint8_t { NoFog = 0, SpecularFog = 1, VertexFog = 2, PixelFog = 3 };
    static constexpr uint8_t kProjected = 8;
    struct Stage {
        uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
        uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
        // The coordinate set in the low nibble, the generation mode (TEXCOORDINDEX >> 16) in the high.
        uint8_t texCoordIndex = 0;
        uint8_t textureKind = NoTexture;
        // TEXTURETRANSFORMFLAGS: the count of coordinates the stage's matrix gives (0: no transform) in the
        // low three bits, kProjected when the last of them divides the others.
        uint8_t transform = 0;
        bool operator==(const Stage&) const = default;
    };

    uint32_t fvf = 0;
    // Stages up to the first whose colour op is DISABLE; those after it stay zero.
    Stage stages[8];
    bool lighting = false;
    bool localViewer = true;
    bool specularEnable = false;
    bool colorVertex = true;
    uint8_t lights[8] = {};
    // D3DMCS_: 0 material, 1 the vertex's diffuse colour, 2 its specular colour.
    uint8_t diffuseSource = 1, ambientSource = 0, specularSource = 2, emissiveSource = 0;
    // D3DCMP_ of the alpha test; 0 when the test is off.
    uint8_t alphaFunc = 0;
    uint8_t fogSource = NoFog;
    uint8_t fogFormula = 0; // D3DFOG_ of the depth-based sources
    bool rangeFog = false;  // vertex fog by the distance from the eye, not its depth
    // The user clip planes in use (bit i: plane i); vertices on a plane's negative side are clipped.
    uint8_t clipPlanes = 0;

    bool operator==(const StageProgramKey&) const = default;
};

struct StageProgramKeyHash {
    size_t operator()(const StageProgramKey& key) const;
};

// The vertex inputs' locations; the device binds its streams to these.
enum StageAttribute : uint32_t {
    AttribPosition = 0,
    AttribNormal = 1,
    AttribDiffuse = 2,
    AttribSpecular = 3,
    AttribTexCoord0 = 4, // ... AttribTexCoord0 + 7
};

// The uniforms of a linked stage program, -1 where the program does without.
struct StageProgram {
    uint32_t program = 0;
    int targetSize = -1;   // vec2: the render target, for screen-space vertices
    int viewportSize = -1; // vec2: the viewport, for the half-pixel shift of transformed vertices
    int worldView = -1, projection = -1;
    int textureFactor = -1, alphaRef = -1, stageConstants = -1;
    int ambient = -1, materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1,
        materialEmissive = -1, materialPower = -1;
    int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1,
        lightAttenuation = -1;
    int textureMatrices = -1; // mat4[8]
    int fogColor = -1, fogParams = -1;
    int clipPlanes = -1; // vec4[6], in camera space
    int samplers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The number of texture-coordinate sets of a flexible vertex format, and the floats in one.
int TexCoordCount(uint32_t fvf);
int TexCoordSize(uint32_t fvf, int set);

// Fills the uniform locations of a linked program (its samplers aside).
void FindStageUniforms(StageProgram& program);

// The GLSL texts of a key, for the profile in use.
void GenerateStageShaders(const StageProgramKey& key, bool gles, std::string& vertex, std::string& fragment);

// Compiles and links vertex and fragment texts with the stage attributes bound; 0 with the log in
// `error` when either fails.
uint32_t LinkProgram(const std::string& vertex, const std::string& fragment, std::string* error,
                     bool bindStageAttributes = true);

// Programs by key, compiled on first use and kept for the life of the context.
class StageProgramCache {
public:
    explicit StageProgramCache(bool gles) : mGLES(gles) {}
    ~StageProgramCache();
    StageProgramCache(const StageProgramCache&) = delete;
    StageProgramCache& operator=(const StageProgramCache&) = delete;

    // Null when the generated program does not compile (a fault of ours, logged in LastError).
    const StageProgram* Get(const StageProgramKey& key);
    size_t Size() const { return mPrograms.size(); }
    // For a context that can no longer be made current (its window is gone): the programs go with the
    // context, and nothing may call it.
    void Forget() { mPrograms.clear(); }
    const std::string& LastError() const { return mLastError; }

private:
    bool mGLES;
    std::unordered_map<StageProgramKey, std::unique_ptr<StageProgram>, StageProgramKeyHash> mPrograms;
    std::string mLastError;
};

} // namespace Sorvan::Platform
