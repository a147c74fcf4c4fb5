#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/common/DialogIds.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/DistinctSoundIds.h"
#include "tests/support/game/FakeBoardHost.h"
#include "tools/board-bot/BoardBot.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Sorvan::Test {

namespace {

// No line; one move, (2, 0) with (3, 0).
const std::vector<std::string> kOneMove = {
    "r r w r w g r w", "w g r w g r w g", "g r w g r w g r", "r w g r w g r w",
    "w g r w g r w g", "g r w g r w g r", "r w g r w g r w", "w g r w g r w g",
};
const std::vector<std::string>& kStuck = NoMovePicture();

class Tick : public ::testing::Test {
protected:
    Tick() {
        playbackSpeed = 1.0f;
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game, kOneMove);
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            board.Update();
    }
    DistinctSoundIds ids;
    FakeBoardHost host;
    BotBoard board;
};

// Each tick sees the dialogs as the tick before left them: the first help, put up by the first of
// several ticks in one update, holds the others.
TEST_F(Tick, TheFirstHelpHoldsTheTicksAfterItInTheSameUpdate) {
    board.game->startCountdown = 150;
    board.showHelpAtStart = true;
    playbackSpeed = 5.0f;
    board.Update();
    playbackSpeed = 1.0f;
    ASSERT_NE(host.GetDialog(kHelpDialog), nullptr);
    EXPECT_EQ(board.game->startCountdown, 149);
    host.KillDialog(kHelpDialog);
}

TEST_F(Tick, QueuedSoundsPlayFortyTicksApart) {
    board.soundQueue = {SOUND_MULTIPLIER_UP2_1, SOUND_MULTIPLIER_UP2_2};
    Updates(1);
    EXPECT_EQ(host.CountSound(SOUND_MULTIPLIER_UP2_1), 1);
    Updates(39);
    EXPECT_EQ(host.CountSound(SOUND_MULTIPLIER_UP2_2), 0);
    Updates(1);
    EXPECT_EQ(host.CountSound(SOUND_MULTIPLIER_UP2_2), 1);
}

TEST_F(Tick, AnIdleBoardWithoutAMoveEndsTheGameInTheSameTick) {
    SetBoardPicture(*board.game, kStuck);
    board.game->score = 1234;
    Updates(1);
    EXPECT_EQ(board.game->gameOverTicks,
              2); // set by the game's end, then counted by the same tick's end sequence
    EXPECT_EQ(host.voices.back(), SOUND_VOICE_GAMEOVER);
    EXPECT_EQ(host.music, std::vector<std::string>{"GameOver"});
    EXPECT_EQ(host.profile.offlineLifetimePoints, 1234);
    EXPECT_TRUE(board.gameOverTextAlpha.IsActive());
    // The end sequence runs 400 ticks, then the board's end step.
    Updates(397);
    EXPECT_FALSE(board.gameOverWaitEnded);
    Updates(1);
    EXPECT_TRUE(board.gameOverWaitEnded);
    EXPECT_TRUE(board.leaving);
}

TEST_F(Tick, GameOverDoesNothingWhileALevelTransitionIsPendingOrInAReplay) {
    board.highlightCol = 3;
    board.game->levelCompletePending = true;
    board.game->GameOver(true);
    EXPECT_EQ(board.game->gameOverTicks, 0);
    EXPECT_EQ(board.highlightCol, -1);
    board.game->levelCompletePending = false;
    board.game->replaying = true;
    board.game->score = 500;
    board.game->GameOver(false);
    EXPECT_EQ(board.game->gameOverTicks, 1);
    EXPECT_EQ(host.profile.offlineLifetimePoints, 0);
    EXPECT_TRUE(host.voices.empty());
}

TEST_F(Tick, BackgroundsFollowTheBoardsGenerator) {
    BotBoard other;
    board.game->random.Seed(99);
    other.game->random.Seed(99);
    board.SetupBackground(false);
    other.SetupBackground(false);
    EXPECT_EQ(board.game->backgroundIndex, other.game->backgroundIndex);
    board.game->backgroundIndex = 15;
    board.SetupBackground(true);
    EXPECT_EQ(board.game->backgroundIndex, 0);
    EXPECT_EQ(board.background, nullptr); // no widget manager: no backdrop widget
}

TEST_F(Tick, BoardsTakeTheirSeedsFromTheApplicationsGenerator) {
    std::vector<std::string> lines;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& t) { lines.push_back(t); });
    SeedRand(5);
    BotBoard first;
    BotBoard second;
    SetDebugOutputSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], lines[1]);
    SeedRand(5);
    EXPECT_EQ(lines[0], FormatString("Seed: %d\r\n", Rand()));
    EXPECT_NE(first.game->random.Next(), second.game->random.Next());
}

TEST_F(Tick, EdgeRadiusWrapsTheAngleAndUsesTheSpinFrame) {
    Piece& gem = *board.game->GetPieceAt(0, 0);
    EXPECT_FLOAT_EQ(gem.GemEdgeRadius(1.0f), 52.0f); // a circle until the gem pictures are loaded
    // An ellipse 60 wide and 40 high (half-axes) as the red gem's picture.
    MemoryImage picture;
    picture.Create(128, 128);
    uint32_t* bits = picture.GetBits();
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (x + 0.5f - 64) / 60, dy = (y + 0.5f - 64) / 40;
            bits[y * 128 + x] = dx * dx + dy * dy <= 1 ? 0xFFFF0000u : 0;
        }
    IMAGE_GEMS_RED = &picture;
    RebuildGemOutline();
    float pi = 3.14159265f;
    EXPECT_NEAR(gem.GemEdgeRadius(0), 59.5f, 1.0f);
    EXPECT_NEAR(gem.GemEdgeRadius(pi / 2), 39.5f, 1.0f);
    EXPECT_FLOAT_EQ(gem.GemEdgeRadius(7 * pi), gem.GemEdgeRadius(pi));
    EXPECT_FLOAT_EQ(gem.GemEdgeRadius(-1.0f), gem.GemEdgeRadius(-1.0f + 6.2831855f));
    EXPECT_EQ(gem.GemEdgeRadius(6.2831855f - 0.001f), GemOutline()[255]);
    gem.spin = 0.99f; // frame 19: the picture has one cel, which serves every frame
    EXPECT_EQ(gem.GemEdgeRadius(0), GemOutline()[(0 + 7 * 19) * 256]);
    IMAGE_GEMS_RED = nullptr;
    RebuildGemOutline();
    EXPECT_FLOAT_EQ(gem.GemEdgeRadius(0), 52.0f);
}

TEST_F(Tick, ShakeFollowsItsAmplitude) {
    Piece& gem = *board.game->GetPieceAt(1, 1);
    gem.shake = 1;
    gem.UpdateEffects();
    EXPECT_NEAR(std::hypot(gem.shakeX, gem.shakeY), 128.0f / 20, 1e-3);
    gem.shake = 0;
    gem.UpdateEffects();
    EXPECT_EQ(gem.shakeX, 0);
    EXPECT_EQ(gem.shakeY, 0);
}

TEST_F(Tick, ADivurAdazThrowsThreeFlamesOrSparkletsATick) {
    Piece& gem = *board.game->GetPieceAt(1, 1);
    gem.kind = KIND_DIVUR_ADAZ;
    gem.colour = 3;
    auto count = [&] {
        int n = 0;
        for (EffectsManager* m : {board.effectsAbove, board.effectsBelow})
            n += m->CountEffects(FX_FLAME) + m->CountEffects(FX_SPARKLET);
        return n;
    };
    gem.UpdateEffects();
    EXPECT_EQ(count(), 3);
    for (EffectsManager* m : {board.effectsAbove, board.effectsBelow}) {
        auto range = m->effects.equal_range(FX_FLAME);
        for (auto it = range.first; it != range.second; ++it)
            EXPECT_EQ(it->second->color, Color(255, 128, 128));
    }
}

// The recorder of the instant replay, installed for the lifetime of the object, holding one picture
// every 10 updates from `first` to `last`.
struct RecordedPictures {
    RecordedPictures(int first, int last) {
        gGraphicsRecorder = &recorder;
        image.Create(4, 4);
        image.mFilePath = "images\\gem"; // only pictures with a file are recorded
        Graphics g(&dest);
        recorder.mRecording = true;
        recorder.mSuppressDirectDraw = true;
        for (int layer = first; layer <= last; layer += 10) {
            recorder.mCurrentLayer = layer;
            recorder.DrawImage(&image, &g, 0, 0);
        }
    }
    ~RecordedPictures() { gGraphicsRecorder = nullptr; }
    GraphicsRecorder recorder;
    MemoryImage image;
    Testing::RecordingImage dest{8, 8};
};

TEST_F(Tick, TheTipReplayRewindsQuicklyFarFromItsStartAndSlowlyNearIt) {
    RecordedPictures pictures(100, 600);
    board.game->tickCount = 700;
    board.game->replaying = board.game->rewinding = true;
    board.game->recorderLayer = 600;
    std::vector<int> shown;
    while (board.game->rewinding && shown.size() < 1000) {
        board.TipReplayStep();
        shown.push_back(board.game->recorderLayer);
        if (board.game->rewinding) {
            EXPECT_TRUE(board.recorderPlayRequested);
        }
    }
    // 500 updates of pictures: steps of 7 and 6 at first, single updates at the end.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{593, 587, 581}));
    EXPECT_EQ(shown.size(), 164u);
    EXPECT_FALSE(board.game->rewinding);
    EXPECT_FALSE(board.recorderPlayRequested);
    EXPECT_EQ(board.game->recorderLayer, 700);
    EXPECT_FALSE(pictures.recorder.HasOperations());
    EXPECT_TRUE(board.game->replaying); // the move is shown again before the replay ends
}

TEST_F(Tick, WhileGemsMoveTheRecorderKeepsAPictureEveryEightTicks) {
    RecordedPictures pictures(100, 100);
    board.game->tickCount = 107;
    board.game->grid[8]->y -= 20; // a gem on its way down: the board is not quiet
    board.TipReplayStep();
    EXPECT_FALSE(board.recorderRecordRequested);
    board.game->tickCount = 108;
    board.TipReplayStep();
    EXPECT_TRUE(board.recorderRecordRequested);
    // A quiet board records nothing.
    SetBoardPicture(*board.game, kOneMove);
    board.TipReplayStep();
    EXPECT_FALSE(board.recorderRecordRequested);
}

TEST_F(Tick, TheTipReplayEndsOnAQuietBoardWithNoSwapLeft) {
    board.game->replaying = true;
    board.game->swapQueue.push_back(QueuedSwap{});
    board.TipReplayStep();
    EXPECT_TRUE(board.game->replaying);
    board.game->swapQueue.clear();
    board.TipReplayStep();
    EXPECT_FALSE(board.game->replaying);
}

} // namespace

} // namespace Sorvan::Test
