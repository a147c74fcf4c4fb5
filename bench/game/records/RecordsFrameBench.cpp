// The players' records screens as the program draws them, from the default content set at art 600:
// 1. the records screen's personal view (rank bar, the local top ten, the badge showcase, the best
//    score) in the widget manager;
// 2. the post-game screen over a finished bot game (the board slid out, the boost shop, the three
//    buttons risen).
// Each frame is drawn by the widget manager into the display's screen image (a display image on a
// 32-bit memory surface) and into a plain 800 x 600 memory image, turn about; goal at most 2 ms a frame.
// No outside library draws these screens, so the memory image is the comparison.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/HighScores.h"
#include "game/app/PostGameWidget.h"
#include "game/app/Profile.h"
#include "game/app/Quor3App.h"
#include "game/app/RecordsScreen.h"
#include "game/resources/ResourceIds.h"
#include "tools/board-bot/BotGame.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace Sorvan;

namespace {

// The game application at art 600 on the headless display, its resources loaded from the generated
// archive as the program's start-up and loading thread load them, with a player of some standing and
// a full top ten in a scratch data folder.
struct ContentScene {
    explicit ContentScene(benchmark::State& state, DDInterface& display) {
        char folder[] = "/tmp/bench-records-XXXXXX";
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
    PakInterface pak;
    std::unique_ptr<Quor3App> app;
    bool ready = false;
};

void BM_RecordsFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        ContentScene scene(state, display);
        if (!scene.ready) return;
        auto* records = new RecordsScreen();
        records->Resize(0, 0, 800, 600);
        scene.app->mWidgetManager->AddWidget(records);
        records->SetVisible(true);
        for (int i = 0; i < 200; ++i)
            scene.app->UpdateOnce();
        BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app->mWidgetManager);
        state.counters["top_ten_rows"] = HighScores::kSize;
        scene.app->mWidgetManager->RemoveWidget(records);
        delete records;
    });
}
INTERLEAVED_BENCHMARK(BM_RecordsFrame)->Unit(benchmark::kMicrosecond);

void BM_PostGameFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        ContentScene scene(state, display);
        if (!scene.ready) return;
        Quor3App& app = *scene.app;
        ZarnBotBoard* board = PlayToTheResultScreen(app, 800, 600);
        if (!dynamic_cast<PostGameWidget*>(board->resultWidget)) {
            state.SkipWithError("the game did not reach its post-game screen");
        } else {
            // The shop slid in and the buttons risen.
            for (int i = 0; i < 150; ++i)
                app.UpdateOnce();
            BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app->mWidgetManager);
        }
        app.mWidgetManager->RemoveWidget(board);
        app.mBoard = nullptr;
        delete board;
    });
}
INTERLEAVED_BENCHMARK(BM_PostGameFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
