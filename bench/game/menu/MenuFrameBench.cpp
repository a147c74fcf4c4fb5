// The title screen as the program draws it on a 2-D display, from the default content set at art 600:
// the backdrop and foreground, the three crystal balls with their effects, the game's logo, the
// player's panel, the quit dialog open over the dimmed menu and one tooltip at full strength on its
// YES button. The frame is drawn by the widget manager into the display's screen image (a display image
// on a 32-bit memory surface) and into a plain 800 x 600 memory image, turn about; goal at most 2 ms.
// No outside library draws this screen, so the memory image is the comparison.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "bench/game/ContentScene.h"
#include "framework/anim/PIEffect.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/CrystalBall.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3DialogButton.h"
#include "game/app/TooltipManager.h"

using namespace Sorvan;
using BenchGame::ContentScene;

namespace {

void BM_MenuFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        ContentScene scene(state, display);
        if (!scene.ready) return;
        Quor3App& app = *scene.app;
        app.mLoaded = true;
        WidgetManager& manager = *app.mWidgetManager;

        // The menu and the tooltips, placed as start-up places them.
        auto* menu = new MainMenu();
        menu->ResizeRect(Rect(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200)));
        menu->Init();
        manager.AddWidget(menu);
        app.mMainMenu = menu;
        auto* tips = new TooltipManager();
        tips->Resize(0, 0, ScaleForArtRes(1600), ScaleForArtRes(1200));
        tips->mZOrder = 10;
        manager.AddWidget(tips);
        app.mTooltipManager = tips;

        // The intro runs out and the view comes round to the main position.
        for (int i = 0;
             i < 3000 && !(menu->mActive && menu->mSlide.GetValue() == 0 && !menu->mSlide.IsActive()); ++i)
            app.UpdateOnce();
        if (!menu->mActive) {
            state.SkipWithError("the menu's intro did not end");
        } else {
            menu->ButtonDepress(MainMenu::kQuitId);
            AppDialog* shown = app.GetDialog(MainMenu::kQuitDialogId);
            auto* dialog = shown ? dynamic_cast<Dialog*>(shown->GetDialogWidget()) : nullptr;
            auto* yes = dialog ? dynamic_cast<Quor3DialogButton*>(dialog->mYesButton) : nullptr;
            if (!yes) {
                state.SkipWithError("the quit dialog has no YES button of the game's kind");
            } else {
                yes->mTooltipTitle = L"QUIT";
                yes->mTooltipText = L"Leave the game.";
                yes->mIsOver = true;
                // The dialog opens, the dim comes in and the tooltip waits out its delay and fades in.
                for (int i = 0; i < 150; ++i)
                    app.UpdateOnce();
                state.counters["tooltips"] = static_cast<double>(tips->mEntries.size());
                int particles = 0;
                for (CrystalBall* ball : {menu->mPlayBall, menu->mOptionsBall, menu->mRecordsBall})
                    for (PIEffect* effect :
                         {ball ? ball->mCrystalEffect : nullptr, ball ? ball->mRaysEffect : nullptr})
                        particles += effect ? effect->CountParticles() : 0;
                state.counters["particles"] = particles;
                BenchDisplay::InterleaveWidgetFrames(state, display, manager);
            }
            app.KillDialog(MainMenu::kQuitDialogId);
        }
        manager.RemoveWidget(tips);
        app.mTooltipManager = nullptr;
        delete tips;
        manager.RemoveWidget(menu);
        app.mMainMenu = nullptr;
        delete menu;
    });
}
INTERLEAVED_BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
