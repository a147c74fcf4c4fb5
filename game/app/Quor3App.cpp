#include "game/app/Quor3App.h"

#include "framework/graphics/GraphicsHost.h"

namespace Sorvan {

Quor3App* gQuor3App = nullptr;
GraphicsRecorder* gGraphicsRecorder = nullptr;

Quor3App::Quor3App() {
    gQuor3App = this;
}

Quor3App::~Quor3App() {
    if (gQuor3App == this) gQuor3App = nullptr;
}

int GetArtRes() {
    return gQuor3App ? gQuor3App->mArtRes : 1200;
}

int ScaleForArtRes(int value) {
    return value * GetArtRes() / 1200;
}

float ScaleForArtResF(float value) {
    return value * static_cast<float>(GetArtRes()) / 1200.0f;
}

bool Is3DInUse() {
    return gGraphicsHost && gGraphicsHost->Is3DAccelerated();
}

} // namespace Sorvan
