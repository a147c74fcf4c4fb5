#include "framework/anim/PIEffect.h"
#include "framework/core/MersenneTwister.h"
#include "framework/graphics/MemoryImage.h"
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

void Board::StepScreenCurves() {
    CurvedVal* curves[16] = {&gameOverTextAlpha, &gameOverTextScale,  &sunSweep,          &fadeCurve,
                             &exitZoom,          &multiplierTextFade, &multiplierFly,     &multiplierFade,
                             &spotlight,         &gemsPopupPulse,     &gemsPopupAlpha,    &gemsPopupScale,
                             &cascadePopupPulse, &cascadePopupAlpha,  &cascadePopupScale, &timerCurve};
    for (CurvedVal* c : curves)
        c->Step();
}

void Board::StartMultiplierFade() {
    if (multiplierFly.IsLastStep()) multiplierFade.SetDefinition("b+0,1,0.02,1,####         ~~###");
}

bool Board::IsLeaving() const {
    return leaving;
}

void Board::BoostGemsAppear() {
    // Once per board: the clock stands at 150 for as long as a pause lasts, and each tick there would add
    // the effects again, piling them on the gems.
    if (game->activeTicks == TWEAK_INT(310, 150) && !boostAppearShown) {
        boostAppearShown = true;
        for (Piece* gem : game->grid) {
            if (!gem || !gem->IsBoostButton() || !PIEFFECT_BOOST_GEM_APPEAR || !effectsAbove) continue;
            auto* e = new ParticleEffect(PIEFFECT_BOOST_GEM_APPEAR);
            e->pieceId = gem->id;
            e->follow = true;
            effectsAbove->AddEffect(e);
        }
    }
}

void Board::StepSoundQueue() {
    soundQueueDelay = std::max(soundQueueDelay - 1, 0);
    if (soundQueueDelay == 0 && !soundQueue.empty()) {
        PlayBoardSound(soundQueue.front());
        soundQueue.erase(soundQueue.begin());
        soundQueueDelay = 40;
    }
}

bool Board::CanPlaySounds() const {
    return GetBoardHost().CanPlaySounds();
}

void Board::StepScreenAfterTick(bool idle) {
    if (effectsAbove) effectsAbove->alpha = GetBoardAlpha();
    if (effectsBelow) effectsBelow->alpha = GetBoardAlpha();
    if (idle) {
        // The glint rate counts swaps per second of play; the clock is never taken as below a second.
        float seconds = std::max(static_cast<float>(game->activeTicks) / 100, 1.0f);
        float rate = std::max(0.1f, static_cast<float>(game->gameStats[Stat::Moves]) / seconds);
        auto draw = []() { return static_cast<float>(Rand() % 1000000) / 1000000.0f; };
        bool fire = (draw() < TWEAK_FLOAT(320, 0.01f) && firstGlintTick == 0 &&
                     game->tickCount >= TWEAK_INT(321, 50)) ||
                    (draw() < TWEAK_FLOAT(322, 0.003f) * rate && !glintFlag) ||
                    draw() < TWEAK_FLOAT(323, 0.0006f) * rate;
        if (fire) {
            sunSweep.SetDefinitionRef(nullptr, TWEAK_CURVE(324, "b+-200,1500,0.006667,1,#0zN         ~~W7v"));
            glintFlag = true;
            firstGlintTick = game->tickCount;
        }
    } else {
        glintFlag = false;
    }
}

void Board::StartLevelTransition() {
    if (transition) {
        if (transition->mParent) transition->mParent->RemoveWidget(transition);
        delete transition;
        transition = nullptr;
    }
    fadeCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(325, "b+0,1,0.0025,1,~###f~###  >####   >####   `~Qf9"));
    exitZoom.SetDefinitionRef(nullptr,
                              TWEAK_CURVE(326, "b+1,3,0.0025,1,#### @####    /PU7*0~###h|igE   8####H#P##"));
    auto* hyperspace = new Hyperspace(this);
    MemoryImage* flat = background ? background->GetFlatImage() : nullptr;
    if (hyperspace->ball1) hyperspace->ball1->SetFlatImage(flat);
    SetupBackground(false);
    int art = GetArtRes();
    hyperspace->Resize(ScaleForArtRes(TWEAK_INT(327, -160), art), 0,
                       ScaleForArtRes(TWEAK_INT(328, 1920), art), ScaleForArtRes(TWEAK_INT(329, 1200), art));
    if (mParent) {
        mParent->AddWidget(hyperspace);
        mParent->PutInfront(hyperspace, this);
    }
    transition = hyperspace;
    if (background) background->SetVisible(false);
}

void Board::OnLevelRestarting() {
    if (auto* hyperspace = dynamic_cast<Hyperspace*>(transition)) hyperspace->ShowNextBackdrop();
}

void Board::OnLevelTransitionEnded() {
    CloseTransition();
}

void Board::UpdateShownCoinTarget() {
    shownCoinTarget = GetBoardHost().GetCoinBalance();
}

void Board::ShowTimeBar() {
    if (PIEFFECT_LEVELBAR && IMAGE_INGAMEUI_BOTTOM_FRAME_BACK) {
        int w = IMAGE_INGAMEUI_BOTTOM_FRAME_BACK->GetCelWidth();
        int h = IMAGE_INGAMEUI_BOTTOM_FRAME_BACK->GetCelHeight();
        PILayer* layer = PIEFFECT_LEVELBAR->GetLayer(0);
        for (int e = 0; e < 2 && layer; ++e) {
            PIEmitter* emitter = layer->GetEmitter(e);
            if (!emitter || !emitter->def) continue;
            auto& points = const_cast<PIEmitterDef*>(emitter->def)->points;
            if (points.size() >= 2 && !points[0].mKeys.empty() && !points[1].mKeys.empty()) {
                points[0].mKeys[0].x = 0;
                points[0].mKeys[0].y = h / 2;
                points[1].mKeys[0].x = static_cast<double>(w) * game->scoreAnim;
                points[1].mKeys[0].y = h / 2;
                points[0].ResetCache();
                points[1].ResetCache();
            }
        }
    }
    if (game->GetTicksLeft() < 1000 && !timeBarPulse.IsSet()) {
        timeBarPulse.SetDefinitionRef(nullptr, TWEAK_CURVE(291, "b;0,1,0.02,1,####    {~###     &####"));
        timeBarPulse.SetRepeat();
    }
}

void Board::StopTimeWarning() {
    warningCurve.SetFixed(0);
}

void Board::HintFlash(Piece* g) {
    if (PIEFFECT_HINTFLASH && effectsAbove) {
        auto* e = new ParticleEffect(PIEFFECT_HINTFLASH);
        e->pieceId = g->id;
        e->doubleUpdate = true;
        effectsAbove->AddEffect(e);
    }
}

} // namespace Sorvan
