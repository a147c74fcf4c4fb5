#include "framework/anim/PIEffect.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <array>
#include <utility>

namespace Sorvan {

namespace {

constexpr float kPi = 3.14159265f;

// A copy of the loaded effect that follows the gem; null when the effect is not loaded.
ParticleEffect* FollowingEffect(PIEffect* loaded, const Piece* gem) {
    if (!loaded) return nullptr;
    auto* e = new ParticleEffect(loaded);
    e->pieceId = gem->id;
    e->follow = true;
    return e;
}

// Of layers 1 to 7 only the one of the gem's colour stays visible.
void ShowColourLayerOnly(ParticleEffect* e, int colour) {
    if (!e->effect) return;
    for (int i = 1; i <= 7; ++i)
        if (PILayer* layer = e->effect->GetLayer(i)) layer->SetVisible(i == colour + 1);
}

void HideEmitter(ParticleEffect* e, int colour, const char* name) {
    PILayer* layer = e->effect ? e->effect->GetLayer(colour + 1) : nullptr;
    if (PIEmitter* emitter = layer ? layer->FindEmitter(name) : nullptr) emitter->visible = false;
}

} // namespace

void Board::DivurAdazCreationEffect(Piece* gem) {
    if (!QIVANIM_DIVURADAZCREATION) return;
    const char* labels[2] = {"Creation_Below Gem_Horizontal", "Creation_Above Gem"};
    EffectsManager* managers[2] = {effectsBelow, effectsAbove};
    for (int i = 0; i < 2; ++i) {
        auto* e = new QivAnimEffect(QIVANIM_DIVURADAZCREATION);
        e->x = gem->x + 64;
        e->y = gem->y + 64;
        e->scale = 2.0f;
        e->PlayLabel(labels[i]);
        e->Update();
        managers[i]->AddEffect(e);
    }
}

void Board::StartSmear(Piece* g, const Piece* toward) {
    if (!QIVANIM_DIVURADAZCREATION || !effectsAbove) return;
    auto* smear = new QivAnimEffect(QIVANIM_DIVURADAZCREATION);
    smear->pieceId = g->id;
    smear->x = g->x + 64;
    smear->y = g->y + 64;
    smear->layer = 1;
    bool horizontal = g->col != toward->col;
    smear->PlayLabel(horizontal ? "smear horizontal" : "smear vertical");
    if (horizontal ? toward->col < g->col : toward->row < g->row) smear->angle = kPi;
    effectsAbove->AddEffect(smear);
}

void Board::RemovePieceEffects(int gemId) {
    if (effectsAbove) effectsAbove->RemovePieceEffects(gemId);
}

void Board::VaroRadeEffect(Piece* gem) {
    ParticleEffect* below = FollowingEffect(PIEFFECT_VARORADE, gem);
    if (!below) return;
    ShowColourLayerOnly(below, gem->colour);
    if (below->effect)
        if (PILayer* top = below->effect->FindLayer("Top")) top->SetVisible(false);
    HideEmitter(below, gem->colour, "Stars");
    effectsBelow->AddEffect(below);
    ParticleEffect* above = FollowingEffect(PIEFFECT_VARORADE, gem);
    ShowColourLayerOnly(above, gem->colour);
    HideEmitter(above, gem->colour, "Glow");
    effectsAbove->AddEffect(above);
}

void Board::MultiplierGemEffect(Piece* gem) {
    gem->streakCurve.SetDefinition("b390,-90,0.005,1,~         ~#");
    gem->streakCurve.SetRepeat();
    if (ParticleEffect* e = FollowingEffect(PIEFFECT_MULTIPLIER, gem)) {
        ShowColourLayerOnly(e, gem->colour);
        effectsAbove->AddEffect(e);
    }
}

void Board::VevozizizaEffect(Piece* gem) {
    if (ParticleEffect* e = FollowingEffect(PIEFFECT_VEVOZIZIZA, gem)) effectsBelow->AddEffect(e);
}

void Board::BoostGemEffect(Piece* gem) {
    if (ParticleEffect* e = FollowingEffect(PIEFFECT_BOOSTGEM, gem)) effectsAbove->AddEffect(e);
    if (gem->kind & KIND_DETONATOR)
        if (ParticleEffect* e = FollowingEffect(PIEFFECT_DETONATE, gem)) effectsAbove->AddEffect(e);
}

} // namespace Sorvan
