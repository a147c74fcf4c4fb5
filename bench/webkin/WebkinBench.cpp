// The browser bridge against the browser's own screenshot command, driven
// over the same pipe in the same process, at 800x600 with the headless shell:
// frames delivered per second, the time until a change shows, and the cost
// of decoding one frame against libpng alone. Also the browser's memory.
#include "webkin/BrowserLauncher.h"
#include "webkin/ChromiumCore.h"
#include "webkin/ChromiumView.h"
#include "webkin/DevToolsProtocol.h"
#include "webkin/FrameDecoder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace Webkin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 800, kHeight = 600;

const char kAnimatedPage[] = R"(<html><body style="margin:0;background:#203040">
<div id="box" style="position:absolute;top:100px;width:200px;height:200px;background:#e0a020"></div>
<div id="n" style="position:absolute;top:400px;left:20px;font:48px sans-serif;color:white"></div>
<script>
let t = 0;
function step() { t++; document.getElementById('box').style.left = (t * 7 % 600) + 'px';
  document.getElementById('n').textContent = t; requestAnimationFrame(step); }
requestAnimationFrame(step);
</script></body></html>)";

const char kStillPage[] = R"(<html><body style="margin:0;background:#000000"></body></html>)";

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Browser {
    std::unique_ptr<ChromiumCore> core;
    ChromiumView* view = nullptr;
    std::vector<uint32_t> image = std::vector<uint32_t>(size_t(kWidth) * kHeight);

    bool Start(const char* html) {
        std::string binary, tried;
        if (!MakeChromiumLauncher()->Find(binary, tried)) {
            std::printf("no browser installed (tried: %s): nothing measured\n", tried.c_str());
            return false;
        }
        core = std::make_unique<ChromiumCore>(MakeChromiumLauncher(), 1, L"", L"", nullptr);
        view = static_cast<ChromiumView*>(core->createWebView(kWidth, kHeight, false, false, 70));
        view->loadHTML(html, L"");
        RenderOnce(); // starts the frames
        auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until && !RenderIfDirty())
            Pump();
        return view->SessionId().size() > 0;
    }
    ~Browser() {
        if (view) view->destroy();
    }
    void Pump() {
        core->update();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    void RenderOnce() {
        view->render(reinterpret_cast<uint8_t*>(image.data()), kWidth * 4, 4, nullptr, nullptr, nullptr);
    }
    bool RenderIfDirty() {
        core->update();
        if (!view->isDirty()) return false;
        RenderOnce();
        return true;
    }
    // The anchor: one screenshot over the same pipe, decoded.
    bool Screenshot(DecodedFrame& frame) {
        auto answer =
            core->RunningBrowser()->Call("Page.captureScreenshot", {{"format", "png"}}, view->SessionId());
        core->update(); // what arrived meanwhile goes on as usual
        return answer && !answer->failed && DecodeFrame(JsonString(answer->result, "data"), frame);
    }
    std::string ScreenshotBase64() {
        auto answer =
            core->RunningBrowser()->Call("Page.captureScreenshot", {{"format", "png"}}, view->SessionId());
        return answer ? JsonString(answer->result, "data") : std::string();
    }
};

// Proportional set size of a process and all its descendants, in MiB.
double TreePssMiB(int root) {
    std::map<int, int> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            int pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string line;
            std::getline(stat, line);
            size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state;
            int ppid = 0;
            rest >> state >> ppid;
            parents[pid] = ppid;
        }
        closedir(proc);
    }
    double kib = 0;
    for (const auto& [pid, ppid] : parents) {
        int p = pid;
        while (p > 1 && p != root)
            p = parents.count(p) ? parents[p] : 0;
        if (p != root) continue;
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);)
            if (line.rfind("Pss:", 0) == 0) kib += std::atof(line.c_str() + 4);
    }
    return kib / 1024;
}

void Delivery(benchmark::State& state) {
    Browser browser;
    if (!browser.Start(kAnimatedPage)) {
        state.SkipWithError("no browser");
        return;
    }
    std::vector<double> ours, anchor;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            auto start = Clock::now();
            int frames = 0;
            while (Clock::now() - start < std::chrono::seconds(1)) {
                if (browser.RenderIfDirty())
                    ++frames;
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ours.push_back(frames / std::chrono::duration<double>(Clock::now() - start).count());
            start = Clock::now();
            frames = 0;
            DecodedFrame frame;
            while (Clock::now() - start < std::chrono::seconds(1))
                if (browser.Screenshot(frame)) ++frames;
            anchor.push_back(frames / std::chrono::duration<double>(Clock::now() - start).count());
        }
    }
    double o = Median(ours), a = Median(anchor);
    std::printf(
        "delivery 800x600: webkin %.1f frames/s, screenshot loop %.1f frames/s, ratio %.2fx (goal >= 2x)\n",
        o, a, a > 0 ? o / a : 0);
    std::printf("browser memory: %.0f MiB PSS over its process tree\n",
                TreePssMiB(browser.core->BrowserPid()));
    state.counters["webkin_fps"] = o;
    state.counters["anchor_fps"] = a;
}

void Latency(benchmark::State& state) {
    Browser browser;
    if (!browser.Start(kStillPage)) {
        state.SkipWithError("no browser");
        return;
    }
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u};
    const char* css[] = {"#ff0000", "#00ff00"};
    std::vector<double> ours, anchor;
    const size_t probe = size_t(300) * kWidth + 400;
    int turn = 0;
    for (auto _ : state) {
        for (int sample = 0; sample < 30; ++sample) {
            int c = turn++ % 2;
            auto start = Clock::now();
            browser.view->executeJavascript(std::string("document.body.style.background='") + css[c] + "'",
                                            L"");
            while (browser.image[probe] != colours[c] && Clock::now() - start < std::chrono::seconds(5))
                if (!browser.RenderIfDirty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

            c = turn++ % 2;
            start = Clock::now();
            browser.view->executeJavascript(std::string("document.body.style.background='") + css[c] + "'",
                                            L"");
            DecodedFrame frame;
            while (Clock::now() - start < std::chrono::seconds(5))
                if (browser.Screenshot(frame) && frame.pixels.size() > probe &&
                    (frame.pixels[probe] | 0xFF000000u) == colours[c])
                    break;
            anchor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // Keep the view's own image in step with the page.
            while (browser.RenderIfDirty()) {
            }
        }
    }
    double o = Median(ours), a = Median(anchor);
    std::printf("latency change->pixels: webkin %.1f ms, change+screenshot+decode %.1f ms, ratio %.2fx (goal "
                "<= 0.5x)\n",
                o, a, a > 0 ? o / a : 0);
    state.counters["webkin_ms"] = o;
    state.counters["anchor_ms"] = a;
}

// libpng alone on the same file: BGRA rows, nothing else.
bool LibpngDecode(const std::string& bytes, std::vector<uint32_t>& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_BGRA;
    out.resize(size_t(image.width) * image.height);
    bool ok = png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

void Decode(benchmark::State& state) {
    std::string base64;
    {
        Browser browser;
        if (!browser.Start(kAnimatedPage)) {
            state.SkipWithError("no browser");
            return;
        }
        base64 = browser.ScreenshotBase64();
    }
    std::string png;
    Base64Decode(base64, png);
    std::vector<double> ours, anchor;
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        auto start = Clock::now();
        DecodedFrame frame;
        benchmark::DoNotOptimize(DecodeFrame(base64, frame));
        Unpremultiply(frame);
        ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        benchmark::DoNotOptimize(LibpngDecode(png, pixels));
        anchor.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    double o = Median(ours), a = Median(anchor);
    std::printf("decode one 800x600 frame (%zu bytes of PNG): webkin %.2f ms (base64 + PNG + unpremultiply), "
                "libpng alone %.2f ms, ratio %.2fx\n",
                png.size(), o, a, a > 0 ? o / a : 0);
    state.counters["webkin_ms"] = o;
    state.counters["libpng_ms"] = a;
}

} // namespace

BENCHMARK(Delivery)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Latency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
