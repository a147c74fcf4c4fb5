#pragma once
#include "framework/sound/BassInstance.h"
#include "framework/sound/MusicInterface.h"

#include <map>

namespace Sorvan {

struct BassMusicInfo {
    HMUSIC mHMusic = 0;
    HSTREAM mHStream = 0;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0; // the fade step, added at every Update
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;

    BASS_DWORD GetHandle() const { return mHMusic ? mHMusic : mHStream; }
};

// Music through "bass.dll": modules (read through the pak layer) and streams ("wav", "ogg",
// "mp3" by extension, read from disk). Fades move the song volume once per Update.
class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(Window* window);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset = 0, bool noLoop = false, int64_t startPos = 0) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int songId, bool stopSong = true, double speed = 0.004) override;
    void FadeOutAll(bool stopSongs = true, double speed = 0.004) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double maxVolume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amplify) override;
    void Update() override;

    // The playback operations the game's music shares.
    static void MusicStart(BASS_DWORD handle, int offset, BASS_DWORD flags, int64_t startPos);
    static void MusicRestart(BASS_DWORD handle);
    static void StreamStart(BASS_DWORD handle, BASS_DWORD flags, bool restart);
    static void Resume(BASS_DWORD handle);
    static void SetPosition(BASS_DWORD handle, int64_t position);
    static void SetVolumeAttribute(BASS_DWORD handle, int percent);
    static void SetChannelVolume(BASS_DWORD handle, int channel, int percent);
    // -1 when the channel does not exist.
    static int GetChannelVolume(BASS_DWORD handle, int channel);
    static void SetAmplify(BASS_DWORD handle, unsigned value);
    static void SetTempo(BASS_DWORD handle, unsigned bpm);
    static int GetTempo(BASS_DWORD handle);

    std::map<int, BassMusicInfo> mMusicMap;
    BASS_DWORD mMusicLoadFlags = 0x20204;

protected:
    // The song volume as BASS takes it: whole percent.
    static void SendVolume(const BassMusicInfo& info);
    BassMusicInfo* Find(int songId);
    // The stream start of PlayMusic and FadeIn.
    static void StartStream(BassMusicInfo& info, int offset, bool noLoop);
    bool mBound = false;
};

} // namespace Sorvan
