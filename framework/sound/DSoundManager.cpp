#include "framework/sound/DSoundManager.h"

#include "framework/core/FormatString.h"
#include "framework/sound/FModInstance.h"
#include "framework/sound/VolumeRange.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

using Platform::MixerBuffer;

// --- DSoundInstance ---

DSoundInstance::DSoundInstance(DSoundManager* manager, std::shared_ptr<MixerBuffer> source)
    : mManager(manager), mSourceBuffer(std::move(source)) {
    if (mSourceBuffer) {
        // A duplicate shares the sample block and cannot fail with any of DirectSound's errors (no device
        // to run short, and running out of memory throws), so there is no error name for a box and no reason
        // to end the program; a missing one plays nothing.
        mSoundBuffer = mSourceBuffer->Duplicate();
        if (!mSoundBuffer)
            DebugPrint(
                "DSoundInstance: the sound buffer could not be duplicated; this instance plays nothing\n");
        else
            mDefaultFrequency = mSoundBuffer->GetFrequency();
    }
    RehupVolume();
}

DSoundInstance::~DSoundInstance() {
    if (mSoundBuffer) mSoundBuffer->Stop();
}

void DSoundInstance::RehupVolume() {
    if (!mSoundBuffer) return;
    int level;
    if (mManager->GetGroupVolume(mVolumeGroup) <= static_cast<double>(0.015f)) {
        level = -10000;
    } else {
        level = DSoundManager::VolumeToLevel(mManager->GetGroupVolume(mVolumeGroup)) +
                DSoundManager::VolumeToLevel(mVolume) + DSoundManager::VolumeToLevel(mBaseVolume);
        level = std::max(level, -10000);
    }
    mSoundBuffer->SetVolume(level);
}

void DSoundInstance::RehupPan() {
    if (mSoundBuffer) mSoundBuffer->SetPan(mPan + mBasePan);
}

void DSoundInstance::Release() {
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume) {
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan) {
    mBasePan = pan;
    RehupPan();
}

void DSoundInstance::AdjustPitch(double semitones) {
    if (!mSoundBuffer) return;
    double frequency = static_cast<double>(mDefaultFrequency) * std::pow(1.0594630943592953, semitones);
    frequency = std::clamp(frequency, 100.0, 100000.0);
    mSoundBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

void DSoundInstance::SetVolume(double volume) {
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetVolumeGroup(int group) {
    mVolumeGroup = group;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
    mPan = pan;
    RehupPan();
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (!mSoundBuffer) return false;
    return mSoundBuffer->Play(looping);
}

void DSoundInstance::Stop() {
    if (!mSoundBuffer) return;
    mSoundBuffer->Stop();
    mSoundBuffer->SetCurrentPosition(0);
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
    if (!mHasPlayed || !mSoundBuffer) return false;
    return mSoundBuffer->IsPlaying();
}

bool DSoundInstance::IsReleased() {
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
    return mReleased;
}

// --- DSoundManager ---

DSoundManager::DSoundManager(Window* window, bool shareFModBinding)
    : mWindow(window), mShareFModBinding(shareFModBinding) {
    mBaseVolumes.fill(1.0);
    mGroupVolumes.fill(1.0);
    if (!window) return;
    mHasOutput = Platform::GetAudioMixer().StartOutput();
    if (mHasOutput && mShareFModBinding) {
        if (FMOD_INSTANCE* fmod = TakeFModBinding()) {
            fmod->FSOUND_SetHWND(window);
            fmod->FSOUND_SetBufferSize(200);
            fmod->FSOUND_Init(44100, 64, 2);
        }
    }
}

DSoundManager::~DSoundManager() {
    ReleaseChannels();
    ReleaseSounds();
    if (mHasOutput) {
        if (mShareFModBinding) {
            if (FMOD_INSTANCE* fmod = FModBinding()) fmod->FSOUND_Close();
        }
        Platform::GetAudioMixer().StopOutput();
        if (mShareFModBinding) DropFModBinding();
    }
}

bool DSoundManager::Initialized() {
    return mHasOutput;
}

int DSoundManager::VolumeToLevel(double volume) {
    // Nothing or less (and NaN) is silence; the cap keeps the level an int (an instance's own volume
    // may be above 1).
    if (!(volume > 0)) return -10000;
    int level = static_cast<int>((std::log10(9 * std::min(volume, 1e6) + 1) - 1) * 2333);
    return level < -2331 ? -10000 : level;
}

double DSoundManager::GetGroupVolume(int group) {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    return group >= 0 && group < kMaxGroups ? mGroupVolumes[static_cast<size_t>(group)] : 1.0;
}

void DSoundManager::ReleaseSound(int id) {
    if (id < 0 || static_cast<unsigned>(id) >= kMaxSounds) return;
    // A duplicate still playing keeps its samples: the block is shared.
    std::shared_ptr<MixerBuffer> gone;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    if (!mSourceSounds[static_cast<size_t>(id)]) return;
    gone = std::move(mSourceSounds[static_cast<size_t>(id)]);
    mSourceFileNames[static_cast<size_t>(id)].clear();
}

void DSoundManager::SetGroupVolume(int group, double volume) {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    if (group < 0 || group >= kMaxGroups) return;
    mGroupVolumes[static_cast<size_t>(group)] = VolumeInRange(volume);
    for (SoundInstance* s : mPlayingSounds)
        if (s) static_cast<DSoundInstance*>(s)->RehupVolume();
}

bool DSoundManager::SetBaseVolume(unsigned id, double volume) {
    if (id >= kMaxSounds) return false;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned id, int pan) {
    if (id >= kMaxSounds) return false;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    mBasePans[id] = pan;
    return true;
}

void DSoundManager::SweepChannels() {
    mLastReleaseTick = GetTickCount();
    for (SoundInstance*& s : mPlayingSounds)
        if (s && s->IsReleased()) {
            delete s;
            s = nullptr;
        }
}

SoundInstance* DSoundManager::GetSoundInstance(unsigned id) {
    if (id >= kMaxSounds) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    int channel = -1;
    for (int pass = 0; pass < 2 && channel < 0; ++pass) {
        if (pass == 1 || GetTickCount() - mLastReleaseTick > 1000) SweepChannels();
        for (int i = 0; i < kMaxChannels; ++i) {
            SoundInstance*& s = mPlayingSounds[static_cast<size_t>(i)];
            if (!s) {
                channel = i;
                break;
            }
            if (s->IsReleased()) {
                delete s;
                s = nullptr;
                channel = i;
                break;
            }
        }
    }
    if (channel < 0) return nullptr;
    DSoundInstance* instance;
    if (mHasOutput) {
        if (!mSourceSounds[id]) return nullptr;
        instance = new DSoundInstance(this, mSourceSounds[id]);
    } else {
        instance = new DSoundInstance(this, nullptr);
    }
    mPlayingSounds[static_cast<size_t>(channel)] = instance;
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    return instance;
}

void DSoundManager::ReleaseSounds() {
    for (unsigned i = 0; i < kMaxSounds; ++i)
        ReleaseSound(static_cast<int>(i));
}

void DSoundManager::ReleaseChannels() {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    for (SoundInstance*& s : mPlayingSounds) {
        delete s;
        s = nullptr;
    }
}

double DSoundManager::GetMasterVolume() {
    return Platform::GetAudioMixer().GetMasterVolume() / 65535.0;
}

void DSoundManager::SetMasterVolume(double volume) {
    Platform::GetAudioMixer().SetMasterVolume(static_cast<uint32_t>(VolumeInRange(volume) * 65535));
}

void DSoundManager::SetCooperativeWindow(Window* window, bool) {
    if (mHasOutput) mWindow = window;
}

void DSoundManager::StopAllSounds() {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    for (SoundInstance* s : mPlayingSounds) {
        if (!s) continue;
        // The flag survives the stop, so the next sweep reclaims these.
        auto* d = static_cast<DSoundInstance*>(s);
        bool autoRelease = d->mAutoRelease;
        s->Stop();
        d->mAutoRelease = autoRelease;
    }
}

int DSoundManager::GetFreeSoundId() {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    for (unsigned i = 0; i < kMaxSounds; ++i)
        if (!mSourceSounds[i]) return static_cast<int>(i);
    return -1;
}

int DSoundManager::GetNumSounds() {
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    return static_cast<int>(std::count_if(mSourceSounds.begin(), mSourceSounds.end(),
                                          [](const auto& b) { return b != nullptr; }));
}

std::shared_ptr<MixerBuffer> DSoundManager::GetSoundBuffer(unsigned id) {
    if (id >= kMaxSounds) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    return mSourceSounds[id];
}

std::string DSoundManager::GetSourceName(unsigned id) {
    if (id >= kMaxSounds) return "";
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    return mSourceFileNames[id];
}

uint32_t DSoundManager::GetDataSize(unsigned id) {
    if (id >= kMaxSounds) return 0;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    return mSourceDataSizes[id];
}

bool DSoundManager::SetSlot(unsigned id, const Platform::PcmFormat& format, const uint8_t* data,
                            size_t bytes) {
    if (id >= kMaxSounds || bytes > 0xFFFFFFFFu) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
        mSourceDataSizes[id] = static_cast<uint32_t>(bytes);
    }
    auto buffer = Platform::GetAudioMixer().CreateBuffer(format, static_cast<uint32_t>(bytes));
    if (!buffer) return false;
    void* region;
    uint32_t regionBytes;
    if (!buffer->Lock(0, static_cast<uint32_t>(bytes), &region, &regionBytes)) return false;
    std::copy(data, data + regionBytes, static_cast<uint8_t*>(region));
    if (!buffer->Unlock(region, regionBytes)) return false;
    std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
    mSourceSounds[id] = std::move(buffer);
    return true;
}

} // namespace Sorvan
