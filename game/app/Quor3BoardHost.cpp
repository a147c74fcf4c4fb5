#include "game/app/Quor3BoardHost.h"

#include "framework/graphics/DDImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BoostWidget.h"
#include "game/app/CrystalBall.h"
#include "game/app/HelpDialog.h"
#include "game/app/HintDialog.h"
#include "game/app/MainMenu.h"
#include "game/app/OptionsDialog.h"
#include "game/app/PostGameWidget.h"
#include "game/app/RankBarWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/TooltipManager.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/app/OfflineEndGameStatsWidget.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

void Quor3BoardHost::PlaySoundEffect(int soundId, int pan, double volume, double pitch) {
    mApp.PlaySoundEffect(soundId, pan, volume, pitch);
}

void Quor3BoardHost::PlaySample(int soundId) {
    mApp.PlaySampleNoPan(soundId);
}

SoundInstance* Quor3BoardHost::GetSoundInstance(int soundId) {
    return mApp.mSoundManager && soundId >= 0
               ? mApp.mSoundManager->GetSoundInstance(static_cast<unsigned>(soundId))
               : nullptr;
}

// A manager that has gone took its instances with it.
void Quor3BoardHost::ReleaseSoundInstance(SoundInstance* instance) {
    if (mApp.mSoundManager) instance->Release();
}

void Quor3BoardHost::PlayVoice(int soundId, double volume, int interruptId) {
    mApp.PlayVoice(soundId, volume, interruptId);
}

bool Quor3BoardHost::IsVoicePlaying(int soundId) {
    return mApp.mCurrentVoiceId == soundId;
}

bool Quor3BoardHost::CanPlaySounds() {
    return mApp.mSoundManager && !mApp.IsMuted();
}

void Quor3BoardHost::QueueMusicEvent(const std::string& event, const std::string& song, int value) {
    mApp.QueueMusicEvent(event, song, value);
}

void Quor3BoardHost::SetMusicTempo(int beatsPerMinute) {
    mApp.SetMusicTempo(beatsPerMinute);
}

void Quor3BoardHost::SetMusicLayerPosition(double position) {
    mApp.SetMusicLayerPosition(position);
}

int Quor3BoardHost::GetArtRes() {
    return mApp.mArtRes;
}

int Quor3BoardHost::GetScreenWidth() {
    return mApp.mWidth;
}

int Quor3BoardHost::GetScreenHeight() {
    return mApp.mHeight;
}

Rect Quor3BoardHost::GetScreenRect() {
    const WinRect& b = mApp.mScreenBounds;
    if (b.Width() > 0 && b.Height() > 0) return Rect(b.left, b.top, b.Width(), b.Height());
    if (mApp.mWidth > 0 && mApp.mHeight > 0) return Rect(0, 0, mApp.mWidth, mApp.mHeight);
    return {};
}

int Quor3BoardHost::GetUpdateCount() {
    return mApp.mUpdateCount.load();
}

bool Quor3BoardHost::HasFocus() {
    return mApp.mHasFocus;
}

bool Quor3BoardHost::ShowsDebugReadout() {
    return mApp.mShowFPS;
}

std::wstring Quor3BoardHost::GetString(const std::string& key, const std::wstring& fallback) {
    return mApp.GetString(key, fallback);
}

bool Quor3BoardHost::ReadFile(const std::string& path, Buffer* buffer) {
    return mApp.ReadBufferFromFile(path, buffer);
}

bool Quor3BoardHost::WriteFile(const std::string& path, const Buffer* buffer) {
    return mApp.WriteBufferToFile(path, buffer);
}

void Quor3BoardHost::DeleteWidgetLater(Widget* widget) {
    mApp.DeferDelete(widget);
}

WidgetManager* Quor3BoardHost::GetWidgetManager() {
    return mApp.mWidgetManager;
}

MemoryImage* Quor3BoardHost::AcquireMenuSnapshot() {
    const Rect screen = GetScreenRect();
    return mApp.mMenuSnapshot.Acquire(0, screen.mWidth, screen.mHeight, "MenuSnapshot");
}

void Quor3BoardHost::ReleaseMenuSnapshot() {
    mApp.mMenuSnapshot.Release();
}

Profile* Quor3BoardHost::GetProfile() {
    return mApp.mProfile;
}

HighScores* Quor3BoardHost::GetHighScores() {
    return mApp.mHighScores;
}

const std::vector<std::wstring>* Quor3BoardHost::GetBadgeNames() {
    return &mApp.mBadgeNames;
}

const std::vector<std::vector<int>>* Quor3BoardHost::GetBadgeThresholds() {
    return &mApp.mBadgeThresholds;
}

const std::vector<std::vector<int>>* Quor3BoardHost::GetBadgeValues() {
    return &mApp.mBadgeValues;
}

Buffer* Quor3BoardHost::GetAchievementLog() {
    return &mApp.mAchievementLog;
}

int Quor3BoardHost::GetCoinBalance() {
    return mApp.GetCoinBalance();
}

int Quor3BoardHost::GetBoostPrice(int boost) {
    return mApp.GetBoostPrice(boost);
}

MemoryImage* Quor3BoardHost::GetCoinImage() {
    return mApp.mCoinImage;
}

// A flying coin follows the account's coin colour, which the page may change during a game.
void Quor3BoardHost::UpdateFlyingCoinImage() {
    bool gold = mApp.mSocialWidget && mApp.mSocialWidget->mGoldCoins;
    mApp.mCoinImage = gold ? IMAGE_COIN_GOLD : IMAGE_COIN_SILVER;
}

void Quor3BoardHost::DrawCoinCounter(int x, Graphics* g, int amount, int y, bool forceSilver) {
    mApp.DrawCoinCounter(x, g, amount, y, forceSilver);
}

bool Quor3BoardHost::SignedIn() {
    return mApp.IsSignedIn();
}

int Quor3BoardHost::GetAccountCoins() {
    return mApp.mSocialWidget ? mApp.mSocialWidget->mCoins : 0;
}

int Quor3BoardHost::GetAccountBoostCount(int boost) {
    return mApp.mSocialWidget ? mApp.mSocialWidget->mBoostCounts[boost] : 0;
}

int Quor3BoardHost::GetAccountHighScore() {
    return mApp.mSocialWidget ? mApp.mSocialWidget->mHighScore : -1;
}

void Quor3BoardHost::SetAccountHighScore(int score) {
    if (mApp.mSocialWidget) mApp.mSocialWidget->mHighScore = score;
}

void Quor3BoardHost::QueueBoostUsed(int boost) {
    if (mApp.mSocialWidget) mApp.mSocialWidget->QueueBoostUsed(boost);
}

void Quor3BoardHost::QueueGameAborted(Board* board) {
    if (mApp.mSocialWidget) mApp.mSocialWidget->QueueGameAborted(board);
}

void Quor3BoardHost::ReportGameEnd(Board* board) {
    if (mApp.mSocialWidget) mApp.mSocialWidget->ReportGameEnd(board);
}

bool Quor3BoardHost::HasSocialWidget() {
    return mApp.mSocialWidget != nullptr;
}

bool Quor3BoardHost::IsSocialPageShown() {
    CustomBrowserWidget* page = mApp.mSocialWidget ? mApp.mSocialWidget->mMainView : nullptr;
    return page && page->IsShown();
}

bool Quor3BoardHost::SocialPageCovers() {
    FacebookWidget* social = mApp.mSocialWidget;
    CustomBrowserWidget* page = social ? social->mMainView : nullptr;
    return (page && page->IsShown() && page->mLoaded) || (social && social->CoversScreen());
}

bool Quor3BoardHost::ScrollSocialPage(int notches) {
    if (!IsSocialPageShown()) return false;
    mApp.mSocialWidget->mMainView->MouseWheel(notches);
    return true;
}

void Quor3BoardHost::ShowSocialPageFully() {
    if (mApp.mSocialWidget && mApp.mSocialWidget->mMainView)
        mApp.mSocialWidget->mMainView->mShowFade.SetFixed(1.0);
}

void Quor3BoardHost::CaptureSocialPageBackground() {
    if (mApp.mSocialWidget && mApp.mSocialWidget->mMainView)
        mApp.mSocialWidget->mMainView->CaptureBackground();
}

void Quor3BoardHost::FadeOutSocialPage(const char* const* curve) {
    CustomBrowserWidget* page = mApp.mSocialWidget ? mApp.mSocialWidget->mMainView : nullptr;
    if (!page) return;
    page->mShowFade.SetDefinitionRefScaled(curve);
    page->mShown = false;
}

void Quor3BoardHost::FadeOutPostGameButtons(const char* const* curve) {
    if (mApp.mSocialWidget) mApp.mSocialWidget->mPostGameFade.SetDefinitionRefScaled(curve);
}

void Quor3BoardHost::PutInfrontOfSocialWidget(Widget* widget, WidgetManager* manager) {
    FacebookWidget* social = mApp.mSocialWidget;
    if (social && manager && social->mParent == manager) manager->PutInfront(widget, social);
}

Board* Quor3BoardHost::GetCurrentBoard() {
    return mApp.mBoard;
}

void Quor3BoardHost::BoardGone(Board* board) {
    if (mApp.mBoard == board) mApp.mBoard = nullptr;
}

bool Quor3BoardHost::IsFreshBoard() {
    return mApp.mFreshBoard;
}

void Quor3BoardHost::StartNewGame() {
    mApp.StartNewGame();
}

bool Quor3BoardHost::HasMainMenu() {
    return mApp.mMainMenu != nullptr;
}

void Quor3BoardHost::ShowMainMenu(const char* const* zoomCurve, const char* const* sizeCurve) {
    if (mApp.mMainMenu) mApp.mMainMenu->ShowUnderLeavingBoard(zoomCurve, sizeCurve);
}

std::string Quor3BoardHost::GetTestBackgroundName() {
    return mApp.mTestBackgroundName;
}

bool Quor3BoardHost::IsSharedBackground(BoardBackdrop* background) {
    for (Background* shared : mApp.mBackgrounds)
        if (shared == background) return true;
    return false;
}

BoardBackdrop* Quor3BoardHost::CreateBackdrop(const std::string& path) {
    return new Background(path);
}

bool Quor3BoardHost::CanShowTooltips() {
    return mApp.mTooltipManager != nullptr;
}

void Quor3BoardHost::RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body,
                                    int width, int direction, int delay, const Point& anchor) {
    if (mApp.mTooltipManager)
        mApp.mTooltipManager->RequestTooltip(owner, title, body, width, direction, delay, anchor);
}

bool Quor3BoardHost::HasBoostShop() {
    return mApp.mBoostWidget != nullptr;
}

int Quor3BoardHost::GetBoostShopUpdateCount() {
    return mApp.mBoostWidget ? mApp.mBoostWidget->mUpdateCnt : 0;
}

void Quor3BoardHost::ShowBoostShop(int x, int y, Widget* parent, int arg) {
    mApp.ShowBoostWidget(x, y, parent, arg);
}

void Quor3BoardHost::CommitBoostShop() {
    if (mApp.mBoostWidget) mApp.mBoostWidget->CommitChanges();
}

void Quor3BoardHost::FadeOutBoostShop(const char* const* curve) {
    BoostWidget* shop = mApp.mBoostWidget;
    if (!shop) return;
    shop->mWidgetFlagsMod.mRemoveFlags |= FlagAllowMouse;
    shop->alpha.SetDefinitionRef(nullptr, curve);
}

void Quor3BoardHost::PutBoostShopInfront(Widget* dialog) {
    BoostWidget* shop = mApp.mBoostWidget;
    if (shop && shop->mParent && shop->mParent == dialog->mParent) shop->mParent->PutInfront(shop, dialog);
}

bool Quor3BoardHost::ShowsDialogs() {
    return true;
}

AppDialog* Quor3BoardHost::GetDialog(int id) {
    return mApp.GetDialog(id);
}

int Quor3BoardHost::GetDialogCount() {
    return mApp.GetDialogCount();
}

void Quor3BoardHost::KillDialog(int id) {
    mApp.KillDialog(id);
}

void Quor3BoardHost::OpenDialogAs(int id, Dialog* dialog) {
    mApp.AddDialog(id, dialog);
}

void Quor3BoardHost::OpenDialog(Dialog* dialog) {
    mApp.AddDialogObject(dialog);
}

AppDialog* Quor3BoardHost::ShowMessage(int id, const std::wstring& title, const std::wstring& text,
                                       const std::wstring& footer, int buttons) {
    return mApp.ShowDialog(id, true, title, text, footer, buttons);
}

Dialog* Quor3BoardHost::CreateOptionsDialog() {
    return new OptionsDialog(true);
}

void Quor3BoardHost::PutOverlayBelowDialog(AppDialog* dialog) {
    if (auto* own = dynamic_cast<Quor3Dialog*>(dialog)) own->mOverlayPriority = 1;
}

Dialog* Quor3BoardHost::CreateTipDialog(const std::wstring& title, const std::wstring& body) {
    return new HintDialog(title, body);
}

bool Quor3BoardHost::TipDialogTurnsTipsOff(AppDialog* dialog) {
    auto* hint = dialog ? dynamic_cast<HintDialog*>(dialog) : nullptr;
    return hint && hint->mDisableHints;
}

Dialog* Quor3BoardHost::CreateFirstHelpDialog() {
    return new HelpDialog(true);
}

Dialog* Quor3BoardHost::CreateRankBar(unsigned pointsGained) {
    return new RankBarWidget(true, pointsGained);
}

Dialog* Quor3BoardHost::CreateBadgeAwardDialog(Board* board) {
    return new BadgeAwardDialog(board);
}

Widget* Quor3BoardHost::CreatePostGame(Board* board, bool online) {
    return new PostGameWidget(board, online);
}

namespace {

OfflineEndGameStatsWidget* PostGameStats(Widget* postGame) {
    auto* post = dynamic_cast<PostGameWidget*>(postGame);
    return post ? dynamic_cast<OfflineEndGameStatsWidget*>(post->mStatsWidget) : nullptr;
}

} // namespace

HyperspaceBall* Quor3BoardHost::CreateHyperspaceBall() {
    return new CrystalBall(0, L"", nullptr);
}

bool Quor3BoardHost::HasPostGameStats(Widget* postGame) {
    return PostGameStats(postGame) != nullptr;
}

void Quor3BoardHost::FadeOutPostGameStats(Widget* postGame, const char* const* curve) {
    if (OfflineEndGameStatsWidget* stats = PostGameStats(postGame))
        stats->fadeCurve.SetDefinitionRefScaled(curve);
}

} // namespace Sorvan
