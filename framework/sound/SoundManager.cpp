#include "framework/sound/SoundManager.h"

#include "framework/sound/DSoundManager.h"

namespace Sorvan {

void SoundManager::SetVolume(double volume) {
    mVolume = volume;
}
double SoundManager::GetMasterVolume() {
    return mMasterVolume;
}
void SoundManager::SetMasterVolume(double volume) {
    mMasterVolume = volume;
}
SoundInstance* SoundManager::GetSoundInstance(int) {
    return nullptr;
}
void SoundManager::SetCooperativeWindow(Window*, bool) {}
void SoundManager::StopAllSounds() {}
int SoundManager::GetNumSounds() {
    return 0;
}

DSoundManager::DSoundManager(Window* window, bool shareFModBinding)
    : mWindow(window), mShareFModBinding(shareFModBinding) {}

} // namespace Sorvan
