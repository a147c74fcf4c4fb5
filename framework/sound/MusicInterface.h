#pragma once
#include <string>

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
    // A named music event for a song (empty: the current song); only the game's event-driven
    // music acts on it, so callers holding any music interface can post events.
    virtual void QueueEvent(const std::wstring& eventName, const std::wstring& songName, bool restart) {
        (void)eventName;
        (void)songName;
        (void)restart;
    }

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
