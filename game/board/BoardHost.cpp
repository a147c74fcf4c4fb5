#include "game/board/BoardHost.h"

#include "framework/graphics/GraphicsHost.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

namespace {

BoardHost* gBoardHost = nullptr;

} // namespace

void SetBoardHost(BoardHost* host) {
    gBoardHost = host;
    SetArtResHost(host);
}

BoardHost& GetBoardHost() {
    static BoardHost alone;
    return gBoardHost ? *gBoardHost : alone;
}

void BoardHost::PlaySoundEffect(int, int, double, double) {}
void BoardHost::PlaySample(int) {}
SoundInstance* BoardHost::GetSoundInstance(int) {
    return nullptr;
}
void BoardHost::ReleaseSoundInstance(SoundInstance*) {}
void BoardHost::PlayVoice(int, double, int) {}
bool BoardHost::IsVoicePlaying(int) {
    return false;
}
bool BoardHost::CanPlaySounds() {
    return false;
}
void BoardHost::QueueMusicEvent(const std::string&, const std::string&, int) {}
void BoardHost::SetMusicTempo(int) {}
void BoardHost::SetMusicLayerPosition(double) {}

// The render device decides, with or without an application.
bool BoardHost::Is3DInUse() {
    return GetGraphicsHost() && GetGraphicsHost()->Is3DAccelerated();
}
int BoardHost::GetScreenWidth() {
    return 0;
}
int BoardHost::GetScreenHeight() {
    return 0;
}
Rect BoardHost::GetScreenRect() {
    return {};
}
int BoardHost::GetUpdateCount() {
    return 0;
}
bool BoardHost::HasFocus() {
    return true;
}
bool BoardHost::ShowsDebugReadout() {
    return false;
}
std::wstring BoardHost::GetString(const std::string&, const std::wstring& fallback) {
    return fallback;
}
bool BoardHost::ReadFile(const std::string&, Buffer*) {
    return false;
}
bool BoardHost::WriteFile(const std::string&, const Buffer*) {
    return false;
}
void BoardHost::DeleteWidgetLater(Widget* widget) {
    delete widget;
}
WidgetManager* BoardHost::GetWidgetManager() {
    return nullptr;
}
MemoryImage* BoardHost::AcquireMenuSnapshot() {
    return nullptr;
}
void BoardHost::ReleaseMenuSnapshot() {}

Profile* BoardHost::GetProfile() {
    return nullptr;
}
HighScores* BoardHost::GetHighScores() {
    return nullptr;
}
const std::vector<std::wstring>* BoardHost::GetBadgeNames() {
    return nullptr;
}
const std::vector<std::vector<int>>* BoardHost::GetBadgeThresholds() {
    return nullptr;
}
const std::vector<std::vector<int>>* BoardHost::GetBadgeValues() {
    return nullptr;
}
Buffer* BoardHost::GetAchievementLog() {
    return nullptr;
}
int BoardHost::GetCoinBalance() {
    return 0;
}
int BoardHost::GetBoostPrice(int) {
    return 0;
}
MemoryImage* BoardHost::GetCoinImage() {
    return nullptr;
}
void BoardHost::UpdateFlyingCoinImage() {}
void BoardHost::DrawCoinCounter(int, Graphics*, int, int, bool) {}

bool BoardHost::SignedIn() {
    return false;
}
int BoardHost::GetAccountCoins() {
    return 0;
}
int BoardHost::GetAccountBoostCount(int) {
    return 0;
}
int BoardHost::GetAccountHighScore() {
    return -1;
}
void BoardHost::SetAccountHighScore(int) {}
void BoardHost::QueueBoostUsed(int) {}
void BoardHost::QueueGameAborted(Board*) {}
void BoardHost::ReportGameEnd(Board*) {}

bool BoardHost::HasSocialWidget() {
    return false;
}
bool BoardHost::IsSocialPageShown() {
    return false;
}
bool BoardHost::SocialPageCovers() {
    return false;
}
bool BoardHost::ScrollSocialPage(int) {
    return false;
}
void BoardHost::ShowSocialPageFully() {}
void BoardHost::CaptureSocialPageBackground() {}
void BoardHost::FadeOutSocialPage(const char* const*) {}
void BoardHost::FadeOutPostGameButtons(const char* const*) {}
void BoardHost::PutInfrontOfSocialWidget(Widget*, WidgetManager*) {}

Board* BoardHost::GetCurrentBoard() {
    return nullptr;
}
void BoardHost::BoardGone(Board*) {}
// Without an application a board picks up the saved game if there is one.
bool BoardHost::IsFreshBoard() {
    return false;
}
void BoardHost::StartNewGame() {}
// Without an application there is no menu to go back to.
bool BoardHost::HasMainMenu() {
    return false;
}
void BoardHost::ShowMainMenu(const char* const*, const char* const*) {}
std::string BoardHost::GetTestBackgroundName() {
    return {};
}
bool BoardHost::IsSharedBackground(BoardBackdrop*) {
    return false;
}
BoardBackdrop* BoardHost::CreateBackdrop(const std::string&) {
    return nullptr;
}

bool BoardHost::CanShowTooltips() {
    return false;
}
void BoardHost::RequestTooltip(Widget*, const std::wstring&, const std::wstring&, int, int, int,
                               const Point&) {}
bool BoardHost::HasBoostShop() {
    return false;
}
int BoardHost::GetBoostShopUpdateCount() {
    return 0;
}
void BoardHost::ShowBoostShop(int, int, Widget*, int) {}
void BoardHost::CommitBoostShop() {}
void BoardHost::FadeOutBoostShop(const char* const*) {}
void BoardHost::PutBoostShopInfront(Widget*) {}

bool BoardHost::ShowsDialogs() {
    return false;
}
AppDialog* BoardHost::GetDialog(int) {
    return nullptr;
}
int BoardHost::GetDialogCount() {
    return 0;
}
void BoardHost::KillDialog(int) {}
void BoardHost::OpenDialogAs(int, Dialog*) {}
void BoardHost::OpenDialog(Dialog*) {}
AppDialog* BoardHost::ShowMessage(int, const std::wstring&, const std::wstring&, const std::wstring&, int) {
    return nullptr;
}
Dialog* BoardHost::CreateOptionsDialog() {
    return nullptr;
}
void BoardHost::PutOverlayBelowDialog(AppDialog*) {}
Dialog* BoardHost::CreateTipDialog(const std::wstring&, const std::wstring&) {
    return nullptr;
}
bool BoardHost::TipDialogTurnsTipsOff(AppDialog*) {
    return false;
}
Dialog* BoardHost::CreateFirstHelpDialog() {
    return nullptr;
}
Dialog* BoardHost::CreateRankBar(unsigned) {
    return nullptr;
}
Dialog* BoardHost::CreateBadgeAwardDialog(Board*) {
    return nullptr;
}
Widget* BoardHost::CreatePostGame(Board*, bool) {
    return nullptr;
}
bool BoardHost::HasPostGameStats(Widget*) {
    return false;
}
void BoardHost::FadeOutPostGameStats(Widget*, const char* const*) {}
HyperspaceBall* BoardHost::CreateHyperspaceBall() {
    return nullptr;
}

} // namespace Sorvan
