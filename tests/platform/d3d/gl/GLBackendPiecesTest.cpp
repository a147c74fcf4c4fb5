#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLFormats.h"
#include "platform/d3d/gl/StageProgram.h"
#include "tests/support/SurfacelessGL.h"

#include <epoxy/gl.h>

#include <cstring>
#include <dlfcn.h>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Platform;
using Sorvan::Test::SurfacelessGLTest;

namespace {

// Direct3D's numbers the tests build keys from.
constexpr uint32_t kFvfScreenDiffuse = 0x044, kFvfScreenTex1 = 0x104, kFvfScreenDiffuseTex1 = 0x144;
constexpr uint8_t kSelectArg1 = 2, kModulate = 4, kDisable = 1, kArgDiffuse = 0, kArgTexture = 2;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};

// A colour target of `w` x `h` with its framebuffer bound.
struct Target {
    GLuint texture = 0, framebuffer = 0;
    int width, height;
    Target(int w, int h) : width(w), height(h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Target() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    std::vector<uint8_t> Read() const {
        std::vector<uint8_t> rgba(width * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
};

// Draws screen-space vertices as a fan with the program of `key`.
void DrawFan(StageProgramCache& cache, const StageProgramKey& key, const std::vector<ScreenVertex>& v,
             const Target& target) {
    const StageProgram* p = cache.Get(key);
    ASSERT_NE(p, nullptr) << cache.LastError();
    glUseProgram(p->program);
    glUniform2f(p->targetSize, static_cast<float>(target.width), static_cast<float>(target.height));
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(ScreenVertex), v.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(AttribPosition);
    glVertexAttribPointer(AttribPosition, 4, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), nullptr);
    if (key.fvf & 0x040) {
        glEnableVertexAttribArray(AttribDiffuse);
        glVertexAttribPointer(AttribDiffuse, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ScreenVertex),
                              reinterpret_cast<void*>(offsetof(ScreenVertex, diffuse)));
    }
    if (key.fvf & 0x100) {
        glEnableVertexAttribArray(AttribTexCoord0);
        glVertexAttribPointer(AttribTexCoord0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex),
                              reinterpret_cast<void*>(offsetof(ScreenVertex, u)));
    }
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(v.size()));
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<ScreenVertex> Quad(float x0, float y0, float x1, float y1, uint32_t colour) {
    return {{x0, y0, 0, 1, colour, 0, 0},
            {x1, y0, 0, 1, colour, 1, 0},
            {x1, y1, 0, 1, colour, 1, 1},
            {x0, y1, 0, 1, colour, 0, 1}};
}

StageProgramKey DiffuseKey() {
    StageProgramKey key;
    key.fvf = kFvfScreenDiffuse;
    key.stages[0] = {kSelectArg1, kArgDiffuse, 0, kSelectArg1, kArgDiffuse, 0, 0, StageProgramKey::NoTexture};
    key.stages[1].colorOp = kDisable;
    return key;
}

} // namespace

TEST_F(SurfacelessGLTest, ContextNamesItsRendererAndRunsGLES3) {
    EXPECT_TRUE(mContext->IsGLES());
    EXPECT_EQ(mContext->Version().rfind("OpenGL ES 3", 0), 0u) << mContext->Version();
    EXPECT_FALSE(mContext->Renderer().empty());
    EXPECT_FALSE(mContext->Vendor().empty());
    EXPECT_FALSE(mContext->HasWindow());
    int w = -1, h = -1;
    mContext->DrawableSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A surfaceless context keeps the GLX library loaded, so that epoxy's look for it before each entry
// point's first call is answered at once instead of searching the library paths every time.
TEST_F(SurfacelessGLTest, ContextHoldsTheLibraryEpoxyLooksFor) {
    void* held = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(held, nullptr);
    if (held) dlclose(held);
}

TEST(GLFormatsTest, TableOffersTheFourColourFormatsAndNoPalette) {
    for (uint32_t f : {21u, 22u, 23u, 26u})
        EXPECT_NE(FindGLFormat(f), nullptr) << f;
    EXPECT_EQ(FindGLFormat(41), nullptr); // P8
    EXPECT_EQ(FindGLFormat(0), nullptr);
    EXPECT_EQ(FindGLFormat(21)->bytesPerPixel, 4);
    EXPECT_EQ(FindGLFormat(23)->bytesPerPixel, 2);
}

TEST(GLFormatsTest, RowsPackAndUnpackDirect3DBytes) {
    const uint8_t rgba[4] = {0xFF, 0x80, 0x40, 0x80}; // 0x80FF8040 as R, G, B, A
    uint8_t out[4] = {};
    RowFromRGBA(26, rgba, out, 1);
    EXPECT_EQ(out[0] | out[1] << 8, 0x8F84);
    RowFromRGBA(23, rgba, out, 1);
    EXPECT_EQ(out[0] | out[1] << 8, 0xFC08);
    RowFromRGBA(21, rgba, out, 1);
    EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24, 0x80FF8040u);
    RowFromRGBA(22, rgba, out, 1);
    EXPECT_EQ(out[3], 0xFF);

    // All ones in R5G6B5 widens to full channels and packs back to itself.
    const uint8_t ones[2] = {0xFF, 0xFF};
    uint8_t wide[4];
    RowToRGBA(23, ones, wide, 1);
    EXPECT_EQ(wide[0], 255);
    EXPECT_EQ(wide[1], 255);
    EXPECT_EQ(wide[2], 255);
    EXPECT_EQ(wide[3], 255);
    // Every 16-bit value survives the trip through 8-bit channels.
    for (uint32_t f : {23u, 26u}) {
        for (uint32_t w = 0; w < 0x10000; ++w) {
            uint8_t s[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}, back[2];
            RowToRGBA(f, s, wide, 1);
            RowFromRGBA(f, wide, back, 1);
            ASSERT_EQ(back[0] | back[1] << 8, static_cast<int>(w)) << "format " << f;
        }
    }
}

// A texture filled with Direct3D's bytes samples as the colours Direct3D would give.
TEST_F(SurfacelessGLTest, FormatSwizzlesSampleDirect3DBytesAsTheirColours) {
    struct Case {
        uint32_t format;
        std::vector<uint8_t> bytes; // one pixel
        uint8_t r, g, b, a;
    };
    const Case cases[] = {
        {21, {0x40, 0x80, 0xFF, 0x80}, 0xFF, 0x80, 0x40, 0x80},
        {22, {0x40, 0x80, 0xFF, 0x00}, 0xFF, 0x80, 0x40, 0xFF},
        {23, {0x08, 0xFC}, 0xFF, 0x82, 0x42, 0xFF},
        {26, {0x84, 0x8F}, 0xFF, 0x88, 0x44, 0x88},
    };
    StageProgramCache cache(mContext->IsGLES());
    for (const Case& c : cases) {
        const GLFormat* f = FindGLFormat(c.format);
        ASSERT_NE(f, nullptr);
        Target target(4, 4);
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, InternalFormatFor(*f, mContext->IsGLES()), 1, 1, 0, f->uploadFormat,
                     f->uploadType, c.bytes.data());
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        StageProgramKey key;
        key.fvf = kFvfScreenTex1;
        key.stages[0] = {kSelectArg1, kArgTexture, 0, kSelectArg1,
                         kArgTexture, 0,           0, StageProgramKey::Texture2D};
        DrawFan(cache, key, Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0), target);
        std::vector<uint8_t> px = target.Read();
        EXPECT_EQ(px[0], c.r) << "format " << c.format;
        EXPECT_EQ(px[1], c.g) << "format " << c.format;
        EXPECT_EQ(px[2], c.b) << "format " << c.format;
        EXPECT_EQ(px[3], c.a) << "format " << c.format;
        glDeleteTextures(1, &tex);
    }
}

// Screen-space vertices keep Direct3D's pixel centres: the quad a 5 x 5 fill at (10, 20) sends covers
// exactly those pixels.
TEST_F(SurfacelessGLTest, ScreenVerticesCoverDirect3DsPixels) {
    StageProgramCache cache(mContext->IsGLES());
    Target target(32, 32);
    DrawFan(cache, DiffuseKey(), Quad(9.5f, 19.5f, 14.5f, 24.5f, 0xFF00FF00), target);
    std::vector<uint8_t> px = target.Read();
    int covered = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            bool inside = x >= 10 && x < 15 && y >= 20 && y < 25;
            const uint8_t* p = &px[(y * 32 + x) * 4];
            ASSERT_EQ(p[1], inside ? 255 : 0) << x << "," << y;
            covered += inside;
        }
    EXPECT_EQ(covered, 25);
    // Row 0 of the read-back is the top row: a one-pixel line at y = 0 lands in the first row.
    Target top(4, 4);
    DrawFan(cache, DiffuseKey(), Quad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFF0000), top);
    std::vector<uint8_t> t = top.Read();
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[4 * 4], 0);
}

TEST_F(SurfacelessGLTest, StageProgramsAreCachedByKey) {
    StageProgramCache cache(mContext->IsGLES());
    StageProgramKey a = DiffuseKey();
    const StageProgram* p = cache.Get(a);
    ASSERT_NE(p, nullptr) << cache.LastError();
    EXPECT_EQ(cache.Get(a), p);
    StageProgramKey b = a;
    b.alphaFunc = 5;
    const StageProgram* q = cache.Get(b);
    ASSERT_NE(q, nullptr) << cache.LastError();
    EXPECT_NE(q, p);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_NE(StageProgramKeyHash()(a), StageProgramKeyHash()(b));
}

// Every stage operation, argument modifier, comparison, light kind and coordinate generation compiles.
TEST_F(SurfacelessGLTest, EveryStageOperationCompiles) {
    StageProgramCache cache(mContext->IsGLES());
    for (uint8_t op = 2; op <= 26; ++op) {
        StageProgramKey key;
        key.fvf = kFvfScreenDiffuseTex1 | 0x080;
        key.stages[0] = {op, kArgTexture | 0x10, 1 | 0x20, op, kArgTexture, 3, 0, StageProgramKey::Texture2D};
        key.stages[1] = {op, 1, 6, kModulate, 4, 5, 0, StageProgramKey::TextureCube};
        key.alphaFunc = static_cast<uint8_t>(1 + op % 8);
        key.specularEnable = op % 2;
        ASSERT_NE(cache.Get(key), nullptr) << "op " << int(op) << ": " << cache.LastError();
    }
    StageProgramKey lit;
    lit.fvf = 0x112 | 0x040; // XYZ | NORMAL | DIFFUSE | TEX1
    lit.lighting = true;
    lit.specularEnable = true;
    lit.lights[0] = StageProgramKey::DirectionalLight;
    lit.lights[3] = StageProgramKey::PointLight;
    lit.stages[0] = {kModulate,   kArgTexture, kArgDiffuse, kSelectArg1,
                     kArgDiffuse, 0,           0x10,        StageProgramKey::Texture2D};
    lit.stages[1] = {kModulate, kArgTexture, 1, kSelectArg1, 1, 0, 0x21, StageProgramKey::TextureVolume};
    ASSERT_NE(cache.Get(lit), nullptr) << cache.LastError();
    lit.localViewer = false;
    lit.diffuseSource = 0;
    ASSERT_NE(cache.Get(lit), nullptr) << cache.LastError();
}

// Texture stages combine as Direct3D does: texture times diffuse, and the alpha test discards.
TEST_F(SurfacelessGLTest, StagesModulateAndAlphaTestDiscards) {
    StageProgramCache cache(mContext->IsGLES());
    Target target(4, 4);
    const uint8_t bgra[4] = {0x00, 0x80, 0xFF, 0x40}; // R 255, G 128, B 0, A 64
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    const GLFormat* f = FindGLFormat(21);
    glTexImage2D(GL_TEXTURE_2D, 0, f->internalFormat, 1, 1, 0, f->uploadFormat, f->uploadType, bgra);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    StageProgramKey key;
    key.fvf = kFvfScreenDiffuseTex1;
    key.stages[0] = {kModulate,   kArgTexture, kArgDiffuse, kModulate,
                     kArgTexture, kArgDiffuse, 0,           StageProgramKey::Texture2D};
    DrawFan(cache, key, Quad(-0.5f, -0.5f, 1.5f, 3.5f, 0xFF808080), target);
    key.alphaFunc = 7; // GREATEREQUAL
    const StageProgram* p = cache.Get(key);
    ASSERT_NE(p, nullptr) << cache.LastError();
    glUseProgram(p->program);
    glUniform1f(p->alphaRef, 65.0f);
    DrawFan(cache, key, Quad(1.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFF), target);
    std::vector<uint8_t> px = target.Read();
    EXPECT_NEAR(px[0], 128, 1);
    EXPECT_NEAR(px[1], 64, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 64);
    EXPECT_EQ(px[3 * 4 + 3], 0); // alpha 64 fails >= 65: nothing written
    glDeleteTextures(1, &tex);
}
