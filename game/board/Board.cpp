#include "game/board/Board.h"

#include "framework/anim/PIEffect.h"
#include "framework/core/FormatString.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BadgeList.h"
#include "game/board/BoardBackdrop.h"
#include "game/common/ArtScale.h"
#include "game/player/Profile.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/board/Points.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/board/BoardSoundIds.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

// Takes a widget out of the tree and hands it to the application's deferred deletion (or deletes
// it at once when there is no application).
void DisposeWidget(Widget* w) {
    if (!w) return;
    if (w->mParent) w->mParent->RemoveWidget(w);
    GetBoardHost().DeleteWidgetLater(w);
}

} // namespace

Board::Board() : Board(std::make_unique<BoardGame>()) {}

Board::Board(std::unique_ptr<BoardGame> shownGame) : game(shownGame.get()), ownedGame(std::move(shownGame)) {
    game->events = this;
    uint32_t seed = static_cast<uint32_t>(Rand());
    DebugPrint("Seed: %d\r\n", static_cast<int>(seed));
    game->random.Seed(seed);

    mHasAlpha = true;
    mClip = false;
    mWidgetFlagsMod.mAddFlags |= FlagMarkDirty;

    coinSlotCurve.SetDefinition("b+0,1,0,1,####         ~~###");
    fadeCurve.SetFixed(1.0);
    exitZoom.SetFixed(1.0);
    multiplierFly.SetFixed(1.0);
    boardSlide.SetFixed(0);
    whiteFlash.SetFixed(0);
    if (Profile* profile = GetProfile()) game->tipsSeenMask = profile->tipFlags;
    game->tickInputs = GatherTickInputs();

    int w = GetBoardHost().GetScreenWidth();
    int h = GetBoardHost().GetScreenHeight();
    pointsManager = new PointsManager(this);
    pointsManager->Resize(0, 0, w, h);
    AddWidget(pointsManager);
    effectsBelow = new EffectsManager(this);
    effectsBelow->Resize(0, 0, w, h);
    effectsAbove = new EffectsManager(this);
    effectsAbove->Resize(0, 0, w, h);
    AddWidget(effectsAbove);

    int art = GetArtRes();
    for (int i = 0; i < 2; ++i) {
        speedImages[i] = new MemoryImage();
        int iw = ScaleForArtRes(i == 0 ? TWEAK_INT(4, 360) : TWEAK_INT(6, 360), art);
        int ih = ScaleForArtRes(i == 0 ? TWEAK_INT(5, 90) : TWEAK_INT(7, 90), art);
        speedImages[i]->Create(iw, ih);
        speedImages[i]->SetTransparencyFlags(true, true);
    }
    if (PIEFFECT_SPEEDTEXT_FLAME) speedEffects[0] = PIEFFECT_SPEEDTEXT_FLAME->Duplicate();
    RebuildGemOutline();
    game->socialLoggedIn = SignedIn();
}

Board::~Board() {
    GetBoardHost().BoardGone(this);
    if (pointsManager) RemoveWidget(pointsManager);
    if (effectsAbove) RemoveWidget(effectsAbove);
    DisposeWidget(transition);
    DisposeWidget(effectsBelow);
    DisposeWidget(resultWidget);
    if (background && !GetBoardHost().IsSharedBackground(background)) DisposeWidget(background);
    RemoveAllWidgets(false);
    ReleaseSoundInstance(rewindSound);
    ReleaseSoundInstance(flameLoopSound);
    delete pointsManager;
    delete effectsAbove;
    for (MemoryImage* image : speedImages)
        delete image;
    for (PIEffect* effect : speedEffects)
        delete effect;
    // The game outlives this screen's part by a moment: what it tells while it goes, no one hears.
    game->events = &BoardEvents::Quiet();
}

Point Board::ScaleArtPoint(int x, int y) {
    int art = GetArtRes();
    return Point{ScaleForArtRes(x, art), ScaleForArtRes(y, art)};
}

int Board::SpeedyChainsOfLevel(int level) const {
    return Badge::Threshold(Badge::Speedy, level);
}

int Board::SpeedyChainLength(int level) const {
    return Badge::SecondValue(Badge::Speedy, level);
}

void Board::OnGameStateReset() {
    gemsPopupValue = cascadePopupValue = 0;
    multiplierFly.SetFixed(1.0);
}

bool Board::AccountCoinsAtStart(int& coins) {
    if (!SignedIn()) return false;
    int balance = GetBoardHost().GetAccountCoins();
    Board* current = GetBoardHost().GetCurrentBoard();
    if (current && current->game->gameOverTicks == 0) balance += current->game->coinsCollected;
    coins = balance;
    return true;
}

void Board::NewGame() {
    if (GetBoardHost().IsFreshBoard() || !LoadSavedGame()) game->NewGame();
    SetupBackground(false);
}

void Board::ClearEffects() {
    if (effectsAbove) effectsAbove->Clear();
    if (effectsBelow) effectsBelow->Clear();
}

Profile* Board::GetProfile() const {
    return GetBoardHost().GetProfile();
}

bool Board::SignedIn() const {
    return GetBoardHost().SignedIn();
}

bool Board::IsTipShowing() const {
    return HasDialog(kTipDialog);
}

bool Board::HasDialog(int id) const {
    return GetBoardHost().GetDialog(id) != nullptr;
}

int Board::GetAppUpdateCount() const {
    return GetBoardHost().GetUpdateCount();
}

void Board::PlayBoardSound(int soundId, int pan, double volume, double pitch) {
    GetBoardHost().PlaySoundEffect(soundId, pan, volume, pitch);
}

void Board::PlayBoardVoice(int soundId, double volume, int interruptId) {
    GetBoardHost().PlayVoice(soundId, volume, interruptId);
}

void Board::PlayBoardSound(BoardSound sound, int pan, double volume, double pitch) {
    PlayBoardSound(BoardSoundId(sound), pan, volume, pitch);
}

void Board::PlayBoardVoice(BoardVoice voice, double volume, int interruptId) {
    PlayBoardVoice(BoardVoiceId(voice), volume, interruptId);
}

float Board::GetBoardAlpha() {
    return static_cast<float>(fadeCurve.GetValue());
}

float Board::GetGemAlpha() {
    return GetBoardAlpha() * (1 - game->pauseFade);
}

void Board::ReturnToMenu() {
    leaving = true;
}

void Board::OnGameOverWaitEnded() {
    ReturnToMenu();
}

void Board::DialogButtonDepress(int dialogId, int buttonId) {
    if (dialogId == kResetDialog) {
        BoardHost& host = GetBoardHost();
        AppDialog* dialog = host.GetDialog(kResetDialog);
        host.CommitBoostShop();
        if (buttonId == 1000) {
            Widget* shown = dialog ? dialog->GetDialogWidget() : nullptr;
            if (shown) shown->SetVisible(false);
            host.StartNewGame();
            if (shown) shown->SetVisible(true);
        }
        host.KillDialog(kResetDialog);
        return;
    }
    if (dialogId != kTipDialog) return;
    if (!game->tipQueue.empty()) {
        if (buttonId == 1000) {
            game->tipQueue.erase(game->tipQueue.begin());
            AppDialog* dialog = GetBoardHost().GetDialog(kTipDialog);
            if (GetBoardHost().TipDialogTurnsTipsOff(dialog)) {
                if (Profile* profile = GetProfile()) {
                    profile->tipFlags = ~1u | (profile->tipFlags & 1u);
                    game->tipsSeenMask = profile->tipFlags;
                } else {
                    game->tipsSeenMask = ~1u | (game->tipsSeenMask & 1u);
                }
                game->tipQueue.clear();
            }
        } else {
            // Without a saved move there is nothing to show again; the tip stays queued either way.
            ReplayRecord point = game->tipQueue.front().replayPoint;
            if (point.initialState.GetDataLen() > 0) StartReplay(point);
            tipReplayStep = 0;
        }
    }
    spotlight.SetFixed(0);
    GetBoardHost().KillDialog(kTipDialog);
}

} // namespace Sorvan
