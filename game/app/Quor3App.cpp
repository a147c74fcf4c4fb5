#include "game/app/Quor3App.h"

#include "framework/graphics/GraphicsHost.h"
#include "framework/sound/CustomBassMusicInterface.h"

#include <ctime>

namespace Sorvan {

Quor3App* gQuor3App = nullptr;
GraphicsRecorder* gGraphicsRecorder = nullptr;

Quor3App::Quor3App() {
    gQuor3App = this;
}

Quor3App::~Quor3App() {
    if (gQuor3App == this) gQuor3App = nullptr;
}

void Quor3App::SetMusicLayerPosition(double position) {
    auto* music = dynamic_cast<CustomBassMusicInterface*>(mMusicInterface);
    if (!music) return;
    auto lock = music->LockMusic();
    if (MusicSongState* song = music->FindSong(music->mCurrentSong))
        for (MusicChannelState& channel : song->mChannels)
            channel.mVolumeCurve.SetPosition(position);
}

void Quor3App::SetMusicTempo(int beatsPerMinute) {
    if (auto* music = dynamic_cast<CustomBassMusicInterface*>(mMusicInterface))
        music->SetCurrentSongTempo(beatsPerMinute);
}

int64_t Quor3App::GetTimeStamp() {
    return static_cast<int64_t>(std::time(nullptr));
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
