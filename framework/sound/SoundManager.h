#pragma once

namespace Sorvan {

class Window;

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
};

// The application's sound effects. The base bodies play nothing.
class SoundManager {
public:
    virtual ~SoundManager() = default;
    // Volume of the default sound group, 0 to 1.
    virtual void SetVolume(double volume);
    virtual double GetMasterVolume();
    virtual void SetMasterVolume(double volume);
    virtual SoundInstance* GetSoundInstance(int id);
    virtual void SetCooperativeWindow(Window* window, bool windowed);
    virtual void StopAllSounds();
    virtual int GetNumSounds();

protected:
    double mVolume = 1.0;
    double mMasterVolume = 1.0;
};

} // namespace Sorvan
