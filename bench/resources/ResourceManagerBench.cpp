// The resource manager on the fixture pak (every game id, tiny files): loading the "LoadingThread"
// group against decoding the same image and sound files directly (the floor, so the ratio is the
// manager's own overhead), parsing the 807-record manifest against walking it with the XML parser, and
// the start-up groups with their extractions. Each benchmark interleaves ours and the floor in one loop
// and reports medians and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/PakInterface.h"
#include "framework/resources/XMLParser.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "game/resources/ResourceIds.h"
#include "tools/resfixture/ResourceFixture.h"
#include "tools/resfixture/StandaloneResourceHost.h"
#include "tools/resgen/ResourceIdData.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fixture {
    std::filesystem::path dir;
    Sorvan::PakInterface pak;
    std::vector<std::string> imageFiles, soundFiles;
    Fixture() {
        dir = std::filesystem::temp_directory_path() / ("sorvan-bench-resources-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::string data = std::string(SORVAN_SOURCE_ROOT) + "/game/resources/ResourceIds.txt";
        std::string error;
        if (!Sorvan::WriteResourceFixture(data, (dir / "fixture.pak").string(), {}, &error) ||
            !pak.AddPakFile((dir / "fixture.pak").string()))
            std::abort();
        std::filesystem::current_path(dir);
        for (int i = 0; i < Sorvan::RESOURCE_ID_MAX; i++) {
            std::string name = Sorvan::kResourceNames[i];
            std::string path = Sorvan::ResourceFixturePath(name);
            for (const Sorvan::ResourceFetchOrder& order : Sorvan::kResourceFetchOrders) {
                if (std::string(order.group) != "LoadingThread") continue;
                for (int f = 0; f < order.count; f++) {
                    if (order.fetches[f].id != i) continue;
                    if (Sorvan::kResourceKinds[i] == Sorvan::ResourceKind_Image)
                        imageFiles.push_back("images\\600\\" +
                                             path.substr(std::string("images\\1200\\").size()));
                    else if (Sorvan::kResourceKinds[i] == Sorvan::ResourceKind_Sound)
                        soundFiles.push_back(path + ".wav");
                }
            }
        }
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& floor,
            int items) {
    double o = Median(ours), f = Median(floor);
    state.counters["ours_ms"] = o;
    state.counters["floor_ms"] = f;
    state.counters["ratio"] = f > 0 ? o / f : 0;
    if (items > 0) state.counters["us_per_resource"] = o * 1000.0 / items;
}

void BM_LoadingThreadGroup(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    std::vector<double> ours, floor;
    int items = 0;
    for (auto _ : state) {
        {
            Sorvan::StandaloneResourceHost host;
            Sorvan::ResourceManager manager(&host);
            manager.SetArtResolutions(1200, 600);
            manager.ParseResourcesFile("properties\\resources.xml");
            auto start = Clock::now();
            manager.StartLoadResources("LoadingThread");
            items = 0;
            while (manager.LoadNextResource())
                items++;
            ours.push_back(Ms(Clock::now() - start));
        }
        {
            Sorvan::DSoundManager sound(reinterpret_cast<Sorvan::Window*>(0x10), false);
            auto start = Clock::now();
            for (const std::string& file : fixture.imageFiles)
                std::unique_ptr<Sorvan::ImageLib::Image>(Sorvan::ImageLib::GetImage(file, true));
            unsigned id = 0;
            for (const std::string& file : fixture.soundFiles)
                sound.LoadWAVSound(id++, file);
            floor.push_back(Ms(Clock::now() - start));
        }
    }
    Report(state, ours, floor, items);
}

void BM_ParseManifest(benchmark::State& state) {
    TheFixture();
    std::vector<double> ours, floor;
    for (auto _ : state) {
        {
            Sorvan::StandaloneResourceHost host;
            Sorvan::ResourceManager manager(&host);
            auto start = Clock::now();
            manager.ParseResourcesFile("properties\\resources.xml");
            ours.push_back(Ms(Clock::now() - start));
        }
        {
            auto start = Clock::now();
            Sorvan::XMLParser parser;
            parser.OpenFile("properties\\resources.xml");
            Sorvan::XMLElement element;
            while (parser.NextElement(&element)) {
            }
            floor.push_back(Ms(Clock::now() - start));
        }
    }
    Report(state, ours, floor, 0);
}

void BM_StartUpGroups(benchmark::State& state) {
    TheFixture();
    std::vector<double> ours;
    for (auto _ : state) {
        Sorvan::StandaloneResourceHost host;
        Sorvan::ResourceManager manager(&host);
        manager.SetArtResolutions(1200, 600);
        auto start = Clock::now();
        manager.ParseResourcesFile("properties\\resources.xml");
        bool ok = manager.LoadResources("Init") && Sorvan::ExtractResourcesInit(&manager, nullptr) &&
                  manager.LoadResources("Loader") && Sorvan::ExtractResourcesLoader(&manager) &&
                  manager.LoadResources("2DOnly") && Sorvan::ExtractResources2DOnly(&manager);
        ours.push_back(Ms(Clock::now() - start));
        Sorvan::UnbindResourceGlobals();
        if (!ok) state.SkipWithError("a start-up group failed");
    }
    state.counters["wall_ms"] = Median(ours);
    state.counters["goal_ms"] = 300;
}

} // namespace

BENCHMARK(BM_LoadingThreadGroup)
    ->Name("ResourceManager_LoadingThread")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ParseManifest)
    ->Name("ResourceManager_ParseManifest")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_StartUpGroups)
    ->Name("ResourceManager_StartUpGroups")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
