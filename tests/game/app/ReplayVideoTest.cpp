#include "game/app/ReplayVideo.h"

#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/MovieWriter.h"
#include "game/app/ReplayRenderer.h"
#include "game/board/ZarnBoard.h"
#include "platform/os/Library.h"
#include "platform/video/TheoraEncoder.h"
#include "tests/support/OggMovie.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>

namespace Sorvan::Test {
namespace {

struct AppDataFolder {
    AppDataFolder() { SetAppDataFolder(folder.Path()); }
    ~AppDataFolder() { SetAppDataFolder(""); }
    Testing::ScratchFolder folder;
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, folder / "user.reg"};
};

// The web replay blob of the first `ticks` board ticks of a seeded bot game on the timed board.
const Buffer& BotBlob(int ticks, bool damageTheSecondHalf = false) {
    static std::map<std::pair<int, bool>, Buffer> blobs;
    Buffer& blob = blobs[{ticks, damageTheSecondHalf}];
    if (blob.GetDataLen() > 0) return blob;
    AppDataFolder data;
    TestGameApp app;
    app.profile.tipFlags = ~0u;
    PlayZarnBotGame(app, 7, ticks + 50, [&](ZarnBotBoard& b) {
        if (b.game->tickCount != ticks || blob.GetDataLen() > 0) return;
        if (damageTheSecondHalf) {
            // Cut in the middle, ending in a command whose delay is missing: playback rejects it there.
            std::vector<uint8_t> stream(b.game->commandStream.GetDataPtr(),
                                        b.game->commandStream.GetDataPtr() +
                                            b.game->commandStream.GetDataLen() / 2);
            stream.push_back(0x7F);
            b.game->commandStream.Clear();
            b.game->commandStream.SetData(stream.data(), static_cast<int>(stream.size()));
        }
        b.game->WriteReplayBlob(blob);
    });
    return blob;
}

// The updates a fresh board plays the blob back while its playback flag stays set.
int CountPlaybackUpdates(const Buffer& blob) {
    AppDataFolder data;
    TestGameApp app;
    ZarnBoard board;
    board.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&board);
    board.game->ResetGameState();
    board.game->watchingWebReplay = true;
    Buffer in = blob;
    EXPECT_TRUE(board.game->LoadReplayBlob(in));
    int updates = 0;
    for (int i = 0; i < 20000; ++i) {
        app.UpdateOnce();
        if (!board.game->replaying || board.game->desync) break;
        ++updates;
    }
    app.mWidgetManager->RemoveWidget(&board);
    return updates;
}

int PlaybackUpdates(int ticks) {
    static std::map<int, int> counts;
    if (!counts.count(ticks)) counts[ticks] = CountPlaybackUpdates(BotBlob(ticks));
    return counts[ticks];
}

class ReplayVideoTest : public ::testing::Test {
protected:
    // The blobs and their playback lengths come from applications of their own, made before this one.
    ReplayVideoTest() : prepared(Prepare()) {
        app.profile.tipFlags = ~0u;
        app.mArtRes = 600; // an 800 x 600 render target keeps the sanitized build quick
        Platform::InstallTheoraEncoderLibrary();
    }
    // Runs a whole render as the caller does; the renderer's frame count and the decoded movie.
    bool Render(const Buffer& blob, Buffer& video, std::unique_ptr<MemoryImage>& shot, ReplayVideo& job) {
        if (!job.Start(blob)) return false;
        int steps = 0;
        while (Batch(job) && steps < 20000)
            ++steps;
        return job.Finish(video, shot);
    }
    // One batch, then the application's own screen drawn, as the owner does between batches.
    bool Batch(ReplayVideo& job) {
        bool running = job.Step();
        ++app.mDrawCount;
        return running;
    }
    static bool Prepare() {
        for (int ticks : {600, 602})
            PlaybackUpdates(ticks);
        BotBlob(600, true);
        return true;
    }
    bool prepared;
    AppDataFolder data;
    TestGameApp app;
};

TEST_F(ReplayVideoTest, RendersFourUpdatesAFrameAndKeepsTheBestScoresFrame) {
    // Lengths that end on a batch's last update and inside one.
    for (int ticks : {600, 602}) {
        const Buffer& blob = BotBlob(ticks);
        int updates = PlaybackUpdates(ticks);
        SoundManager* own = app.mSoundManager;
        ReplayVideo job;
        Buffer video;
        std::unique_ptr<MemoryImage> shot;
        ASSERT_TRUE(Render(blob, video, shot, job)) << job.error;
        EXPECT_EQ(app.mSoundManager, own);
        EXPECT_EQ(app.mCurrentVoice, nullptr);
        EXPECT_EQ(app.mPendingVoice, nullptr);
        EXPECT_EQ(job.frames, updates / 4) << ticks;
        EXPECT_FALSE(job.desynced);
        Testing::DecodedMovie m =
            Testing::DecodeOggMovie(video.GetDataPtr(), static_cast<size_t>(video.GetDataLen()));
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(m.frames, job.frames);
        EXPECT_EQ(m.pictureWidth, 640);
        EXPECT_EQ(m.pictureHeight, 480);
        EXPECT_DOUBLE_EQ(m.videoSeconds, job.frames / 25.0);
        EXPECT_NEAR(static_cast<double>(m.audioSamples), job.frames * 1764.0, 1764);
        // A played-back game with a score has its picture.
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->mWidth, 640);
        EXPECT_EQ(shot->mHeight, 480);
    }
}

TEST_F(ReplayVideoTest, TheScreenshotIsTheFrameWhereTheScoreFirstReachedItsHighest) {
    ReplayVideo job;
    ASSERT_TRUE(job.Start(BotBlob(600)));
    ReplayRenderer* renderer = job.Renderer();
    ASSERT_NE(renderer, nullptr);
    // Each batch ends with the frame it recorded in the writer's frame image.
    int best = 0, frames = 0, risesAfterFirst = 0;
    std::vector<uint32_t> expected;
    while (Batch(job) || renderer->framesRecorded > frames) {
        if (renderer->framesRecorded == frames) continue;
        frames = renderer->framesRecorded;
        int score = renderer->board->game->score;
        if (score > best) {
            risesAfterFirst += best > 0;
            best = score;
            MemoryImage* frame = renderer->movieWriter->frameImage;
            expected.assign(frame->GetBits(), frame->GetBits() + frame->mWidth * frame->mHeight);
        }
        if (renderer->finished) break;
    }
    ASSERT_GT(best, 0);
    EXPECT_GT(risesAfterFirst, 0) << "the score rose more than once";
    EXPECT_EQ(renderer->bestScore, best);
    ASSERT_NE(renderer->screenshot, nullptr);
    MemoryImage* shot = renderer->screenshot;
    ASSERT_EQ(shot->mWidth * shot->mHeight, static_cast<int>(expected.size()));
    // The copy goes through the blit's colour arithmetic, which may take one off a channel.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 1)
                return false;
        return true;
    };
    auto differs = std::mismatch(expected.begin(), expected.end(), shot->GetBits(), near);
    EXPECT_EQ(differs.first, expected.end()) << "pixel " << (differs.first - expected.begin());
}

// The profiler times each step of a batch under its own name: every update, every frame's drawing and
// every frame handed to the writer.
TEST_F(ReplayVideoTest, TheProfilerTimesTheUpdatesTheDrawingAndTheRecordingOfEachFrame) {
    ReplayVideo job;
    ASSERT_TRUE(job.Start(BotBlob(600))) << job.error;
    ProfilerStart(false);
    // The first call may wait for the owner's screen: batches until five frames are recorded.
    for (int batch = 0; batch < 10 && job.Renderer()->framesRecorded < 5; ++batch)
        ASSERT_TRUE(Batch(job));
    ProfilerStop();
    const std::string report = ProfilerGetReport();
    auto calls = [&](const std::string& name) {
        std::smatch m;
        const std::regex line("(^|\n)" + name + " \\((\\d+) calls");
        return std::regex_search(report, m, line) ? std::stoi(m[2]) : 0;
    };
    EXPECT_EQ(job.Renderer()->framesRecorded, 5);
    EXPECT_EQ(calls("ReplayRenderer Update"), 20) << report;
    EXPECT_EQ(calls("ReplayRenderer Draw"), 5) << report;
    EXPECT_EQ(calls("ReplayRenderer RecordFrame"), 5) << report;
}

// The board takes its 4:3 place in art pixels, not the screen's: the wide screen here is 1920 x 1200.
TEST_F(ReplayVideoTest, TheBoardTakesItsFourByThreePlaceWhateverTheScreen) {
    const struct {
        int artRes;
        Rect place;
    } cases[] = {{600, Rect(0, 0, 800, 600)}, {768, Rect(0, 0, 1024, 768)}, {1200, Rect(0, 0, 1600, 1200)}};
    for (const auto& c : cases) {
        app.mArtRes = c.artRes;
        ReplayVideo job;
        ASSERT_TRUE(job.Start(BotBlob(600))) << job.error;
        const Board* board = job.Renderer()->board;
        EXPECT_EQ(Rect(board->mX, board->mY, board->mWidth, board->mHeight), c.place) << c.artRes;
    }
    app.mArtRes = 600;
}

TEST_F(ReplayVideoTest, AReplayThatGoesOutOfStepEndsTheVideoThere) {
    const Buffer& whole = BotBlob(600);
    const Buffer& damaged = BotBlob(600, true);
    ReplayVideo full, cut;
    Buffer a, b;
    std::unique_ptr<MemoryImage> sa, sb;
    ASSERT_TRUE(Render(whole, a, sa, full)) << full.error;
    ASSERT_TRUE(Render(damaged, b, sb, cut)) << cut.error;
    EXPECT_TRUE(cut.desynced);
    EXPECT_GT(cut.frames, 0);
    EXPECT_LT(cut.frames, full.frames);
    Testing::DecodedMovie m = Testing::DecodeOggMovie(b.GetDataPtr(), static_cast<size_t>(b.GetDataLen()));
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, cut.frames);
}

TEST_F(ReplayVideoTest, ADamagedBlobIsRefusedAndLeavesTheSoundManagerAlone) {
    SoundManager* own = app.mSoundManager;
    Buffer damaged = BotBlob(600);
    std::vector<uint8_t> bytes(damaged.GetDataPtr(), damaged.GetDataPtr() + damaged.GetDataLen());
    bytes[bytes.size() / 2] ^= 0x55;
    damaged.Clear();
    damaged.SetData(bytes.data(), static_cast<int>(bytes.size()));
    Buffer junk;
    junk.SetData(reinterpret_cast<const uint8_t*>("not a replay"), 12);
    for (const Buffer* blob : {&damaged, &junk}) {
        ReplayVideo job;
        EXPECT_FALSE(job.Start(*blob));
        EXPECT_EQ(job.error, "the replay is damaged or of an unsupported version");
        EXPECT_EQ(app.mSoundManager, own);
        Buffer video;
        std::unique_ptr<MemoryImage> shot;
        EXPECT_FALSE(job.Finish(video, shot));
        EXPECT_EQ(video.GetDataLen(), 0);
    }
}

// Counts the encoder's Finish calls, so that an abandoned render is seen to finish its encoding.
int gFinishes = 0;
class CountingEncoder final : public Platform::TheoraEncoder {
public:
    void Release() override { delete this; }
    bool AddVideoFrame(const uint32_t*) override { return true; }
    bool Reserved() override { return false; }
    bool AddAudio(const int16_t*, int) override { return true; }
    bool Finish() override {
        ++gFinishes;
        return true;
    }
    bool EncodeStep() override { return false; }
    bool GetOutput(const uint8_t**, size_t*) override { return false; }
};
Platform::TheoraEncoder* CreateCounting(const void*, size_t) {
    return new CountingEncoder();
}
class CountingLibrary : public Platform::BuiltInLibrary {
public:
    void* FindSymbol(const std::string& name) override {
        return name == "TE_CreateTheoraEncoder" ? reinterpret_cast<void*>(&CreateCounting) : nullptr;
    }
};

TEST_F(ReplayVideoTest, DeletingAnUnfinishedRenderFinishesTheEncodingAndGivesTheSoundManagerBack) {
    CountingLibrary table;
    ForgetVideoEncoderLibrary();
    Platform::BuiltInLibrary* previous = Platform::SetBuiltInLibrary("TheoraEncoder.dll", &table);
    SoundManager* own = app.mSoundManager;
    gFinishes = 0;
    {
        ReplayVideo job;
        ASSERT_TRUE(job.Start(BotBlob(600)));
        EXPECT_NE(app.mSoundManager, own);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(Batch(job));
        EXPECT_EQ(gFinishes, 0);
    }
    EXPECT_EQ(gFinishes, 1);
    EXPECT_EQ(app.mSoundManager, own);

    // An encoder that gives no file is a failure, never an empty video.
    ReplayVideo job;
    Buffer video;
    std::unique_ptr<MemoryImage> shot;
    ASSERT_TRUE(job.Start(BotBlob(600)));
    while (Batch(job)) {
    }
    EXPECT_FALSE(job.Finish(video, shot));
    EXPECT_EQ(job.error, "the video encoder failed");
    EXPECT_EQ(video.GetDataLen(), 0);

    ForgetVideoEncoderLibrary();
    Platform::SetBuiltInLibrary("TheoraEncoder.dll", previous);
}

TEST_F(ReplayVideoTest, WithoutTheEncoderLibraryTheRenderIsRefused) {
    ForgetVideoEncoderLibrary();
    Platform::BuiltInLibrary* previous = Platform::SetBuiltInLibrary("TheoraEncoder.dll", nullptr);
    SoundManager* own = app.mSoundManager;
    ReplayVideo job;
    EXPECT_FALSE(job.Start(BotBlob(600)));
    EXPECT_EQ(job.error, "the video encoder library is missing");
    EXPECT_EQ(app.mSoundManager, own);
    ForgetVideoEncoderLibrary();
    Platform::SetBuiltInLibrary("TheoraEncoder.dll", previous);
}

} // namespace
} // namespace Sorvan::Test
