#include "game/app/Quor3App.h"

#include "framework/core/StringUtil.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "game/app/Profile.h"
#include "game/board/Board.h"
#include "game/online/FacebookWidget.h"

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

void Quor3App::UpdateOnce() {
    UpdateVoices();
    SorvanApp::UpdateOnce();
}

void Quor3App::PlaySoundEffect(int soundId, int pan, double volume, double pitch) {
    (void)volume, (void)pitch; // sound instances take volume and pitch with the sound manager's own
    if (soundId < 0 || !mSoundManager || IsMuted()) return;
    SoundInstance* instance = mSoundManager->GetSoundInstance(soundId);
    if (!instance) return;
    instance->SetPan(pan);
    instance->Play(false, true);
}

void Quor3App::PlayVoice(int soundId, double volume, int interruptId) {
    (void)volume;
    bool mayInterrupt = mCurrentVoiceId == interruptId ||
                        (mPendingVoiceId == interruptId && mPendingMayInterrupt) || interruptId == -2;
    mPendingVoiceId = soundId;
    mPendingMayInterrupt = mayInterrupt;
}

// Voices are tracked by id: a voice becomes current the update after it was asked for and, as
// sound instances do not yet report the end of playing, ends the update after that unless the
// next one waits without leave to interrupt.
void Quor3App::UpdateVoices() {
    if (mCurrentVoiceId != -1 && (mPendingVoiceId == -1 || mPendingMayInterrupt || mCurrentVoiceFading)) {
        mCurrentVoiceId = -1;
        mCurrentVoiceFading = false;
    } else if (mCurrentVoiceId != -1) {
        mCurrentVoiceFading = true;
    }
    if (mCurrentVoiceId == -1 && mPendingVoiceId != -1) {
        mCurrentVoiceId = mPendingVoiceId;
        mPendingVoiceId = -1;
        mPendingMayInterrupt = false;
        PlaySoundEffect(mCurrentVoiceId, 0, 1.0, 0);
    }
}

int Quor3App::GetCoinBalance() {
    int balance;
    if (mSocialWidget && mSocialWidget->mSignedIn) {
        balance = mSocialWidget->mCoins;
        if (mBoard && mBoard->gameOverTicks == 0) balance += mBoard->coinsCollected;
    } else {
        balance = mProfile ? mProfile->stats[Stat::Coins] : 0;
    }
    return balance < 0 ? 0 : balance;
}

void Quor3App::QueueMusicEvent(const std::string& event, const std::string& song, int value) {
    if (mMusicInterface)
        mMusicInterface->QueueEvent(StringToWString(event), StringToWString(song), value != 0);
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

int Quor3App::GetBoostPrice(int boost) const {
    if (boost < 0 || boost > 4) return 0;
    bool online = mSocialWidget && mSocialWidget->mSignedIn;
    if (online && mServerBoostPrices[boost] != 0) return mServerBoostPrices[boost];
    return mBoostPrices[boost];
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
