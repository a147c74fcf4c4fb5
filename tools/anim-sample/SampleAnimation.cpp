#include "tools/anim-sample/SampleAnimation.h"

#include "framework/anim/PIEffectDef.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"

#include <cmath>
#include <filesystem>
#include <functional>

namespace Sorvan {

namespace {

bool WritePng(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    ImageLib::Image out;
    if (!out.Create(w, h)) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.mBits[y * w + x] = pixel(x, y);
    return ImageLib::WritePNGImage(path, &out);
}

uint32_t Disc(int x, int y, int size, uint32_t rgb) {
    double c = (size - 1) / 2.0, d = std::hypot(x - c, y - c) / (size / 2.0);
    if (d >= 1) return 0;
    uint32_t a = d < 0.85 ? 255u : static_cast<uint32_t>(255 * (1 - d) / 0.15);
    return a << 24 | rgb;
}

Matrix3 Affine(float a, float b, float c, float d, float tx, float ty) {
    Matrix3 m;
    m.m[0][0] = a, m.m[0][1] = b, m.m[0][2] = tx;
    m.m[1][0] = c, m.m[1][1] = d, m.m[1][2] = ty;
    return m;
}

PIValue Const(float v) {
    PIValue x;
    x.SetConstant(v);
    return x;
}

// A comet tail: warm dots thrown every way from a point, fading to blue over half a second.
PIEffectDef MakeComet() {
    PIEffectDef def;
    def.textures.push_back(MakeSampleTexture("comet-dot", 16, 16, [](int x, int y) {
        double d = std::hypot(x - 7.5, y - 7.5) / 8;
        return (d >= 1 ? 0u : static_cast<uint32_t>(255 * (1 - d)) << 24) | 0xFFFFFFu;
    }));
    PIEmitterType type;
    PIParticleType pt;
    pt.name = "dot";
    pt.values[PT_NUMBER] = Const(60);
    pt.values[PT_LIFE] = Const(0.5f);
    pt.values[PT_SIZE] = Const(10);
    pt.values[PT_SIZE_Y] = Const(10);
    pt.values[PT_SIZE_OVER_LIFE] = Const(1);
    pt.values[PT_SIZE_Y_OVER_LIFE] = Const(1);
    pt.values[PT_VELOCITY] = Const(40);
    pt.values[PT_VELOCITY_OVER_LIFE] = Const(1);
    pt.values[PT_EMISSION_RANGE] = Const(360);
    pt.values[PT_VISIBILITY] = Const(1);
    pt.colorPoints = {{0xFFFFE060, 0}, {0xFF4060FF, 1}};
    pt.alphaPoints = {{255, 0}, {0, 1}};
    pt.additive = true;
    type.particleTypes.push_back(pt);
    def.emitterTypes.push_back(type);
    PILayerDef layer;
    PIEmitterDef e;
    for (int v : {EM_LIFE_SCALE, EM_NUMBER_SCALE, EM_SIZE_SCALE, EM_SIZE_Y_SCALE, EM_VELOCITY_SCALE, EM_ZOOM,
                  EM_VISIBILITY, EM_ON_OFF})
        e.values[v] = Const(1);
    layer.emitters.push_back(e);
    def.layers.push_back(layer);
    return def;
}

QanFile MakeSampleQan() {
    QanFile f;
    f.width = 800 * 20, f.height = 600 * 20;
    f.images = {{"disc.png", -1, -1, Affine(1, 0, 0, 1, -24, -24)},
                {"bar.png", -1, -1, Affine(1, 0, 0, 1, -60, -8)},
                {"(add) ring.png", -1, -1, Affine(1, 0, 0, 1, -20, -20)}};
    // The circling child: a ring that wobbles, carrying the comet effect, which follows the child as
    // the main timeline moves it round.
    QanSprite orbit;
    orbit.name = "orbit";
    orbit.frameRate = 24;
    orbit.frames.resize(8);
    orbit.frames[0].additions.push_back({0, 2, false, false, 0, std::nullopt, 1.0f});
    orbit.frames[0].commands = {{"addparticleeffect", "comet,once"}};
    for (int i = 0; i < 8; ++i)
        orbit.frames[static_cast<size_t>(i)].moves.push_back(
            {0, Affine(1, 0, 0, 1, i < 4 ? static_cast<float>(i) : static_cast<float>(8 - i), 0),
             std::nullopt, std::nullopt, std::nullopt});
    f.sprites.push_back(orbit);

    // The main timeline: "loop" (frames 20-39) bounces the disc; the timeline then wraps to frames
    // 0-19, which bring the disc to rest on the left and stop on frame 19.
    QanSprite& main = f.mainSprite;
    main.name = "main";
    main.frameRate = 20;
    main.frames.resize(40);
    main.frames[0].additions = {{0, 0, false, false, 0, std::string("disc"), 1.0f},
                                {1, 1, false, false, 0, std::string("bar"), 1.0f},
                                {2, 0, true, false, 0, std::string("orbit"), 1.0f}};
    main.frames[19].stop = true;
    main.frames[20].label = "loop";
    for (int k = 0; k < 40; ++k) {
        QanFrame& frame = main.frames[static_cast<size_t>(k)];
        float t = static_cast<float>(k % 20) / 19;
        float x = k < 20 ? 550 - 450 * t : 100 + 450 * t;
        float y = k < 20 ? 180 : 180 - 100 * std::fabs(std::sin(t * 6.2831853f));
        frame.moves.push_back({0, Affine(1, 0, 0, 1, x, y), std::nullopt, std::nullopt, std::nullopt});
        float a = static_cast<float>(k) / 40 * 6.2831853f;
        frame.moves.push_back({1, Affine(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 620, 300),
                               std::nullopt, std::nullopt, std::nullopt});
        frame.moves.push_back({2, Affine(1, 0, 0, 1, 300 + 90 * std::cos(a), 300 + 90 * std::sin(a)),
                               std::nullopt, std::nullopt, std::nullopt});
    }
    return f;
}

} // namespace

bool WriteSampleAnimation(const std::string& folder) {
    std::filesystem::create_directories(std::filesystem::path(folder) / "comet");
    bool ok = WritePng(folder + "/disc.png", 48, 48, [](int x, int y) { return Disc(x, y, 48, 0xFF20E0u); });
    ok = ok && WritePng(folder + "/bar.png", 120, 16,
                        [](int x, int) { return 0xFF0000FFu | static_cast<uint32_t>(120 + x) << 8; });
    ok =
        ok && WritePng(folder + "/ring.png", 40, 40, [](int x, int y) {
            double d = std::hypot(x - 19.5, y - 19.5);
            int v = d > 19 || d < 12 ? 0 : 255;
            return 0xFF000000u | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v * 3 / 4) << 8 | 40u;
        });
    PPFSettings settings;
    settings.lastFrame = 1000000;
    settings.notes = "Rand: 3\nEmitAfter: yes";
    ok = ok && WriteEffectFile(folder + "/comet/comet.ip3", MakeComet(), settings);
    return ok && WriteQanFile(folder + "/sample.qan", MakeSampleQan());
}

} // namespace Sorvan
