#pragma once
#include "framework/app/SorvanApp.h"
#include "framework/resources/Buffer.h"

#include "framework/display/RTPoolRef.h"
#include "game/app/UnderDialogWidget.h"
#include "game/board/BoardHost.h"
#include "game/player/PlayerHost.h"

#include <cstdint>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan {

class Board;
class Background;
class BoostWidget;
class HighScores;
class FacebookWidget;
class GraphicsRecorder;
class MemoryImage;
class OptionsDialog;
class Profile;
class SoundInstance;
class Graphics;
class StatsTransport;
class TooltipManager;
class MainMenu;
class D3DObject;
class Quor3P3DListener;
class WindowedButtonWidget;
class ResizeWidget;
class CustomSoundManager;
class CustomBassMusicInterface;
class Quor3BoardHost;
class Quor3OnlineHost;

// The game's application object, as far as the board reaches it: sound effects and voices, the
// coin balance, the art resolution, the player's profile, the current board and the widgets the
// board talks to. Start-up, the screens and the rest of the services come with the game application.
class Quor3App : public SorvanApp, public PlayerHost {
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
    // Abandons the running game for a new board: the post-game screen's PLAY AGAIN, the menu's PLAY
    // and the reset dialog's YES.
    virtual void StartNewGame();
    // Every layer of the playing song fades to that curve position; nothing without the game's music.
    virtual void SetMusicLayerPosition(double position);
    // The playing song's tempo in beats per minute.
    virtual void SetMusicTempo(int beatsPerMinute);
    // The time stamp of a new high-score entry (seconds since the epoch).
    int64_t GetTimeStamp() override;
    // At the end: up to kSocialFinishPasses updates of the social widget, each followed by a sleep of
    // kSocialFinishSleepMs, until its server requests are all delivered and no video is on its way.
    void FinishSocialTransfers();
    static constexpr int kSocialFinishPasses = 200;
    static constexpr uint32_t kSocialFinishSleepMs = 20;

    int mArtRes = 1200;
    Profile* mProfile = nullptr;
    Board* mBoard = nullptr;
    FacebookWidget* mSocialWidget = nullptr;
    TooltipManager* mTooltipManager = nullptr;
    Background* mBackgrounds[3] = {};  // the shared backdrops; the board never deletes these
    bool mFreshBoard = true;           // a new game starts afresh instead of from a saved game
    std::string mTestBackgroundName;   // "-testbkg"
    MemoryImage* mCoinImage = nullptr; // the gold or the silver coin
    int mServerBoostPrices[5] = {5000, 7500, 5500, 2500, 3500}; // the service's; 0: none given
    Buffer mAchievementLog;                                     // "Name,Level,Minutes" lines
    BoostWidget* mBoostWidget = nullptr;
    HighScores* mHighScores = nullptr;

    // Start-up, loading and art resolution
    void ButtonDepress(int id) override;
    void CreateAppWindow() override;
    MusicInterface* CreateMusicInterface(Window* window) override;
    void LoadingThreadProc() override;
    void HandleSwitch(const std::string& name, const std::string& value) override;
    void Initialize() override;
    void PreDisplayInit() override;
    void SwitchScreenMode(bool windowed, bool threeD, bool force) override;
    void Set3DAcceleration(bool enable, bool reinit) override;
    void D3DTestDone() override;
    // Render effects: the script's string properties redirect a technique.
    bool GetStringProperty(const std::string& name, std::wstring* value) override;
    void PlaceWindowedButton();
    // Reads the resource manifest on a thread of its own, once a run, from before the display takes the
    // capability test's answer; then, as soon as the display has settled the art set and 2-D or 3-D,
    // starts decoding the loading screen's groups, so that this goes on while the sound device opens and
    // the rest of the start runs. Nothing else may use the resource manager until the finish, which waits
    // for the reader and ends the program on a broken manifest.
    void BeginStartupManifestRead();
    void BeginStartupDecodes();
    void FinishStartupDecodes();
    // Set by this class's own start-up, which waits for the reader: an application with a start of its
    // own reads the manifest itself.
    bool mStartupDecodesWanted = false;
    bool mStartupDecodesBegun = false;
    std::thread mStartupManifestReader;
    bool mStartupManifestRead = false;
    // The gem pictures at the fifteen scale steps of the board, made once loading is done.
    void PrerenderGems();
    // Start-up's music definitions, the loading screen's song, then the groups "Init", "Loader" and, on a
    // 2-D display, "2DOnly"; a group that fails ends the program after the manager's error.
    void LoadMusicAndStartupGroups();
    // Start-up's temple scene (g27b): false after the "Fail!" box and a shutdown.
    bool LoadTempleScene();
    // The art set chosen at construction: the script's answer or the machine's measures, then the
    // largest set the archive holds that is not above it.
    void ChooseArtResolution();
    // Sets the art resolution and the 4:3 window that shows it.
    void SetArtResolution(int artRes);
    // The art sets (600, 768, 1200) whose pictures the archive holds, smallest first.
    virtual std::vector<int> GetHeldArtResolutions();
    // 1200, 768 or 600 from total memory (MB), desktop height and video memory (MB).
    static int AutomaticArtRes(int totalMemoryMB, int screenHeight, int videoMemoryMB);
    // The largest held set not above the wanted one, else 600.
    static int HeldArtResAtMost(int wanted, const std::vector<int>& held);
    // "properties\\ranks.txt", "tips.txt" and "badges.txt" into the lists below; a missing file shows
    // its fatal box and leaves its list empty.
    void ReadPropertyFiles();
    void HandleArtResSwitch(const std::string& name);
    void ScanArtResSwitches();

    std::string mWebRoot;
    bool mWebRootFromCommandLine = false;
    std::string mBuyCoinsURL;
    bool mRestart = false; // the entry point builds a new application after shutdown
    bool m3DRequested = false;
    bool mZenMode = false, mClassicMode = false;
    bool mStartAtOnce = false; // "-zarn"
    int mHighestArtRes = 0;
    CustomSoundManager* mCustomSoundManager = nullptr;
    CustomBassMusicInterface* mCustomMusicInterface = nullptr;
    MemoryImage* mPrerenderedGems[7][15] = {};
    MainMenu* mMainMenu = nullptr;
    D3DObject* mTempleScene = nullptr;
    std::unique_ptr<Quor3P3DListener> mP3DListener;
    std::vector<std::wstring> mTips, mRankNames, mBadgeNames;
    std::vector<std::vector<int>> mBadgeThresholds, mBadgeValues;
    WindowedButtonWidget* mWindowedButton = nullptr;
    ResizeWidget* mResizeWidget = nullptr;
    std::unique_ptr<GraphicsRecorder> mGraphicsRecorder;
    // What the board asks of the application; installed from construction to destruction.
    std::unique_ptr<Quor3BoardHost> mBoardHost;
    // What the online widgets ask of the application; installed alike.
    std::unique_ptr<Quor3OnlineHost> mOnlineHost;
    int mColorDepth = 32;
    bool mScanningArtResSwitches = false;
    int mTotalMemoryMB = 0, mFreeMemoryMB = 0, mVideoMemoryMB = 0;

    int mCurrentVoiceId = -1;
    int mPendingVoiceId = -1;
    bool mPendingMayInterrupt = false;
    SoundInstance* mCurrentVoice = nullptr;
    SoundInstance* mPendingVoice = nullptr;

    // Services: dialogs, voices, coins, boosts, focus and the delayed quit (Quor3AppServices.cpp)
    AppDialog* CreateDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                            const std::wstring& footer, int buttonMode) override;
    // The dialog pictures of the resource set, as loaded now.
    Image* GetStockImage(StockImage which) override;
    void PreShutdown() override;
    void ModalOpened(Widget* widget) override;
    bool OpenURL(const std::string& url, bool shutdownAfter) override;
    void AppGotFocus() override;
    bool IsAltKeyHandled(int ch) override;
    bool HandleDebugKey(int key) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;
    // The farewell voice, then a shutdown 125 updates later; nothing while a farewell runs.
    virtual void QuitWithGoodbye();
    // Online to the account's coins, offline to the profile's; the page is told the new balance.
    virtual void AddCoins(int delta);
    // The service's price while signed in and it gave one, else the built-in price; 0 for no boost.
    int GetBoostPrice(int boost) const;
    // The boost shop at (x, y) in parent (the widget manager when none), in front; an open one goes.
    virtual void ShowBoostWidget(int x, int y, Widget* parent, int arg);
    // The gold coin online, the silver one offline.
    virtual void UpdateCoinImage();
    // The coin icon and the grouped amount centred on x, the text's baseline at y.
    virtual void DrawCoinCounter(int x, Graphics* g, int amount, int y, bool forceSilver);
    // A turning gem, a circling ball and a pulse centred on (x, y), at `time` updates.
    virtual void DrawWaitWheel(Graphics* g, int x, int y, int time, int alpha);
    // The screen as it stands, in a pooled picture for the next board's intro; null when none can be had.
    virtual MemoryImage* TakeMenuSnapshot();
    // A game runs: the clock is going and nothing holds the board.
    bool IsGameInPlay();
    // Null once the shutdown has taken it away.
    UnderDialogWidget* GetUnderDialogWidget();
    // The dim's work pictures made, the whole window, in the tree and hidden: a step of the start-up.
    void AddUnderDialogWidget();
    // The main menu's PLAY and its options dialog, for the dialog answers; nothing without a menu.
    virtual void StartGameFromMenu();
    virtual OptionsDialog* MenuOptionsDialog() { return nullptr; }
    // The answers to the game's other dialogs; false when the dialog stays open or closed itself.
    bool AnswerGameDialog(int dialogId, int buttonId);
    // A game dialog shrinks away; any other is removed at once.
    void CloseDialog(int dialogId);
    void UpdateUnderDialogFade();
    bool IsSignedIn() const;
    int SocialLoginState() const;
    bool IsGameUnderWay() const;
    int mUnfocusedUpdateCount = 0; // updates in a row without the window's focus
    bool mHadFocus = false;
    float mUnderDialogFade = 0; // the dim behind dialogs, 0..1
    std::unique_ptr<UnderDialogWidget> mUnderDialogWidget;
    int mQuitCountdown = 0; // updates left before the farewell's shutdown
    bool mURLOpened = false;
    RTPoolRef mMenuSnapshot;
    // The return-window watch: on the first update and on every fifth update without the focus, the
    // other programs' windows whose title (its first 255 characters) holds kReturnWindowTitle; the first
    // that was not there at the pass before brings the game's window forward.
    void WatchReturnWindows();
    static constexpr int kReturnWatchPeriod = 5;
    static constexpr size_t kReturnTitleUnits = 255;
    static constexpr const wchar_t* kReturnWindowTitle = L"Return to Vantrel Zarn";
    int mReturnWatchUpdates = 0; // updates since start, for the return-window watch
    std::set<uint64_t> mReturnWindows, mNewReturnWindows;

    // Player profiles: the step after a change of player, the user dialogs and their answers
    // (Quor3AppUsers.cpp).
    void OnUserChanged() override;
    virtual void ShowWelcomeDialog();
    virtual void ShowNewUserDialog();
    virtual void ShowUserSelectionDialog();
    // The answers to the user dialogs (ids 1 to 4); true when the dialog stays open, false when it
    // is to close. Other ids are not answered here.
    bool AnswerUserDialog(int dialogId, int buttonId);
    // Start-up's players: the list, the player who played last (or the first that loads), the high scores.
    void LoadPlayers();
    // Notes about the player files (damaged, unreadable, of a later version, not saved): each text is
    // kept until the menu shows them, all in one message box whose header says what they tell of. A note
    // that comes while the game ends is shown as it ends.
    void NotePlayerFile(PlayerFileNote kind, const std::wstring& text) override;
    // Shows the kept texts and forgets them; false when there were none.
    bool ShowPlayerFileNotices();
    // As the game ends, after the last saves: the texts no menu showed, in a system message box.
    void ShowPlayerFileNoticesAtExit();
    // PlayerHost: what the profile, the high scores and their files ask of the application.
    bool PlaysBackDemo() override;
    void SyncThroughDemo(Buffer* buffer) override;
    bool ReadPlayerFileUpTo(const std::string& path, Buffer* buffer, int64_t maxBytes) override;
    bool WritePlayerFile(const std::string& path, const Buffer* buffer, int* error) override;
    bool PlayerFileExists(const std::string& path) override;
    bool ReadPlayerSetting(const std::string& name, std::wstring* value) override;
    bool WritePlayerSetting(const std::string& name, const std::wstring& value) override;
    Profile* GetCurrentProfile() override;
    bool UsesCustomCursors() override;
    void ShowPlayerMessage(const std::wstring& header, const std::wstring& text) override;
    void ShowPlayerFileError(const std::wstring& text) override;
    std::wstring GetPlayerString(const std::string& name, const std::wstring& defaultValue) override;
    void ResetSocialBrowsers() override;
    std::vector<std::wstring> mPlayerFileNotices;
    std::wstring mPlayerFileNoticesHeader; // the header of the box that shows them
    std::wstring mNameBeforeConnecting;    // the player before a new player's sign-in began
    bool mConnectFromNewUser = false;      // the sign-in was started from the welcome dialog
    // The answers to the menu's account questions: "NEW PROFILE" (5) makes a player named after the
    // logged-in account, "SWITCH PROFILE" (6) goes to mPendingProfileSwitch; "no" ties the current
    // player to the account.
    void AnswerAccountQuestion(int dialogId, bool yes);
    // The player the open "SWITCH PROFILE" question offers; empty for the "NEW PROFILE" question.
    std::wstring mPendingProfileSwitch;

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

// The program's loop: builds the application, runs it, and builds it again while it asks for a
// restart. `make` builds each application (a plain Quor3App when null). Returns the exit code.
int RunQuor3App(Quor3App* (*make)());

} // namespace Sorvan
