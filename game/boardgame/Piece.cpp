#include "game/boardgame/Piece.h"

#include "framework/core/MersenneTwister.h"
#include "game/boardgame/BoardGame.h"

#include <cmath>
#include <vector>

namespace Sorvan {

namespace {
constexpr float kTwoPi = 6.2831855f;
} // namespace

int KindCodeFromFlags(uint32_t kind) {
    if (kind & KIND_VARO_RADE) return 2;
    if (kind & KIND_VEVOZIZIZA) return 3;
    if (kind & KIND_MULTIPLIER) return 4;
    if (kind & KIND_COIN) return 5;
    if (kind & KIND_DETONATOR) return 8;
    if (kind & KIND_SCRAMBLER) return 7;
    if (kind & KIND_MYSTERY) return 6;
    return 0;
}

int KindCode(uint32_t kind) {
    return kind & KIND_DIVUR_ADAZ ? 1 : KindCodeFromFlags(kind);
}

uint32_t KindFromCode(int code) {
    static const uint32_t kinds[9] = {
        0,         KIND_DIVUR_ADAZ, KIND_VARO_RADE, KIND_VEVOZIZIZA, KIND_MULTIPLIER,
        KIND_COIN, KIND_MYSTERY,    KIND_SCRAMBLER, KIND_DETONATOR};
    return code >= 0 && code <= 8 ? kinds[code] : 0;
}

int KindPairCode(uint32_t kind) {
    const int first = KindCode(kind);
    return first | KindCode(kind & ~KindFromCode(first)) << 4;
}

uint32_t KindFromPairCode(int code) {
    return KindFromCode(code & 15) | KindFromCode(code >> 4);
}

namespace {

constexpr int kOutlineSize = kGemOutlineColors * kGemOutlineFrames * kGemOutlineDirections;

std::vector<float>& Outline() {
    static std::vector<float> values(kOutlineSize, 52.0f);
    return values;
}

} // namespace

const float* GemOutline() {
    return Outline().data();
}

float* GemOutlineToBuild() {
    return Outline().data();
}

Piece::Piece(BoardGame& owner) : board(&owner) {
    Init(owner.nextPieceId++);
}

Piece::Piece(BoardGame& owner, int givenId) : board(&owner) {
    Init(givenId);
}

void Piece::Init(int givenId) {
    id = givenId;
    col = row = 0;
    x = y = 0;
    birthTick = 0;
    fallSpeed = 0;
    scaleCurve.SetFixed(1.0);
    alphaCurve.SetFixed(1.0);
    spin = 0;
    struck = false;
    lightningProgress = 0;
    fired = blasted = false;
    canMatch = true;
    removalCounted = false;
    canSwap = true;
    tipHold = false;
    freshTicks = 0;
    moveId = lastMoveId = matchId = -1;
    destCol = destRow = 0;
    matchTick = 0;
    swapTick = -1;
    fallTick = 0;
    matchColour = -1;
    colour = -1;
    kind = 0;
    destroyCountdown = 0;
    selected = false;
    coinValue = 0;
    shakeX = shakeY = shake = shakeAngle = 0;
    hintPulseCurve.SetFixed(1.0);
    driftX = driftY = 0;
    zapGlow = 0;
    board->piecesById[id] = this;
}

void Piece::UpdateEffects() {
    board->events->UpdatePieceEffects(this);
}

float Piece::GemEdgeRadius(float angle) const {
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0)
        angle += kTwoPi;
    float p = angle * kGemOutlineDirections / kTwoPi;
    int i = static_cast<int>(p);
    float framePos = spin * kGemOutlineFrames;
    int f = static_cast<int>(framePos < kGemOutlineFrames - 1 ? framePos : kGemOutlineFrames - 1);
    int c = colour >= 0 && colour < kGemOutlineColors ? colour : 0;
    const float* entry = GemOutline() + (c + 7 * f) * kGemOutlineDirections;
    if (i < 0) return entry[0];
    if (i >= kGemOutlineDirections - 1) return entry[kGemOutlineDirections - 1];
    float w = p - static_cast<float>(i);
    return entry[i] * (1 - w) + entry[i + 1] * w;
}

} // namespace Sorvan
