#pragma once

namespace Sorvan {

class Window;

// Music: the base is the do-nothing interface used without sound.
class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    virtual void SetVolume(double volume) { mVolume = volume; }
    // Once per update: fades.
    virtual void Update() {}
    virtual void StopAllMusic() {}

    double mVolume = 1.0;
};

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(Window* window) : mWindow(window) {}
    Window* mWindow;
};

class FModMusicInterface : public MusicInterface {
public:
    FModMusicInterface() = default;
};

} // namespace Sorvan
