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

void Board::StartLightning(Piece* gem, int colour) {
    if (streamPlayback) return;
    AddStat(Stat::VevozizizaDetonated, 1, gem->moveId, true);
    CheckColourSequence(colour);
    gem->fired = true;
    auto* zap = new LightningZap(this, gem, 7);
    zap->targetColor = colour;
    zaps.push_back(zap);
    RecordZap(zap);
    StepGemCounters();
    if (!effectsAbove) return;
    auto* flare = new Effect(FX_HYPER_FLARE);
    flare->x = gem->x + 64;
    flare->y = gem->y + 64;
    flare->curveA.SetDefinitionRef(nullptr, TWEAK_CURVE(54, "b+0,255,0.006667,1,#6=B     $~###    }####"));
    flare->curveB.SetDefinitionRef(nullptr, TWEAK_CURVE(55, "b+0,4,0.006667,1,#6tu kP###    :M%fw   z~###"));
    flare->dangle = TWEAK_FLOAT(56, 1.0f);
    flare->dalpha = 0;
    flare->layer = 1;
    flare->additive = true;
    effectsAbove->AddEffect(flare);
}

void Board::StartZap(Piece* vevoziziza, Piece* other) {
    size_t before = zaps.size();
    StartLightning(vevoziziza, other->colour);
    PlayBoardSound(SOUND_ELECTRO_PATH);
    if (zaps.size() > before)
        zaps.back()->AddArc(static_cast<int>(vevoziziza->x) + 64, static_cast<int>(vevoziziza->y) + 64,
                            static_cast<int>(other->x) + 64, static_cast<int>(other->y) + 64);
    if (!effectsAbove) return;
    auto* light = new Effect(FX_LIGHT);
    light->x = other->x + 64;
    light->y = other->y + 64;
    light->flags = Effect::FLAG_BOUNCE_ALPHA;
    light->z = TWEAK_FLOAT(57, 0.08f);
    light->alpha = TWEAK_FLOAT(58, 0.0f);
    light->dalpha = TWEAK_FLOAT(59, 0.1f);
    light->scale = TWEAK_FLOAT(60, 140.0f);
    light->param0 = TWEAK_FLOAT(61, 16.1f);
    light->param1 = TWEAK_FLOAT(62, -0.8f);
    effectsAbove->AddEffect(light);
}

void Board::RecordZap(LightningZap* zap) {
    Piece* gem = FindPieceById(zap->gemId);
    // A Varo Rade's zap becomes kind 6 when the gem also carries the Divur Adaz bit; it is recorded
    // like any Varo Rade zap, and playback makes the same kind from the same gem.
    if (zap->kind == 2 || zap->kind == 6) {
        if (RecordCommand(BoardCommand::Zap)) WritePieceCell(gem);
    } else if (zap->kind == 7) {
        if (RecordCommand(BoardCommand::Lightning)) {
            WritePieceCell(gem);
            commandStream.WriteByte(static_cast<uint8_t>(zap->targetColor));
        }
    }
}

} // namespace Sorvan
