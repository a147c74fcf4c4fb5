// The whole art-600 content set on two workers, stage by stage, against the floor any generator pays for
// the same output: libpng encoding the same pixels and PakWriter packing the same bytes. Ours and the floor
// run interleaved in one loop; medians of three runs and their ratio are reported.
#include <benchmark/benchmark.h>

#include "content/ContentArt.h"
#include "content/ContentGenerator.h"
#include "content/ContentRecipes.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tools/pak/PakWriter.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Sorvan::Content;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_ContentSet600(benchmark::State& state) {
    std::string scratch =
        (std::filesystem::temp_directory_path() / ("sorvan-bench-content-" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(scratch);
    ContentOptions options;
    options.dataFile = std::string(SORVAN_SOURCE_ROOT) + "/game/resources/ResourceIds.txt";
    options.scratchFolder = scratch;
    options.workers = 2;
    options.printTimes = false;
    std::vector<double> ours, floor;
    std::map<std::string, std::vector<double>> stages;
    size_t pakBytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::vector<ContentFile> files;
        std::vector<StageTime> times;
        std::string error;
        if (!GenerateContentFiles(options, &files, &times, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::string pak = PackContent(files);
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        pakBytes = pak.size();
        for (const StageTime& t : times)
            stages[t.stage].push_back(t.seconds);

        // The floor: the same images' pixels through libpng, the same files through the pak writer.
        std::vector<std::unique_ptr<Sorvan::ImageLib::Image>> pixels;
        for (const ContentFile& f : files) {
            if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".png") != 0) continue;
            std::string disk = scratch + "/floor.png";
            FILE* out = std::fopen(disk.c_str(), "wb");
            std::fwrite(f.data.data(), 1, f.data.size(), out);
            std::fclose(out);
            pixels.emplace_back(Sorvan::ImageLib::GetImage(disk, false));
        }
        auto floorStart = Clock::now();
        std::string png;
        for (const auto& image : pixels)
            if (image) Sorvan::ImageLib::EncodePNGImage(image.get(), &png);
        Sorvan::PakWriter writer;
        for (const ContentFile& f : files)
            writer.Add(f.path, f.data);
        benchmark::DoNotOptimize(writer.Build());
        floor.push_back(std::chrono::duration<double>(Clock::now() - floorStart).count());
    }
    std::filesystem::remove_all(scratch);
    state.counters["ours_s"] = Median(ours);
    state.counters["floor_s"] = Median(floor);
    state.counters["ratio"] = Median(floor) > 0 ? Median(ours) / Median(floor) : 0;
    state.counters["pak_MB"] = double(pakBytes) / 1e6;
    for (const auto& [stage, seconds] : stages)
        state.counters[stage + "_s"] = Median(seconds);
}
BENCHMARK(BM_ContentSet600)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
