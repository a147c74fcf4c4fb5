// Loading an image font: parsing its descriptor against reading its cache file, and drawing a line.
#include "framework/core/PathUtils.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/FontFixture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

using namespace Sorvan;

namespace {

// The fixture font in a folder of its own, which becomes the working folder.
struct FontBenchFolder {
    std::string mDir;
    Testing::TestFontHost mHost;
    FontBenchFolder() {
        mDir = (std::filesystem::temp_directory_path() / ("sorvan-font-bench-" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(mDir + "/fonts");
        std::filesystem::create_directories(mDir + "/appdata");
        Testing::MakeFontFixture(mDir + "/fonts");
        if (chdir(mDir.c_str()) != 0) return;
        SetAppDataFolder(mDir + "/appdata");
        SetFontHost(&mHost);
    }
    ~FontBenchFolder() {
        SetFontHost(nullptr);
        std::filesystem::remove_all(mDir);
    }
};

FontBenchFolder& Folder() {
    static FontBenchFolder folder;
    return folder;
}

void BM_FontFromDescriptor(benchmark::State& state) {
    auto& f = Folder();
    std::filesystem::remove_all(f.mDir + "/appdata/cached");
    f.mHost.mWriteFontCache = false;
    for (auto _ : state) {
        ImageFont font("fonts\\font.txt", &f.mHost);
        benchmark::DoNotOptimize(font.mFontData);
    }
    f.mHost.mWriteFontCache = true;
}
BENCHMARK(BM_FontFromDescriptor);

void BM_FontFromCacheFile(benchmark::State& state) {
    auto& f = Folder();
    { ImageFont first("fonts\\font.txt", &f.mHost); }
    f.mHost.mWriteFontCache = false;
    for (auto _ : state) {
        ImageFont font("fonts\\font.txt", &f.mHost);
        if (!font.GetDefine(L"chars").empty()) state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(font.mFontData);
    }
    f.mHost.mWriteFontCache = true;
}
BENCHMARK(BM_FontFromCacheFile);

void BM_DrawLayeredLine(benchmark::State& state) {
    auto& f = Folder();
    ImageFont font("fonts\\font.txt", &f.mHost);
    font.AddTag("glow");
    MemoryImage dest;
    dest.Create(640, 40);
    Graphics g(&dest);
    const std::wstring text = L"AVTo BAT VAT oBoAT AVTo BAT VAT";
    for (auto _ : state)
        font.DrawString(&g, 4, 20, text, Color::White, Rect());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DrawLayeredLine);

} // namespace
