#pragma once
#include "framework/graphics/Rect.h"
#include "game/common/ArtScale.h"

#include <string>
#include <vector>

namespace Sorvan {

class AppDialog;
class Board;
class Dialog;
class BoardBackdrop;
class Buffer;
class Graphics;
class HighScores;
class HyperspaceBall;
class MemoryImage;
class Profile;
class SoundInstance;
class Widget;
class WidgetManager;

// What the board asks of the application above it: sounds, voices and music, the art resolution and
// whether 3-D is in use, the player's profile and coins, the account's state, tooltips, the boost shop,
// the shared backdrops and the start of a new game. The application installs its own with
// SetBoardHost() before any board exists; without one the board is on its own, and these defaults
// answer as if no application ran (no sounds, no profile, the 1200 art set). The art resolution is
// the one the host answers as an ArtResHost.
class BoardHost : public ArtResHost {
public:
    virtual ~BoardHost() = default;

    // Sounds, voices and music
    virtual void PlaySoundEffect(int soundId, int pan, double volume, double pitch);
    // The sound as the mixer holds it, at its own volume and pan.
    virtual void PlaySample(int soundId);
    // A sound the board keeps and plays itself (a loop, the rewind); null when there is none. The
    // host's sound manager owns it and frees it itself, so it only ever comes back through
    // ReleaseSoundInstance.
    virtual SoundInstance* GetSoundInstance(int soundId);
    virtual void ReleaseSoundInstance(SoundInstance* instance);
    virtual void PlayVoice(int soundId, double volume, int interruptId);
    // The voice now playing is that sound.
    virtual bool IsVoicePlaying(int soundId);
    // A sound manager is there and not muted, so the board's removal sounds are worth choosing.
    virtual bool CanPlaySounds();
    virtual void QueueMusicEvent(const std::string& event, const std::string& song, int value);
    virtual void SetMusicTempo(int beatsPerMinute);
    virtual void SetMusicLayerPosition(double position);

    // Whether the 3-D render device is in use.
    virtual bool Is3DInUse();
    // The application's screen; 0 by 0 without one. The rectangle is where the screen lies in the
    // window, empty when not known.
    virtual int GetScreenWidth();
    virtual int GetScreenHeight();
    virtual Rect GetScreenRect();
    // The application's updates so far, which the board's blinking follows.
    virtual int GetUpdateCount();
    // False while the application's window has lost the focus: the board pauses.
    virtual bool HasFocus();
    // The frame rate and the board's debug readout are on the screen.
    virtual bool ShowsDebugReadout();
    // The text shown for that key, or the fallback.
    virtual std::wstring GetString(const std::string& key, const std::wstring& fallback);
    // Whole files through the application's file layer; false when they cannot be read or written.
    virtual bool ReadFile(const std::string& path, Buffer* buffer);
    virtual bool WriteFile(const std::string& path, const Buffer* buffer);
    // A widget the board no longer shows, deleted once the current update is over (at once without
    // an application).
    virtual void DeleteWidgetLater(Widget* widget);
    // The application's widget manager, where the board's backdrop and dialogs go; null without one.
    virtual WidgetManager* GetWidgetManager();
    // The screen as the menu left it, in a pooled picture, between Acquire and Release; null when
    // none can be had.
    virtual MemoryImage* AcquireMenuSnapshot();
    virtual void ReleaseMenuSnapshot();

    // The player
    virtual Profile* GetProfile();
    virtual HighScores* GetHighScores();
    // The badge tables: names, and for each badge and level its threshold and second value; null
    // where the host has none.
    virtual const std::vector<std::wstring>* GetBadgeNames();
    virtual const std::vector<std::vector<int>>* GetBadgeThresholds();
    virtual const std::vector<std::vector<int>>* GetBadgeValues();
    // The "Name,Level,Minutes" log of achievements; null without one.
    virtual Buffer* GetAchievementLog();
    virtual int GetCoinBalance();
    virtual int GetBoostPrice(int boost);
    // The coin a flying coin shows, and its choice between gold and silver after the account's state.
    virtual MemoryImage* GetCoinImage();
    virtual void UpdateFlyingCoinImage();
    virtual void DrawCoinCounter(int x, Graphics* g, int amount, int y, bool forceSilver);

    // The account while the player is signed in to the service.
    virtual bool SignedIn();
    virtual int GetAccountCoins();
    virtual int GetAccountBoostCount(int boost);
    virtual int GetAccountHighScore();
    virtual void SetAccountHighScore(int score);
    virtual void QueueBoostUsed(int boost);
    virtual void QueueGameAborted(Board* board);
    virtual void ReportGameEnd(Board* board);

    // The social widget and its page, which may lie over the board.
    virtual bool HasSocialWidget();
    virtual bool IsSocialPageShown();
    // The page is shown and loaded, or the widget covers the screen.
    virtual bool SocialPageCovers();
    // False when no page is shown to take the wheel.
    virtual bool ScrollSocialPage(int notches);
    virtual void ShowSocialPageFully();
    virtual void CaptureSocialPageBackground();
    // The page fades out with the board and no longer counts as shown.
    virtual void FadeOutSocialPage(const char* const* curve);
    // The social widget's own fade, which the post-game buttons follow, fades out with the board too.
    virtual void FadeOutPostGameButtons(const char* const* curve);
    // A widget of the board's goes in front of the social widget when both are in that manager.
    virtual void PutInfrontOfSocialWidget(Widget* widget, WidgetManager* manager);

    // The game in play: the application's current board, forgotten when it goes.
    virtual Board* GetCurrentBoard();
    virtual void BoardGone(Board* board);
    // A new game starts afresh rather than from the saved game.
    virtual bool IsFreshBoard();
    virtual void StartNewGame();
    // The application has its main menu, which a leaving board goes back to.
    virtual bool HasMainMenu();
    // A leaving board brings the main menu and its backdrop back at once, under its own fade: the
    // PLAY ball zooms out along zoomCurve and, on a 3-D display, shrinks along sizeCurve.
    virtual void ShowMainMenu(const char* const* zoomCurve, const char* const* sizeCurve);
    // The backdrop named on the command line for testing; empty when none.
    virtual std::string GetTestBackgroundName();
    // One of the application's shared backdrops, which the board never deletes.
    virtual bool IsSharedBackground(BoardBackdrop* background);
    // A new backdrop for the board, loading the picture at that path; null when there is none.
    virtual BoardBackdrop* CreateBackdrop(const std::string& path);

    // Tooltips and the boost shop
    virtual bool CanShowTooltips();
    virtual void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                                int direction, int delay, const Point& anchor);
    virtual bool HasBoostShop();
    // The shop's age in updates; 0 without one.
    virtual int GetBoostShopUpdateCount();
    virtual void ShowBoostShop(int x, int y, Widget* parent, int arg);
    virtual void CommitBoostShop();
    // The shop fades out beside a leaving board and takes no more clicks.
    virtual void FadeOutBoostShop(const char* const* curve);
    // The shop goes in front of a dialog that shares its parent.
    virtual void PutBoostShopInfront(Widget* dialog);

    // The dialogs and screens the board opens: the host makes them, the board adds and places them.
    // Null where the host has none.
    static constexpr int kRankBarOkButtonId = 200;
    // The host shows the board's dialogs; without that the board keeps its tips and closing dialogs
    // pending.
    virtual bool ShowsDialogs();
    // The open dialogs, by id.
    virtual AppDialog* GetDialog(int id);
    virtual int GetDialogCount();
    virtual void KillDialog(int id);
    // A dialog the board made, opened under that id, or under its own.
    virtual void OpenDialogAs(int id, Dialog* dialog);
    virtual void OpenDialog(Dialog* dialog);
    // A message with its buttons (Dialog::BUTTONS_...), opened modal under that id.
    virtual AppDialog* ShowMessage(int id, const std::wstring& title, const std::wstring& text,
                                   const std::wstring& footer, int buttons);
    // The options in the middle of a game.
    virtual Dialog* CreateOptionsDialog();
    // The board's overlay is drawn below that dialog.
    virtual void PutOverlayBelowDialog(AppDialog* dialog);
    // A tip, and whether its player asked for no more tips.
    virtual Dialog* CreateTipDialog(const std::wstring& title, const std::wstring& body);
    virtual bool TipDialogTurnsTipsOff(AppDialog* dialog);
    // The help shown at the start of the player's first game.
    virtual Dialog* CreateFirstHelpDialog();
    virtual Dialog* CreateRankBar(unsigned pointsGained);
    virtual Dialog* CreateBadgeAwardDialog(Board* board);
    // The screen after a game; the offline statistics on it fade with a leaving board.
    virtual Widget* CreatePostGame(Board* board, bool online);
    virtual bool HasPostGameStats(Widget* postGame);
    virtual void FadeOutPostGameStats(Widget* postGame, const char* const* curve);
    // A crystal ball for the level transition, owned by the caller.
    virtual HyperspaceBall* CreateHyperspaceBall();
};

// The installed host, or the default one while none is installed (null uninstalls). Installing it
// installs it as the ArtResHost too.
void SetBoardHost(BoardHost* host);
BoardHost& GetBoardHost();

} // namespace Sorvan
