#pragma once
#include "framework/core/StringUtil.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "game/app/Background.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3App.h"
#include "game/app/TooltipManager.h"
#include "game/online/FacebookWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "tests/support/game/DistinctSoundIds.h"

#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

struct PlayedSound {
    int id;
    int pan;
    double volume;
    double pitch;
};

struct SpokenVoice {
    int id;
    double volume;
    int interruptId;
};

struct RequestedTooltip {
    std::wstring title, body;
    int width, direction, delay;
    Point anchor;
};

class RecordingTooltipManager : public TooltipManager {
public:
    void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                        int direction, int delay, const Point& anchor) override {
        (void)owner;
        requests.push_back({title, body, width, direction, delay, anchor});
    }
    std::vector<RequestedTooltip> requests;
};

// A sound instance that notes what its owner asks of it.
class RecordingSoundInstance : public SoundInstance {
public:
    explicit RecordingSoundInstance(unsigned soundId) : id(soundId) {}
    void Release() override { released = true; }
    void SetVolume(double v) override { volume = v; }
    bool Play(bool loop, bool autoRelease) override {
        ++plays;
        looping = loop;
        (void)autoRelease;
        return true;
    }
    bool IsReleased() override { return released; }
    // Playing from its first Play until released or told it has finished.
    bool IsPlaying() override { return plays > 0 && !released && !finished; }
    double GetVolume() override { return volume; }

    unsigned id;
    int plays = 0;
    bool looping = false;
    bool released = false;
    bool finished = false;
    double volume = 1.0;
};

// Hands out recording instances that it owns and frees itself, as the real managers do, so that a
// caller that deleted one would be caught by the sanitizers.
class InstanceSoundManager : public SoundManager {
public:
    SoundInstance* GetSoundInstance(unsigned id) override;
    // The instances of one sound id, oldest first.
    std::vector<const RecordingSoundInstance*> InstancesOf(unsigned id) const;

    std::vector<std::unique_ptr<RecordingSoundInstance>> instances;
};

// The game application run headless: sounds, voices and music events are recorded instead of
// played; it owns a profile, a silent sound manager, an offline social widget and a recording
// tooltip manager.
// Keeps the names of the music events posted to it.
class RecordingMusic : public MusicInterface {
public:
    explicit RecordingMusic(std::vector<std::string>& events) : mEvents(events) {}
    void QueueEvent(const std::wstring& eventName, const std::wstring& songName, bool restart) override {
        (void)songName, (void)restart;
        mEvents.push_back(WStringToString(eventName));
    }
    std::vector<std::string>& mEvents;
};

// The social widget offline, keeping the requests a board queues.
class RecordingSocialWidget : public FacebookWidget {
public:
    void QueueBoostUsed(int boost) override { boostsUsed.push_back(boost); }
    void QueueGameAborted(Board* board) override {
        (void)board;
        ++gamesAborted;
    }
    void ReportGameEnd(Board* board) override {
        (void)board;
        ++gameEndsReported;
    }
    // A change of player's calls, in order.
    void DestroyBrowserWidgets() override { calls.push_back("DestroyBrowserWidgets"); }
    void CreateBrowserWidgets() override { calls.push_back("CreateBrowserWidgets"); }
    void OnLoggedOut() override { calls.push_back("OnLoggedOut"); }
    void ShowLoginPage() override { calls.push_back("ShowLoginPage"); }
    // Players' records: the boost shop's settlement.
    void QueueBuyBoost(int boost) override { boostRequests.push_back("buy " + std::to_string(boost)); }
    void QueueSellBoost(int boost) override { boostRequests.push_back("sell " + std::to_string(boost)); }
    void SendCoinBalance() override { ++coinBalancesSent; }
    std::vector<std::string> boostRequests;
    int coinBalancesSent = 0;
    std::vector<int> boostsUsed;
    int gamesAborted = 0;
    int gameEndsReported = 0;
    std::vector<std::string> calls;
};

// A backdrop loads on its own thread and calls the application's virtual functions. A class derived
// from TestGameApp therefore waits for Background::WaitForAllLoads() in its own destructor: once the
// destruction reaches a base class, the object's type has already changed under the loader.
// The headless game has no browser unless a test binds one, so that a page never starts a real one:
// while no test export is installed, one that binds nothing is, from before the social widget is made
// (its views bind the library as they are made) until after it is gone.
class NoBrowserUnlessBound {
public:
    NoBrowserUnlessBound();
    ~NoBrowserUnlessBound();
    NoBrowserUnlessBound(const NoBrowserUnlessBound&) = delete;
    NoBrowserUnlessBound& operator=(const NoBrowserUnlessBound&) = delete;
};

class TestGameApp : public Quor3App {
public:
    TestGameApp();
    ~TestGameApp() override;

    void PlaySoundEffect(int soundId, int pan, double volume, double pitch) override {
        sounds.push_back({soundId, pan, volume, pitch});
    }
    void PlayVoice(int soundId, double volume, int interruptId) override {
        voices.push_back(soundId);
        spoken.push_back({soundId, volume, interruptId});
        Quor3App::PlayVoice(soundId, volume, interruptId);
    }
    int CountSound(int id) const;
    int64_t GetTimeStamp() override { return timeStamp; }

    NoBrowserUnlessBound noBrowser;
    Profile profile;
    InstanceSoundManager silence; // plays nothing but hands out instances, so the board asks for its sounds
    RecordingSocialWidget social;
    HighScores highScores;
    int64_t timeStamp = 0x1234ABCD5678EF01LL;
    RecordingTooltipManager tooltips;
    std::vector<PlayedSound> sounds;
    std::vector<int> voices;
    std::vector<SpokenVoice> spoken; // the voices with their arguments
    std::vector<std::string> music;
    RecordingMusic recordingMusic{music};
};

// A bare main menu as the application's for the life of the object: the menu a leaving board goes back
// to (the headless application has none of its own).
class ScopedMainMenu {
public:
    explicit ScopedMainMenu(Quor3App& app) : mApp(app) { mApp.mMainMenu = &menu; }
    ~ScopedMainMenu() {
        if (mApp.mMainMenu == &menu) mApp.mMainMenu = nullptr;
    }
    ScopedMainMenu(const ScopedMainMenu&) = delete;
    ScopedMainMenu& operator=(const ScopedMainMenu&) = delete;

    MainMenu menu;

private:
    Quor3App& mApp;
};

} // namespace Sorvan::Test
