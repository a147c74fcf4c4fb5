// The content's render effects on the OpenGL device (Mesa's EGL surfaceless platform): each technique
// validates, and each runs through RenderEffectPass around the 2-D drawing with known parameters, its
// pixels read back.
#include "content/ContentEffects.h"
#include "framework/display/D3D9Interface.h"
#include "framework/display/RenderEffect.h"
#include "framework/display/RenderEffectPass.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RenderDevice3D.h"
#include "platform/d3d/gl/GLBackend.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tests/support/SurfacelessGL.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {
namespace {

constexpr int kSize = 64;

int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// A picture of 32-bit texels (the content asks for 32-bit textures where an effect reads them exactly).
std::unique_ptr<MemoryImage> Picture(int w, int h, const std::function<uint32_t(int, int)>& texel) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(w, h);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * w + x] = texel(x, y);
    image->mFlags |= MemoryImage::FLAG_A8R8G8B8 | MemoryImage::FLAG_MINSUBDIVIDE | MemoryImage::FLAG_NOTRIREP;
    image->BitsChanged();
    return image;
}

// A normal-map texel facing (nx, ny, nz) as the content draws them, opaque.
uint32_t Normal(float nx, float ny, float nz) {
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return 0xFF000000u | byte(nx * 0.5f + 0.5f) << 16 | byte(ny * 0.5f + 0.5f) << 8 | byte(nz);
}

class ContentEffectsGL : public SurfacelessGLTest {
protected:
    void SetUp() override {
        SurfacelessGLTest::SetUp();
        if (IsSkipped()) return;
        Platform::RegisterSurfacelessGLBackend();
        ResetD3DProcessValues();
        display = std::make_unique<DDInterface>(&host);
        display->mWidth = display->mHeight = kSize;
        display->mDesktopWidth = 1024;
        display->mDesktopHeight = 768;
        device = std::make_unique<D3D9Interface>();
        int code = 0;
        bool recommended = true;
        ASSERT_TRUE(device->Init(display.get(), &code, false, &recommended)) << LastD3DError;
    }
    void TearDown() override {
        for (auto& image : pictures)
            if (device) device->RemoveImageTextures(image.get());
        device.reset();
        display.reset();
        ResetD3DProcessValues();
        Platform::UnregisterGLBackend();
        SurfacelessGLTest::TearDown();
    }

    // The content's effect of the id, made on the device from its written bytes.
    RenderEffect* Effect(const std::string& id) {
        EffectDefinition made;
        std::string bytes;
        EXPECT_TRUE(Content::MakeRenderEffect(id, &made)) << id;
        EXPECT_TRUE(WriteEffectDefinition(made, &bytes)) << id;
        RenderEffectDefinition* definition = display->AddRenderEffectDefinition(
            static_cast<int>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), id);
        EXPECT_EQ(definition->mTechniques.size(), 1u) << id;
        RenderEffect* effect = device->GetEffect(definition);
        EXPECT_NE(effect, nullptr) << id;
        return effect;
    }

    MemoryImage* Keep(std::unique_ptr<MemoryImage> image) {
        pictures.push_back(std::move(image));
        return pictures.back().get();
    }

    void Clear(const Color& colour) {
        ASSERT_TRUE(device->EnsureInScene());
        device->ClearColor(colour);
    }

    // Every pass of the effect around one draw; the frame read back afterwards.
    std::vector<uint32_t> Run(RenderEffect* effect, const std::function<void()>& draw) {
        {
            RenderEffectPass pass(effect, nullptr);
            EXPECT_EQ(pass.mPassCount, 1);
            for (; pass.mPass < pass.mPassCount; pass.NextPass())
                draw();
        }
        // The scene stays open: it draws into the screen's target, which a new scene would leave.
        device->FlushBatch();
        EXPECT_EQ(LastD3DError, "");
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(device->ReadRenderTargetPixels(static_cast<D3DSurface*>(display->mDeviceDrawSurface),
                                                   kSize, kSize, &pixels));
        pixels.resize(kSize * kSize);
        return pixels;
    }

    static void SetParams(RenderEffect* effect, const char* name, float a, float b, float c, float d) {
        const float v[4] = {a, b, c, d};
        RenderEffectPass::SetVector(effect, name, v, 4);
    }

    ScriptedHost host;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<D3D9Interface> device;
    std::vector<std::unique_ptr<MemoryImage>> pictures;
};

TEST_F(ContentEffectsGL, EveryTechniqueValidatesWithBothPrograms) {
    for (const char* id :
         {"EFFECT_GEM_LIGHT", "EFFECT_GEM_SUN", "EFFECT_FRAME_INTERP", "EFFECT_REWIND", "EFFECT_WAVE",
          "EFFECT_SCREEN_DISTORT", "EFFECT_GRAYSCALE", "EFFECT_UNDER_DIALOG"}) {
        RenderEffect* effect = Effect(id);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetTechniqueName(), "Default") << id;
        EXPECT_TRUE(effect->PassHasVertexShader(0)) << id;
        EXPECT_TRUE(effect->PassHasPixelShader(0)) << id;
    }
}

// A flat normal map (facing the viewer) 64 x 32 at (0, 0), lit additively in white over black by a light
// above its middle whose reach ends half a picture height (16 pixels) from it.
TEST_F(ContentEffectsGL, AGemLightBrightensWithinItsReachAndNothingBeyond) {
    RenderEffect* light = Effect("EFFECT_GEM_LIGHT");
    MemoryImage* flat = Keep(Picture(64, 32, [](int, int) { return Normal(0, 0, 1); }));
    Clear(Color(0, 0, 0, 255));
    SetParams(light, "LightPosition", 0.5f, 0.5f, 0.5f, 0);
    SetParams(light, "LightParams", 1.0f, 30.0f, -4.0f, 0); // reach: 1 - 4 d^2 = 0 at d = 0.5
    auto pixels = Run(light, [&] { device->Blt(flat, 0, 0, Rect(0, 0, 64, 32), Color::White, 1); });
    auto at = [&](int x, int y) { return pixels[y * kSize + x]; };
    EXPECT_GT(Red(at(32, 16)), 200) << std::hex << at(32, 16);
    EXPECT_EQ(Red(at(32, 16)), Blue(at(32, 16)));
    EXPECT_GT(Red(at(32 + 10, 16)), 0);
    EXPECT_LT(Red(at(32 + 10, 16)), Red(at(32, 16)));
    for (auto [x, y] : {std::pair{32 + 18, 16}, std::pair{32 - 18, 16}, std::pair{8, 16}, std::pair{2, 2},
                        std::pair{63, 31}})
        EXPECT_EQ(at(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    EXPECT_EQ(at(32, 40) & 0xFFFFFF, 0u) << "below the picture";
}

// A normal map whose left half faces left and right half right: a light to the right of the middle lights
// the right half and leaves the left, and the light's colour tints what it adds.
TEST_F(ContentEffectsGL, AGemLightFollowsTheNormalMapAndItsColour) {
    RenderEffect* light = Effect("EFFECT_GEM_LIGHT");
    MemoryImage* ridge = Keep(
        Picture(64, 32, [](int x, int) { return x < 32 ? Normal(-0.7f, 0, 0.7f) : Normal(0.7f, 0, 0.7f); }));
    Clear(Color(0, 0, 0, 255));
    SetParams(light, "LightPosition", 0.75f, 0.5f, 0.2f, 0);
    SetParams(light, "LightParams", 0.5f, 30.0f, -0.5f, 0);
    auto pixels = Run(light, [&] { device->Blt(ridge, 0, 0, Rect(0, 0, 64, 32), Color(255, 128, 0), 1); });
    const uint32_t right = pixels[16 * kSize + 40], left = pixels[16 * kSize + 24];
    EXPECT_GT(Red(right), 100) << std::hex << right;
    EXPECT_NEAR(Green(right), Red(right) / 2, 3);
    EXPECT_EQ(Blue(right), 0);
    EXPECT_LT(Red(left), Red(right) / 4) << std::hex << left;
}

// Light and sun add only where the normal map covers the gem: a map whose left half is transparent (its
// colour still a normal facing the viewer, as a picture's empty texels may keep) stays black there under a
// light and a sun that reach the whole picture, while its covered half lights up.
TEST_F(ContentEffectsGL, GemLightsAddNothingWhereTheNormalMapIsTransparent) {
    MemoryImage* half = Keep(Picture(64, 32, [](int x, int) {
        const uint32_t facing = Normal(0, 0, 1);
        return x < 32 ? facing & 0x00FFFFFF : facing;
    }));
    struct Case {
        const char* id;
        const char* first;
        const char* second;
        float a[4], b[4];
    };
    const Case cases[] = {
        {"EFFECT_GEM_LIGHT", "LightPosition", "LightParams", {0.5f, 0.5f, 0.5f, 0}, {1, 30, 0, 0}},
        {"EFFECT_GEM_SUN", "Params", "SunVector", {0.5f, 0.5f, 0, 0}, {0, 0, 1, 0}}};
    for (const Case& c : cases) {
        RenderEffect* effect = Effect(c.id);
        Clear(Color(0, 0, 0, 255));
        SetParams(effect, c.first, c.a[0], c.a[1], c.a[2], c.a[3]);
        SetParams(effect, c.second, c.b[0], c.b[1], c.b[2], c.b[3]);
        auto pixels = Run(effect, [&] { device->Blt(half, 0, 0, Rect(0, 0, 64, 32), Color::White, 1); });
        for (int y : {1, 16, 30}) {
            for (int x : {1, 16, 30})
                EXPECT_EQ(pixels[y * kSize + x] & 0xFFFFFF, 0u) << c.id << " " << x << "," << y;
            for (int x : {33, 48, 62})
                EXPECT_GT(Green(pixels[y * kSize + x]), 100) << c.id << " " << x << "," << y;
        }
    }
}

// The sun on a flat normal map: the strength along z is what it adds; a hot spot with a fall-off down the
// picture leaves the rows a quarter height (8 pixels) away from it dark, and a sun from behind adds nothing.
TEST_F(ContentEffectsGL, TheSunTintsByItsDirectionAndFallsOffFromItsHotSpot) {
    RenderEffect* sun = Effect("EFFECT_GEM_SUN");
    MemoryImage* flat = Keep(Picture(64, 32, [](int, int) { return Normal(0, 0, 1); }));
    struct Case {
        float sunZ, fallDown;
        int centre, far;
    };
    for (const Case& c : {Case{0.5f, 0, 128, 128}, Case{0.5f, 1, 128, 0}, Case{-1, 0, 0, 0}}) {
        Clear(Color(0, 0, 0, 255));
        SetParams(sun, "Params", 0.5f, 0.5f, 0, c.fallDown);
        SetParams(sun, "SunVector", 0, 0, c.sunZ, 0);
        auto pixels = Run(sun, [&] { device->Blt(flat, 0, 0, Rect(0, 0, 64, 32), Color::White, 1); });
        EXPECT_NEAR(Green(pixels[16 * kSize + 32]), c.centre, 2) << c.sunZ << " " << c.fallDown;
        EXPECT_NEAR(Green(pixels[16 * kSize + 5]), c.centre, 2) << "across the picture";
        EXPECT_NEAR(Green(pixels[26 * kSize + 32]), c.far, 2) << "ten rows down";
    }
}

// A strip of two 16 x 16 cels, red then blue: cel 0 drawn through the blend shows cel 0 at u = 0, cel 1 at
// u = 1 and their even mix half-way.
TEST_F(ContentEffectsGL, FrameInterpolationGivesCelIAtZeroAndCelIPlusOneAtOne) {
    RenderEffect* blend = Effect("EFFECT_FRAME_INTERP");
    MemoryImage* strip = Keep(Picture(32, 16, [](int x, int) { return x < 16 ? 0xFFFF0000u : 0xFF0000FFu; }));
    for (auto [u, expected] :
         {std::pair{0.0f, 0xFF0000u}, std::pair{1.0f, 0x0000FFu}, std::pair{0.5f, 0x80007Fu}}) {
        Clear(Color(0, 0, 0, 255));
        SetParams(blend, "Params", 0.5f, 0, u, 0);
        auto pixels = Run(blend, [&] { device->Blt(strip, 8, 8, Rect(0, 0, 16, 16), Color::White, 0); });
        for (auto [x, y] : {std::pair{8, 8}, std::pair{23, 23}, std::pair{15, 12}}) {
            const uint32_t p = pixels[y * kSize + x];
            EXPECT_NEAR(Red(p), Red(expected), 1) << u << " at " << x << "," << y;
            EXPECT_NEAR(Blue(p), Blue(expected), 1) << u << " at " << x << "," << y;
        }
        EXPECT_EQ(pixels[30 * kSize + 30] & 0xFFFFFF, 0u) << "outside the cel";
    }
}

// The screen copy's left column holds the runs: the warm base of a rewind in the top half and a red run in
// the bottom half. A white stripe at x = 32 stays put (under the grey veil) where there is no run and moves
// right where the run is; the column itself shows the picture beside it. Played back without a rewind (a
// black column) the copy comes back unchanged.
TEST_F(ContentEffectsGL, TheRewindMovesTheRowsOfARedRunAndVeilsTheRest) {
    RenderEffect* rewind = Effect("EFFECT_REWIND");
    auto copyWith = [](uint32_t top, uint32_t bottom) {
        return Picture(kSize, kSize, [=](int x, int y) -> uint32_t {
            if (x == 0) return y < 32 ? top : bottom;
            return x == 32 ? 0xFFFFFFFFu : 0xFF000000u;
        });
    };
    MemoryImage* rewinding = Keep(copyWith(0xFF201000u, 0xFFC01000u));
    Clear(Color(0, 0, 255, 255));
    auto pixels =
        Run(rewind, [&] { device->Blt(rewinding, 0, 0, Rect(0, 0, kSize, kSize), Color::White, 0); });
    auto at = [&](int x, int y) { return pixels[y * kSize + x]; };
    EXPECT_NEAR(Red(at(32, 10)), 219, 3) << "veiled white";
    EXPECT_NEAR(Red(at(20, 10)), 15, 3) << "veiled black";
    EXPECT_EQ(Red(at(0, 10)), Red(at(1, 10))) << "the column shows its neighbour";
    // (0xC0 / 255 - 0.16) x 0.1 of 64 pixels: nearly four.
    EXPECT_NEAR(Red(at(32, 50)), 15, 3) << "moved away";
    EXPECT_GT(std::max(Red(at(35, 50)), Red(at(36, 50))), 200) << "moved here";

    MemoryImage* playback = Keep(copyWith(0xFF000000u, 0xFF000000u));
    Clear(Color(0, 0, 255, 255));
    pixels = Run(rewind, [&] { device->Blt(playback, 0, 0, Rect(0, 0, kSize, kSize), Color::White, 0); });
    EXPECT_EQ(at(32, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(at(31, 50) & 0xFFFFFF, 0u);
}

// The heat-wave picture (red: the distance from its centre, opaque inside the disc) drawn into a grey 128
// height picture with only the third ring's weight: the ring at 0.64 of the radius pushes outward (red above
// 128 right of the centre, below it on the left), the centre and the corners keep 128.
TEST_F(ContentEffectsGL, TheWaveWritesAnOutwardPushOnTheWeightedRing) {
    RenderEffect* wave = Effect("EFFECT_WAVE");
    MemoryImage* heat = Keep(Picture(kSize, kSize, [](int x, int y) -> uint32_t {
        const float dx = (x + 0.5f) / 32 - 1, dy = (y + 0.5f) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
        if (r > 1) return 0;
        const uint32_t v = static_cast<uint32_t>(std::lround(r * 255));
        return 0xFF000000u | v << 16 | v << 8 | v;
    }));
    Clear(Color(128, 128, 128, 255));
    SetParams(wave, "Params", 0, 0, 1, 0);
    auto pixels = Run(wave, [&] { device->Blt(heat, 0, 0, Rect(0, 0, kSize, kSize), Color::White, 0); });
    auto at = [&](int x, int y) { return pixels[y * kSize + x]; };
    EXPECT_GT(Red(at(32 + 20, 32)), 200) << std::hex << at(52, 32);
    EXPECT_LT(Red(at(31 - 20, 32)), 56) << std::hex << at(11, 32);
    EXPECT_GT(Green(at(32, 32 + 20)), 200);
    for (auto [x, y] : {std::pair{32, 32}, std::pair{1, 1}, std::pair{62, 62}}) {
        EXPECT_NEAR(Red(at(x, y)), 128, 1) << x << "," << y;
        EXPECT_NEAR(Green(at(x, y)), 128, 1) << x << "," << y;
    }
}

// A copy of a red ramp (red = 4x) redrawn through a height picture whose left half pushes right at full
// strength (red 255) and whose right half is the neutral 128: the left half shows the ramp a quarter of the
// screen (16 pixels) further left, the right half keeps what the screen held (green).
TEST_F(ContentEffectsGL, TheScreenDistortionMovesTheCopyWhereTheHeightPicturePushes) {
    RenderEffect* distort = Effect("EFFECT_SCREEN_DISTORT");
    MemoryImage* copy = Keep(
        Picture(kSize, kSize, [](int x, int) { return 0xFF000000u | static_cast<uint32_t>(x * 4) << 16; }));
    MemoryImage* height =
        Keep(Picture(kSize, kSize, [](int x, int) { return x < 32 ? 0xFFFF8080u : 0xFF808080u; }));
    Clear(Color(0, 255, 0, 255));
    SetParams(distort, "Params", 0.25f, 0.25f, 0, 0);
    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u1, v1, u2, v2;
    };
    const float s = kSize;
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0, 0, 0, 0, 0},
                            {s - 0.5f, -0.5f, 0, 1, 0, 0, 1, 0, 1, 0},
                            {-0.5f, s - 0.5f, 0, 1, 0, 0, 0, 1, 0, 1},
                            {s - 0.5f, s - 0.5f, 0, 1, 0, 0, 1, 1, 1, 1}};
    auto pixels = Run(distort, [&] {
        // As the board does: the height picture first, since making a texture unbinds stage 0.
        device->SetTexture(1, height);
        device->SetTexture(0, copy);
        device->DrawPrimitive(0x004 | 0x040 | 0x080 | 0x200, RenderDevice3D::PRIMITIVE_TRIANGLESTRIP, quad, 2,
                              Color(255, 255, 255, 64), 0, 0, 0, true);
        device->SetTexture(1, nullptr);
    });
    auto at = [&](int x, int y) { return pixels[y * kSize + x]; };
    EXPECT_NEAR(Red(at(24, 20)), (24 - 16) * 4, 6) << std::hex << at(24, 20);
    EXPECT_LT(Green(at(24, 20)), 8);
    EXPECT_GT(Green(at(48, 20)), 240) << std::hex << at(48, 20);
    EXPECT_LT(Red(at(48, 20)), 16);
}

// The backdrop's grey: Params x = 0 keeps the colour; 0.75 (a full fade) takes three quarters of the way to
// a flat grey of the colour's brightness, whose tint the drift terms move a little.
TEST_F(ContentEffectsGL, GreyscaleTurnsTheScreenGreyByItsAmount) {
    RenderEffect* grey = Effect("EFFECT_GRAYSCALE");
    MemoryImage* colour = Keep(Picture(16, 16, [](int, int) { return 0xFFC82864u; })); // (200, 40, 100)
    const float luma = (0.299f * 200 + 0.587f * 40 + 0.114f * 100) / 255;
    for (auto [amount, drift] : {std::pair{0.0f, 0.0f}, std::pair{0.75f, 1.0f}}) {
        Clear(Color(0, 0, 0, 255));
        SetParams(grey, "Params", amount, drift, 0, drift);
        auto pixels = Run(grey, [&] { device->Blt(colour, 0, 0, Rect(0, 0, 16, 16), Color::White, 0); });
        const uint32_t p = pixels[8 * kSize + 8];
        auto expect = [&](float channel, float tint) {
            const float flat = 0.22f + 0.56f * luma + tint * 0.015f;
            return static_cast<int>(std::lround(((1 - amount) * channel / 255 + amount * flat) * 255));
        };
        EXPECT_NEAR(Red(p), expect(200, drift), 2) << amount;
        EXPECT_NEAR(Green(p), expect(40, 0), 2) << amount;
        EXPECT_NEAR(Blue(p), expect(100, drift), 2) << amount;
    }
}

// One blur step over a picture white on the left half and black on the right: far from the edge the halves
// keep their colour (scaled by Params x), at the edge they run into each other.
TEST_F(ContentEffectsGL, TheUnderDialogBlurSoftensEdgesAndScalesByItsFirstParameter) {
    RenderEffect* blur = Effect("EFFECT_UNDER_DIALOG");
    MemoryImage* halves =
        Keep(Picture(kSize, kSize, [](int x, int) { return x < 32 ? 0xFFFFFFFFu : 0xFF000000u; }));
    for (float scale : {1.0f, 0.5f}) {
        Clear(Color(0, 0, 255, 255));
        SetParams(blur, "Params", scale, 0, 0, 0);
        auto pixels =
            Run(blur, [&] { device->Blt(halves, 0, 0, Rect(0, 0, kSize, kSize), Color::White, 0); });
        auto at = [&](int x) { return Red(pixels[32 * kSize + x]); };
        EXPECT_NEAR(at(10), 255 * scale, 2) << scale;
        EXPECT_EQ(at(54), 0) << scale;
        EXPECT_GT(at(32), 0) << scale;
        EXPECT_LT(at(31), static_cast<int>(255 * scale) - 20) << scale;
        EXPECT_EQ(Blue(pixels[32 * kSize + 10]), Red(pixels[32 * kSize + 10]))
            << "opaque: nothing of the blue shows";
    }
}

} // namespace
} // namespace Sorvan::Test
