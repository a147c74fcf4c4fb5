// The particle engine against floors of the same work done plainly: updating 5,000 live particles
// against a struct-of-arrays loop with the same per-particle arithmetic, and drawing 200 and 5,000
// particles against as many bare Graphics::DrawImageTransformSrc calls with the same sprites, colours
// and transforms. The particles are drawn where a frame draws them: into the display's screen image (an
// 800 x 600 32-bit display surface, held locked as the widget manager holds it for a frame).
#include "bench/display/HeadlessDisplay.h"
#include "framework/anim/AnimHost.h"
#include "framework/anim/PIEffect.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tools/ppf/SampleEffects.h"

#include "bench/Medians.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Sorvan;
using BenchMedians::Medians;

namespace {

PIValue Const(float v) {
    PIValue x;
    x.SetConstant(v);
    return x;
}

// One point emitter of one plain particle type; rate x life particles live once it has run for the life.
std::unique_ptr<PIEffect> MakeEffect(float rate, const std::string& name) {
    PIEffectDef def;
    def.textures.push_back(MakeSampleTexture("bench-dot", 16, 16, [](int x, int y) {
        double d = std::hypot(x - 7.5, y - 7.5) / 8;
        return (d >= 1 ? 0u : static_cast<uint32_t>(255 * (1 - d)) << 24) | 0xFFFFFF;
    }));
    PIEmitterType type;
    PIParticleType pt;
    pt.name = "plain";
    pt.values[PT_NUMBER] = Const(rate);
    pt.values[PT_LIFE] = Const(10);
    pt.values[PT_SIZE] = Const(8);
    pt.values[PT_SIZE_Y] = Const(8);
    pt.values[PT_SIZE_OVER_LIFE] = Const(1);
    pt.values[PT_SIZE_Y_OVER_LIFE] = Const(1);
    pt.values[PT_VELOCITY] = Const(30);
    pt.values[PT_VELOCITY_OVER_LIFE] = Const(1);
    pt.values[PT_EMISSION_RANGE] = Const(360);
    pt.values[PT_VISIBILITY] = Const(1);
    pt.colorPoints = {{0xFFFFC040, 0}, {0xFF4080FF, 1}};
    pt.alphaPoints = {{255, 0}, {128, 1}};
    type.particleTypes.push_back(pt);
    def.emitterTypes.push_back(type);
    PILayerDef layer;
    PIEmitterDef e;
    for (int v : {EM_LIFE_SCALE, EM_NUMBER_SCALE, EM_SIZE_SCALE, EM_SIZE_Y_SCALE, EM_VELOCITY_SCALE, EM_ZOOM,
                  EM_VISIBILITY, EM_ON_OFF})
        e.values[v] = Const(1);
    e.path.SetPoint(400, 300);
    layer.emitters.push_back(e);
    def.layers.push_back(layer);
    PPFSettings s;
    s.lastFrame = 1000000;
    s.notes = "Rand: 7\nEmitAfter: yes";
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    WriteEffectFile(path, def, s);
    auto effect = std::make_unique<PIEffect>();
    effect->LoadIP3(path);
    std::filesystem::remove(path);
    for (int u = 0; u < 1100; ++u) // ten seconds: as many die as are born
        effect->Update();
    return effect;
}

// The floor of an update: per particle the age, life fraction, velocity step and a transform rebuilt
// from translation, scale and rotation, on plain arrays.
struct PlainParticles {
    std::vector<float> age, life, rotation, size;
    std::vector<double> x, y, vx, vy;
    std::vector<Matrix3> transform;
    explicit PlainParticles(PIEffect& e) {
        for (PIParticle* p = e.GetLayer(0)->GetEmitter(0)->particles.head; p; p = p->next) {
            age.push_back(p->age);
            life.push_back(p->life);
            rotation.push_back(p->rotation);
            size.push_back(p->sizeX);
            x.push_back(p->position.x);
            y.push_back(p->position.y);
            vx.push_back(p->velocity.x);
            vy.push_back(p->velocity.y);
        }
        transform.resize(age.size());
    }
    void Update() {
        for (size_t i = 0; i < age.size(); ++i) {
            age[i] += 0.01f;
            float L = age[i] / life[i];
            float k = size[i] / 16 * 2 * (1 - 0.5f * L);
            x[i] += vx[i] / 100;
            y[i] += vy[i] / 100;
            Matrix3& m = transform[i];
            m.LoadIdentity();
            m.Scale(k, k);
            m.RotateRad(rotation[i]);
            m.Translate(static_cast<float>(x[i] + 400), static_cast<float>(y[i] + 300));
        }
    }
};

// The floor of a draw: the particles' own sprites, colours and transforms, drawn one call each.
struct PlainDraws {
    struct Call {
        Image* image;
        Rect src;
        Color color;
        Transform transform;
        int mode;
    };
    std::vector<Call> calls;
    explicit PlainDraws(PIEffect& e) {
        PITexture& t = e.GetDef()->textures[0];
        for (PIParticle* p = e.GetLayer(0)->GetEmitter(0)->particles.head; p; p = p->next) {
            const PIParticleType& pt = *p->particleType;
            uint32_t rgb = GetGradientColor(pt.colorPoints, p->lifeFraction);
            uint32_t alpha = GetGradientColor(pt.alphaPoints, p->lifeFraction) & 0xFF;
            Color color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255, static_cast<int>(alpha));
            Call c{t.frames[0].GetMemoryImage(), Rect(0, 0, 16, 16), color, Transform(), 0};
            c.transform.SetMatrix(p->transform.GetMatrix());
            calls.push_back(c);
        }
    }
    void Draw(Graphics& g) {
        g.SetColorizeImages(true);
        for (Call& c : calls) {
            g.SetDrawMode(c.mode);
            g.SetColor(c.color);
            g.DrawImageTransformSrc(c.image, c.transform, c.src, 0, 0);
        }
    }
};

// The headless display of the frame benchmarks (bench/display/HeadlessDisplay.h), kept for the process.
struct Screen {
    BenchDisplay::NoBackend backend{32};
    DisplayBackend* previous = GetDisplayBackend();
    bool installed = (SetDisplayBackend(&backend), true);
    DDInterface display{nullptr};
    DDImage* image = nullptr;
    Screen() {
        display.mWidth = 800;
        display.mHeight = 600;
        if (display.Init(nullptr, true) == RESULT_OK) image = display.GetScreenImage();
    }
    ~Screen() { SetDisplayBackend(previous); }
};

struct Bench {
    SimpleAnimHost host;
    std::unique_ptr<PIEffect> big = MakeEffect(500, "bench-5000.ip3");
    std::unique_ptr<PIEffect> small = MakeEffect(20, "bench-200.ip3");
    Screen screen;
    Image* canvas = nullptr;
    std::unique_ptr<BenchDisplay::LockedScreen> lock;
    Bench() {
        InstallTriangleRasterizer();
        if (!screen.image) return;
        screen.image->FillRect(Rect(0, 0, 800, 600), Color(0x10, 0x10, 0x18), 0);
        lock = std::make_unique<BenchDisplay::LockedScreen>(screen.image);
        canvas = screen.image;
    }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_EffectUpdate5000(benchmark::State& state) {
    Bench& b = TheBench();
    for (auto _ : state)
        b.big->Update();
    state.counters["particles"] = b.big->CountParticles();
}

void BM_PlainUpdate5000(benchmark::State& state) {
    PlainParticles plain(*TheBench().big);
    for (auto _ : state) {
        plain.Update();
        benchmark::DoNotOptimize(plain.transform.data());
    }
}

void BM_EffectDraw(benchmark::State& state) {
    Bench& b = TheBench();
    if (!b.canvas) {
        state.SkipWithError("no display");
        return;
    }
    PIEffect& e = state.range(0) == 200 ? *b.small : *b.big;
    Graphics g(b.canvas);
    for (auto _ : state)
        e.Draw(&g);
    state.counters["particles"] = e.CountParticles();
}

void BM_PlainDraw(benchmark::State& state) {
    Bench& b = TheBench();
    if (!b.canvas) {
        state.SkipWithError("no display");
        return;
    }
    PlainDraws plain(state.range(0) == 200 ? *b.small : *b.big);
    Graphics g(b.canvas);
    for (auto _ : state)
        plain.Draw(g);
}

BENCHMARK(BM_EffectUpdate5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainUpdate5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectDraw)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainDraw)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Bench& b = TheBench();
    int n = b.big->CountParticles();
    PlainParticles plain(*b.big);
    auto [update, updateFloor] = Medians([&] { b.big->Update(); }, [&] { plain.Update(); });
    std::printf("update of %d particles: %.1f ns per particle, plain loop %.1f ns, ratio %.2f\n", n,
                update / n * 1e9, updateFloor / n * 1e9, update / updateFloor);
    if (!b.canvas) return 1;
    Graphics g(b.canvas);
    for (PIEffect* e : {b.small.get(), b.big.get()}) {
        PlainDraws draws(*e);
        auto [draw, drawFloor] = Medians([&] { e->Draw(&g); }, [&] { draws.Draw(g); });
        std::printf("draw of %d particles: %.3f ms, bare DrawImageTransformSrc calls %.3f ms, ratio %.2f\n",
                    e->CountParticles(), draw * 1e3, drawFloor * 1e3, draw / drawFloor);
    }
    auto [smallUpdate, unused] = Medians([&] { b.small->Update(); }, [] {});
    (void)unused;
    auto [smallDraw, unused2] = Medians([&] { b.small->Draw(&g); }, [] {});
    (void)unused2;
    std::printf("update + draw of %d particles: %.3f ms (goal: well under 0.5 ms)\n",
                b.small->CountParticles(), (smallUpdate + smallDraw) * 1e3);
    return 0;
}
