// The animation player against floors of the same work done plainly: one update and draw of a
// generated animation with 200 image objects (whole-pixel, fractional, turned and matrix placements,
// interpolated) against the same 200 Graphics calls with their placements computed beforehand; and
// loading a 2 MB animation file against reading the same file into a Buffer.
#include "framework/anim/AnimHost.h"
#include "framework/anim/QivAnim.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/Buffer.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tools/qan/QanWriter.h"

#include "bench/Medians.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Sorvan;
using BenchMedians::Medians;

namespace {

Matrix3 Affine(float a, float b, float c, float d, float tx, float ty) {
    Matrix3 m;
    m.m[0][0] = a, m.m[0][1] = b, m.m[0][2] = tx;
    m.m[1][0] = c, m.m[1][1] = d, m.m[1][2] = ty;
    return m;
}

// 200 objects of a 16 x 16 image, 50 of each placement, moving steadily over 60 frames at 30 a second.
QanFile TwoHundredObjects() {
    QanFile f;
    f.images.push_back({"sprite.png", -1, -1, Matrix3()});
    f.mainSprite.name = "main";
    f.mainSprite.frameRate = 30;
    f.mainSprite.frames.resize(60);
    for (int i = 0; i < 200; ++i)
        f.mainSprite.frames[0].additions.push_back({i, 0, false, false, 0, std::nullopt, 1.0f});
    for (int k = 0; k < 60; ++k)
        for (int i = 0; i < 200; ++i) {
            float x = static_cast<float>(20 + (i % 50) * 15), y = static_cast<float>(40 + (i / 50) * 130);
            float a = 0.05f * static_cast<float>(k + i);
            Matrix3 m;
            switch (i / 50) {
            case 0:
                m = Affine(1, 0, 0, 1, x, y + 10.0f * k);
                break; // whole pixels at 0.3 frames a step
            case 1:
                m = Affine(1, 0, 0, 1, x + 0.5f * k, y);
                break;
            case 2:
                m = Affine(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), x, y);
                break;
            default:
                m = Affine(1 + 0.01f * k, 0.2f, 0, 0.8f, x, y);
                break;
            }
            f.mainSprite.frames[static_cast<size_t>(k)].moves.push_back(
                {i, m, std::nullopt, std::nullopt, std::nullopt});
        }
    return f;
}

// A file of about 2 MB: 4,200 frames of 50 moving objects.
QanFile TwoMegabytes() {
    QanFile f;
    f.images.push_back({"", -1, -1, Matrix3()});
    f.mainSprite.name = "main";
    f.mainSprite.frames.resize(4200);
    for (int i = 0; i < 50; ++i)
        f.mainSprite.frames[0].additions.push_back({i, 0, false, false, 0, std::nullopt, 1.0f});
    for (int k = 0; k < 4200; ++k)
        for (int i = 0; i < 50; ++i)
            f.mainSprite.frames[static_cast<size_t>(k)].moves.push_back(
                {i, Affine(1, 0, 0, 1, static_cast<float>(i * 3 + k % 7), static_cast<float>(k % 500)),
                 std::nullopt, Color(255, 255, 255, 200), std::nullopt});
    return f;
}

// A canvas that records the image calls it receives, to replay them as plain Graphics calls.
class CaptureImage : public MemoryImage {
public:
    struct Call {
        int kind;
        Image* image;
        float x, y;
        Rect src;
        Color color;
        int mode;
        double angle;
        Matrix3 matrix;
    };
    std::vector<Call> calls;
    CaptureImage() { Create(800, 600); }
    void Blt(Image* i, int x, int y, const Rect& s, const Color& c, int m) override {
        calls.push_back({0, i, static_cast<float>(x), static_cast<float>(y), s, c, m, 0, Matrix3()});
    }
    void BltF(Image* i, float x, float y, const Rect& s, const Rect&, const Color& c, int m) override {
        calls.push_back({1, i, x, y, s, c, m, 0, Matrix3()});
    }
    void BltRotated(Image* i, float x, float y, const Rect* s, const Rect&, const Color& c, int m, double a,
                    float, float) override {
        calls.push_back({2, i, x, y, *s, c, m, a, Matrix3()});
    }
    void BltMatrix(Image* i, float x, float y, const Matrix3& mat, const Rect&, const Color& c, int m,
                   const Rect& s, bool) override {
        calls.push_back({3, i, x, y, s, c, m, 0, mat});
    }
};

void Replay(const std::vector<CaptureImage::Call>& calls, Graphics& g) {
    g.SetColorizeImages(true);
    for (const CaptureImage::Call& c : calls) {
        g.SetColor(c.color);
        g.SetDrawMode(c.mode);
        switch (c.kind) {
        case 0:
            g.DrawImageSrc(c.src, c.image, static_cast<int>(c.x), static_cast<int>(c.y));
            break;
        case 1:
            g.DrawImageSrcF(c.image, c.x, c.y, c.src);
            break;
        case 2:
            g.DrawImageRotatedF(c.x, c.y, c.angle, &c.src, c.image);
            break;
        default:
            g.DrawImageMatrix(c.image, c.matrix, c.src, c.x, c.y);
            break;
        }
    }
    g.SetColorizeImages(false);
}

struct Bench {
    SimpleAnimHost host;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "sorvan-qivanim-bench";
    QivAnim anim;
    MemoryImage canvas;
    std::string bigFile;
    std::vector<CaptureImage::Call> calls;
    Bench() {
        InstallTriangleRasterizer();
        std::filesystem::create_directories(dir);
        ImageLib::Image sprite;
        sprite.Create(16, 16);
        for (int i = 0; i < 256; ++i)
            sprite.mBits[i] = 0xC0000000u | static_cast<uint32_t>(i * 0x010101);
        ImageLib::WritePNGImage((dir / "sprite.png").string(), &sprite);
        WriteQanFile((dir / "objects.qan").string(), TwoHundredObjects());
        bigFile = (dir / "big.qan").string();
        WriteQanFile(bigFile, TwoMegabytes());
        canvas.Create(800, 600);
        std::fill(canvas.GetBits(), canvas.GetBits() + 800 * 600, 0xFF101018u);
        canvas.BitsChanged();
        if (!anim.LoadQan((dir / "objects.qan").string()))
            std::fprintf(stderr, "load: %s\n", anim.mError.c_str());
        anim.PlayFromFrame(0);
        for (int i = 0; i < 7; ++i)
            anim.Update();
        QivAnim big;
        if (!big.LoadQan(bigFile) || big.mDef->mMainSprite->mFrames.size() != 4200)
            std::fprintf(stderr, "the 2 MB file did not load: %s\n", big.mError.c_str());
        CaptureImage capture;
        Graphics g(&capture);
        anim.Draw(&g);
        calls = capture.calls;
    }
    ~Bench() { std::filesystem::remove_all(dir); }
};

Bench& TheBench() {
    static Bench bench;
    return bench;
}

void BM_AnimUpdateDraw200(benchmark::State& state) {
    Bench& b = TheBench();
    Graphics g(&b.canvas);
    for (auto _ : state) {
        b.anim.Update();
        b.anim.Draw(&g);
    }
    state.counters["calls"] = static_cast<double>(b.calls.size());
}

void BM_PlainCalls200(benchmark::State& state) {
    Bench& b = TheBench();
    Graphics g(&b.canvas);
    for (auto _ : state)
        Replay(b.calls, g);
}

void BM_LoadQan2MB(benchmark::State& state) {
    Bench& b = TheBench();
    for (auto _ : state) {
        QivAnim anim;
        benchmark::DoNotOptimize(anim.LoadQan(b.bigFile));
    }
}

void BM_ReadFile2MB(benchmark::State& state) {
    Bench& b = TheBench();
    for (auto _ : state) {
        Buffer buffer;
        benchmark::DoNotOptimize(ReadAnimFile(b.bigFile, &buffer));
    }
}

BENCHMARK(BM_AnimUpdateDraw200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCalls200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadQan2MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile2MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Bench& b = TheBench();
    int kinds[4] = {};
    for (const CaptureImage::Call& c : b.calls)
        ++kinds[c.kind];
    Graphics g(&b.canvas);
    auto [anim, floor] = Medians(
        [&] {
            b.anim.Update();
            b.anim.Draw(&g);
        },
        [&] { Replay(b.calls, g); });
    std::printf(
        "update + draw of %zu objects (%d whole-pixel, %d fractional, %d turned, %d matrix): %.3f ms, "
        "the same Graphics calls %.3f ms, ratio %.2f\n",
        b.calls.size(), kinds[0], kinds[1], kinds[2], kinds[3], anim * 1e3, floor * 1e3, anim / floor);
    auto [load, read] = Medians(
        [&] {
            QivAnim a;
            a.LoadQan(b.bigFile);
        },
        [&] {
            Buffer buffer;
            ReadAnimFile(b.bigFile, &buffer);
        },
        15);
    std::printf("LoadQan of a %.2f MB file: %.2f ms, reading it into a Buffer %.2f ms, ratio %.2f\n",
                static_cast<double>(std::filesystem::file_size(b.bigFile)) / (1 << 20), load * 1e3,
                read * 1e3, load / read);
    return 0;
}
