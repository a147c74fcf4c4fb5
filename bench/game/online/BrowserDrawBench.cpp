// The embedded browser widget's dirty-page path at 1306 x 790, as a frame after the page changed runs
// it: the page rendered into the widget's image through webkin's wrapper (over the scripted engine,
// whose render is a copy of its pixels), the alpha pass of an opaque view, the image's change and its
// drawing. The anchor is the least any such path can cost: a memcpy of the same pixels as the widget ends
// up with (the page made opaque) into the same image, its change and the same drawing. Goal: at most 1.5
// times the anchor.
// The second row's anchor also tells the image that the copied pixels are opaque, as the widget does, so
// that neither side scans them before the drawing: the strictest copy of the same work.
#include "bench/Interleave.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/Quor3App.h"
#include "game/online/WebBrowserWidget.h"
#include "tests/support/FakeWebEngine.h"

#include <cstring>
#include <vector>

using namespace Sorvan;

namespace {

constexpr int kWidth = 1306, kHeight = 790;

void DrawDirtyPage(benchmark::State& state, bool anchorKnowsOpaque) {
    Quor3App app;
    Test::FakeWebEngine engine;
    SetWebApiExportForTests(&WK_CreateWebApi);
    {
        WebBrowserWidget widget;
        widget.transparent = false; // an opaque view: the alpha pass runs
        widget.Resize(0, 0, kWidth, kHeight);
        if (engine.views.empty()) {
            state.SkipWithError("no web view");
            return;
        }
        // A page with varied pixels and alpha, so neither side can take a solid-colour shortcut.
        std::vector<uint32_t>& page = engine.views.back()->pixels;
        page.resize(static_cast<size_t>(kWidth) * kHeight);
        for (size_t i = 0; i < page.size(); ++i)
            page[i] = static_cast<uint32_t>(i * 2654435761u) | 0x80000000u;

        MemoryImage screen;
        screen.Create(kWidth, kHeight);
        Graphics g(&screen);
        widget.renderDirty = true;
        widget.Draw(&g); // makes the render image
        MemoryImage* image = widget.renderImage;
        std::vector<uint32_t> opaquePage(page);
        for (uint32_t& pixel : opaquePage)
            pixel |= 0xFF000000u;

        BenchInterleave::Interleave(
            state, {{"widget_draw", [&] { widget.Draw(&g); }, [&] { widget.renderDirty = true; }},
                    {"memcpy_draw", [&] {
                         std::memcpy(image->GetBits(), opaquePage.data(), opaquePage.size() * 4);
                         if (anchorKnowsOpaque)
                             image->BitsChangedAllOpaque();
                         else
                             image->BitsChanged();
                         g.DrawImage(image, 0, 0);
                     }}});
    }
    SetWebApiExportForTests(nullptr);
}

void DirtyPage(benchmark::State& state) {
    DrawDirtyPage(state, false);
}
void DirtyPageVsCopyKnownOpaque(benchmark::State& state) {
    DrawDirtyPage(state, true);
}

} // namespace

INTERLEAVED_BENCHMARK(DirtyPage)->MinTime(1.0)->Unit(benchmark::kMillisecond);
INTERLEAVED_BENCHMARK(DirtyPageVsCopyKnownOpaque)->MinTime(1.0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
