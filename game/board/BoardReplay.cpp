#include "framework/graphics/GraphicsRecorder.h"
#include "framework/sound/SoundManager.h"
#include "game/board/Board.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

void Board::StartReplay(const ReplayRecord& record) {
    liveState.Clear();
    SaveStateForReplay(liveState);
    liveTipsMask = tipsSeenMask;
    liveTips = tipQueue;
    watchedReplay = record;
    if (!rewindSound) rewindSound = NewSoundInstance(SOUND_REWIND);
    if (rewindSound) rewindSound->Play(true, false);
    replaying = true;
    restoreLiveState = true;
    tipReplayStarted = false;
    rewinding = true;
    recorderLayer =
        gGraphicsRecorder && gGraphicsRecorder->HasOperations() ? gGraphicsRecorder->GetLastLayer() : -1;
    SetButtonsDisabled(true);
}

} // namespace Sorvan
