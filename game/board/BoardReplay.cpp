#include "framework/graphics/GraphicsRecorder.h"
#include "framework/sound/SoundManager.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

void Board::StartReplay(const ReplayRecord& record) {
    game->liveState.Clear();
    game->SaveStateForReplay(game->liveState);
    game->liveTipsMask = game->tipsSeenMask;
    game->liveTips = game->tipQueue;
    game->watchedReplay = record;
    if (!rewindSound) rewindSound = NewSoundInstance(SOUND_REWIND);
    if (rewindSound) rewindSound->Play(true, false);
    game->replaying = true;
    game->restoreLiveState = true;
    game->tipReplayStarted = false;
    game->rewinding = true;
    game->recorderLayer =
        gGraphicsRecorder && gGraphicsRecorder->HasOperations() ? gGraphicsRecorder->GetLastLayer() : -1;
    SetButtonsDisabled(true);
}

} // namespace Sorvan
