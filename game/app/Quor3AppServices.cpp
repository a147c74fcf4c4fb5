#include "game/app/Quor3App.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BoostWidget.h"
#include "game/app/HelpDialog.h"
#include "game/app/MainMenu.h"
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3BoardHost.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/RecordsScreen.h"
#include "game/app/ResizeWidget.h"
#include "game/app/TooltipManager.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/board/ZarnBoard.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/online/FacebookWidget.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/BoostTables.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "platform/os/ThreadPriority.h"
#include "platform/window/DesktopWindows.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Sorvan {

namespace {

constexpr int kGoodbyeUpdates = 125;
constexpr float kDimStepIn = 0.05f;
constexpr float kDimStepOut = 0.04f;
constexpr double kVoiceFadeStep = 0.05;

const char kSnapshotSweep[] = "b+-0.1,1.1,0.01,1,#'+M         ~~bt^";
const char kSnapshotSlide[] = "b;0,1,0.007143,1,~###      S~jZU   M####";
// The PLAY ball's picture flashing over the new board while the sweep runs: up from 0.44 to nearly full
// and out again over 180 updates.
const char kSnapshotFlash[] = "b;0,1,0.005556,1,Kz_.    N{^dU     R####";
const char kFirstGameSlide[] = "b+0,1,0.005,1,~###      l~jZU   5####";

void RemoveAndDefer(Quor3App* app, Widget* widget) {
    if (!widget) return;
    if (widget->mParent) widget->mParent->RemoveWidget(widget);
    app->DeferDelete(widget);
}

} // namespace

AppDialog* Quor3App::CreateDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                  const std::wstring& footer, int buttonMode) {
    return new Quor3Dialog(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, id, modal, header, lines, footer,
                           buttonMode);
}

Image* Quor3App::GetStockImage(StockImage which) {
    switch (which) {
    case StockImage::CheckboxBlank:
        return IMAGE_DIALOG_CHECKBOX_BLANK;
    case StockImage::CheckboxChecked:
        return IMAGE_DIALOG_CHECKBOX_CHECKED;
    case StockImage::SliderBar:
        return IMAGE_DIALOG_SLIDERBAR;
    case StockImage::SliderHandle:
        return IMAGE_DIALOG_SLIDERHANDLE;
    }
    return nullptr;
}

UnderDialogWidget* Quor3App::GetUnderDialogWidget() {
    return mUnderDialogWidget.get();
}

// --- The update ---

int Quor3App::SocialLoginState() const {
    return mSocialWidget ? mSocialWidget->mLoginState : 0;
}

bool Quor3App::IsGameUnderWay() const {
    auto* board = dynamic_cast<ZarnBoard*>(mBoard);
    return board && board->zarn->IsGameUnderWay();
}

bool Quor3App::IsGameInPlay() {
    return mBoard && mBoard->game->GetTicksLeft() > 0 && !mBoard->game->replaying &&
           !mBoard->game->tipReplayStarted && mBoard->game->pauseFade == 0 && mBoard->game->tickCount >= 2;
}

void Quor3App::WatchReturnWindows() {
    const bool firstUpdate = mReturnWatchUpdates == 0;
    if (firstUpdate || (mReturnWatchUpdates % kReturnWatchPeriod == 0 && !mHasFocus)) {
        mNewReturnWindows.clear();
        // Listed from the X server that shows our window; where none does (Wayland, the offscreen and
        // dummy drivers) other programs' windows cannot be seen, and no pass finds one.
        DesktopWindowsHost& desktop = GetDesktopWindows();
        for (const DesktopWindow& window : desktop.ListTopLevelWindows(mHWnd, kReturnTitleUnits))
            if (window.title.find(kReturnWindowTitle) != std::wstring::npos)
                mNewReturnWindows.insert(window.id);
        if (!firstUpdate)
            for (uint64_t id : mNewReturnWindows) {
                if (mReturnWindows.count(id)) continue;
                // Attaching the other window's thread input to ours cannot be built: X11 has no input state
                // of one program's thread that another can share. The lines name the other window's program
                // and our thread, and say that nothing was attached (0).
                const int other = desktop.ProcessOf(mHWnd, id);
                const int ours = static_cast<int>(Platform::CurrentThreadId());
                DebugPrint("Attaching thread: %d to %d.  Result: %d\r\n", other, ours, 0);
                desktop.BringForward(mHWnd);
                DebugPrint("Detaching thread: %d to %d.  Result: %d\r\n", other, ours, 0);
                break;
            }
        mReturnWindows = mNewReturnWindows;
    }
    ++mReturnWatchUpdates;
}

void Quor3App::UpdateOnce() {
    if (mHasFocus) mHadFocus = true;

    // A window in the background freezes the game at once, or 35 updates later while a game runs; the
    // social widget keeps working meanwhile.
    const bool idleSocial = !mSocialWidget || mSocialWidget->mLoginState == FacebookWidget::kLoginIdle;
    if (!mHasFocus && mHadFocus && !GetDialog(kSaveVideoDialog) && idleSocial)
        ++mUnfocusedUpdateCount;
    else
        mUnfocusedUpdateCount = 0;
    const int grace = mBoard && IsGameUnderWay() ? 35 : 0;
    if (mUnfocusedUpdateCount > grace) {
        if (mSocialWidget) mSocialWidget->Update();
    } else {
        SorvanApp::UpdateOnce();
    }

    UpdateUnderDialogFade();
    UpdateVoices();

    if (IsGameInPlay()) {
        mMaxAccumulatedTime = 3000;
        mResetTimerAfterCaptionDrag = false;
    } else {
        mMaxAccumulatedTime = 200;
        mResetTimerAfterCaptionDrag = true;
    }

    PumpStatsCalls();
    WatchReturnWindows();

    if (mQuitCountdown > 0 && --mQuitCountdown == 0) Shutdown();
}

void Quor3App::StartGameFromMenu() {
    if (mMainMenu) mMainMenu->StartGame();
}

void Quor3App::UpdateUnderDialogFade() {
    bool dim = !mDialogList.empty() && !GetDialog(kTipDialog);
    // The welcome dialog (the new-user dialog without buttons) leaves the menu behind it undimmed.
    if (AppDialog* welcome = GetDialog(kNewUserDialog)) {
        auto* dialog = dynamic_cast<Dialog*>(welcome->GetDialogWidget());
        if (dialog && dialog->mButtonMode == Dialog::BUTTONS_NONE) dim = false;
    }
    UnderDialogWidget* under = GetUnderDialogWidget();
    // After the shutdown has taken it away only the fade goes on.
    if (!under) {
        mUnderDialogFade = dim ? std::min(mUnderDialogFade + kDimStepIn, 1.0f)
                               : std::max(mUnderDialogFade - kDimStepOut, 0.0f);
        return;
    }
    if (dim) {
        if (mWidgetManager) {
            // An application that skipped its start-up (a test's) takes that step now.
            if (!under->mParent) AddUnderDialogWidget();
            mWidgetManager->PutBehind(under, mDialogList.back()->GetDialogWidget());
        }
        if (mUnderDialogFade < 1) mUnderDialogFade = std::min(mUnderDialogFade + kDimStepIn, 1.0f);
        if (!under->mVisible) {
            under->SetVisible(true);
            under->mUpdateCnt = 100;
        } else {
            // Drawn again with every update while a dialog is open, also when the window is in the
            // background and the widget's own update does not run.
            under->MarkDirty();
        }
    } else {
        // The lifting dim is drawn by the widget's own update while the window has the focus; in the
        // background the picture stands until the widget is hidden.
        mUnderDialogFade = std::max(mUnderDialogFade - kDimStepOut, 0.0f);
        if (mUnderDialogFade == 0 && under->mVisible) under->SetVisible(false);
    }
}

// --- Sounds and voices ---

void Quor3App::PlaySoundEffect(int soundId, int pan, double volume, double pitch) {
    if (soundId < 0 || !mSoundManager) return;
    SoundInstance* instance = mSoundManager->GetSoundInstance(soundId);
    if (!instance) return;
    instance->SetVolume(volume);
    instance->SetPan(pan);
    instance->AdjustPitch(pitch);
    instance->Play(false, true);
}

void Quor3App::PlayVoice(int soundId, double volume, int interruptId) {
    if (mPendingVoice) {
        mPendingVoice->Release();
        mPendingVoice = nullptr;
    }
    if (SoundInstance* instance =
            mSoundManager && soundId >= 0 ? mSoundManager->GetSoundInstance(soundId) : nullptr) {
        instance->SetVolumeGroup(1);
        instance->SetVolume(volume);
        instance->SetPan(0);
        mPendingVoice = instance;
    }
    mPendingMayInterrupt = mCurrentVoiceId == interruptId ||
                           (mPendingVoiceId == interruptId && mPendingMayInterrupt) || interruptId == -2;
    mPendingVoiceId = soundId;
}

void Quor3App::UpdateVoices() {
    if (mCurrentVoice) {
        if (mPendingVoice && mPendingMayInterrupt)
            mCurrentVoice->SetVolume(std::max(mCurrentVoice->GetVolume() - kVoiceFadeStep, 0.0));
        if (!mCurrentVoice->IsPlaying() || mCurrentVoice->GetVolume() <= 0) {
            mCurrentVoice->Release();
            mCurrentVoice = nullptr;
            mCurrentVoiceId = -1;
        }
    }
    if (!mCurrentVoice && mPendingVoice) {
        mCurrentVoice = mPendingVoice;
        mCurrentVoiceId = mPendingVoiceId;
        mPendingVoice = nullptr;
        mPendingVoiceId = -1;
        mPendingMayInterrupt = false;
        mCurrentVoice->Play(false, false);
    }
}

void Quor3App::QueueMusicEvent(const std::string& event, const std::string& song, int value) {
    if (mMusicInterface)
        mMusicInterface->QueueEvent(StringToWString(event), StringToWString(song), value != 0);
}

void Quor3App::QuitWithGoodbye() {
    if (mQuitCountdown > 0) return;
    mQuitCountdown = kGoodbyeUpdates;
    PlayVoice(SOUND_VOICE_GOODBYE, 1.0, -2);
}

// --- Coins ---

bool Quor3App::IsSignedIn() const {
    return mSocialWidget && mSocialWidget->mLoggedIn;
}

int Quor3App::GetCoinBalance() {
    int balance;
    if (IsSignedIn()) {
        balance = mSocialWidget->mCoins;
        if (mBoard && mBoard->game->gameOverTicks == 0) balance += mBoard->game->coinsCollected;
    } else {
        balance = mProfile ? mProfile->stats[Stat::Coins] : 0;
    }
    return std::max(balance, 0);
}

void Quor3App::AddCoins(int delta) {
    if (IsSignedIn())
        mSocialWidget->mCoins += delta;
    else if (mProfile)
        mProfile->stats[Stat::Coins] = SaturatingSum(mProfile->stats[Stat::Coins], delta);
    if (mSocialWidget) mSocialWidget->SendCoinBalance();
}

int Quor3App::GetBoostPrice(int boost) const {
    if (boost < 0 || boost >= Boost::Count) return 0;
    if (IsSignedIn() && mServerBoostPrices[boost] != 0) return mServerBoostPrices[boost];
    return BoostDefaultPrice(boost);
}

void Quor3App::ShowBoostWidget(int x, int y, Widget* parent, int arg) {
    if (mBoostWidget) {
        RemoveAndDefer(this, mBoostWidget);
        mBoostWidget = nullptr;
    }
    WidgetContainer* into = parent ? static_cast<WidgetContainer*>(parent) : mWidgetManager;
    for (int i = 0; i < Boost::Count; ++i) {
        const int owned = IsSignedIn() ? mSocialWidget->mBoostCounts[i]
                          : mProfile   ? mProfile->offlineBoostGames[i]
                                       : 0;
        if (owned != 0 && mProfile) mProfile->tipFlags |= 0x80;
    }
    mBoostWidget = new BoostWidget(arg != 0);
    mBoostWidget->Resize(x, y, IMAGE_BOOSTBAR_BKG ? IMAGE_BOOSTBAR_BKG->GetWidth() : 0,
                         IMAGE_BOOSTBAR_BKG ? IMAGE_BOOSTBAR_BKG->GetHeight() : 0);
    mBoostWidget->mZOrder = 1;
    if (into) into->AddWidget(mBoostWidget);
    if (mWidgetManager) mWidgetManager->BringToFront(mBoostWidget);
}

void Quor3App::UpdateCoinImage() {
    mCoinImage = IsSignedIn() ? IMAGE_COIN_GOLD : IMAGE_COIN_SILVER;
}

void Quor3App::DrawCoinCounter(int x, Graphics* g, int amount, int y, bool forceSilver) {
    const bool silver = forceSilver || !IsSignedIn();
    MemoryImage* icon = silver ? IMAGE_DIALOG_SILVER_COIN : IMAGE_DIALOG_GOLD_COIN;
    auto* font = dynamic_cast<ImageFont*>(FONT_SCORE);
    SetFontLayerColor(font, "GLOW", Color(0, 0, 0));
    const std::wstring text = FormatThousands(amount);
    const int w = FONT_SCORE ? FONT_SCORE->StringWidth(text) : 0;
    g->SetFont(FONT_SCORE);
    g->SetColor(silver ? Color(255, 255, 255) : Color(255, 255, 0));
    if (FONT_SCORE) g->DrawString(text, x + ScaleForArtRes(28) / 2 - w / 2, y);
    if (icon) g->DrawImage(icon, x - w / 2 - ScaleForArtRes(28), y - ScaleForArtRes(32));
    SetFontLayerColor(font, "GLOW", Color(255, 255, 255));
}

void Quor3App::DrawWaitWheel(Graphics* g, int x, int y, int time, int alpha) {
    if (!IMAGE_WAIT_BRIGHT) return;
    g->PushState();
    g->SetColorizeImages(true);
    g->SetColor(Color(255, 255, 255, alpha));
    const int halfW = IMAGE_WAIT_BRIGHT->GetWidth() / 2, halfH = IMAGE_WAIT_BRIGHT->GetHeight() / 2;
    for (MemoryImage* image : {IMAGE_WAIT_GEM_GLOW, IMAGE_WAIT_DULL}) {
        if (!image) continue;
        const int id = GetResourceIdByPointer(image);
        g->DrawImage(image, x - halfW + ScaleForArtRes(GetImageOffsetX(id)),
                     y - halfH + ScaleForArtRes(GetImageOffsetY(id)));
    }
    const double t = time;
    if (IMAGE_GEMS_BLUE) {
        const int cel = static_cast<int>(TWEAK_DOUBLE(1, 0.2) * t) % 20;
        g->DrawImageCel(IMAGE_GEMS_BLUE, x - IMAGE_GEMS_BLUE->GetCelWidth() / 2,
                        y - IMAGE_GEMS_BLUE->GetCelHeight() / 2, cel);
    }
    if (IMAGE_WAIT_BALL) {
        const double angle = TWEAK_DOUBLE(2, 0.1) * t;
        const int bx = x + static_cast<int>(std::cos(angle) * ScaleForArtRes(TWEAK_INT(3, 78)));
        const int by = y + static_cast<int>(std::sin(angle) * ScaleForArtRes(TWEAK_INT(4, 78)));
        g->DrawImage(IMAGE_WAIT_BALL, bx - IMAGE_WAIT_BALL->GetWidth() / 2,
                     by - IMAGE_WAIT_BALL->GetHeight() / 2);
    }
    const double pulse = std::sin(TWEAK_DOUBLE(5, 0.05) * t) * 0.5 + 0.5;
    g->SetColor(Color(255, 255, 255, static_cast<int>(pulse * alpha)));
    const int id = GetResourceIdByPointer(IMAGE_WAIT_BRIGHT);
    g->DrawImage(IMAGE_WAIT_BRIGHT, x - halfW + ScaleForArtRes(GetImageOffsetX(id)),
                 y - halfH + ScaleForArtRes(GetImageOffsetY(id)));
    g->PopState();
}

// --- A new game ---

MemoryImage* Quor3App::TakeMenuSnapshot() {
    if (!mWidgetManager) return nullptr;
    // The screen's size, which a wide display makes wider than the window's picture.
    const Rect screen = mBoardHost->GetScreenRect();
    DDImage* target = mMenuSnapshot.Acquire(0, screen.mWidth, screen.mHeight, "MenuSnapshot");
    if (!target) return nullptr;
    std::vector<std::pair<Widget*, bool>> hidden;
    auto hide = [&hidden](Widget* w) {
        if (!w) return;
        hidden.emplace_back(w, w->mVisible);
        w->mVisible = false;
    };
    if (AppDialog* online = GetDialog(kOnlineModeDialog)) hide(online->GetDialogWidget());
    hide(mUnderDialogWidget.get());
    hide(mTooltipManager);
    Graphics g(target);
    g.Translate(-mScreenBounds.left, 0);
    mWidgetManager->DrawAllTo(&g);
    for (auto& [widget, visible] : hidden)
        widget->mVisible = visible;
    mMenuSnapshot.Release();
    return target;
}

void Quor3App::StartNewGame() {
    if (mBoostWidget) mBoostWidget->CommitChanges();
    MemoryImage* snapshot = mBoard ? TakeMenuSnapshot() : nullptr;
    if (mBoard) {
        RemoveAndDefer(this, mBoard);
        mBoard = nullptr;
    }
    QueueMusicEvent("FadeOut", "", 0);
    QueueMusicEvent("Play", "Zarn", 1);

    auto* board = new ZarnBoard();
    mBoard = board;
    if (snapshot) {
        board->restartPicture = snapshot;
        board->restartSweep.SetDefinition(kSnapshotSweep);
        board->boardSlide.SetDefinition(kSnapshotSlide);
        board->restartFlash.SetDefinition(kSnapshotFlash);
        board->game->startCountdown = 50;
        PlaySoundEffect(SOUND_RESETLINE, 0, 1.0, 0);
    } else if (mProfile && (mProfile->tipFlags & 1)) {
        board->game->startCountdown = 120;
    } else {
        board->boardSlide.SetDefinition(kFirstGameSlide);
        board->showHelpAtStart = true;
        board->game->startCountdown = 250;
    }

    // A menu that never reached 250 frames a second asks for the lighter backdrop.
    const bool slow = mMainMenu && mMainMenu->mBestFrameRate < 250;
    if (Background* backdrop = mBackgrounds[slow ? 1 : 0]) {
        backdrop->Resize(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
        if (mWidgetManager && !backdrop->mParent) mWidgetManager->AddWidget(backdrop);
        board->background = backdrop;
        // A backdrop shared with the last game starts over, so its stages come as they came then.
        if (mBackgrounds[0] && mBackgrounds[0] != backdrop) mBackgrounds[0]->FinishLoading();
        backdrop->RestartForNewGame();
    }

    board->Resize(0, 0, mWidth, mHeight);
    if (mWidgetManager) mWidgetManager->AddWidget(board);
    board->game->ResetGameState();
    board->NewGame();
    if (mWidgetManager) mWidgetManager->SetFocus(board);

    if (mProfile) {
        mProfile->SaveProfile();
        mProfile->SaveUsers();
    }
    SaveSettings();
    ResetUpdateTimer();
}

// --- Dialog answers ---

void Quor3App::DialogButtonDepress(int dialogId, int buttonId) {
    const bool staysOpen = dialogId >= kNewUserDialog && dialogId <= kUserListDialog
                               ? AnswerUserDialog(dialogId, buttonId)
                               : !AnswerGameDialog(dialogId, buttonId);
    if (!staysOpen) CloseDialog(dialogId);
}

void Quor3App::CloseDialog(int dialogId) {
    AppDialog* dialog = GetDialog(dialogId);
    if (!dialog) return;
    if (auto* gameDialog = dynamic_cast<Quor3Dialog*>(dialog->GetDialogWidget()))
        gameDialog->BeginClose();
    else
        KillDialog(dialogId);
}

bool Quor3App::AnswerGameDialog(int dialogId, int buttonId) {
    const bool yes = buttonId == Dialog::ID_YES;
    FacebookWidget* social = mSocialWidget;
    switch (dialogId) {
    case kNewProfileDialog:
    case kSwitchProfileDialog:
        AnswerAccountQuestion(dialogId, yes);
        break;
    case kReportRetryDialog:
        if (social) yes ? social->PostScoreReport() : social->OnLoggedOut();
        break;
    case kReportNewGameDialog:
        if (yes) {
            StartNewGame();
            if (social) social->ClearMainView();
        } else if (social) {
            social->OnLoggedOut();
        }
        break;
    case kHelpDialog: {
        AppDialog* dialog = GetDialog(kHelpDialog);
        auto* help = dialog ? dynamic_cast<HelpDialog*>(dialog->GetDialogWidget()) : nullptr;
        // The first game's how-to-play, shown before any board, leads into that game as it closes.
        if (!mBoard && help && help->mFirstTime) {
            CloseDialog(kHelpDialog);
            StartGameFromMenu();
            return false;
        }
        break;
    }
    case kOptionQuestionDialog:
        if (yes) {
            AppDialog* open = GetDialog(kOptionsDialog);
            auto* options =
                open ? dynamic_cast<OptionsDialog*>(open->GetDialogWidget()) : MenuOptionsDialog();
            if (options) options->ConfirmPending();
        }
        break;
    case kGoOfflineDialog:
    case kConnectingDialog:
        if (yes && social) social->OnLoggedOut();
        break;
    case kNotConnectedDialog:
        if (yes && social) social->ShowLoginPage();
        break;
    case kQuitDialog:
        if (yes) QuitWithGoodbye();
        break;
    case kVersionErrorDialog:
        if (yes)
            QuitWithGoodbye();
        else if (social)
            social->OnLoggedOut();
        break;
    case kOnlineModeDialog:
        if (social) social->ButtonDepress(101);
        break;
    default:
        break;
    }
    return true;
}

void Quor3App::AnswerAccountQuestion(int dialogId, bool yes) {
    Profile* profile = mProfile;
    if (!profile) return;
    // Taken before the local log-out, which forgets the account.
    const std::wstring account = mSocialWidget ? mSocialWidget->mSocialId : std::wstring();
    if (!yes) {
        profile->socialId = account;
        return;
    }
    // A new player needs a name: with no account left there is nobody to make.
    if (dialogId == kNewProfileDialog && account.empty()) return;
    if (dialogId == kSwitchProfileDialog && profile->socialId.empty()) profile->socialLinked = false;
    // The old player's browser session belongs to the account that now goes to another player.
    const std::string cookies = GetDiskPath(GetUserFolder(profile->currentUser) + "\\cookies.dat");
    if (mSocialWidget) mSocialWidget->OnLoggedOut();
    if (RecordsScreen* records = mMainMenu ? mMainMenu->mRecordsScreen : nullptr) {
        records->tournamentView = false;
        records->ApplyView();
    }
    // A refused name or a player gone leaves the current player as it is.
    const bool changed = dialogId == kNewProfileDialog ? profile->CreateUser(account, true)
                                                       : profile->SwitchToUser(mPendingProfileSwitch);
    if (!changed) return;
    if (dialogId == kNewProfileDialog) profile->socialId = account;
    profile->socialLinked = true;
    OnUserChanged();
    std::remove(cookies.c_str());
}

// --- The smaller overrides ---

void Quor3App::PreShutdown() {
    // The next start shows the next tip; the settings written at shutdown keep it.
    ++mTipIndex;
    if (GetDialog(kShutdownClosesDialog)) KillDialog(kShutdownClosesDialog);
    Background::WaitForAllLoads();
    ProcessDeferredDeletes();
    RemoveAndDefer(this, mMainMenu);
    mMainMenu = nullptr;
    // The backdrops go to deletion on their own below; the board must not hand its one over again.
    if (mBoard)
        for (Background* backdrop : mBackgrounds)
            if (backdrop && mBoard->background == backdrop) mBoard->background = nullptr;
    RemoveAndDefer(this, mBoard);
    mBoard = nullptr;
    RemoveAndDefer(this, mBoostWidget);
    mBoostWidget = nullptr;
    for (Background*& backdrop : mBackgrounds) {
        RemoveAndDefer(this, backdrop);
        backdrop = nullptr;
    }
    RemoveAndDefer(this, mTooltipManager);
    mTooltipManager = nullptr;
    RemoveAndDefer(this, mWindowedButton);
    mWindowedButton = nullptr;
    RemoveAndDefer(this, mResizeWidget);
    mResizeWidget = nullptr;
    RemoveAndDefer(this, mUnderDialogWidget.release());
}

void Quor3App::ModalOpened(Widget* widget) {
    (void)widget;
    if (mWidgetManager && !mDialogList.empty())
        mWidgetManager->SetFocus(mDialogList.back()->GetDialogWidget());
}

bool Quor3App::OpenURL(const std::string& url, bool shutdownAfter) {
    mURLOpened = true;
    return SorvanApp::OpenURL(url, shutdownAfter);
}

void Quor3App::AppGotFocus() {
    if (!mURLOpened) return;
    mURLOpened = false;
    if (mSocialWidget) mSocialWidget->QueueUpdateData();
}

bool Quor3App::IsAltKeyHandled(int ch) {
    return ch == 'm' || ch == 'M' || SorvanApp::IsAltKeyHandled(ch);
}

bool Quor3App::HandleDebugKey(int key) {
    // Alt+M reloads the music definitions into a new music interface. The click it gave was a sound
    // file of the Windows system folder, which is not there to play here.
    if ((key == 'M' || key == 'm') && mAltDown) {
        delete mMusicInterface;
        mMusicInterface = CreateMusicInterface(mHWnd);
        if (mCustomMusicInterface) mCustomMusicInterface->LoadMusicDefinitions();
    }
    // Ctrl+T switches the web views between their two render modes.
    if ((key == 'T' || key == 't') && mCtrlDown) SetWebViewRenderMode(!GetWebViewRenderMode());
    return SorvanApp::HandleDebugKey(key);
}

} // namespace Sorvan
