#include "platform/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Sorvan::Platform;

namespace {

// The header's arithmetic, written out for the expectations.
int16_t Expected(float sum, uint32_t master = 65535) {
    float v = std::nearbyint(sum * (static_cast<float>(master) / 65535.0f));
    return static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, v)));
}

std::shared_ptr<MixerBuffer> Mono16(AudioMixer& mixer, const std::vector<int16_t>& samples,
                                    uint32_t rate = 44100) {
    PcmFormat f;
    f.channels = 1;
    f.bitsPerSample = 16;
    f.samplesPerSec = rate;
    auto b = mixer.CreateBuffer(f, static_cast<uint32_t>(samples.size() * 2));
    void* region;
    uint32_t bytes;
    EXPECT_TRUE(b->Lock(0, b->GetSize(), &region, &bytes));
    std::memcpy(region, samples.data(), bytes);
    EXPECT_TRUE(b->Unlock(region, bytes));
    return b;
}

std::vector<int16_t> Render(AudioMixer& mixer, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    mixer.Render(out.data(), frames);
    return out;
}

} // namespace

TEST(AudioMixer, UnityPassesThroughAndLoudSumsAreScaledToTheCeiling) {
    AudioMixer mixer;
    auto a = Mono16(mixer, {1000, -2000, 30000, -30000});
    auto b = Mono16(mixer, {5, 30000, -30000});
    a->Play(false);
    auto out = Render(mixer, 1);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 1000);
    b->Play(false);
    // Sums -1995, 60000, -60000: the two loud frames land on the ceiling, and the frame before them is
    // already turned down on the way there, keeping its sign.
    out = Render(mixer, 3);
    const int16_t ceiling = static_cast<int16_t>(kMixerLimitCeiling);
    EXPECT_EQ(out[2], ceiling);
    EXPECT_EQ(out[4], -ceiling);
    EXPECT_NEAR(out[0] / -1995.0, 29200.0 / 60000 + kMixerLimitAttack, 1e-3);
    EXPECT_EQ(out[0], out[1]);
}

// A minute of a loud game: six tones looping at 20000 (their sum goes far past full scale), shots on top
// of them, the music source adding its own, rendered in blocks of every size the output may ask for.
// Nothing reaches full scale, the loud part stays loud, and once the din is over and the limiter has
// let go, a lone sound passes through sample for sample.
TEST(AudioMixer, AWholeLoudGameNeverReachesFullScale) {
    class Music : public MixerSource {
    public:
        void MixInto(float* sum, int frames) override {
            for (int f = 0; f < frames; ++f, ++mFrame) {
                const float v = 12000.0f * std::sin(static_cast<float>(mFrame) * 0.031f);
                sum[2 * f] += v;
                sum[2 * f + 1] -= v;
            }
        }
        int64_t mFrame = 0;
    } music;
    AudioMixer mixer;
    mixer.AddSource(&music);
    std::vector<std::shared_ptr<MixerBuffer>> tones;
    for (int k = 0; k < 6; ++k) {
        std::vector<int16_t> tone(4410);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * (k + 2) * 10 * i / 4410.0));
        tones.push_back(Mono16(mixer, tone));
        tones.back()->Play(true);
    }
    std::vector<int16_t> shotSamples(2205, 32767);
    auto shot = Mono16(mixer, shotSamples);
    const int blocks[] = {1024, 441, 17, 1, 1000, 256};
    int frames = 0, loudPeak = 0, fullScale = 0;
    for (int i = 0; frames < 60 * kMixerRate; ++i) {
        if (i % 50 == 0) shot->Duplicate()->Play(false);
        const int n = blocks[i % std::size(blocks)];
        for (int16_t v : Render(mixer, n)) {
            fullScale += v == 32767 || v == -32768;
            loudPeak = std::max(loudPeak, std::abs(static_cast<int>(v)));
        }
        frames += n;
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_GE(loudPeak, static_cast<int>(kMixerLimitCeiling) - 1);
    EXPECT_LE(loudPeak, static_cast<int>(kMixerLimitCeiling));

    for (auto& tone : tones)
        tone->Stop();
    mixer.RemoveSource(&music);
    while (mixer.PlayingCount() > 0)
        Render(mixer, 1024);
    Render(mixer, kMixerRate); // the limiter lets go
    auto lone = Mono16(mixer, {32767, -32768, 12345, -7});
    lone->Play(false);
    EXPECT_EQ(Render(mixer, 4), (std::vector<int16_t>{32767, 32767, -32768, -32768, 12345, 12345, -7, -7}));
}

TEST(AudioMixer, VolumeAndPanFollowTheDecibelLaw) {
    AudioMixer mixer;
    auto a = Mono16(mixer, {10000, 10000});
    ASSERT_TRUE(a->SetVolume(-600));
    a->Play(true);
    float g = static_cast<float>(std::pow(10.0, -0.3));
    auto out = Render(mixer, 1);
    EXPECT_EQ(out[0], Expected(10000.0f * g));
    EXPECT_EQ(out[1], Expected(10000.0f * g));
    ASSERT_TRUE(a->SetVolume(0));
    ASSERT_TRUE(a->SetPan(-10000));
    out = Render(mixer, 1);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 0);
    ASSERT_TRUE(a->SetPan(2000));
    out = Render(mixer, 1);
    EXPECT_EQ(out[0], Expected(10000.0f * 0.1f));
    EXPECT_EQ(out[1], 10000);
}

TEST(AudioMixer, HalfRateInterpolatesMidpointsAndDrainsAtHalfSpeed) {
    AudioMixer mixer;
    auto a = Mono16(mixer, {0, 1000, 3000, -1000}, 22050);
    a->Play(false);
    auto out = Render(mixer, 10);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    // Every source frame and the midpoints; the one-shot holds and ends on its last sample.
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 2000, 3000, 1000, -1000, -1000, 0, 0}));
    EXPECT_FALSE(a->IsPlaying());
}

TEST(AudioMixer, OneShotEndsOnItsLastSampleAndALoopWraps) {
    AudioMixer mixer;
    auto once = Mono16(mixer, {1, 2, 3});
    once->Play(false);
    auto out = Render(mixer, 5);
    EXPECT_EQ(out[4], 3);
    EXPECT_EQ(out[6], 0);
    EXPECT_FALSE(once->IsPlaying());
    auto loop = Mono16(mixer, {1, 2, 3});
    loop->Play(true);
    out = Render(mixer, 7);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    EXPECT_EQ(left, (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_TRUE(loop->IsPlaying());
}

TEST(AudioMixer, DuplicatesShareSamplesAndKeepTheirOwnState) {
    AudioMixer mixer;
    auto original = Mono16(mixer, {100, 100, 100, 100});
    auto copy = original->Duplicate();
    void* region;
    uint32_t bytes;
    ASSERT_TRUE(copy->Lock(2, 2, &region, &bytes));
    EXPECT_EQ(bytes, 2u);
    int16_t v = 7000;
    std::memcpy(region, &v, 2);
    ASSERT_TRUE(copy->Unlock(region, bytes));
    copy->SetVolume(-10000);
    original->Play(false);
    auto out = Render(mixer, 4);
    EXPECT_EQ(out[2], 7000); // written through the duplicate, heard through the original
    EXPECT_EQ(copy->GetVolume(), -10000);
    EXPECT_EQ(original->GetVolume(), 0);
    // The block lives while a buffer plays it.
    original.reset();
    copy->SetVolume(0);
    copy->Play(false);
    out = Render(mixer, 2);
    EXPECT_EQ(out[2], 7000);
}

TEST(AudioMixer, MasterGainIsAppliedLast) {
    AudioMixer mixer;
    auto a = Mono16(mixer, {1000, 1000});
    a->Play(true);
    mixer.SetMasterVolume(32767);
    auto out = Render(mixer, 1);
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[0], Expected(1000.0f, 32767));
}

TEST(AudioMixer, RefusedValuesKeepTheOldOnes) {
    AudioMixer mixer;
    auto a = Mono16(mixer, {1, 2});
    ASSERT_TRUE(a->SetVolume(-300));
    ASSERT_TRUE(a->SetPan(500));
    ASSERT_TRUE(a->SetFrequency(11025));
    struct Case {
        int32_t volume, pan;
        uint32_t frequency;
    };
    for (Case c : {Case{1, 10001, 99}, Case{-10001, -10001, 100001}}) {
        EXPECT_FALSE(a->SetVolume(c.volume));
        EXPECT_FALSE(a->SetPan(c.pan));
        EXPECT_FALSE(a->SetFrequency(c.frequency));
    }
    EXPECT_EQ(a->GetVolume(), -300);
    EXPECT_EQ(a->GetPan(), 500);
    EXPECT_EQ(a->GetFrequency(), 11025u);
    PcmFormat bad;
    bad.channels = 3;
    EXPECT_EQ(mixer.CreateBuffer(bad, 6), nullptr);
    EXPECT_EQ(mixer.CreateBuffer(PcmFormat{}, 3), nullptr); // not whole frames
}

TEST(AudioMixer, EightBitStereoIsCentredOn128) {
    AudioMixer mixer;
    PcmFormat f;
    f.channels = 2;
    f.bitsPerSample = 8;
    f.samplesPerSec = 44100;
    auto b = mixer.CreateBuffer(f, 2);
    void* region;
    uint32_t bytes;
    ASSERT_TRUE(b->Lock(0, 2, &region, &bytes));
    static_cast<uint8_t*>(region)[0] = 0x90;
    static_cast<uint8_t*>(region)[1] = 0x70;
    b->Unlock(region, bytes);
    b->Play(false);
    auto out = Render(mixer, 1);
    EXPECT_EQ(out[0], 16 * 256);
    EXPECT_EQ(out[1], -16 * 256);
}
