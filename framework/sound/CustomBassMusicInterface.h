#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/sound/BassMusicInterface.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan {

class XMLParser;
class XMLElement;

struct MusicChannelState {
    float mBaseVolume = 1.0f; // the channel's volume in the module when loaded
    CurvedVal mVolumeCurve;
};

struct MusicEvent {
    std::wstring mName; // upper case
    std::string mVolume, mTempo, mOffset;
    std::vector<int> mTracks;  // 0-based channels
    std::vector<int> mRowSync; // 0-based rows
    bool mMultVolume = false;
};

struct MusicSongState {
    int mOffset = 0;
    std::vector<MusicChannelState> mChannels;
    int mSongId = 0;
    std::multimap<std::wstring, MusicEvent> mEvents;
    bool mLoop = true;
    CurvedVal mVolumeCurve;
    float mVolume = 1.0f;
    int mBaseTempo = 0;
    CurvedVal mTempoCurve;
};

struct QueuedMusicEvent {
    std::wstring mSongName; // empty: the current song
    std::wstring mEventName;
    bool mRestart = false;
};

// The game's music: songs, events and curves read from "properties\music.xml". Events are queued by
// name and handled one per pass, at every update and at every row of the playing module (on the
// mixing thread). One lock guards songs, curves, queue and fades: the row callback only tries it
// and skips when it is taken; everything else waits for it. It comes before the engine's lock.
class CustomBassMusicInterface : public BassMusicInterface {
public:
    explicit CustomBassMusicInterface(Window* window);
    ~CustomBassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset = 0, bool noLoop = false, int64_t startPos = 0) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void SetSongMaxVolume(int songId, double maxVolume) override;
    bool IsPlaying(int songId) override;
    void SetMusicAmplify(int songId, double amplify) override;
    void StopMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int songId, bool stopSong = true, double speed = 0.004) override;
    void FadeOutAll(bool stopSongs = true, double speed = 0.004) override;
    void SetSongVolume(int songId, double volume) override;
    void Update() override;
    void QueueEvent(const std::wstring& eventName, const std::wstring& songName, bool restart) override;

    bool LoadMusicDefinitions();
    bool LoadMusicDefinitions(const std::string& fileName);
    // Hold LockMusic() while using the song: the row callback changes it too.
    MusicSongState* FindSong(const std::wstring& name);
    // The current song's tempo, held to 0..255.
    void SetCurrentSongTempo(int tempo);
    // The board's per-update curve step runs under this.
    std::unique_lock<std::recursive_mutex> LockMusic() {
        return std::unique_lock<std::recursive_mutex>(mMusicMutex);
    }

    // One pass over the queue and the current song's curves; skipped while another thread has the lock.
    void ProcessEvents();
    bool ApplyEvent(MusicSongState& song, const MusicEvent& event);
    bool ReportError(const std::wstring& text);

    bool mErrorShown = false;
    XMLParser* mParser = nullptr;
    std::wstring mCurrentSong;
    std::multimap<std::wstring, MusicEvent> mDefaultEvents;
    std::map<std::wstring, MusicSongState*> mSongs;
    std::map<std::wstring, int> mFiles;
    std::vector<QueuedMusicEvent> mEventQueue;
    bool mEventApplied = false;
    bool mIdle = true;
    bool mStopRequested = false;

private:
    bool ReadMusicSection();
    bool ReadEvents(const std::wstring& section, std::multimap<std::wstring, MusicEvent>& events);
    bool ReadEvent(const XMLElement& element, MusicEvent& event);
    bool ReadSong(const XMLElement& element);
    bool Unexpected(const XMLElement& element);
    void RestartSong(MusicSongState& song, BassMusicInfo& info);

    std::recursive_mutex mMusicMutex;
    bool mBusy = false;
};

// The row synchronisation: ProcessEvents on the object given as user data.
void CustomBassMusicRowSync(HSYNC handle, BASS_DWORD channel, BASS_DWORD data, void* user);

// "1,3-5" counted from 1 gives 0, 2, 3, 4.
std::vector<int> ParseMusicList(const std::wstring& text);

} // namespace Sorvan
