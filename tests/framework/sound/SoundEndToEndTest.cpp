#include "framework/sound/DSoundManager.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

using namespace Sorvan;
using namespace Sorvan::Test;

// The whole path a sound takes: file, slot, instance, mixer, SDL. SDL's disk driver writes what the
// device would have played (16-bit stereo at 44100 Hz) into a file.
TEST(SoundEndToEnd, AToneAtHalfVolumeReachesTheDiskDriverAtItsLevel) {
    Testing::ScratchFolder folder;
    const std::string out = folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    const int frames = 11025;
    std::vector<int16_t> tone = Sine(440, 44100, frames, 12000);
    folder.WriteFile("tone.wav", MakeWav(1, 44100, 16, PcmBytes(tone)));
    {
        DSoundManager manager(reinterpret_cast<Window*>(0x10), false);
        ASSERT_TRUE(manager.Initialized());
        manager.SetVolume(1.0);
        int id = manager.LoadSound(folder / "tone");
        ASSERT_GE(id, 0);
        SoundInstance* s = manager.GetSoundInstance(static_cast<unsigned>(id));
        ASSERT_NE(s, nullptr);
        s->SetVolume(0.5);
        ASSERT_TRUE(s->Play(false, false));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s->IsPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(s->IsPlaying());
        // Past the driver's buffer, so that the last frames are written too.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), static_cast<size_t>(frames) * 4);
    std::vector<int16_t> played(bytes.size() / 2);
    std::memcpy(played.data(), bytes.data(), played.size() * 2);
    // The tone starts at 0; its second frame is the first non-zero one.
    size_t first = 0;
    while (first < played.size() && played[first] == 0)
        ++first;
    ASSERT_LT(first, played.size());
    ASSERT_EQ(first % 2, 0u);
    size_t start = first / 2 - 1;
    ASSERT_LE((start + frames) * 2, played.size());

    const float gain = Platform::MixerGain(DSoundManager::VolumeToLevel(0.5));
    EXPECT_EQ(DSoundManager::VolumeToLevel(0.5), -605);
    double sumIn = 0, sumOut = 0;
    int mismatches = 0;
    for (int i = 0; i < frames; ++i) {
        int16_t l = played[(start + i) * 2], r = played[(start + i) * 2 + 1];
        auto expected = static_cast<int16_t>(std::nearbyint(static_cast<float>(tone[i]) * gain));
        if (l != expected || r != expected) ++mismatches;
        sumIn += double(tone[i]) * tone[i];
        sumOut += double(l) * l;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_NEAR(std::sqrt(sumOut / sumIn), std::pow(10.0, -605.0 / 2000),
                0.01 * std::pow(10.0, -605.0 / 2000));
    // And nothing after its end.
    for (size_t i = (start + frames) * 2; i < played.size(); ++i)
        ASSERT_EQ(played[i], 0) << "frame " << i / 2;
}
