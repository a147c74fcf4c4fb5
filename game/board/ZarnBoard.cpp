#include "game/board/ZarnBoard.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/BoardBackdrop.h"
#include "game/player/Profile.h"
#include "game/board/Effects.h"
#include "game/boardgame/SaveStateIO.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

ButtonWidget* MakeButton(int id, MemoryImage* image, ButtonListener* listener) {
    auto* button = new ButtonWidget(id, listener);
    button->mButtonImage = image;
    int w = 0, h = 0;
    if (image) {
        w = image->mWidth / 3;
        h = image->mHeight;
        button->mNormalRect = Rect(0, 0, w, h);
        button->mOverRect = Rect(w, 0, w, h);
        button->mDownRect = Rect(2 * w, 0, w, h);
    }
    button->Resize(0, 0, w, h); // placed by PlaceButtons
    button->mOverAlphaFadeInSpeed = 0.1;
    button->mOverAlphaFadeOutSpeed = 0.2;
    button->SetDisabled(true);
    return button;
}

} // namespace

ZarnBoard::ZarnBoard() : Board(std::make_unique<ZarnGame>()), zarn(static_cast<ZarnGame*>(game)) {
    BoardHost& host = GetBoardHost();
    Profile* profile = GetProfile();
    bool online = host.SignedIn();
    for (int i = 0; i < Boost::Count; ++i) {
        boostCounts[i] = online ? host.GetAccountBoostCount(i) : profile ? profile->offlineBoostGames[i] : 0;
        if (boostCounts[i] > 0) game->boostsMask |= 1 << i;
    }
    if (online)
        bestScoreAtStart = std::max(0, host.GetAccountHighScore());
    else
        bestScoreAtStart = profile ? profile->stats[Stat::BestScore] : 0;
    milestoneCurve.SetFixed(-1);

    hintButton = MakeButton(0, IMAGE_INGAMEUI_HINT_BUTTON_ZARN, this);
    menuButton = MakeButton(1, IMAGE_INGAMEUI_MENU_BUTTON_ZARN, this);
    resetButton = MakeButton(2, IMAGE_INGAMEUI_RESET_BUTTON_ZARN, this);
    for (ButtonWidget* b : {hintButton, menuButton, resetButton})
        AddWidget(b);
    PlaceButtons();

    endEffects = new EffectsManager(this);
    endEffects->Resize(0, 0, GetBoardHost().GetScreenWidth(), GetBoardHost().GetScreenHeight());
}

ZarnBoard::~ZarnBoard() {
    BoardHost& host = GetBoardHost();
    // A departure (an obvious fault mended): the rank bar goes too, since its OK button reports to this
    // board.
    if (host.GetDialog(kRankBarDialog)) host.KillDialog(kRankBarDialog);
    if (host.GetDialog(kBadgeAwardDialog)) host.KillDialog(kBadgeAwardDialog);
    delete badges;
    badges = nullptr;
    for (ButtonWidget** b : {&hintButton, &menuButton, &resetButton}) {
        if (*b && (*b)->mParent) (*b)->mParent->RemoveWidget(*b);
        delete *b;
        *b = nullptr;
    }
    delete endEffects;
    endEffects = nullptr;
}

// --- Construction of a game ---

// The game's counters went back to their start (its timed ones follow).
void ZarnBoard::OnGameStateReset() {
    Board::OnGameStateReset();
    timerCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(14, "b+0,1,0.005,1,~###    V~###     J####"));
    endHandled = false;
    newBestScore = false;
    milestoneCurve.SetFixed(-1);
    lastMilestone = 0;
    delete badges;
    badges = new BadgeList(this);
}

void ZarnBoard::NewGame() {
    SetupBackground(false);
    // A saved game read back still spends the bonus-seconds boost, as a new one does.
    if (!GetBoardHost().IsFreshBoard() && LoadSavedGame())
        zarn->StartTimedGame();
    else
        zarn->NewGame();
}

void ZarnBoard::ClearEffects() {
    Board::ClearEffects();
    endEffects->Clear();
}

void ZarnBoard::SetupBackground(bool next) {
    (void)next;
    if (background) return;
    WidgetManager* manager = GetBoardHost().GetWidgetManager();
    if (!manager) manager = mWidgetManager;
    if (!manager) return;
    int art = GetArtRes();
    background = GetBoardHost().CreateBackdrop("images\\1200\\backgrounds\\zarn\\zarn.qan");
    if (!background) return;
    background->mZOrder = -1;
    background->Resize(ScaleForArtRes(-160, art), 0, ScaleForArtRes(1920, art), ScaleForArtRes(1200, art));
    manager->AddWidget(background);
}

void ZarnBoard::RemovedFromManager(WidgetManager* manager) {
    Board::RemovedFromManager(manager);
    if (resultWidget) {
        if (resultWidget->mParent) resultWidget->mParent->RemoveWidget(resultWidget);
        delete resultWidget;
        resultWidget = nullptr;
    }
    if (game->streamPlayback || game->gameOverTicks > 0 || endHandled) return;
    if (GetBoardHost().SignedIn()) GetBoardHost().QueueGameAborted(this);
    if (!game->watchingWebReplay) UpdateEndStats();
}

void ZarnBoard::QueueBoostUsed(int boost) {
    GetBoardHost().QueueBoostUsed(boost);
}

// --- Answers ---

void ZarnBoard::Announce(int n) {
    int left = game->GetTicksLeft();
    if (left > 600 || left == 1) Board::Announce(n);
}

void ZarnBoard::RefreshCoinBalance() {
    if (!endHandled) Board::RefreshCoinBalance();
}

void ZarnBoard::OnGameOverWaitEnded() {
    gameOverWaitDone = true;
    if (postGameCreated && !GetBoardHost().IsSocialPageShown()) ReturnToMenu();
}

// The post-game screen's MAIN MENU leaves through BackToMenu, which a board already marked as leaving
// refuses; so the end of the wait must not mark it.
void ZarnBoard::ReturnToMenu() {
    waitingForChoice = true;
}

void ZarnBoard::SetButtonsDisabled(bool on) {
    Board::SetButtonsDisabled(on);
    if (resetButton) resetButton->SetDisabled(on);
}

void ZarnBoard::ButtonDepress(int id) {
    if (id == BoardHost::kRankBarOkButtonId) {
        PlayBoardSound(SOUND_BUTTON_RELEASE);
        GetBoardHost().KillDialog(kRankBarDialog);
        return;
    }
    Board::ButtonDepress(id);
}

void ZarnBoard::MouseWheel(int notches) {
    if (!GetBoardHost().ScrollSocialPage(notches)) Board::MouseWheel(notches);
}

// --- Clock, slices and points ---

// --- The update and the tick ---

void ZarnBoard::Update() {
    UpdateGame();
    PlaceButtons();
}

void ZarnBoard::UpdateGame() {
    ShowPendingDialogs();
    if (HasDialog(kRankBarDialog)) {
        boardSlide.Step();
        return;
    }
    ShowBuyBoostPrompt();
    if (resultWidget) {
        StepGameOverWait();
        return;
    }
    bool pageCovers = GetBoardHost().SocialPageCovers();
    if (game->gameOverTicks > 0 && pageCovers && !game->streamPlayback && !game->watchingWebReplay) return;

    milestoneBefore = GetMilestoneIndex(game->scoreShown);
    Board::Update();
}

void ZarnBoard::OnTimedTicksRun(int ticksBefore) {
    // The voice belongs to the tick the clock first reads 1, not to every update it stays there.
    if (game->activeTicks == TWEAK_INT(95, 1) && ticksBefore != game->activeTicks)
        PlayBoardVoice(SOUND_VOICE_ONEMINUTE, 1.0, -1);
    UpdateMusicAndMilestones(milestoneBefore);
}

void ZarnBoard::OnThresholdStepped() {
    HandleGameEnd();
    // The drawing raises the flag too; a board that is not drawn still reaches its post-game screen.
    CheckPostGameDue();
    if (postGameDue && !postGameCreated) CreatePostGame();
}

void ZarnBoard::OnTimedUpdateEnded() {
    if (coinCountUp > 0 && static_cast<int>(coinCountUp) * 100 >= zarn->multiplierCoins &&
        !HasDialog(kBadgeAwardDialog))
        ++endWaitTicks;
    UpdateCoinCountUp();
    if (endWaitTicks >= TWEAK_INT(114, 120)) boardSlide.Step();
    endEffects->Update();
    if (!zarn->ziroRareru && !leaving)
        GetBoardHost().SetMusicTempo(
            static_cast<int>(96 + std::sqrt(static_cast<double>(game->scoreShown)) / 7));
    MarkDirty();
}

void ZarnBoard::ShowPendingDialogs() {
    BoardHost& host = GetBoardHost();
    if (endWaitTicks < TWEAK_INT(89, 200) || !host.ShowsDialogs()) return;
    if (rankUpPending && !HasDialog(kRankBarDialog)) {
        Dialog* bar = host.CreateRankBar(static_cast<unsigned>(std::max(game->score, 0)));
        if (!bar) return;
        int art = GetArtRes();
        int w = IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mWidth : 0;
        int h = IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mHeight : 0;
        bar->Resize(ScaleForArtRes(TWEAK_INT(90, 800), art) - w / 2, ScaleForArtRes(TWEAK_INT(91, 570), art),
                    w, h);
        host.OpenDialog(bar);
        if (WidgetManager* manager = host.GetWidgetManager()) manager->SetFocus(bar);
        rankUpPending = false;
    } else if (badgePending && !HasDialog(kBadgeAwardDialog)) {
        if (Dialog* awards = host.CreateBadgeAwardDialog(this)) host.OpenDialog(awards);
        badgePending = false;
    }
}

void ZarnBoard::ShowGo() {
    goCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(87, "b;0,1,0.005556,1,#### q~###     w~###  7####"));
}

} // namespace Sorvan
