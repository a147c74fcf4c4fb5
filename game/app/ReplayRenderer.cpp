#include "game/app/ReplayRenderer.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/ModVal.h"
#include "framework/core/Profiler.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/MovieWriter.h"
#include "game/app/Quor3App.h"
#include "game/board/Board.h"

namespace Sorvan {

ReplayRenderer::ReplayRenderer(Board* playing) : board(playing) {
    widgetManager = new WidgetManager(gSorvanAppBase);
    movieWriter = new MovieWriter();
    int width = ScaleForArtRes(GetModValInt(SORVAN_MODVAL_MARKER(4), 1600));
    int height = ScaleForArtRes(GetModValInt(SORVAN_MODVAL_MARKER(5), 1200));
    renderImage = renderTarget.Acquire(0, width, height, "VidRender");
    if (!renderImage) {
        mOwnImage = std::make_unique<DDImage>();
        mOwnImage->Create(width, height);
        renderImage = mOwnImage.get();
    }
    if (board && board->background) {
        if (board->background->mParent) board->background->mParent->RemoveWidget(board->background);
        widgetManager->AddWidget(board->background);
    }
    if (board) {
        if (board->mParent) board->mParent->RemoveWidget(board);
        widgetManager->AddWidget(board);
    }
    widgetManager->mScreenImage = renderImage;
}

ReplayRenderer::~ReplayRenderer() {
    if (!finished) movieWriter->FinishEncoding();
    delete screenshot;
    widgetManager->RemoveAllWidgets(false);
    delete widgetManager;
    renderTarget.Release();
    delete movieWriter;
}

void ReplayRenderer::Update() {
    if (finished) return;
    SorvanAppBase* app = gSorvanAppBase;
    // The owner's progress screen is shown between batches.
    if (app && app->mWidgetManager && app->mWidgetManager->mDirty &&
        app->mDrawCount.load() == lastDrawCount && app->mActive)
        return;

    for (int i = 0; i < 4; ++i) {
        {
            ProfilerScope profile("ReplayRenderer Update");
            WidgetFlagsMod flagsMod;
            if (app && app->mWidgetManager)
                app->mWidgetManager->InitModalFlags(flagsMod);
            else
                widgetManager->InitModalFlags(flagsMod);
            widgetManager->mLastWMUpdateCount = ++widgetManager->mUpdateCnt;
            widgetManager->UpdateAll(flagsMod);
            movieWriter->clock += 1;
            if (gQuor3App) gQuor3App->UpdateVoices();
        }

        if (!board || !board->game->replaying || board->game->desync) {
            finished = true;
            break;
        }
        if (++updateCounter < updatesPerFrame) continue;
        {
            ProfilerScope profile("ReplayRenderer Draw");
            // Every widget is drawn: the target is shared by every frame.
            widgetManager->MarkAllDirty();
            widgetManager->DrawScreen();
        }
        {
            ProfilerScope profile("ReplayRenderer RecordFrame");
            movieWriter->RecordFrame(renderImage);
        }
        ++framesRecorded;
        updateCounter = 0;
        // The score, not the sum of the moves' points statistic: a played-back game keeps no move
        // records (its points come back with no move), so that sum stays 0, no frame would ever beat it
        // and the video would be posted without its picture. The highest score is the picture the
        // renderer is for.
        int score = board->game->score;
        if (score > bestScore && movieWriter->frameImage) {
            movieWriter->WaitForFrames();
            delete screenshot;
            screenshot = CopyImage(movieWriter->frameImage);
            bestScore = score;
        }
    }
    lastDrawCount = app ? app->mDrawCount.load() : 0;
    if (finished) movieWriter->FinishEncoding();
}

} // namespace Sorvan
