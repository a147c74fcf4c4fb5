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

ZarnBoard::ZarnBoard() {
    BoardHost& host = GetBoardHost();
    Profile* profile = GetProfile();
    bool online = host.SignedIn();
    for (int i = 0; i < Boost::Count; ++i) {
        boostCounts[i] = online ? host.GetAccountBoostCount(i) : profile ? profile->offlineBoostGames[i] : 0;
        if (boostCounts[i] > 0) boostsMask |= 1 << i;
    }
    if (online)
        bestScoreAtStart = std::max(0, host.GetAccountHighScore());
    else
        bestScoreAtStart = profile ? profile->stats[Stat::BestScore] : 0;
    speedCurve.SetFixed(1.0);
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

void ZarnBoard::ResetGameState() {
    Board::ResetGameState();
    timerCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(14, "b+0,1,0.005,1,~###    V~###     J####"));
    // The pulse curve's crossing of its middle reveals the Mystery Gem.
    boostCurve.SetDefinitionRef(
        nullptr, TWEAK_CURVE(15, "b+0,1,0.00303,1,####    |####I~###P####g}###a#### A|### B####"));
    lastMultiplierGemTick = 0;
    multiplierGemAllowed = true;
    multiplierGemWanted = false;
    ziroRareru = false;
    ziroRareruGems = 0;
    endTicks = 0;
    endHandled = false;
    newBestScore = false;
    sequenceLength = 0;
    speedCurve.SetFixed(1.0);
    multiplierGemThreshold = 0;
    scoreAtTimeUp = 0;
    bonusTimeApplied = false;
    milestoneCurve.SetFixed(-1);
    lastMilestone = 0;
    delete badges;
    badges = new BadgeList(this);
}

void ZarnBoard::NewGame() {
    Board::NewGame();
    if (OwnsBoost(Boost::FiveSeconds)) UseBoost(Boost::FiveSeconds);
}

void ZarnBoard::Restart() {
    ++level;
    levelPoints = 0;
    effectsAbove->Clear();
    effectsBelow->Clear();
    endEffects->Clear();
    RecolourBoard(false);
    RecolourBoard(true);
    ResetGameState();
    effectsAbove->Clear();
    effectsBelow->Clear();
    endEffects->Clear();
    NewGame();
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
    if (streamPlayback || gameOverTicks > 0 || endHandled) return;
    if (GetBoardHost().SignedIn()) GetBoardHost().QueueGameAborted(this);
    if (!watchingWebReplay) UpdateEndStats();
}

void ZarnBoard::UseBoost(int boost) {
    if (boost < 0 || boost >= Boost::Count || !OwnsBoost(boost)) return;
    if (GetBoardHost().SignedIn()) {
        GetBoardHost().QueueBoostUsed(boost);
    } else if (Profile* profile = GetProfile()) {
        profile->offlineBoostGames[boost] = std::max(0, profile->offlineBoostGames[boost] - 1);
    }
    boostsUsed |= 1u << boost;
}

// --- Answers ---

bool ZarnBoard::IsPaused() {
    if (streamPlayback) return (stateBits & 2) == 0;
    return Board::IsPaused() || scrambleTicks > 0;
}

bool ZarnBoard::CanUpdateBoard() {
    if (streamPlayback) return (stateBits & 1) != 0;
    return !(Board::IsPaused() && tipQueue.empty());
}

int ZarnBoard::GetTimeLimit() {
    return gameMinutes * 60 + (bonusTimeApplied && OwnsBoost(Boost::FiveSeconds) ? 5 : 0);
}

float ZarnBoard::GetSpeedBonusFactor() {
    return TWEAK_FLOAT(16, 1.05f);
}

bool ZarnBoard::IsSettled() {
    return Board::IsSettled() && scrambleTicks == 0;
}

void ZarnBoard::Announce(int n) {
    int left = GetTicksLeft();
    if (left > 600 || left == 1) Board::Announce(n);
}

void ZarnBoard::RefreshCoinBalance() {
    if (!endHandled) Board::RefreshCoinBalance();
}

void ZarnBoard::OnBadMove(SwapAnim* swap) {
    Board::OnBadMove(swap);
    badMoveMade = true;
}

void ZarnBoard::ShowHint(bool withEffect) {
    if (GetTicksLeft() <= 0) return;
    if (withEffect) hintUsed = true;
    Board::ShowHint(withEffect);
}

void ZarnBoard::FillBoard(bool allowMatches) {
    if (gameOverTicks == 0) Board::FillBoard(allowMatches);
}

void ZarnBoard::UpdateFalling() {
    if (gameOverTicks == 0) Board::UpdateFalling();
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

int ZarnBoard::GetStatSliceIndex() {
    if (ziroRareru) return 0;
    int left = std::max(0, GetTicksLeft());
    int slice = std::max(1, (left + 499) / 500);
    if (OwnsBoost(Boost::FiveSeconds) && !bonusTimeApplied) ++slice;
    return std::min(slice, 13);
}

Points* ZarnBoard::AddPoints(int x, int y, int points, const Color& colour, int group, bool countsForLevel,
                             bool applyMultiplier, int moveId) {
    int slice = GetStatSliceIndex();
    speedBonusBreakdown[slice] += speedMatchCount - lastSpeedBonusTotal;
    lastSpeedBonusTotal = speedMatchCount;
    int before = score;
    Points* text = Board::AddPoints(x, y, points, colour, group, countsForLevel, applyMultiplier, moveId);
    pointsBreakdown[slice] += score - before;
    return text;
}

void ZarnBoard::OnMultiplierRaised(Piece* gem) {
    Board::OnMultiplierRaised(gem);
    if (timeUp) return;
    int seconds = std::max(0, (GetTicksLeft() + 99) / 100);
    if (OwnsBoost(Boost::FiveSeconds) && !bonusTimeApplied) seconds += 5;
    multiplierTimes.push_back(seconds);
    multiplierColors.push_back(gem->colour);
}

// --- The update and the tick ---

void ZarnBoard::Update() {
    UpdateGame();
    PlaceButtons();
}

void ZarnBoard::UpdateGame() {
    int ticksBefore = activeTicks;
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
    if (gameOverTicks > 0 && pageCovers && !streamPlayback && !watchingWebReplay) return;

    int oldMilestone = GetMilestoneIndex(scoreShown);
    Board::Update();
    // The voice belongs to the tick the clock first reads 1, not to every update it stays there.
    if (activeTicks == TWEAK_INT(95, 1) && ticksBefore != activeTicks)
        PlayBoardVoice(SOUND_VOICE_ONEMINUTE, 1.0, -1);
    UpdateMusicAndMilestones(oldMilestone);
    if (IsPaused()) return;
    UpdateMultiplierThreshold(activeTicks != ticksBefore);
    HandleGameEnd();
    // The drawing raises the flag too; a board that is not drawn still reaches its post-game screen.
    CheckPostGameDue();
    if (postGameDue && !postGameCreated) CreatePostGame();
    if (ziroRareru) ++endTicks;
    if (coinCountUp > 0 && static_cast<int>(coinCountUp) * 100 >= multiplierCoins &&
        !HasDialog(kBadgeAwardDialog))
        ++endWaitTicks;
    UpdateCoinCountUp();
    if (endWaitTicks >= TWEAK_INT(114, 120)) boardSlide.Step();
    endEffects->Update();
    if (!ziroRareru && !leaving)
        GetBoardHost().SetMusicTempo(static_cast<int>(96 + std::sqrt(static_cast<double>(scoreShown)) / 7));
    MarkDirty();
}

void ZarnBoard::ShowPendingDialogs() {
    BoardHost& host = GetBoardHost();
    if (endWaitTicks < TWEAK_INT(89, 200) || !host.ShowsDialogs()) return;
    if (rankUpPending && !HasDialog(kRankBarDialog)) {
        Dialog* bar = host.CreateRankBar(static_cast<unsigned>(std::max(score, 0)));
        if (!bar) return;
        int art = GetArtRes();
        int w = IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mWidth : 0;
        int h = IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mHeight : 0;
        bar->Resize(ScaleForArtRes(TWEAK_INT(90, 800), art) - w / 2, ScaleForArtRes(TWEAK_INT(91, 570), art),
                    w, h);
        host.OpenDialog(bar);
        if (WidgetManager* manager = host.GetWidgetManager()) manager->SetFocus(bar);
        rankUpPending = false;
    } else if (badgePending && !HasDialog(kBadgeAwardDialog) && !HasDialog(kRankBarDialog)) {
        // After the rank bar: opened over it, the awards would hide its whole animation.
        if (Dialog* awards = host.CreateBadgeAwardDialog(this)) host.OpenDialog(awards);
        badgePending = false;
    }
}

void ZarnBoard::UpdateTick() {
    int ticksBefore = activeTicks;
    if (GetTicksLeft() == 1 && !bonusTimeApplied && OwnsBoost(Boost::FiveSeconds)) {
        PlayBoardVoice(SOUND_VOICE_BONUSSECONDS, 1.0, -1);
        bonusTimeApplied = true;
    }
    if (!streamPlayback) Board::UpdateTick();
    if (endCoinDelay > 0) --endCoinDelay;
    if (scrambleTicks > 0) --scrambleTicks;
    if (activeTicks == 200 && ticksBefore != activeTicks) {
        PlayBoardVoice(SOUND_VOICE_GO, 1.0, -1);
        goCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(87, "b;0,1,0.005556,1,#### q~###     w~###  7####"));
    }
    if (gameOverTicks == TWEAK_INT(99, 350) && !watchingWebReplay) wholeGame.reserved = tickCount;
    if (MaxMoveStat(Stat::GemsCleared) < TWEAK_INT(88, 8)) multiplierGemAllowed = true;
}

// --- The mode record ---

void ZarnBoard::WriteModeState(Buffer& buffer) {
    buffer.WriteLong(boostsMask);
    buffer.WriteLong(static_cast<int32_t>(boostsUsed));
    buffer.WriteLong(lastSpeedBonusTotal);
    for (int i = 0; i < 14; ++i) {
        buffer.WriteLong(pointsBreakdown[i]);
        buffer.WriteLong(speedBonusBreakdown[i]);
    }
    buffer.WriteShort(static_cast<int16_t>(multiplierGemThreshold));
    buffer.WriteByte(multiplierGemAllowed ? 1 : 0);
    buffer.WriteLong(multiplier);
    buffer.WriteByte(0);
    buffer.WriteLong(scrambleTicks);
    for (int k = 0; k + 1 < std::min(multiplier, 8); ++k) {
        size_t at = static_cast<size_t>(k);
        buffer.WriteShort(static_cast<int16_t>(at < multiplierTimes.size() ? multiplierTimes[at] : 0));
        buffer.WriteByte(static_cast<uint8_t>(at < multiplierColors.size() ? multiplierColors[at] : 0));
    }
    buffer.WriteLong(lastMultiplierGemTick);
    buffer.WriteLong(lastCoinTick);
    buffer.WriteLong(scrambleTicks);
    // The closing phase follows the items older records end with: a game saved after its time ran out
    // comes back in that phase, and an older record reads it as not begun.
    buffer.WriteByte(static_cast<uint8_t>((timeUp ? 1 : 0) | (ziroRareru ? 2 : 0)));
    buffer.WriteLong(endTicks);
    buffer.WriteLong(ziroRareruGems);
    buffer.WriteLong(scoreAtTimeUp);
    buffer.WriteLong(endCoinDelay);
}

void ZarnBoard::ReadModeState(Buffer& buffer) {
    // A short record reads zeros for what is missing; a multiplier beyond the top of 8 is damage and
    // reads at most 7 pairs.
    auto bytes = [&buffer]() { return BytesLeft(buffer); };
    auto readLong = [&]() { return bytes() >= 4 ? buffer.ReadLong() : 0; };
    auto readShort = [&]() { return bytes() >= 2 ? static_cast<int32_t>(buffer.ReadShort()) : 0; };
    auto readByte = [&]() { return bytes() >= 1 ? static_cast<int32_t>(buffer.ReadByte()) : 0; };
    boostsMask = readLong();
    boostsUsed = static_cast<uint32_t>(readLong());
    lastSpeedBonusTotal = readLong();
    for (int i = 0; i < 14; ++i) {
        pointsBreakdown[i] = readLong();
        speedBonusBreakdown[i] = readLong();
    }
    multiplierGemThreshold = readShort();
    multiplierGemAllowed = readByte() != 0;
    int32_t recordedMultiplier = readLong();
    readByte();
    scrambleTicks = readLong();
    multiplierTimes.clear();
    multiplierColors.clear();
    int pairs = std::clamp(recordedMultiplier, 1, 8) - 1;
    for (int k = 0; k < pairs && bytes() >= 3; ++k) {
        multiplierTimes.push_back(readShort());
        multiplierColors.push_back(readByte());
    }
    lastMultiplierGemTick = readLong();
    lastCoinTick = readLong();
    scrambleTicks = readLong();
    const int32_t closing = readByte();
    timeUp = (closing & 1) != 0;
    ziroRareru = (closing & 2) != 0;
    endTicks = readLong();
    ziroRareruGems = readLong();
    scoreAtTimeUp = readLong();
    endCoinDelay = readLong();
}

} // namespace Sorvan
