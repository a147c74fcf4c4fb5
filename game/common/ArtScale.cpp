#include "game/common/ArtScale.h"

namespace Sorvan {

namespace {

ArtResHost* gArtResHost = nullptr;

} // namespace

int ArtResHost::GetArtRes() {
    return 1200;
}

void SetArtResHost(ArtResHost* host) {
    gArtResHost = host;
}

int GetArtRes() {
    return gArtResHost ? gArtResHost->GetArtRes() : 1200;
}

int ScaleForArtRes(int value) {
    return ScaleForArtRes(value, GetArtRes());
}

float ScaleForArtResF(float value) {
    return ScaleForArtResF(value, GetArtRes());
}

double ArtResRatio() {
    return GetArtRes() / 1200.0;
}

float ArtResRatioF() {
    return static_cast<float>(GetArtRes()) / 1200.0f;
}

} // namespace Sorvan
