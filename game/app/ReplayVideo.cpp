#include "game/app/ReplayVideo.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/MovieWriter.h"
#include "game/app/Quor3App.h"
#include "game/app/ReplayRenderer.h"
#include "game/board/ZarnBoard.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"

#include <algorithm>

namespace Sorvan {

namespace {

void ForgetVoices(Quor3App* app) {
    app->mCurrentVoice = nullptr;
    app->mPendingVoice = nullptr;
    app->mCurrentVoiceId = -1;
    app->mPendingVoiceId = -1;
    app->mPendingMayInterrupt = false;
}

} // namespace

ReplayVideo::ReplayVideo() = default;

ReplayVideo::~ReplayVideo() {
    Abandon();
}

bool ReplayVideo::Start(const Buffer& replayBlob, int width, int height) {
    if (!gQuor3App) {
        error = "no game application";
        return false;
    }
    Quor3App* app = gQuor3App;
    mBoard = new ZarnBoard();
    // The board's own 4:3 place in art pixels, whatever the screen's shape.
    mBoard->Resize(ScaleForArtRes(TWEAK_INT(0, 0)), ScaleForArtRes(TWEAK_INT(1, 0)),
                   ScaleForArtRes(TWEAK_INT(2, 1600)), ScaleForArtRes(TWEAK_INT(3, 1200)));
    mBoard->SetupBackground(false);
    mBoard->game->ResetGameState();
    Buffer blob = replayBlob;
    // A damaged replay would render a board that plays nothing and report it finished: it starts nothing.
    if (!mBoard->game->LoadReplayBlob(blob)) {
        error = "the replay is damaged or of an unsupported version";
        Abandon();
        return false;
    }
    mBoard->game->watchingWebReplay = true;
    if (mBoard->game->desync) {
        error = "the replay goes out of step at its start";
        Abandon();
        return false;
    }
    mRenderer = new ReplayRenderer(mBoard);
    mRenderer->totalTicks = mBoard->game->streamEndTick;
    mRenderer->movieWriter->StartEncoding(width, height, ReplayRenderer::kUpdatesPerFrame);
    if (!mRenderer->movieWriter->encoder) {
        error = "the video encoder library is missing";
        Abandon();
        return false;
    }
    mOwnSoundManager = app->mSoundManager;
    // The application's voices belong to its own manager; the replay's voices come from the writer.
    ForgetVoices(app);
    app->mSoundManager = mRenderer->movieWriter;
    mStarted = true;
    return true;
}

bool ReplayVideo::Step() {
    if (!mRenderer || mRenderer->finished) return false;
    mRenderer->Update();
    return !mRenderer->finished;
}

double ReplayVideo::Progress() const {
    if (!mRenderer || !mBoard) return 0;
    if (mRenderer->finished) return 100;
    if (mRenderer->totalTicks <= 0) return 0;
    return std::min(100.0, 100.0 * mBoard->game->tickCount / mRenderer->totalTicks);
}

bool ReplayVideo::Finish(Buffer& video, std::unique_ptr<MemoryImage>& screenshot) {
    video.Clear();
    screenshot.reset();
    if (!mRenderer) {
        if (error.empty()) error = "no video was started";
        return false;
    }
    if (!mRenderer->finished) mRenderer->movieWriter->FinishEncoding();
    mRenderer->finished = true;
    MovieWriter* writer = mRenderer->movieWriter;
    frames = mRenderer->framesRecorded;
    encoderUserSeconds = writer->workerUserSeconds.load();
    desynced = mBoard && mBoard->game->desync;
    bool ok = !writer->encodingFailed && writer->result.GetDataLen() > 0 && frames > 0;
    if (ok) {
        video = writer->result;
        screenshot.reset(mRenderer->screenshot);
        mRenderer->screenshot = nullptr;
    } else if (frames == 0) {
        error = "the replay holds no frame of video";
    } else {
        error = "the video encoder failed";
    }
    Abandon();
    return ok;
}

void ReplayVideo::Abandon() {
    Quor3App* app = gQuor3App;
    // The board goes while the writer lives: it releases the sound instances it holds.
    if (mBoard) {
        if (mBoard->mParent) mBoard->mParent->RemoveWidget(mBoard);
        delete mBoard;
        mBoard = nullptr;
    }
    if (mStarted && app) {
        if (app->mSoundManager == (mRenderer ? mRenderer->movieWriter : nullptr))
            app->mSoundManager = mOwnSoundManager;
        ForgetVoices(app);
    }
    mStarted = false;
    delete mRenderer;
    mRenderer = nullptr;
}

} // namespace Sorvan
