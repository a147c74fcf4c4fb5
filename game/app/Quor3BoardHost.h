#pragma once
#include "game/board/BoardHost.h"

namespace Sorvan {

class Quor3App;

// The game application as the board's host: it answers from the application's own members and its
// social widget, boost shop and tooltip manager, and forwards to its virtual functions, so that an
// application derived for a test still sees the board's calls.
class Quor3BoardHost : public BoardHost {
public:
    explicit Quor3BoardHost(Quor3App& app) : mApp(app) {}

    void PlaySoundEffect(int soundId, int pan, double volume, double pitch) override;
    void PlaySample(int soundId) override;
    SoundInstance* GetSoundInstance(int soundId) override;
    void ReleaseSoundInstance(SoundInstance* instance) override;
    void PlayVoice(int soundId, double volume, int interruptId) override;
    bool IsVoicePlaying(int soundId) override;
    bool CanPlaySounds() override;
    void QueueMusicEvent(const std::string& event, const std::string& song, int value) override;
    void SetMusicTempo(int beatsPerMinute) override;
    void SetMusicLayerPosition(double position) override;

    int GetArtRes() override;
    int GetScreenWidth() override;
    int GetScreenHeight() override;
    Rect GetScreenRect() override;
    int GetUpdateCount() override;
    bool HasFocus() override;
    bool ShowsDebugReadout() override;
    std::wstring GetString(const std::string& key, const std::wstring& fallback) override;
    bool ReadFile(const std::string& path, Buffer* buffer) override;
    bool WriteFile(const std::string& path, const Buffer* buffer) override;
    void DeleteWidgetLater(Widget* widget) override;
    WidgetManager* GetWidgetManager() override;
    MemoryImage* AcquireMenuSnapshot() override;
    void ReleaseMenuSnapshot() override;

    Profile* GetProfile() override;
    HighScores* GetHighScores() override;
    const std::vector<std::wstring>* GetBadgeNames() override;
    const std::vector<std::vector<int>>* GetBadgeThresholds() override;
    const std::vector<std::vector<int>>* GetBadgeValues() override;
    Buffer* GetAchievementLog() override;
    int GetCoinBalance() override;
    int GetBoostPrice(int boost) override;
    MemoryImage* GetCoinImage() override;
    void UpdateFlyingCoinImage() override;
    void DrawCoinCounter(int x, Graphics* g, int amount, int y, bool forceSilver) override;

    bool SignedIn() override;
    int GetAccountCoins() override;
    int GetAccountBoostCount(int boost) override;
    int GetAccountHighScore() override;
    void SetAccountHighScore(int score) override;
    void QueueBoostUsed(int boost) override;
    void QueueGameAborted(Board* board) override;
    void ReportGameEnd(Board* board) override;

    bool HasSocialWidget() override;
    bool IsSocialPageShown() override;
    bool SocialPageCovers() override;
    bool ScrollSocialPage(int notches) override;
    void ShowSocialPageFully() override;
    void CaptureSocialPageBackground() override;
    void FadeOutSocialPage(const char* const* curve) override;
    void FadeOutPostGameButtons(const char* const* curve) override;
    void PutInfrontOfSocialWidget(Widget* widget, WidgetManager* manager) override;

    Board* GetCurrentBoard() override;
    void BoardGone(Board* board) override;
    bool IsFreshBoard() override;
    void StartNewGame() override;
    bool HasMainMenu() override;
    void ShowMainMenu(const char* const* zoomCurve, const char* const* sizeCurve) override;
    std::string GetTestBackgroundName() override;
    bool IsSharedBackground(BoardBackdrop* background) override;
    BoardBackdrop* CreateBackdrop(const std::string& path) override;

    bool CanShowTooltips() override;
    void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                        int direction, int delay, const Point& anchor) override;
    bool HasBoostShop() override;
    int GetBoostShopUpdateCount() override;
    void ShowBoostShop(int x, int y, Widget* parent, int arg) override;
    void CommitBoostShop() override;
    void FadeOutBoostShop(const char* const* curve) override;
    void PutBoostShopInfront(Widget* dialog) override;

    bool ShowsDialogs() override;
    AppDialog* GetDialog(int id) override;
    int GetDialogCount() override;
    void KillDialog(int id) override;
    void OpenDialogAs(int id, Dialog* dialog) override;
    void OpenDialog(Dialog* dialog) override;
    AppDialog* ShowMessage(int id, const std::wstring& title, const std::wstring& text,
                           const std::wstring& footer, int buttons) override;
    Dialog* CreateOptionsDialog() override;
    void PutOverlayBelowDialog(AppDialog* dialog) override;
    Dialog* CreateTipDialog(const std::wstring& title, const std::wstring& body) override;
    bool TipDialogTurnsTipsOff(AppDialog* dialog) override;
    Dialog* CreateFirstHelpDialog() override;
    Dialog* CreateRankBar(unsigned pointsGained) override;
    Dialog* CreateBadgeAwardDialog(Board* board) override;
    Widget* CreatePostGame(Board* board, bool online) override;
    bool HasPostGameStats(Widget* postGame) override;
    void FadeOutPostGameStats(Widget* postGame, const char* const* curve) override;
    HyperspaceBall* CreateHyperspaceBall() override;

private:
    Quor3App& mApp;
};

} // namespace Sorvan
