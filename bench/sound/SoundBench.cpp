// Ten seconds of output, two ways each, interleaved: 32 sound buffers (16-bit, mixed rates and
// pans) through the mixer against SDL_MixAudioFormat adding the same 32 buffers already converted
// to the output format (the floor: no resampling, no gains), and a module through the built-in music
// library against libxmp's own xmp_play_frame loop on the same file (the floor).
#include "bench/Medians.h"
#include "platform/audio/AudioMixer.h"
#include "platform/music/BassFunctions.h"
#include "tools/modwriter/ModuleWriter.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <xmp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Platform;

namespace {

constexpr int kSeconds = 10;
constexpr int kFrames = kMixerRate * kSeconds;
constexpr int kPiece = kMixerMaxFrames;

struct Voices {
    AudioMixer mixer;
    std::vector<std::shared_ptr<MixerBuffer>> buffers;
    // The floor's input: each voice as 44100 Hz stereo 16-bit, one second, looped by hand.
    std::vector<std::vector<int16_t>> converted;

    Voices() {
        const uint32_t rates[] = {11025, 22050, 44100, 48000};
        for (int v = 0; v < 32; ++v) {
            PcmFormat f;
            f.channels = static_cast<uint16_t>(1 + v % 2);
            f.samplesPerSec = rates[v % 4];
            f.bitsPerSample = 16;
            uint32_t frames = f.samplesPerSec; // one second
            auto b = mixer.CreateBuffer(f, frames * f.BlockAlign());
            void* region;
            uint32_t bytes;
            b->Lock(0, frames * f.BlockAlign(), &region, &bytes);
            auto* s = static_cast<int16_t*>(region);
            for (uint32_t i = 0; i < frames * f.channels; ++i)
                s[i] = static_cast<int16_t>(2000 * std::sin(i * (0.01 + v * 0.003)));
            b->Unlock(region, bytes);
            b->SetPan(-8000 + v * 500);
            b->SetVolume(-100 * (v % 10));
            b->Play(true);
            buffers.push_back(b);
            std::vector<int16_t> c(static_cast<size_t>(kMixerRate) * 2);
            for (size_t i = 0; i < c.size(); ++i)
                c[i] = static_cast<int16_t>(2000 * std::sin(i * (0.01 + v * 0.003)));
            converted.push_back(std::move(c));
        }
    }

    void MixOurs(std::vector<int16_t>& out) {
        for (int done = 0; done < kFrames; done += kPiece)
            mixer.Render(out.data(), std::min(kPiece, kFrames - done));
    }

    void MixFloor(std::vector<int16_t>& out) {
        for (int done = 0; done < kFrames; done += kPiece) {
            int n = std::min(kPiece, kFrames - done);
            std::fill(out.begin(), out.begin() + 2 * n, 0);
            size_t at = static_cast<size_t>(done % kMixerRate) * 2;
            for (auto& c : converted) {
                size_t first = std::min(static_cast<size_t>(2 * n), c.size() - at);
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                                   reinterpret_cast<const Uint8*>(&c[at]), AUDIO_S16SYS,
                                   static_cast<Uint32>(first * 2), SDL_MIX_MAXVOLUME);
                if (first < static_cast<size_t>(2 * n))
                    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data() + first),
                                       reinterpret_cast<const Uint8*>(c.data()), AUDIO_S16SYS,
                                       static_cast<Uint32>((2 * n - first) * 2), SDL_MIX_MAXVOLUME);
            }
        }
    }
};

std::vector<uint8_t> BenchModule() {
    Tools::ModuleDescription m;
    m.channels = 4;
    Tools::ModSample a, b;
    b.wave = "saw";
    m.samples = {a, b};
    for (int p = 0; p < 4; ++p) {
        int i = m.AddPattern();
        for (int r = 0; r < 64; r += 2)
            for (int c = 0; c < 4; ++c) {
                m.Cell(i, r, c).note = Tools::NoteFromName("C-2") + (r / 2 + c * 3 + p) % 24;
                m.Cell(i, r, c).instrument = 1 + c % 2;
            }
        m.order.push_back(i);
    }
    return Tools::WriteModule(m);
}

// The mixer renders only when asked.
class PulledOutput : public AudioOutput {
public:
    bool Open(AudioMixer&) override { return true; }
    void Close() override {}
};

struct ModuleBench {
    std::vector<uint8_t> file = BenchModule();
    PulledOutput output;
    HMUSIC handle = 0;

    ModuleBench() {
        SetAudioOutput(&output);
        Bass::Init(-1, 44100, 0, nullptr, nullptr);
        handle =
            Bass::MusicLoad(1, file.data(), 0, static_cast<BASS_DWORD>(file.size()), BASS_SAMPLE_LOOP, 0);
    }

    void Ours(std::vector<int16_t>& out) {
        Bass::ChannelPlay(handle, 1);
        for (int done = 0; done < kFrames; done += kPiece)
            GetAudioMixer().Render(out.data(), std::min(kPiece, kFrames - done));
    }

    void Floor(std::vector<int16_t>& out) {
        xmp_context c = xmp_create_context();
        xmp_load_module_from_memory(c, file.data(), static_cast<long>(file.size()));
        xmp_start_player(c, 44100, 0);
        xmp_frame_info fi;
        size_t at = 0;
        while (at < out.size()) {
            xmp_play_frame(c);
            xmp_get_frame_info(c, &fi);
            size_t n = std::min(out.size() - at, static_cast<size_t>(fi.buffer_size / 2));
            std::copy_n(static_cast<const int16_t*>(fi.buffer), n, out.begin() + static_cast<long>(at));
            at += n;
        }
        xmp_end_player(c);
        xmp_release_module(c);
        xmp_free_context(c);
    }
};

Voices& TheVoices() {
    static Voices v;
    return v;
}
ModuleBench& TheModule() {
    static ModuleBench m;
    return m;
}

void BM_Mixer32Voices(benchmark::State& state) {
    std::vector<int16_t> out(kPiece * 2);
    for (auto _ : state)
        TheVoices().MixOurs(out);
}
void BM_SdlMix32Voices(benchmark::State& state) {
    std::vector<int16_t> out(kPiece * 2);
    for (auto _ : state)
        TheVoices().MixFloor(out);
}
void BM_ModuleThroughTheLayer(benchmark::State& state) {
    std::vector<int16_t> out(kPiece * 2);
    for (auto _ : state)
        TheModule().Ours(out);
}
void BM_LibxmpFrameLoop(benchmark::State& state) {
    std::vector<int16_t> out(static_cast<size_t>(kFrames) * 2);
    for (auto _ : state)
        TheModule().Floor(out);
}
BENCHMARK(BM_Mixer32Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlMix32Voices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleThroughTheLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibxmpFrameLoop)->Unit(benchmark::kMillisecond);

constexpr int kMedianRounds = 9;

void Report(const char* what, const char* floorName, std::pair<double, double> m) {
    std::printf("%s: %.1f ms for %d s of output (%.2f %% of real time); %s %.1f ms (%.2f %%); ratio %.2f\n",
                what, m.first * 1e3, kSeconds, m.first / kSeconds * 100, floorName, m.second * 1e3,
                m.second / kSeconds * 100, m.first / m.second);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::vector<int16_t> piece(kPiece * 2), whole(static_cast<size_t>(kFrames) * 2);
    Report("32 voices through the mixer", "SDL_MixAudioFormat of the converted voices",
           BenchMedians::Medians([&] { TheVoices().MixOurs(piece); }, [&] { TheVoices().MixFloor(piece); },
                                 kMedianRounds));
    Report("a 4-channel module through the music library", "libxmp's xmp_play_frame loop",
           BenchMedians::Medians([&] { TheModule().Ours(piece); }, [&] { TheModule().Floor(whole); },
                                 kMedianRounds));
    return 0;
}
