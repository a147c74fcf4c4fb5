#include "game/boardgame/ZarnGame.h"

#include "game/boardgame/SaveStateIO.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>

namespace Sorvan {

ZarnGame::ZarnGame() {
    speedCurve.SetFixed(1.0);
}

// --- Construction of a game ---

void ZarnGame::ResetGameState() {
    BoardGame::ResetGameState();
    ResetTimedState();
}

void ZarnGame::ResetTimedState() {
    // The pulse curve's crossing of its middle reveals the Mystery Gem.
    boostCurve.SetDefinitionRef(
        nullptr, TWEAK_CURVE(15, "b+0,1,0.00303,1,####    |####I~###P####g}###a#### A|### B####"));
    lastMultiplierGemTick = 0;
    multiplierGemAllowed = true;
    multiplierGemWanted = false;
    ziroRareru = false;
    ziroRareruGems = 0;
    endTicks = 0;
    sequenceLength = 0;
    speedCurve.SetFixed(1.0);
    multiplierGemThreshold = 0;
    scoreAtTimeUp = 0;
    bonusTimeApplied = false;
}

void ZarnGame::NewGame() {
    BoardGame::NewGame();
    StartTimedGame();
}

void ZarnGame::StartTimedGame() {
    if (OwnsBoost(Boost::FiveSeconds)) UseBoost(Boost::FiveSeconds);
}

void ZarnGame::Restart() {
    BoardGame::Restart();
    RecolourBoard(true);
    ResetGameState();
    events->ClearEffects();
    NewGame();
}

void ZarnGame::UseBoost(int boost) {
    if (boost < 0 || boost >= Boost::Count || !OwnsBoost(boost)) return;
    if (events->SignedIn()) {
        events->QueueBoostUsed(boost);
    } else if (Profile* profile = events->GetProfile()) {
        profile->offlineBoostGames[boost] = std::max(0, profile->offlineBoostGames[boost] - 1);
    }
    boostsUsed |= 1u << boost;
}

// --- Answers ---

bool ZarnGame::IsPaused() {
    if (streamPlayback) return (stateBits & 2) == 0;
    return BoardGame::IsPaused() || scrambleTicks > 0;
}

bool ZarnGame::CanUpdateBoard() {
    if (streamPlayback) return (stateBits & 1) != 0;
    return !(BoardGame::IsPaused() && tipQueue.empty());
}

int ZarnGame::GetTimeLimit() {
    return gameMinutes * 60 + (bonusTimeApplied && OwnsBoost(Boost::FiveSeconds) ? 5 : 0);
}

float ZarnGame::GetSpeedBonusFactor() {
    return TWEAK_FLOAT(16, 1.05f);
}

bool ZarnGame::IsSettled() {
    return BoardGame::IsSettled() && scrambleTicks == 0;
}

void ZarnGame::OnBadMove(SwapAnim* swap) {
    BoardGame::OnBadMove(swap);
    badMoveMade = true;
}

void ZarnGame::ShowHint(bool withEffect) {
    if (GetTicksLeft() <= 0) return;
    if (withEffect) hintUsed = true;
    BoardGame::ShowHint(withEffect);
}

void ZarnGame::FillBoard(bool allowMatches) {
    if (gameOverTicks == 0) BoardGame::FillBoard(allowMatches);
}

void ZarnGame::UpdateFalling() {
    if (gameOverTicks == 0) BoardGame::UpdateFalling();
}

// --- Clock, slices and points ---

int ZarnGame::GetStatSliceIndex() {
    if (ziroRareru) return 0;
    int left = std::max(0, GetTicksLeft());
    int slice = std::max(1, (left + 499) / 500);
    if (OwnsBoost(Boost::FiveSeconds) && !bonusTimeApplied) ++slice;
    return std::min(slice, 13);
}

int ZarnGame::BeginPointsSlice() {
    int slice = GetStatSliceIndex();
    speedBonusBreakdown[slice] += speedMatchCount - lastSpeedBonusTotal;
    lastSpeedBonusTotal = speedMatchCount;
    return slice;
}

void ZarnGame::AwardPoints(int x, int y, int points, uint32_t tint, int group, bool countsForLevel,
                           bool applyMultiplier, int moveId) {
    int slice = BeginPointsSlice();
    int before = score;
    BoardGame::AwardPoints(x, y, points, tint, group, countsForLevel, applyMultiplier, moveId);
    EndPointsSlice(slice, before);
}

void ZarnGame::OnMultiplierRaised(Piece* gem) {
    BoardGame::OnMultiplierRaised(gem);
    if (timeUp) return;
    int seconds = std::max(0, (GetTicksLeft() + 99) / 100);
    if (OwnsBoost(Boost::FiveSeconds) && !bonusTimeApplied) seconds += 5;
    multiplierTimes.push_back(seconds);
    multiplierColors.push_back(gem->colour);
}

// --- The tick ---

void ZarnGame::RunUpdate() {
    int ticksBefore = activeTicks;
    BoardGame::RunUpdate();
    events->OnTimedTicksRun(ticksBefore);
    if (IsPaused()) return;
    UpdateMultiplierThreshold(activeTicks != ticksBefore);
    events->OnThresholdStepped();
    StepClosingPhase();
    events->OnTimedUpdateEnded();
}

void ZarnGame::UpdateTick() {
    // A departure (an obvious fault mended): a tick of stream playback is the stream's, and of the timed
    // game's own steps only the end coins' countdown runs. The closing phase runs in playback too: it
    // cashes the coins left at time up on that countdown and ends the game once it is 0, so without it
    // a played-back game would keep a coin the game cashed and never reach its end.
    if (streamPlayback) {
        if (endCoinDelay > 0) --endCoinDelay;
        return;
    }
    int ticksBefore = activeTicks;
    if (GetTicksLeft() == 1 && !bonusTimeApplied && OwnsBoost(Boost::FiveSeconds)) {
        events->PlayBoardVoice(BoardVoice::BonusSeconds, 1.0, -1);
        bonusTimeApplied = true;
    }
    BoardGame::UpdateTick();
    if (endCoinDelay > 0) --endCoinDelay;
    if (scrambleTicks > 0) --scrambleTicks;
    // A departure (an obvious fault mended): the voice and the text come when the clock reaches 200, not
    // on every tick it stands there. The clock stands still while the board pauses (a scramble, a
    // lightning, the tip dialog), and the voice would start again every tick with the text held at
    // its start.
    if (activeTicks == 200 && ticksBefore != activeTicks) {
        events->PlayBoardVoice(BoardVoice::Go, 1.0, -1);
        events->ShowGo();
    }
    if (gameOverTicks == TWEAK_INT(99, 350) && !watchingWebReplay) wholeGame.reserved = tickCount;
    if (MaxMoveStat(Stat::GemsCleared) < TWEAK_INT(88, 8)) multiplierGemAllowed = true;
}

// --- The mode record ---

void ZarnGame::WriteModeState(Buffer& buffer) {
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

void ZarnGame::ReadModeState(Buffer& buffer) {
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
