#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

float playbackSpeed = 1.0f;

void BoardGame::UpdateTick() {
    if (streamPlayback) return;
    StepBoardCurves();
    if (events->IsLeaving()) return;
    events->StartMultiplierFade();
    if (boostCurve.PassedPosition(TWEAK_DOUBLE(309, 0.5))) ResolveMysteryGems();
    events->BoostGemsAppear();
    if (!IsPaused()) {
        ++activeTicks;
        if (activeTicks % 100 == 0) AddStat(Stat::SecondsPlayed, 1, -1, true);
    }
    ToggleWaitingSwaps();
    FindMatches(false, nullptr, nullptr);
    ToggleWaitingSwaps();
    if (zaps.empty()) FillBoard(true);
    RetireMoves();
    UpdateSwaps();
    UpdateFalling();

    events->StepSoundQueue();
    if (!CanAcceptMove())
        if (Piece* selected = FindSelectedPiece()) {
            selected->selected = false;
            selected->selectCurve.SetFixed(0);
        }
    for (float& speed : columnSpeed)
        speed = std::min(speed + TWEAK_FLOAT(311, 0.275f), 0.0f);
    for (Piece* gem : grid)
        if (gem && gem->freshTicks > 0) --gem->freshTicks;

    explosionSum = explosionCount = 0;
    plainRemoval = multiplierRareruPlayed = false;
    // Expiry and removal re-read each cell: a rule may remove gems in other cells.
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = grid[cell];
        if (!gem || gem->destroyCountdown <= 0) continue;
        if (--gem->destroyCountdown == 0) ExpireCountdown(cell);
    }
    if (events->CanPlaySounds()) PlayRemovalSounds();
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = grid[cell];
        if (!gem || gem->scaleCurve.Step()) continue;
        double v = gem->scaleCurve.GetValue();
        if (v > 1)
            gem->scaleCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(314, "b+0,1.2,0.05,1,~###         ~#Blc"));
        else if (v == 1)
            gem->scaleCurve.SetFixed(1.0);
        else if (v == 0 && !gem->moveCurve.IsActive())
            RemovePiece(gem);
    }
    SpinGems(TWEAK_FLOAT(315, 0.02f));
    for (Piece* gem : grid) {
        if (!gem) continue;
        float v = static_cast<float>(gem->moveCurve.GetValue());
        if (v != 0) {
            gem->x = v * static_cast<float>(kBoardLeft + kCellSize * gem->destCol) +
                     (1 - v) * static_cast<float>(kBoardLeft + kCellSize * gem->col);
            gem->y = v * static_cast<float>(kBoardTop + kCellSize * gem->destRow) +
                     (1 - v) * static_cast<float>(kBoardTop + kCellSize * gem->row);
        } else {
            gem->x += gem->driftX;
            gem->y += gem->driftY;
        }
    }
    if (zaps.empty()) FillBoard(true);
    bool idle = IsBoardQuiet();
    if (idle) {
        events->ShowPendingTip();
        if (gameOverTicks == 0 && !FindMove(nullptr, false, nullptr)) GameOver(true);
    }
    UpdateLightning();
    if (IsSettled()) ++idleTicks;
    UpdateSpeedBonus();
    UpdatePopups();
    events->UpdateMoveLevel();
    UpdateTimeBar();
    idle = IsBoardQuiet();
    if (idle && !IsPauseShown() && ++idleHintTicks == 100 * GetAutoHintSeconds()) ShowHint(false);
    if (gameOverTicks > 0 && tipQueue.empty() && ++gameOverTicks == TWEAK_INT(319, 400))
        events->OnGameOverWaitEnded();
    events->StepScreenAfterTick(idle);
    if (levelCompletePending && idle) {
        BeginLevelTransition();
        levelCompletePending = false;
    }
    if (buttonLockTicks > 0 && --buttonLockTicks == 0) events->LockHintButton(false);
    if (zaps.empty() && zurazod > 0) {
        zurazod = std::max(zurazod - TWEAK_FLOAT(330, 0.00125f), 0.0f);
        if (zurazod == 0) {
            speedBar = 0;
            RecordSpeedState();
        }
    }
    if (coinsInFlight == 0 && gameOverTicks == 0 && !replaying) events->UpdateShownCoinTarget();
    int bits = (CanUpdateBoard() ? 1 : 0) | (IsPaused() ? 0 : 2);
    if (bits != stateBits) {
        if (RecordCommand(BoardCommand::StateBits)) commandStream.WriteByte(static_cast<uint8_t>(bits));
        stateBits = bits;
    }
    if (pendingCount > 0) --pendingCount;
}

void BoardGame::PlayRemovalSounds() {
    if (explosionCount > 0) {
        events->PlayBoardSound(BoardSound::Preblast);
        int average = explosionSum / explosionCount;
        events->PlayBoardSound(BoardSound::GemShatters,
                               static_cast<int>(static_cast<float>(average - 1036) / 1024 * 2 * 800));
        events->PlayBoardSound(BoardSound::BombExplode);
    } else if (plainRemoval) {
        events->PlayBoardSound(BoardSound::SmallExplode);
    }
}

void BoardGame::UpdateTimeBar() {
    float t = GetTimeBarTarget();
    if (t > scoreAnim) {
        float v = scoreAnim + TWEAK_FLOAT(287, 0.025f) * (t - scoreAnim) + TWEAK_FLOAT(288, 0.0005f);
        scoreAnim = std::min(v, t);
    } else {
        float v = scoreAnim + TWEAK_FLOAT(289, 0.05f) * (t - scoreAnim) - TWEAK_FLOAT(290, 0.0001f);
        scoreAnim = std::max(v, t);
    }
    events->ShowTimeBar();
    CheckLevelComplete();
}

float BoardGame::GetTimeBarTarget() {
    return GetProgress();
}

float BoardGame::GetProgress() {
    int limit = GetTimeLimit();
    float progress;
    int t = GetTicksLeft();
    if (limit == 0) {
        progress = std::min(1.0f, static_cast<float>(levelPoints) / static_cast<float>(GetLevelPoints()));
    } else {
        progress = std::max(0.0f, static_cast<float>(t) / static_cast<float>(limit * 100));
        if (progress <= 0 && IsBoardQuiet() && tipQueue.empty() && gameOverTicks == 0) {
            events->StopTimeWarning();
            timeUp = true;
            GameOver(true);
        }
        if (t > 0 && t <= TWEAK_INT(42, 1000) &&
            tickCount - lastWarningTick >=
                static_cast<int>(TWEAK_FLOAT(43, 0.1f) * static_cast<float>(t)) + TWEAK_INT(44, 35)) {
            events->PlayBoardSound(BoardSound::CountdownWarning, 0,
                                   std::min(1.0, TWEAK_DOUBLE(45, 0.5) - TWEAK_DOUBLE(46, 0.0005) * t));
            lastWarningTick = tickCount;
        }
    }
    if (t == 3000) {
        events->PlayBoardVoice(BoardVoice::ThirtySeconds, 1.0, -1);
        if (streamPlayback) --ticksLeftShown;
        if (RecordCommand(BoardCommand::TicksLeft))
            commandStream.WriteShort(static_cast<int16_t>(GetTicksLeft()));
    }
    if (tickCount % 20 == 0 && RecordCommand(BoardCommand::TicksLeft))
        commandStream.WriteShort(static_cast<int16_t>(GetTicksLeft()));
    return progress;
}

void BoardGame::ShowHint(bool withEffect) {
    if (streamPlayback) return;
    if (withEffect) {
        buttonLockTicks = TWEAK_INT(227, 250);
        events->LockHintButton(true);
    }
    idleHintTicks = 0;
    int move[4];
    if (!FindMove(move, false, nullptr)) return;
    Piece* g = GetPieceAt(move[3], move[2]);
    Piece* source = GetPieceAt(move[1], move[0]);
    if (source && (source->kind & KIND_VEVOZIZIZA)) g = source;
    if (RecordCommand(BoardCommand::Hint)) WritePieceCell(g);
    if (!g) return;
    g->hintPulseCurve.SetDefinitionRef(nullptr,
                                       TWEAK_CURVE(228, "b+1,1.5,0.033333,1,#+Kx  >~###       c####"));
    g->hintArrowCurve.SetDefinitionRef(nullptr,
                                       TWEAK_CURVE(229, "b+0,1,0.006667,1,#### ;~###       O~### 9####"));
    g->hintDistanceCurve.SetDefinitionRef(
        nullptr, TWEAK_CURVE(230, "b+80,64,0.006667,1,####  &}### |####  #~### z####  &~###"));
    if (withEffect) events->HintFlash(g);
}

void BoardGame::StepBoardCurves() {
    CurvedVal* curves[4] = {&zurazodGlow, &chainTextCurve, &chainScaleCurve, &boostCurve};
    for (CurvedVal* c : curves)
        c->Step();
    events->StepScreenCurves();
}

bool BoardGame::CanAcceptMove() {
    if (InLevelTransition()) return false;
    if (gameOverTicks != 0 || GetTicksLeft() == 0 || levelCompletePending) return false;
    for (Piece* gem : grid)
        if (gem && (gem->kind & (KIND_WORK_40 | KIND_WORK_80)) && gem->coinValue == 0) return false;
    return true;
}

void BoardGame::OnLevelComplete() {
    if (levelCompletePending || InLevelTransition() || gameOverTicks > 0) return;
    levelCompletePending = true;
    events->OnLevelCompleted();
}

void BoardGame::GameOver(bool animate) {
    events->OnGameOverAsked();
    if (gameOverTicks > 0 || levelCompletePending || InLevelTransition()) return;
    events->OnGameEnding(animate);
    EndGame();
    events->OnGameEnded();
}

void BoardGame::EndGame() {
    if (!replaying)
        if (Profile* profile = events->GetProfile()) {
            int64_t& points = socialLoggedIn ? profile->onlineLifetimePoints : profile->offlineLifetimePoints;
            points = SaturatingSum64(points, score);
        }
    gameOverTicks = 1;
}

void BoardGame::ApplyDueSwaps() {
    for (size_t i = 0; i < swapQueue.size();) {
        QueuedSwap q = swapQueue[i];
        if (q.tick > tickCount) {
            ++i;
            continue;
        }
        if (q.tick == tickCount) {
            if (Piece* gem = FindPieceById(q.pieceId))
                RequestSwap(gem, q.row, q.col, q.forced, q.byPlayer);
            else
                desync = true;
        }
        int horizon = moveRecords.empty() ? tickCount - 1 : moveRecords.front().tick;
        if (q.tick < horizon)
            swapQueue.erase(swapQueue.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

void BoardGame::CheckReplaySync() {
    // The checks carry the coins the game collected, not the application's balance: the balance holds
    // the player's coins of before the game and changes between a recording and its re-play (coins
    // spent, a sign-in), so a faithful re-play would be taken for a departed one.
    if (replaying) {
        if (!syncRecords.empty() && syncRecords.front().tick == tickCount) {
            const SyncRecord& s = syncRecords.front();
            if (s.score != score || s.coins != gameStats[Stat::Coins] || s.nextPieceId != nextPieceId ||
                s.idleTicks != idleTicks)
                desync = true;
            syncRecords.erase(syncRecords.begin());
        }
    } else if (tickCount % 100 == 0 && IsRecordingEnabled()) {
        wholeGame.checks.push_back({tickCount, score, gameStats[Stat::Coins], nextPieceId, idleTicks});
    }
}

void BoardGame::Advance() {
    RunUpdate();
    pointsTexts.Age();
    StepLevelTransition();
}

void BoardGame::BeginLevelTransition() {
    DrawBackdrop();
    levelTransition.SetDefinitionRef(nullptr,
                                     TWEAK_CURVE(382, "b+0,1,0.0025,1,~###  .~###   4####    b####"));
    levelTransitionUpdates = 0;
    events->StartLevelTransition();
}

void BoardGame::StepLevelTransition() {
    if (!InLevelTransition()) return;
    ++levelTransitionUpdates;
    if (!levelTransition.Step()) {
        levelTransitionUpdates = -1;
        events->OnLevelTransitionEnded();
    } else if (levelTransitionUpdates == TWEAK_INT(383, 200)) {
        events->OnLevelRestarting();
        Restart();
    }
}

void BoardGame::RunUpdate() {
    if (ReadTickInputs().restartSweep) {
        events->StepRestartSweep();
        return;
    }
    if (tickCount == 0 && !replaying && IsRecordingEnabled()) {
        wholeGame.initialState.Clear();
        WriteSaveState(wholeGame.initialState);
        // The tips already seen pause the re-simulated game just as they did not pause this one.
        wholeGame.tipsMask = static_cast<int>(tipsSeenMask);
    }
    float target = 1.0f;
    float k = TWEAK_FLOAT(375, 0.95f);
    if (rewinding) {
        playbackSpeed = 1.0f;
    } else if (replaying && restoreLiveState && !watchingWebReplay) {
        // Only the tip replay slows down: a re-simulated game keeps the pace of the widgets it was
        // played with (the level transition counts updates, not ticks).
        if (tickCount - recorderLayer < 10) {
            target = TWEAK_FLOAT(376, 0.3f);
            playbackSpeed = target;
        } else {
            target = TWEAK_FLOAT(377, 0.85f);
        }
        k = TWEAK_FLOAT(380, 0.98f);
        if (!swapAnims.empty()) target = TWEAK_FLOAT(381, 0.4f);
    }
    playbackSpeed = (1 - k) * target + k * playbackSpeed;
    if (std::fabs(playbackSpeed - target) < 0.01f) playbackSpeed = target;
    playbackSpeed *= GetGameSpeed();
    float total = playbackSpeed + tickFraction;
    int n = static_cast<int>(total);
    tickFraction = total - static_cast<float>(n);
    // A departure (unsafe input otherwise): at most ten ticks run in one update, so that a speed made
    // huge through its tweak cannot stall the application; the game's own speeds never reach it.
    n = std::min(n, 10);
    for (int i = 0; i < n; ++i) {
        // Read afresh for each tick: a tick may put up a dialog that the next one must see.
        tickInputs = ReadTickInputs();
        Tick();
    }
    events->OnTicksRun();
}

void BoardGame::Tick() {
    if (streamPlayback) {
        events->PlaybackTick();
        UpdateTick();
        return;
    }
    events->OnTickBegins();
    bool wantsPause =
        tickInputs.inputPaused || !tickInputs.hasFocus || tickInputs.optionsOpen || tickInputs.resetOpen;
    if (wantsPause && AllowsPause() && !replaying && gameOverTicks == 0) {
        pauseFade = std::min(pauseFade + TWEAK_FLOAT(360, 0.035f), 1.0f);
        if (startCountdown == 0) pauseTextFade = std::min(pauseTextFade + TWEAK_FLOAT(361, 0.035f), 1.0f);
        if (pauseFade >= TWEAK_FLOAT(362, 0.75f)) return;
    } else if (tickInputs.boardAtFullSize) {
        pauseFade = std::max(pauseFade - TWEAK_FLOAT(363, 0.075f), 0.0f);
        pauseTextFade = std::max(pauseTextFade - TWEAK_FLOAT(364, 0.075f), 0.0f);
    }
    if (tickInputs.helpOpen) return;
    if (gameOverTicks == 0) events->StepBoardSlide();
    if (startCountdown > 0) {
        events->OnStartCountdown(startCountdown);
        if (--startCountdown == 0) events->SetButtonsDisabled(false);
        return;
    }
    for (Piece* gem : grid)
        if (gem) gem->UpdateEffects();
    if (!IsPaused()) events->UpdateBoardParticles();
    events->TipReplayStep();
    if (rewinding) return;
    events->OnDragStep();
    ApplyDueSwaps();
    StepGemMotionCurves();
    events->StepCoinGlow();
    // A first-time tip's gem grows back to its size before the clock goes on.
    bool anyHeld = false;
    for (Piece* gem : grid) {
        if (!gem || !gem->tipHold) continue;
        anyHeld = true;
        if (!gem->scaleCurve.Step()) {
            gem->scaleCurve.SetFixed(1.0);
            gem->tipHold = false;
        }
    }
    if (anyHeld) {
        SpinGems(TWEAK_FLOAT(366, 0.02f));
        return;
    }
    events->OnClockAboutToStep();
    ++tickCount;
    UpdateTick();
    CheckReplaySync();
    events->OnTickEnded();
}

} // namespace Sorvan
