// The developer tool renders a bot game's web replay to an Ogg video, decoded back with libtheora and
// libvorbis.
#include "framework/core/PathUtils.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "game/board/ZarnBoard.h"
#include "platform/os/ChildProcess.h"
#include "tests/support/OggMovie.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A seeded bot game on the timed board, played to its end (or its first `ticks` ticks): its web
// replay blob, and the ticks at which the live game started its sound effects.
struct BotReplay {
    std::string blob;
    std::vector<int> soundTicks;
    int score = 0;
    int ticks = 0;   // the board's tick when the blob was written (the replay's end)
    int updates = 0; // the updates the live board had run by then, its pauses and intro included
};

const BotReplay& Replay(int ticks) {
    static std::map<int, BotReplay> replays;
    BotReplay& r = replays[ticks];
    if (!r.blob.empty()) return r;
    Testing::ScratchFolder data;
    SetAppDataFolder(data.Path());
    {
        // The game keeps its settings in the scratch folder, not the user's.
        Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, data / "user.reg"};
        TestGameApp app;
        app.profile.tipFlags = ~0u;
        size_t sounds = 0;
        PlayZarnBotGame(app, 11, 20000, [&](ZarnBotBoard& b) {
            if (r.blob.empty()) ++r.updates;
            if (app.sounds.size() > sounds) r.soundTicks.push_back(b.game->tickCount);
            sounds = app.sounds.size();
            bool end = ticks > 0 ? b.game->tickCount == ticks : b.returnsToMenu > 0;
            if (!end || !r.blob.empty()) return;
            Buffer blob;
            b.game->WriteReplayBlob(blob);
            r.blob.assign(reinterpret_cast<const char*>(blob.GetDataPtr()),
                          static_cast<size_t>(blob.GetDataLen()));
            r.score = b.game->score;
            r.ticks = b.game->tickCount;
        });
    }
    SetAppDataFolder("");
    return r;
}

std::string Tool() {
    return std::string(std::getenv("SORVAN_BINARY_DIR")) + "/bin/quorzarn-replay-video";
}

// The tool with its own settings, data and temporary folders (a killed render leaves its private
// folder behind).
std::vector<std::string> ToolCommand(const Testing::ScratchFolder& folder) {
    return {"/usr/bin/env", "XDG_DATA_HOME=" + folder / "data", "XDG_CONFIG_HOME=" + folder / "config",
            "TMPDIR=" + folder.Path(), Tool()};
}

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// The tool as a user runs it.
ToolRun RunTool(const Testing::ScratchFolder& folder, const std::vector<std::string>& args) {
    std::vector<std::string> argv = ToolCommand(folder);
    argv.insert(argv.end(), args.begin(), args.end());
    Platform::ChildProcess child;
    std::string log = folder / "log.txt";
    std::remove(log.c_str());
    ToolRun run;
    if (!child.Start(argv, log)) return run;
    if (!child.Wait(std::chrono::minutes(4))) return run;
    run.exitCode = WIFEXITED(child.Status()) ? WEXITSTATUS(child.Status()) : -1;
    run.output = ReadFile(log);
    return run;
}

int FramesReported(const std::string& output) {
    return std::atoi(output.c_str());
}

// The first 1200 ticks of the game: a whole game's render takes minutes on a loaded machine.
TEST(ReplayVideoEndToEnd, ABotGameRendersToAVideoThatDecodes) {
    const BotReplay& game = Replay(1200);
    ASSERT_FALSE(game.blob.empty());
    Testing::ScratchFolder folder;
    folder.WriteFile("game.rpl", game.blob);
    ToolRun run =
        RunTool(folder, {"--screenshot", folder / "shot.jpg", folder / "game.rpl", folder / "game.ogv"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int frames = FramesReported(run.output);
    ASSERT_GT(frames, 250) << run.output;

    std::string file = ReadFile(folder / "game.ogv");
    Testing::DecodedMovie m = Testing::DecodeOggMovie(reinterpret_cast<const uint8_t*>(file.data()),
                                                      file.size(), {0, frames / 2, -1});
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, frames);
    EXPECT_EQ(m.pictureWidth, 640);
    EXPECT_EQ(m.pictureHeight, 480);
    EXPECT_EQ(m.fpsNumerator, 25);
    EXPECT_EQ(m.fpsDenominator, 1);
    EXPECT_DOUBLE_EQ(m.videoSeconds, frames / 25.0);
    EXPECT_EQ(m.audioRate, 44100);
    EXPECT_EQ(m.audioChannels, 2);
    EXPECT_LE(std::abs(static_cast<double>(m.audioSamples) - frames * 1764.0), 1764.0);

    // The sound is not silent where the live game started its sounds (the replay's ticks are the
    // live game's: 441 samples each).
    ASSERT_FALSE(game.soundTicks.empty());
    int heard = 0, checked = 0;
    for (int tick : game.soundTicks) {
        if (tick * 441 + 8820 > m.audioSamples) break;
        ++checked;
        heard += Testing::SoundLevel(m, tick * 441, tick * 441 + 8820) > 30;
    }
    ASSERT_GT(checked, 10);
    EXPECT_GE(heard * 10, checked * 9) << heard << " of " << checked;

    // The frames and the picture, kept for a look when SORVAN_KEEP_VIDEO_FRAMES names a folder.
    const char* keep = std::getenv("SORVAN_KEEP_VIDEO_FRAMES");
    for (int index : {0, frames / 2, -1}) {
        ASSERT_TRUE(m.pictures.count(index)) << index;
        ImageLib::Image png;
        ASSERT_TRUE(png.Create(640, 480));
        std::copy(m.pictures[index].begin(), m.pictures[index].end(), png.mBits);
        std::string name = "frame" + std::to_string(index) + ".png";
        EXPECT_TRUE(ImageLib::WritePNGImage(folder / name, &png));
        if (keep)
            fs::copy_file(folder / name, std::string(keep) + "/" + name,
                          fs::copy_options::overwrite_existing);
    }
    std::unique_ptr<ImageLib::Image> shot(ImageLib::GetImage(folder / "shot.jpg", false));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->mWidth, 640);
    EXPECT_EQ(shot->mHeight, 480);
    if (keep) {
        fs::copy_file(folder / "shot.jpg", std::string(keep) + "/shot.jpg",
                      fs::copy_options::overwrite_existing);
        EXPECT_TRUE(ImageLib::WritePNGImage(std::string(keep) + "/shot.png", shot.get()));
    }
}

// The second render finds what the first left in the data and settings folders.
TEST(ReplayVideoEndToEnd, TheSameReplayRendersToTheSameBytes) {
    const BotReplay& game = Replay(1200);
    Testing::ScratchFolder folder;
    folder.WriteFile("part.rpl", game.blob);
    ToolRun a = RunTool(folder, {folder / "part.rpl", folder / "a.ogv"});
    ToolRun b = RunTool(folder, {folder / "part.rpl", folder / "b.ogv"});
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    std::string x = ReadFile(folder / "a.ogv"), y = ReadFile(folder / "b.ogv");
    if (const char* keep = std::getenv("SORVAN_KEEP_VIDEO_FRAMES"))
        for (const char* name : {"part.rpl", "a.ogv", "b.ogv"})
            fs::copy_file(folder / name, std::string(keep) + "/" + name,
                          fs::copy_options::overwrite_existing);
    EXPECT_GT(x.size(), 1000u);
    EXPECT_TRUE(x == y) << x.size() << " and " << y.size() << " bytes";
}

// A whole one-minute game: the video holds a frame for every four updates of the game (25 a second of its
// 100), its sound lasts as long, and a second render of it, at the same time in another process, makes
// the same bytes.
TEST(ReplayVideoEndToEnd, AWholeGameRendersTwiceToTheSameVideo) {
    // Two whole renders at once take a quarter of an hour with the sanitizers; the shorter renders above
    // run in every tree.
    SKIP_WHEN_SANITIZED();
    const BotReplay& game = Replay(0);
    ASSERT_FALSE(game.blob.empty());
    ASSERT_GE(game.ticks, 6000) << "a minute of play and the end of the game";
    ASSERT_GE(game.updates, game.ticks);
    Testing::ScratchFolder folder;
    folder.WriteFile("game.rpl", game.blob);
    Platform::ChildProcess first, second;
    std::vector<std::string> a = ToolCommand(folder), b = a;
    a.insert(a.end(), {folder / "game.rpl", folder / "a.ogv"});
    b.insert(b.end(), {folder / "game.rpl", folder / "b.ogv"});
    ASSERT_TRUE(first.Start(a, folder / "a.txt"));
    ASSERT_TRUE(second.Start(b, folder / "b.txt"));
    ASSERT_TRUE(first.Wait(std::chrono::minutes(20)));
    ASSERT_TRUE(second.Wait(std::chrono::minutes(20)));
    for (const auto* run : {&first, &second})
        ASSERT_TRUE(WIFEXITED(run->Status()) && WEXITSTATUS(run->Status()) == 0)
            << ReadFile(folder / "a.txt") << ReadFile(folder / "b.txt");
    const int frames = FramesReported(ReadFile(folder / "a.txt"));
    // A frame for each four updates the played-back board runs, as many as the live one ran give or take
    // the update on which each begins or ends (at most one frame).
    EXPECT_LE(std::abs(frames - game.updates / 4), 1)
        << ReadFile(folder / "a.txt") << game.ticks << " ticks, " << game.updates << " updates";
    EXPECT_EQ(FramesReported(ReadFile(folder / "b.txt")), frames);

    const std::string x = ReadFile(folder / "a.ogv"), y = ReadFile(folder / "b.ogv");
    Testing::DecodedMovie m =
        Testing::DecodeOggMovie(reinterpret_cast<const uint8_t*>(x.data()), x.size(), {frames - 1});
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, frames);
    EXPECT_DOUBLE_EQ(m.videoSeconds, frames / 25.0);
    EXPECT_GE(m.videoSeconds, 60.0);
    EXPECT_LE(std::abs(static_cast<double>(m.audioSamples) - frames * 1764.0), 1764.0);
    EXPECT_TRUE(m.pictures.count(frames - 1));
    EXPECT_TRUE(x == y) << x.size() << " and " << y.size() << " bytes";
}

// A whole game, so that the render is still running when it is killed.
TEST(ReplayVideoEndToEnd, AKilledRenderLeavesTheOlderVideoWhole) {
    const BotReplay& game = Replay(0);
    ASSERT_FALSE(game.blob.empty());
    Testing::ScratchFolder folder;
    folder.WriteFile("game.rpl", game.blob);
    if (const char* keep = std::getenv("SORVAN_KEEP_VIDEO_FRAMES"))
        fs::copy_file(folder / "game.rpl", std::string(keep) + "/whole.rpl",
                      fs::copy_options::overwrite_existing);
    folder.WriteFile("old.ogv", "an older video");
    Platform::ChildProcess child;
    std::vector<std::string> argv = ToolCommand(folder);
    argv.insert(argv.end(), {folder / "game.rpl", folder / "old.ogv"});
    ASSERT_TRUE(child.Start(argv));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(child.Running()) << "the render ended before it could be killed";
    child.Signal(SIGKILL);
    ASSERT_TRUE(child.Wait(std::chrono::seconds(10)));
    EXPECT_EQ(ReadFile(folder / "old.ogv"), "an older video");
    for (const auto& e : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(e.path().extension() == ".ogv" && e.path().filename() != "old.ogv", false) << e.path();
}

TEST(ReplayVideoEndToEnd, ADamagedReplayExitsWithItsMessageAndWritesNothing) {
    const BotReplay& game = Replay(1200);
    std::string damaged = game.blob;
    damaged[damaged.size() / 2] ^= 0x5A;
    Testing::ScratchFolder folder;
    folder.WriteFile("bad.rpl", damaged);
    folder.WriteFile("short.rpl", game.blob.substr(0, 10));
    for (const char* name : {"bad.rpl", "short.rpl", "missing.rpl"}) {
        ToolRun run =
            RunTool(folder, {"--screenshot", folder / "shot.jpg", folder / name, folder / "out.ogv"});
        EXPECT_NE(run.exitCode, 0) << name;
        EXPECT_NE(run.output.find("quorzarn-replay-video: "), std::string::npos) << run.output;
        EXPECT_FALSE(folder.Exists("out.ogv")) << name;
        EXPECT_FALSE(folder.Exists("shot.jpg")) << name;
    }
}

} // namespace
} // namespace Sorvan::Test
