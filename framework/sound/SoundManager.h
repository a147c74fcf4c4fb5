#pragma once
#include <string>

namespace Sorvan {

class Window;

// One playing copy of a loaded sound, handed out and owned by its manager: callers never delete it.
// The base bodies play nothing, so a manager may hand out instances of its own that only record.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void Release() {}
    virtual void SetBaseVolume(double volume) { (void)volume; }
    virtual void SetBasePan(int pan) { (void)pan; }
    virtual void AdjustPitch(double semitones) { (void)semitones; }
    virtual void SetVolume(double volume) { (void)volume; }
    virtual void SetVolumeGroup(int group) { (void)group; }
    virtual void SetPan(int pan) { (void)pan; }
    virtual bool Play(bool looping, bool autoRelease) {
        (void)looping;
        (void)autoRelease;
        return false;
    }
    virtual void Stop() {}
    virtual bool IsPlaying() { return false; }
    virtual bool IsReleased() { return false; }
    virtual double GetVolume() { return 1.0; }
};

// The application's sound effects: up to 4096 sound ids and 32 channels. Volumes are linear
// factors 0..1; pans are hundredths of a decibel, negative to the left. The base bodies do nothing,
// as a manager without any output would.
class SoundManager {
public:
    static constexpr unsigned kMaxSounds = 4096;
    static constexpr int kMaxChannels = 32;
    static constexpr int kMaxGroups = 16;

    virtual ~SoundManager() = default;
    virtual bool Initialized() { return false; }
    // The id of the sound, -1 on failure.
    virtual int LoadSound(const std::string& path) {
        (void)path;
        return -1;
    }
    virtual bool LoadSoundWithId(unsigned id, const std::string& path) {
        (void)id;
        (void)path;
        return false;
    }
    virtual void ReleaseSound(int id) { (void)id; }
    virtual void SetGroupVolume(int group, double volume) {
        (void)group;
        (void)volume;
    }
    // Volume of group 0.
    virtual void SetVolume(double volume) { SetGroupVolume(0, volume); }
    virtual bool SetBaseVolume(unsigned id, double volume) {
        (void)volume;
        return id < kMaxSounds;
    }
    virtual bool SetBasePan(unsigned id, int pan) {
        (void)pan;
        return id < kMaxSounds;
    }
    // A new instance in a free channel, or null.
    virtual SoundInstance* GetSoundInstance(unsigned id) {
        (void)id;
        return nullptr;
    }
    virtual void ReleaseSounds() {}
    virtual void ReleaseChannels() {}
    virtual double GetMasterVolume() { return mMasterVolume; }
    virtual void SetMasterVolume(double volume) { mMasterVolume = volume; }
    virtual void Flush() {}
    virtual void SetCooperativeWindow(Window* window, bool flag) {
        (void)window;
        (void)flag;
    }
    virtual void StopAllSounds() {}
    // The lowest free id, -1 when all are used.
    virtual int GetFreeSoundId() { return -1; }
    virtual int GetNumSounds() { return 0; }

protected:
    // What the do-nothing master volume remembers.
    double mMasterVolume = 1.0;
};

} // namespace Sorvan
