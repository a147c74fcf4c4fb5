#pragma once
#include "framework/sound/SoundManager.h"
#include "platform/audio/AudioMixer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Sorvan {

class DSoundManager;

// The byte with which the decoded-sound cache files hold their samples.
constexpr uint8_t kSoundCacheXorByte = 0x5A;

// One playing copy of a sound: its own mixer buffer duplicated from the sound's (shared samples,
// own position, volume, pan and frequency). Without a buffer every operation does nothing.
class DSoundInstance : public SoundInstance {
public:
    DSoundInstance(DSoundManager* manager, std::shared_ptr<Platform::MixerBuffer> source);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetVolumeGroup(int group) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }

    void RehupVolume();
    void RehupPan();

    DSoundManager* mManager;
    std::shared_ptr<Platform::MixerBuffer> mSourceBuffer;
    std::shared_ptr<Platform::MixerBuffer> mSoundBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mVolumeGroup = 0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mDefaultFrequency = 44100;
};

// Sound effects through the process-wide mixer: 4096 sound ids, each a mixer buffer of 8- or 16-bit
// PCM, played on 32 channels. Without a window there is no output and instances play nothing.
// The slot table is guarded by a short lock, since the loading thread fills slots while the main
// thread plays others.
class DSoundManager : public SoundManager {
public:
    DSoundManager(Window* window, bool shareFModBinding);
    ~DSoundManager() override;

    bool Initialized() override;
    int LoadSound(const std::string& path) override;
    bool LoadSoundWithId(unsigned id, const std::string& path) override;
    void ReleaseSound(int id) override;
    void SetGroupVolume(int group, double volume) override;
    bool SetBaseVolume(unsigned id, double volume) override;
    bool SetBasePan(unsigned id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override {}
    void SetCooperativeWindow(Window* window, bool flag) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // Loaders: each fills the id's slot from one file (path with extension).
    bool LoadWAVSound(unsigned id, const std::string& file);
    bool LoadFModSound(unsigned id, const std::string& file);
    bool LoadOGGSound(unsigned id, const std::string& file);
    bool LoadAUSound(unsigned id, const std::string& file);
    bool WriteCachedSound(const std::string& cachePath, const std::string& source, unsigned id);
    bool StoreSoundInCache(unsigned id, const std::string& path);
    bool LoadSoundFromCache(const std::string& path, unsigned id);
    bool HasCachedSound(const std::string& path);
    bool RequestCachedSound(const std::string& path);

    // The id's buffer (null when free): what a second mixer, the video writer's, reads with
    // Lock, Unlock and GetFormat.
    std::shared_ptr<Platform::MixerBuffer> GetSoundBuffer(unsigned id);
    std::string GetSourceName(unsigned id);
    uint32_t GetDataSize(unsigned id);
    // The group volume of an instance's group.
    double GetGroupVolume(int group);

    // level(v) = trunc((log10(9v + 1) - 1) * 2333), -10000 below -2331.
    static int VolumeToLevel(double volume);

protected:
    // Installs a decoded sound in the id's slot (records its size first).
    bool SetSlot(unsigned id, const Platform::PcmFormat& format, const uint8_t* data, size_t bytes);
    void SweepChannels();

    std::recursive_mutex mSlotMutex;
    std::array<std::shared_ptr<Platform::MixerBuffer>, kMaxSounds> mSourceSounds;
    std::array<std::string, kMaxSounds> mSourceFileNames;
    std::array<uint32_t, kMaxSounds> mSourceDataSizes{};
    std::array<double, kMaxSounds> mBaseVolumes;
    std::array<int, kMaxSounds> mBasePans{};
    std::array<SoundInstance*, kMaxChannels> mPlayingSounds{};
    std::array<double, kMaxGroups> mGroupVolumes;
    uint32_t mLastReleaseTick = 0;
    bool mHasOutput = false;
    Window* mWindow;
    bool mShareFModBinding;
};

// Zeroes the time, then the file's last write as a FILETIME ((seconds + 11644473600) * 10^7 +
// nanoseconds / 100), the name resolved from the current directory with the program's path rules.
bool GetSourceFileTime(const std::string& fileName, uint64_t& fileTime);

} // namespace Sorvan
