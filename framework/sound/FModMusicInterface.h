#pragma once
#include "framework/sound/FModInstance.h"
#include "framework/sound/MusicInterface.h"

#include <map>

namespace Sorvan {

struct FModMusicInfo {
    FSOUND_SAMPLE* mHSample = nullptr;
    FMUSIC_MODULE* mHMusic = nullptr;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    bool mRepeats = false;
};

// Music through "fmod.dll": modules, and samples that play on the FSOUND channel of their song id.
// The sound manager starts the library; this class relies on it.
class FModMusicInterface : public MusicInterface {
public:
    FModMusicInterface();
    ~FModMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset = 0, bool noLoop = false, int64_t startPos = 0) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int songId, bool stopSong = true, double speed = 0.004) override;
    void FadeOutAll(bool stopSongs = true, double speed = 0.004) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;

    // The first part plays once, then the second repeats; both must have one format.
    virtual bool LoadIntroAndLoop(int songId, const std::string& introPath, const std::string& loopPath,
                                  bool loop);
    virtual bool LoadSample(int songId, const std::string& path, bool loop);

    // The sample of path + ".ogg" through a decoded copy under the data folder's "cached\",
    // named after the path (folders included) and rebuilt when the source is newer.
    FSOUND_SAMPLE* LoadCachedSample(const std::string& path);

    std::map<int, FModMusicInfo> mMusicMap;
    double mMasterVolume = 1.0;
    int mMusicVolumeScale = 100;
    int mSampleVolumeScale = 100;

protected:
    void SendVolume(int songId, const FModMusicInfo& info);
    FModMusicInfo* Find(int songId);
    FMOD_INSTANCE* mFMod = nullptr;
};

} // namespace Sorvan
