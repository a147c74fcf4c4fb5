// Replays rendered to video.
// 1. The end-to-end render of a one-minute bot game at 640 x 480 by quorzarn-replay-video, as a user
//    runs it: game seconds per wall second (median of three runs), the peak memory, and the user CPU time
//    per game second of the main thread and of the other threads (the writer's frame thread, the encoder's
//    worker and its own; the load of a shared machine does not change these) with the load average. No
//    outside program does this work, so the figure stands alone.
// 2. The movie writer's own path (RecordFrame to FinishEncoding, its worker encoding) over 500 frames of
//    640 x 480 with no sound playing, against libtheora alone encoding the same frames (converted to
//    4:2:0 outside the timing, from the frames as the writer copies them) with the same settings into Ogg
//    pages in memory, interleaved. The writer's encoder codes runs of frames on threads of its own; the
//    anchor is the library on one thread, as a program that uses it plainly would.
#include "bench/Interleave.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/MovieWriter.h"
#include "game/app/Quor3App.h"
#include "platform/video/TheoraEncoder.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/board-bot/BotGame.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

using namespace Sorvan;

namespace {

// --- 1. the end-to-end render ---

std::string ProgramFolder() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// A whole seeded bot game on the timed board, as its web replay blob.
std::string BotGameBlob(int* ticks) {
    Quor3App app;
    std::string blob;
    PlayZarnBotGame(app, 11, 20000, [&](ZarnBotBoard& b) {
        if (b.returnsToMenu == 0 || !blob.empty()) return;
        Buffer out;
        b.game->WriteReplayBlob(out);
        blob.assign(reinterpret_cast<const char*>(out.GetDataPtr()), static_cast<size_t>(out.GetDataLen()));
        *ticks = b.game->tickCount;
    });
    return blob;
}

struct RenderRun {
    bool ok = false;
    double wallSeconds = 0;
    long peakKilobytes = 0;
    double mainUserSeconds = 0, encoderUserSeconds = 0;
};

RenderRun RunTool(const std::string& folder, const std::string& replay) {
    std::string tool = ProgramFolder() + "/../bin/quorzarn-replay-video";
    std::vector<std::string> args = {"/usr/bin/env",
                                     "XDG_DATA_HOME=" + folder + "/data",
                                     "XDG_CONFIG_HOME=" + folder + "/config",
                                     "TMPDIR=" + folder,
                                     tool,
                                     "--cpu-times",
                                     replay,
                                     folder + "/out.ogv"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    RenderRun run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    std::string report = folder + "/report.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);)
        std::sscanf(line.c_str(), "user CPU: main thread %lf s, encoder %lf s", &run.mainUserSeconds,
                    &run.encoderUserSeconds);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKilobytes = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void BM_RenderOneMinuteBotGame(benchmark::State& state) {
    int ticks = 0;
    std::string blob = BotGameBlob(&ticks);
    char pattern[] = "/tmp/bench-replay-video-XXXXXX";
    if (blob.empty() || !mkdtemp(pattern)) {
        state.SkipWithError("no bot game or no temporary folder");
        return;
    }
    std::string folder = pattern;
    std::ofstream(folder + "/game.rpl", std::ios::binary) << blob;
    std::vector<double> speeds, mainCpu, encoderCpu;
    long peak = 0;
    for (auto _ : state) {
        RenderRun run = RunTool(folder, folder + "/game.rpl");
        if (!run.ok) {
            state.SkipWithError("the render failed");
            break;
        }
        speeds.push_back(ticks / 100.0 / run.wallSeconds);
        mainCpu.push_back(run.mainUserSeconds / (ticks / 100.0));
        encoderCpu.push_back(run.encoderUserSeconds / (ticks / 100.0));
        peak = std::max(peak, run.peakKilobytes);
    }
    std::filesystem::remove_all(folder);
    if (speeds.empty()) return;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::sort(speeds.begin(), speeds.end());
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    state.counters["game_s"] = ticks / 100.0;
    state.counters["game_s/wall_s_median"] = speeds[speeds.size() / 2];
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["main_cpu_per_game_s"] = median(mainCpu);
    state.counters["encoder_cpu_per_game_s"] = median(encoderCpu);
    std::printf(
        "end-to-end render of a %.1f s bot game at 640 x 480: game seconds per wall second, median of "
        "%zu runs %.2f (min %.2f, max %.2f); peak memory %.0f MB; user CPU per game second (median): "
        "main thread %.3f s, encoder %.3f s; load average %.1f\n",
        ticks / 100.0, speeds.size(), speeds[speeds.size() / 2], speeds.front(), speeds.back(), peak / 1024.0,
        median(mainCpu), median(encoderCpu), load[0]);
}
BENCHMARK(BM_RenderOneMinuteBotGame)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// --- 2. the writer against libtheora alone ---

constexpr int kWidth = 640, kHeight = 480, kFrames = 500, kDistinctFrames = 100;

// Moving coloured blocks over a slowly turning gradient with a fixed grain: work of the kind a board
// gives the encoder.
std::vector<uint32_t> MakeFrame(int index) {
    std::vector<uint32_t> px(static_cast<size_t>(kWidth) * kHeight);
    uint32_t grain = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1103515245u + 12345u;
            int n = static_cast<int>(grain >> 28);
            int r = (x * 255 / kWidth + index) & 0xFF, g = (y * 255 / kHeight) & 0xFF,
                b = (128 + index * 2) & 0xFF;
            px[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u |
                                                      static_cast<uint32_t>(std::min(255, r + n)) << 16 |
                                                      static_cast<uint32_t>(std::min(255, g + n)) << 8 |
                                                      static_cast<uint32_t>(std::min(255, b + n));
        }
    for (int k = 0; k < 24; ++k) {
        int cx = static_cast<int>((k * 97 + index * (3 + k % 5)) % (kWidth - 48));
        int cy = static_cast<int>((k * 53 + index * (2 + k % 3)) % (kHeight - 48));
        uint32_t colour = 0xFF000000u | ((0x3F9A2Du * static_cast<uint32_t>(k + 1)) & 0xFFFFFFu);
        for (int y = cy; y < cy + 48; ++y)
            std::fill_n(&px[static_cast<size_t>(y) * kWidth + cx], 48, colour);
    }
    return px;
}

// The 4:2:0 planes the encoder makes of the frame as the writer copies it (its filtered copy gives
// (255 x c) >> 8 at the same size), so that both sides encode the same pictures.
struct Planes {
    std::vector<uint8_t> y, cb, cr;
};

Planes ToPlanes(MemoryImage& frame) {
    MemoryImage copy;
    copy.Create(kWidth, kHeight);
    Rect whole(0, 0, kWidth, kHeight);
    copy.StretchBlt(&frame, whole, whole, whole, Color::White, 0, false, false);
    Planes p;
    p.y.resize(static_cast<size_t>(kWidth) * kHeight);
    p.cb.resize(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
    p.cr.resize(p.cb.size());
    Platform::ConvertToYCbCr420(copy.GetBits(), kWidth, kHeight, kWidth, p.y.data(), p.cb.data(),
                                p.cr.data());
    return p;
}

// libtheora as its example encoder uses it: the writer's settings (quality round(0.5 x 63), 25 frames a
// second, a keyframe every 64, the fastest speed level), Ogg pages into memory.
size_t AnchorEncode(const std::vector<Planes>& frames) {
    th_info ti;
    th_info_init(&ti);
    ti.frame_width = ti.pic_width = kWidth;
    ti.frame_height = ti.pic_height = kHeight;
    ti.fps_numerator = 25;
    ti.fps_denominator = 1;
    ti.aspect_numerator = ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    ti.quality = static_cast<int>(std::lround(0.5 * 63));
    ti.keyframe_granule_shift = 6;
    th_enc_ctx* enc = th_encode_alloc(&ti);
    th_info_clear(&ti);
    int keyframeEvery = 64;
    th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframeEvery, sizeof keyframeEvery);
    Platform::SetFastestSpeedLevel(enc);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::vector<uint8_t> out;
    ogg_page og;
    auto drain = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    th_comment tc;
    th_comment_init(&tc);
    ogg_packet op;
    while (th_encode_flushheader(enc, &tc, &op) > 0)
        ogg_stream_packetin(&os, &op);
    th_comment_clear(&tc);
    drain(true);
    for (int i = 0; i < kFrames; ++i) {
        const Planes& p = frames[static_cast<size_t>(i % kDistinctFrames)];
        th_ycbcr_buffer planes;
        planes[0] = {kWidth, kHeight, kWidth, const_cast<uint8_t*>(p.y.data())};
        planes[1] = {kWidth / 2, kHeight / 2, kWidth / 2, const_cast<uint8_t*>(p.cb.data())};
        planes[2] = {kWidth / 2, kHeight / 2, kWidth / 2, const_cast<uint8_t*>(p.cr.data())};
        th_encode_ycbcr_in(enc, planes);
        while (th_encode_packetout(enc, i == kFrames - 1, &op) > 0)
            ogg_stream_packetin(&os, &op);
        drain(false);
    }
    drain(true);
    ogg_stream_clear(&os);
    th_encode_free(enc);
    return out.size();
}

// The writer as the renderer drives it: four game updates and one frame at a time, nothing playing.
size_t WriterEncode(std::vector<MemoryImage>& frames) {
    MovieWriter writer;
    writer.StartEncoding(kWidth, kHeight, 4);
    for (int i = 0; i < kFrames; ++i) {
        writer.clock += 4;
        writer.RecordFrame(&frames[static_cast<size_t>(i % kDistinctFrames)]);
    }
    writer.FinishEncoding();
    return static_cast<size_t>(writer.result.GetDataLen());
}

void BM_WriterAgainstLibtheora(benchmark::State& state) {
    std::vector<MemoryImage> images(kDistinctFrames);
    std::vector<Planes> planes;
    for (int i = 0; i < kDistinctFrames; ++i) {
        std::vector<uint32_t> px = MakeFrame(i);
        images[static_cast<size_t>(i)].SetBits(px.data(), kWidth, kHeight);
        planes.push_back(ToPlanes(images[static_cast<size_t>(i)]));
    }
    size_t ours = 0, anchor = 0;
    BenchInterleave::Interleave(state, {{"writer", [&] { ours = WriterEncode(images); }},
                                        {"libtheora", [&] { anchor = AnchorEncode(planes); }}});
    if (ours == 0 || anchor == 0) state.SkipWithError("an encoding gave no file");
    state.counters["writer_bytes"] = static_cast<double>(ours);
    state.counters["libtheora_bytes"] = static_cast<double>(anchor);
}
INTERLEAVED_BENCHMARK(BM_WriterAgainstLibtheora)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
