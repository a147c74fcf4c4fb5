#include "framework/anim/PIEffect.h"
#include "framework/core/MersenneTwister.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/player/Profile.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/Hyperspace.h"
#include "game/board/HyperspaceBall.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

void Board::StepBoardCurves() {
    CurvedVal* curves[20] = {&gameOverTextAlpha, &gameOverTextScale,  &sunSweep,        &fadeCurve,
                             &exitZoom,          &multiplierTextFade, &multiplierFly,   &multiplierFade,
                             &zurazodGlow,       &chainTextCurve,     &chainScaleCurve, &spotlight,
                             &gemsPopupPulse,    &gemsPopupAlpha,     &gemsPopupScale,  &cascadePopupPulse,
                             &cascadePopupAlpha, &cascadePopupScale,  &boostCurve,      &timerCurve};
    for (CurvedVal* c : curves)
        c->Step();
}

void Board::StartMultiplierFade() {
    if (multiplierFly.IsLastStep()) multiplierFade.SetDefinition("b+0,1,0.02,1,####         ~~###");
}

void Board::PlayRemovalSounds() {
    if (explosionCount > 0) {
        PlayBoardSound(SOUND_PREBLAST);
        int average = explosionSum / explosionCount;
        PlayBoardSound(SOUND_GEM_SHATTERS,
                       static_cast<int>(static_cast<float>(average - 1036) / 1024 * 2 * 800));
        PlayBoardSound(SOUND_BOMB_EXPLODE);
    } else if (plainRemoval) {
        PlayBoardSound(SOUND_SMALL_EXPLODE);
    }
}

void Board::UpdateTick() {
    if (streamPlayback) return;
    StepBoardCurves();
    if (leaving) return;
    StartMultiplierFade();
    if (boostCurve.PassedPosition(TWEAK_DOUBLE(309, 0.5))) ResolveMysteryGems();
    // The boost gems' appearance effect starts once, at the tick the clock first reaches the mark.
    if (activeTicks == TWEAK_INT(310, 150) && !boostAppearShown) {
        boostAppearShown = true;
        for (Piece* gem : grid) {
            if (!gem || !gem->IsBoostButton() || !PIEFFECT_BOOST_GEM_APPEAR || !effectsAbove) continue;
            auto* e = new ParticleEffect(PIEFFECT_BOOST_GEM_APPEAR);
            e->pieceId = gem->id;
            e->follow = true;
            effectsAbove->AddEffect(e);
        }
    }
    if (!IsPaused()) {
        ++activeTicks;
        if (activeTicks % 100 == 0) AddStat(Stat::SecondsPlayed, 1, -1, true);
    }
    ToggleWaitingSwaps();
    FindMatches(false, nullptr, nullptr);
    ToggleWaitingSwaps();
    if (zaps.empty()) FillBoard(true);
    RetireMoves();
    UpdateSwaps();
    UpdateFalling();

    soundQueueDelay = std::max(soundQueueDelay - 1, 0);
    if (soundQueueDelay == 0 && !soundQueue.empty()) {
        PlayBoardSound(soundQueue.front());
        soundQueue.erase(soundQueue.begin());
        soundQueueDelay = 40;
    }
    if (!CanAcceptMove())
        if (Piece* selected = FindSelectedPiece()) {
            selected->selected = false;
            selected->selectCurve.SetFixed(0);
        }
    for (float& speed : columnSpeed)
        speed = std::min(speed + TWEAK_FLOAT(311, 0.275f), 0.0f);
    for (Piece* gem : grid)
        if (gem && gem->freshTicks > 0) --gem->freshTicks;

    explosionSum = explosionCount = 0;
    plainRemoval = multiplierRareruPlayed = false;
    // Expiry and removal re-read each cell: a rule may remove gems in other cells.
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = grid[cell];
        if (!gem || gem->destroyCountdown <= 0) continue;
        if (--gem->destroyCountdown == 0) ExpireCountdown(cell);
    }
    if (GetBoardHost().CanPlaySounds()) PlayRemovalSounds();
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = grid[cell];
        if (!gem || gem->scaleCurve.Step()) continue;
        double v = gem->scaleCurve.GetValue();
        if (v > 1)
            gem->scaleCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(314, "b+0,1.2,0.05,1,~###         ~#Blc"));
        else if (v == 1)
            gem->scaleCurve.SetFixed(1.0);
        else if (v == 0 && !gem->moveCurve.IsActive())
            RemovePiece(gem);
    }
    SpinGems(TWEAK_FLOAT(315, 0.02f));
    for (Piece* gem : grid) {
        if (!gem) continue;
        float v = static_cast<float>(gem->moveCurve.GetValue());
        if (v != 0) {
            gem->x = v * static_cast<float>(kBoardLeft + kCellSize * gem->destCol) +
                     (1 - v) * static_cast<float>(kBoardLeft + kCellSize * gem->col);
            gem->y = v * static_cast<float>(kBoardTop + kCellSize * gem->destRow) +
                     (1 - v) * static_cast<float>(kBoardTop + kCellSize * gem->row);
        } else {
            gem->x += gem->driftX;
            gem->y += gem->driftY;
        }
    }
    if (zaps.empty()) FillBoard(true);
    bool idle = IsBoardQuiet();
    if (idle) {
        ShowPendingTip();
        if (gameOverTicks == 0 && !FindMove(nullptr, false, nullptr)) GameOver(true);
    }
    UpdateLightning();
    if (IsSettled()) ++idleTicks;
    UpdateSpeedBonus();
    UpdatePopups();
    UpdateMoveLevel();
    UpdateTimeBar();
    idle = IsBoardQuiet();
    if (idle && pauseFade == 0 && ++idleHintTicks == 100 * GetAutoHintSeconds()) ShowHint(false);
    if (gameOverTicks > 0 && tipQueue.empty() && ++gameOverTicks == TWEAK_INT(319, 400))
        OnGameOverWaitEnded();
    if (effectsAbove) effectsAbove->alpha = GetBoardAlpha();
    if (effectsBelow) effectsBelow->alpha = GetBoardAlpha();
    if (idle) {
        // The glint rate counts swaps per second of play; the clock is never taken as below a second.
        float seconds = std::max(static_cast<float>(activeTicks) / 100, 1.0f);
        float rate = std::max(0.1f, static_cast<float>(gameStats[Stat::Moves]) / seconds);
        auto draw = []() { return static_cast<float>(Rand() % 1000000) / 1000000.0f; };
        bool fire =
            (draw() < TWEAK_FLOAT(320, 0.01f) && firstGlintTick == 0 && tickCount >= TWEAK_INT(321, 50)) ||
            (draw() < TWEAK_FLOAT(322, 0.003f) * rate && !glintFlag) ||
            draw() < TWEAK_FLOAT(323, 0.0006f) * rate;
        if (fire) {
            sunSweep.SetDefinitionRef(nullptr, TWEAK_CURVE(324, "b+-200,1500,0.006667,1,#0zN         ~~W7v"));
            glintFlag = true;
            firstGlintTick = tickCount;
        }
    } else {
        glintFlag = false;
    }
    if (levelCompletePending && idle) {
        if (transition) {
            if (transition->mParent) transition->mParent->RemoveWidget(transition);
            delete transition;
            transition = nullptr;
        }
        fadeCurve.SetDefinitionRef(nullptr,
                                   TWEAK_CURVE(325, "b+0,1,0.0025,1,~###f~###  >####   >####   `~Qf9"));
        exitZoom.SetDefinitionRef(
            nullptr, TWEAK_CURVE(326, "b+1,3,0.0025,1,#### @####    /PU7*0~###h|igE   8####H#P##"));
        auto* hyperspace = new Hyperspace(this);
        MemoryImage* flat = background ? background->GetFlatImage() : nullptr;
        if (hyperspace->ball1) hyperspace->ball1->SetFlatImage(flat);
        SetupBackground(false);
        int art = GetArtRes();
        hyperspace->Resize(ScaleForArtRes(TWEAK_INT(327, -160), art), 0,
                           ScaleForArtRes(TWEAK_INT(328, 1920), art),
                           ScaleForArtRes(TWEAK_INT(329, 1200), art));
        if (mParent) {
            mParent->AddWidget(hyperspace);
            mParent->PutInfront(hyperspace, this);
        }
        transition = hyperspace;
        if (background) background->SetVisible(false);
        levelCompletePending = false;
    }
    if (buttonLockTicks > 0) {
        --buttonLockTicks;
    }
    if (zaps.empty() && zurazod > 0) {
        zurazod = std::max(zurazod - TWEAK_FLOAT(330, 0.00125f), 0.0f);
        if (zurazod == 0) {
            speedBar = 0;
            RecordSpeedState();
        }
    }
    if (coinsInFlight == 0 && gameOverTicks == 0 && !replaying)
        shownCoinTarget = GetBoardHost().GetCoinBalance();
    int bits = (CanUpdateBoard() ? 1 : 0) | (IsPaused() ? 0 : 2);
    if (bits != stateBits) {
        if (RecordCommand(BoardCommand::StateBits)) commandStream.WriteByte(static_cast<uint8_t>(bits));
        stateBits = bits;
    }
    if (pendingCount > 0) --pendingCount;
}

} // namespace Sorvan
