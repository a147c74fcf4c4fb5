#pragma once
#include <cstdint>
#include <string>

namespace Sorvan {

class Window;

// Music by song id. The base is the complete do-nothing interface used while sound is off.
// Volumes are linear factors; a speed is the volume change per update (100 a second).
class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    virtual bool LoadMusic(int songId, const std::string& fileName) {
        (void)songId;
        (void)fileName;
        return false;
    }
    // startPos: 0 starts at order `offset`; with bit 31 set, order in the low 16 bits and row
    // above them; any other value is a byte position.
    virtual void PlayMusic(int songId, int offset = 0, bool noLoop = false, int64_t startPos = 0) {
        (void)songId;
        (void)offset;
        (void)noLoop;
        (void)startPos;
    }
    virtual void StopMusic(int songId) { (void)songId; }
    virtual void PauseMusic(int songId) { (void)songId; }
    virtual void ResumeMusic(int songId) { (void)songId; }
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int songId) { (void)songId; }
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) {
        (void)songId;
        (void)offset;
        (void)speed;
        (void)noLoop;
    }
    virtual void FadeOut(int songId, bool stopSong = true, double speed = 0.004) {
        (void)songId;
        (void)stopSong;
        (void)speed;
    }
    virtual void FadeOutAll(bool stopSongs = true, double speed = 0.004) {
        (void)stopSongs;
        (void)speed;
    }
    virtual void SetSongVolume(int songId, double volume) {
        (void)songId;
        (void)volume;
    }
    virtual void SetSongMaxVolume(int songId, double maxVolume) {
        (void)songId;
        (void)maxVolume;
    }
    virtual bool IsPlaying(int songId) {
        (void)songId;
        return false;
    }
    virtual void SetVolume(double volume) { (void)volume; }
    virtual void SetMusicAmplify(int songId, double amplify) {
        (void)songId;
        (void)amplify;
    }
    // Once per update: fades (and, for the game's music, its events and curves).
    virtual void Update() {}
    // A named music event for a song (empty: the current song); only the game's event-driven
    // music acts on it, so callers holding any music interface can post events.
    virtual void QueueEvent(const std::wstring& eventName, const std::wstring& songName, bool restart) {
        (void)eventName;
        (void)songName;
        (void)restart;
    }
};

// One update of a song's fade: the volume moves by the step and is held to 0..cap, where the fade
// ends; true when it fell below 0 (the players stop such a song when asked to).
inline bool StepMusicFade(double& volume, double& step, double cap) {
    volume += step;
    if (volume > cap) {
        volume = cap;
        step = 0;
    } else if (volume < 0.0) {
        volume = 0;
        step = 0;
        return true;
    }
    return false;
}

} // namespace Sorvan
