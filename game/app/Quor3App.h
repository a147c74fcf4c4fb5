#pragma once
#include "framework/app/SorvanApp.h"
#include "framework/resources/Buffer.h"

#include <cstdint>

#include <string>

namespace Sorvan {

class Board;
class Background;
class BoostWidget;
class HighScores;
class FacebookWidget;
class GraphicsRecorder;
class MemoryImage;
class Profile;
class StatsTransport;
class TooltipManager;

// The game's application object, as far as the board reaches it: sound effects and voices, the
// coin balance, the art resolution, the player's profile, the current board and the widgets the
// board talks to. Start-up, the screens and the rest of the services come with the game application.
class Quor3App : public SorvanApp {
public:
    Quor3App();
    ~Quor3App() override;

    void UpdateOnce() override;

    // Played once at that pan, volume and pitch (semitones); nothing without a sound manager.
    virtual void PlaySoundEffect(int soundId, int pan, double volume, double pitch);
    // One voice plays at a time and one waits; interruptId -2 lets the new voice cut the playing one.
    virtual void PlayVoice(int soundId, double volume, int interruptId);
    virtual void UpdateVoices();
    // Online the account's coins plus those collected on the running board, offline the profile's;
    // never below 0.
    virtual int GetCoinBalance();
    // The music's events ("GameOver", "Break", "Play"), posted to the music interface.
    virtual void QueueMusicEvent(const std::string& event, const std::string& song, int value);
    // Abandons the running game for a new board (the reset dialog's YES); the game application
    // builds the board, until then nothing happens.
    virtual void StartNewGame() {}
    // Every layer of the playing song fades to that curve position; nothing without the game's music.
    virtual void SetMusicLayerPosition(double position);
    // The playing song's tempo in beats per minute.
    virtual void SetMusicTempo(int beatsPerMinute);
    // The time stamp of a new high-score entry (seconds since the epoch).
    virtual int64_t GetTimeStamp();
    // A boost's price: the online service's while signed in and it gave one, else the default.
    int GetBoostPrice(int boost) const;

    int mArtRes = 1200;
    Profile* mProfile = nullptr;
    Board* mBoard = nullptr;
    FacebookWidget* mSocialWidget = nullptr;
    TooltipManager* mTooltipManager = nullptr;
    Background* mBackgrounds[3] = {};  // the shared backdrops; the board never deletes these
    bool mFreshBoard = true;           // a new game starts afresh instead of from a saved game
    std::string mTestBackgroundName;   // "-testbkg"
    MemoryImage* mCoinImage = nullptr; // the gold or the silver coin
    int mBoostPrices[5] = {3000, 4000, 3000, 2000, 2000};
    int mServerBoostPrices[5] = {}; // 0: none given
    Buffer mAchievementLog;         // "Name,Level,Minutes" lines
    BoostWidget* mBoostWidget = nullptr;
    HighScores* mHighScores = nullptr;

    int mCurrentVoiceId = -1;
    int mPendingVoiceId = -1;
    bool mPendingMayInterrupt = false;
    bool mCurrentVoiceFading = false;

    // Settings and stats calls
    void SaveSettings() override;
    void LoadSettings() override;
    // Appends the call behind a LF while the queue is shorter than 4096 characters; drops it otherwise.
    virtual void QueueStatsCall(const std::string& call);
    // Once per update: follows the call in flight and hands the transport the next one.
    virtual void PumpStatsCalls();
    virtual void CancelStatsCall();
    // Not owned; null is the default transport, which answers that the service is gone.
    StatsTransport* mStatsTransport = nullptr;
    bool mArtResChanged = false;         // the settings save writes "ArtRes"
    bool mArtResFromCommandLine = false; // "-600", "-768", "-1200": "ArtRes" is left alone
    double mVoiceVolume = 0.85;
    std::string mClientId;
    int mTipIndex = 0;
    std::string mStatsCalls; // pending calls, oldest first, each behind a LF
    int mStatsCallHandle = -1;
    bool mStatsTransportFailed = false; // lasts until the program ends
};

extern Quor3App* gQuor3App;
// The recorder through which the board's cells and gems are drawn, so that a tip replay can show
// the recorded pictures backwards; made with the application.
extern GraphicsRecorder* gGraphicsRecorder;

// The art resolution (600, 768 or 1200), 1200 without an application.
int GetArtRes();
// value x art resolution / 1200, the product first, truncated.
int ScaleForArtRes(int value);
float ScaleForArtResF(float value);
// The 3-D render device is in use.
bool Is3DInUse();

} // namespace Sorvan
