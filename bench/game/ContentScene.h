#pragma once
// The game application at art 600 on the headless display, loaded from the generated content archive
// (CONTENT_PAK_PATH, defined by each benchmark's build) as the program's start-up and loading thread
// load it: the scene the game's screen benchmarks draw.
#include "bench/display/HeadlessDisplay.h"
#include "framework/core/PathUtils.h"
#include "framework/resources/PakInterface.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "game/app/Quor3App.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace BenchGame {

using namespace Sorvan;

// With a player of some standing, her coins and a full top ten, in a scratch data folder.
struct ContentScene {
    explicit ContentScene(benchmark::State& state, Sorvan::DDInterface& display) {
        char folder[] = "/tmp/bench-game-XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("no scratch folder");
            return;
        }
        scratch = folder;
        SetAppDataFolder(scratch + "/");
        app = std::make_unique<Quor3App>();
        app->mArtRes = 600;
        app->mWidth = 800;
        app->mHeight = 600;
        app->mDDInterface = &display;
        // Silent, but it gives the sound ids their numbers, as the program's start-up does.
        app->mSoundManager = new DSoundManager(reinterpret_cast<Window*>(0x10), false);
        if (!pak.AddPakFile(CONTENT_PAK_PATH)) {
            state.SkipWithError("no content archive at " CONTENT_PAK_PATH);
            return;
        }
        ResourceManager* manager = app->mResourceManager;
        manager->SetArtResolutions(1200, 600);
        if (!manager->ParseResourcesFile("properties\\resources.xml") || !manager->LoadResources("Init") ||
            !ExtractResourcesInit(manager, &display) || !manager->LoadResources("Loader") ||
            !ExtractResourcesLoader(manager) || !manager->LoadResources("2DOnly") ||
            !ExtractResources2DOnly(manager) || !manager->LoadResources("LoadingThread") ||
            !ExtractResourcesLoadingThread(manager)) {
            state.SkipWithError(manager->GetErrorText().c_str());
            return;
        }
        app->ReadPropertyFiles();

        auto* profile = new Profile();
        profile->currentUser = L"Ann";
        profile->userNames = {L"Ann"};
        profile->offlineLifetimePoints = 3400000;
        profile->offlineRank = GetRankFromXP(profile->offlineLifetimePoints);
        for (int i = 0; i < Profile::kBadgeCount; ++i)
            profile->badgeLevels[i] = i % 5;
        profile->stats[Stat::Coins] = 9000;
        app->mProfile = profile;
        auto* scores = new HighScores();
        for (int i = 0; i < HighScores::kSize; ++i) {
            scores->names[i] = i % 3 ? L"Ann" : L"Bob";
            scores->scores[i] = 250000 - 20000 * i;
            scores->times[i] = 1790000000 + 86400 * i;
        }
        app->mHighScores = scores;
        ready = true;
    }
    ~ContentScene() {
        // The display belongs to the caller.
        if (app) app->mDDInterface = nullptr;
        app.reset();
        UnbindResourceGlobals();
        SetAppDataFolder("");
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
    }

    std::string scratch;
    Sorvan::PakInterface pak;
    std::unique_ptr<Sorvan::Quor3App> app;
    bool ready = false;
};

} // namespace BenchGame
