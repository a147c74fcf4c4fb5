#include "framework/anim/PIEffect.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

void Board::Update() {
    game->Advance();
}

void Board::StepRestartSweep() {
    if (!restartSweep.Step()) restartPicture = nullptr;
    for (int i = 0, n = TWEAK_INT(367, 8); i < n && effectsAbove; ++i) {
        float r1 = static_cast<float>(Rand() % 1000000 - 500000) / 500000.0f;
        float r2 = static_cast<float>(Rand() % 1000000 - 500000) / 500000.0f;
        auto* streak = new Effect(FX_IMAGE);
        streak->image = IMAGE_VERTICAL_STREAK;
        streak->scale = TWEAK_FLOAT(370, 1.0f) + TWEAK_FLOAT(371, 0.2f) * r1;
        streak->dx = TWEAK_FLOAT(372, 0.0f);
        streak->dy = TWEAK_FLOAT(373, 6.0f);
        streak->x = r2 * 1920 - 160;
        streak->y = static_cast<float>(restartSweep.GetValue()) * 1200;
        streak->alpha = 1.0f;
        streak->dalpha = TWEAK_FLOAT(374, -0.03f);
        streak->gravity = 0;
        streak->doubleUpdate = true;
        effectsAbove->AddEffect(streak);
    }
}

void Board::OnTicksRun() {
    float alpha = GetBoardAlpha();
    if (effectsAbove) effectsAbove->alpha = alpha;
    if (effectsBelow) effectsBelow->alpha = alpha;
}

TickInputs Board::GatherTickInputs() {
    TickInputs in;
    in.hasFocus = GetBoardHost().HasFocus();
    in.optionsOpen = HasDialog(kOptionsDialog);
    in.resetOpen = HasDialog(kResetDialog);
    in.helpOpen = HasDialog(kHelpDialog);
    in.threeD = GetBoardHost().Is3DInUse();
    in.inputPaused = game->inputPaused;
    in.boardAtFullSize = exitZoom.GetValue() == 1;
    in.restartSweep = restartPicture != nullptr;
    in.artResolution = GetArtRes();
    return in;
}

void Board::OnTickBegins() {
    if (effectsBelow) effectsBelow->Update();
    UpdateTooltips();
    UpdateFlameLoop(TWEAK_FLOAT(359, 2.5f));
}

void Board::StepBoardSlide() {
    boardSlide.Step();
}

void Board::OnStartCountdown(int left) {
    if (left == TWEAK_INT(365, 150) && showHelpAtStart)
        if (Dialog* help = GetBoardHost().CreateFirstHelpDialog()) GetBoardHost().OpenDialog(help);
}

void Board::OnDragStep() {
    if (dragging && mWidgetManager) MouseDrag(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
}

void Board::StepCoinGlow() {
    if (coinGlowRising)
        coinGlow = std::min(coinGlow + 0.028, 4.0);
    else if (!(game->timeUp && game->multiplier == 0))
        coinGlow = std::max(coinGlow - 0.028, 0.0);
    coinSlotCurve.SetPosition(std::min(coinGlow, 1.0));
}

void Board::OnClockAboutToStep() {
    UpdateCounters();
    Widget::Update();
}

void Board::OnTickEnded() {
    if (game->watchingWebReplay && HasDialog(kTipDialog)) {
        GetBoardHost().KillDialog(kTipDialog);
        if (!game->tipQueue.empty()) game->tipQueue.erase(game->tipQueue.begin());
        spotlight.SetFixed(0);
    }
}

void Board::UpdateFlameLoop(float fullAbove) {
    if (!flameLoopSound) {
        if ((flameLoopSound = NewSoundInstance(SOUND_FLAMELOOP))) {
            flameLoopVolume = 0;
            flameLoopSound->SetVolume(0);
            flameLoopSound->Play(true, false);
        }
    } else {
        flameLoopVolume = GetBoardAlpha() * std::max(0.0f, 1 - fullAbove * (1 - game->speedBar)) *
                          static_cast<float>(fadeCurve.GetValue());
        flameLoopSound->SetVolume(flameLoopVolume);
    }
}

SoundInstance* Board::NewSoundInstance(int soundId) {
    return GetBoardHost().GetSoundInstance(soundId);
}

void Board::ReleaseSoundInstance(SoundInstance*& instance) {
    if (instance) GetBoardHost().ReleaseSoundInstance(instance);
    instance = nullptr;
}

void Board::UpdateBoardParticles() {
    if (PIEFFECT_LEVELBAR) PIEFFECT_LEVELBAR->Update();
    if (game->speedBar > 0 && speedEffects[0]) speedEffects[0]->Update();
    if (game->rewinding) return;
    for (int i = 1; i <= 2; ++i) {
        if (!speedEffects[i]) continue;
        speedEffects[i]->Update();
        if (!speedEffects[i]->IsActive()) {
            delete speedEffects[i];
            speedEffects[i] = nullptr;
        }
    }
}

void Board::TipReplayStep() {
    recorderPlayRequested = false;
    recorderRecordRequested = false;
    GraphicsRecorder* recorder = gGraphicsRecorder;
    int appCount = GetAppUpdateCount();
    if (game->rewinding) {
        effectRandom.Seed(static_cast<uint32_t>(appCount / TWEAK_INT(293, 3)));
        int oldest = recorder && recorder->HasOperations() ? recorder->GetFirstLayer() : game->recorderLayer;
        int span = game->recorderLayer - oldest;
        int quick = span / TWEAK_INT(295, 100) + TWEAK_INT(294, 2);
        int slow = span / TWEAK_INT(296, 20);
        int step = quick < slow ? quick : slow;
        game->recorderLayer -= step;
        if (step < 1) --game->recorderLayer;
        if (recorder && recorder->HasOperations() && recorder->GetLastLayer() >= 0 && span > 0) {
            recorderPlayRequested = true;
            return;
        }
        ReleaseSoundInstance(rewindSound);
        game->rewinding = false;
        game->recorderLayer = game->tickCount;
        if (recorder) recorder->DiscardAll();
        return;
    }
    if (game->replaying) effectRandom.Seed(static_cast<uint32_t>(appCount / TWEAK_INT(297, 7)));
    bool quiet = game->IsBoardQuiet();
    if (recorder && !quiet && !tipReplayPending) {
        int newest = recorder->HasOperations() ? recorder->GetLastLayer() : -1;
        if (game->moveRecords.empty() || (newest >= 0 && game->tickCount - newest < 500)) {
            int age = newest < 0 ? 1 << 30 : game->tickCount - newest;
            if (age > (game->swapAnims.empty() ? 7 : 3)) recorderRecordRequested = true;
            int horizon = game->tickCount - 500;
            if (!game->moveRecords.empty()) horizon = std::min(horizon, game->moveRecords.front().tick);
            recorder->DiscardUpToLayer(horizon);
        }
    }
    if (game->replaying && quiet && !game->HasDueSwap()) {
        if (game->restoreLiveState && !game->watchingWebReplay) {
            // The move has been shown again: back to the live game where it stood.
            if (game->tipReplayStarted) {
                game->EndTipReplay();
                return;
            }
            whiteFlash.Step();
            double flash = whiteFlash.GetValue();
            if (flash == 1) {
                game->StartFromReplay(game->watchedReplay);
                game->tipReplayStarted = true;
                whiteFlash.SetDefinitionRef(nullptr, TWEAK_CURVE(298, "b;0,1,0.01,1,~###         ~####"));
                return;
            }
            if (flash == 0 && (whiteFlash.mPosition == whiteFlash.mRangeStart ||
                               whiteFlash.mPosition == whiteFlash.mRangeEnd)) {
                whiteFlash.SetDefinitionRef(nullptr,
                                            TWEAK_CURVE(299, "b;0,1,0.01,1,####      C####   ^~###"));
            }
            return;
        }
        if (game->watchingWebReplay) return;
        game->replaying = false;
        SetButtonsDisabled(false);
    }
}

} // namespace Sorvan
