#include "framework/sound/CustomSoundManager.h"
#include "framework/sound/DSoundManager.h"
#include "tests/support/FakeClock.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

Window* const kWindow = reinterpret_cast<Window*>(0x10);

class SoundManagerTest : public ::testing::Test {
protected:
    // A one-shot of `frames` 16-bit mono frames at `rate`, loaded under its absolute path.
    unsigned LoadTone(DSoundManager& m, const std::string& name, int frames, uint32_t rate = 22050) {
        folder.WriteFile(name + ".wav", MakeWav(1, rate, 16, PcmBytes(Sine(440, rate, frames, 8000))));
        int id = m.LoadSound(folder / name);
        EXPECT_GE(id, 0);
        return static_cast<unsigned>(id);
    }
    OfflineAudio audio;
    FakeClock clock;
    Testing::ScratchFolder folder;
};

} // namespace

TEST(SoundLevels, LinearFactorsBecomeHundredthsOfADecibel) {
    struct Case {
        double volume;
        int level;
    } cases[] = {{1.0, 0},        {0.5, -605},  {0.0, -10000}, {0.015, -2204},
                 {0.0149, -2205}, {0.1, -1682}, {1.5, 376}};
    for (const Case& c : cases)
        EXPECT_EQ(DSoundManager::VolumeToLevel(c.volume), c.level) << c.volume;
}

// Volumes outside 0..1 (a settings file may hold anything): nothing or less is silence, a group or the
// master volume goes no higher than 1, and no level is left undefined.
TEST_F(SoundManagerTest, VolumesOutsideTheirRangeAreSilenceOrFull) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (double v : {-1.0, -21474836.48, nan, -inf})
        EXPECT_EQ(DSoundManager::VolumeToLevel(v), -10000) << v;
    EXPECT_EQ(DSoundManager::VolumeToLevel(inf), DSoundManager::VolumeToLevel(1e6));
    EXPECT_EQ(DSoundManager::VolumeToLevel(1e6), 13891);

    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "tone", 100);
    auto* s = static_cast<DSoundInstance*>(m.GetSoundInstance(id));
    ASSERT_NE(s, nullptr);
    const struct {
        double asked, group;
        int level;
    } cases[] = {{21474836.47, 1.0, 0}, {-21474836.48, 0.0, -10000}, {nan, 0.0, -10000}, {0.5, 0.5, -605}};
    for (const auto& c : cases) {
        m.SetVolume(c.asked);
        EXPECT_EQ(m.GetGroupVolume(0), c.group) << c.asked;
        EXPECT_EQ(s->mSoundBuffer->GetVolume(), c.level) << c.asked;
    }
    const uint32_t master = Platform::GetAudioMixer().GetMasterVolume();
    for (double v : {2.0, -3.0, nan}) {
        m.SetMasterVolume(v);
        EXPECT_EQ(Platform::GetAudioMixer().GetMasterVolume(), v > 1 ? 65535u : 0u) << v;
    }
    Platform::GetAudioMixer().SetMasterVolume(master);
}

TEST_F(SoundManagerTest, InstanceVolumeSumsTheThreeLevelsAndTheGroupThresholdSilences) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "tone", 100);
    auto* s = static_cast<DSoundInstance*>(m.GetSoundInstance(id));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), 0);
    s->SetVolume(0.5);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), -605);
    s->SetBaseVolume(0.5);
    m.SetVolume(0.5);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), -1815);
    s->SetVolume(0.0);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), -10000); // -10000 - 605 - 605 clamps at silence
    s->SetVolume(1.0);
    s->SetBaseVolume(1.0);
    m.SetVolume(0.0149);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), -10000);
    m.SetVolume(0.015);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), -2204);
    s->SetVolumeGroup(3);
    EXPECT_EQ(s->mSoundBuffer->GetVolume(), 0);
}

TEST_F(SoundManagerTest, PitchWorksFromTheDefaultFrequencyWithinTheLimits) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "tone", 100, 22050);
    auto* s = static_cast<DSoundInstance*>(m.GetSoundInstance(id));
    ASSERT_NE(s, nullptr);
    struct Case {
        double semitones;
        uint32_t frequency;
    } cases[] = {{12, 44100}, {-100, 100}, {100, 100000}, {0, 22050}, {-12, 11024}};
    for (const Case& c : cases) {
        s->AdjustPitch(c.semitones);
        EXPECT_EQ(s->mSoundBuffer->GetFrequency(), c.frequency) << c.semitones;
    }
}

TEST_F(SoundManagerTest, ThirtyThreeOneShotsWaitForAFreeChannel) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "short", 441, 44100);
    for (int i = 0; i < 32; ++i) {
        SoundInstance* s = m.GetSoundInstance(id);
        ASSERT_NE(s, nullptr) << i;
        ASSERT_TRUE(s->Play(false, true));
    }
    EXPECT_EQ(m.GetSoundInstance(id), nullptr);
    clock.Advance(2000);
    EXPECT_EQ(m.GetSoundInstance(id), nullptr); // all 32 still play
    OfflineAudio::Render(441);
    EXPECT_NE(m.GetSoundInstance(id), nullptr);
}

TEST_F(SoundManagerTest, LoopsAreNeverReclaimedAndStoppedAutoReleasesAre) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "short", 100, 44100);
    SoundInstance* loop = m.GetSoundInstance(id);
    loop->Play(true, true);
    SoundInstance* kept = m.GetSoundInstance(id);
    kept->Play(false, false);
    for (int i = 0; i < 30; ++i)
        m.GetSoundInstance(id)->Play(false, true);
    OfflineAudio::Render(1000);
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_TRUE(loop->IsPlaying());
    // 30 finished auto-releases come back; the loop and the kept one-shot do not.
    for (int i = 0; i < 30; ++i)
        ASSERT_NE(m.GetSoundInstance(id), nullptr) << i;
    EXPECT_EQ(m.GetSoundInstance(id), nullptr);
    EXPECT_TRUE(loop->IsPlaying());
}

TEST_F(SoundManagerTest, StopAllSoundsThenARequestReclaimsTheStoppedAutoReleases) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "long", 40000, 44100);
    for (int i = 0; i < 32; ++i)
        m.GetSoundInstance(id)->Play(false, true);
    EXPECT_EQ(m.GetSoundInstance(id), nullptr);
    m.StopAllSounds();
    EXPECT_NE(m.GetSoundInstance(id), nullptr);
}

TEST_F(SoundManagerTest, WithoutAWindowNothingIsRecordedAndInstancesPlayNothing) {
    DSoundManager m(nullptr, false);
    EXPECT_FALSE(m.Initialized());
    folder.WriteFile("a.wav", MakeWav(1, 22050, 16, PcmBytes({1, 2})));
    EXPECT_EQ(m.LoadSound(folder / "a"), 4095);
    EXPECT_EQ(m.LoadSound(folder / "b"), 4095);
    EXPECT_TRUE(m.LoadSoundWithId(7, folder / "a"));
    EXPECT_EQ(m.GetNumSounds(), 0);
    SoundInstance* s = m.GetSoundInstance(12);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Play(false, false));
    EXPECT_FALSE(s->IsPlaying());
    s->SetVolume(0.3);
    s->AdjustPitch(3);
    EXPECT_EQ(m.GetSoundInstance(4096), nullptr);
}

TEST_F(SoundManagerTest, IdsOutOfRangeAreRefused) {
    DSoundManager m(kWindow, false);
    EXPECT_FALSE(m.SetBaseVolume(4096, 0.5));
    EXPECT_FALSE(m.SetBasePan(4096, 10));
    EXPECT_TRUE(m.SetBaseVolume(4095, 0.5));
    EXPECT_EQ(m.GetSoundInstance(4096), nullptr);
    EXPECT_FALSE(m.LoadSoundWithId(4096, folder / "x"));
    EXPECT_EQ(m.GetSoundInstance(5), nullptr); // an empty id gives no instance
}

TEST_F(SoundManagerTest, BaseVolumeAndPanReachNewInstancesOnly) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "tone", 100);
    auto* before = static_cast<DSoundInstance*>(m.GetSoundInstance(id));
    m.SetBaseVolume(id, 0.5);
    m.SetBasePan(id, -300);
    auto* after = static_cast<DSoundInstance*>(m.GetSoundInstance(id));
    EXPECT_EQ(before->mSoundBuffer->GetVolume(), 0);
    EXPECT_EQ(after->mSoundBuffer->GetVolume(), -605);
    EXPECT_EQ(after->mSoundBuffer->GetPan(), -300);
    after->SetPan(100);
    EXPECT_EQ(after->mSoundBuffer->GetPan(), -200);
}

TEST_F(SoundManagerTest, ReleasingASlotKeepsItsPlayingSamples) {
    DSoundManager m(kWindow, false);
    unsigned id = LoadTone(m, "tone", 2000, 44100);
    SoundInstance* s = m.GetSoundInstance(id);
    s->Play(false, false);
    m.ReleaseSound(static_cast<int>(id));
    EXPECT_EQ(m.GetNumSounds(), 0);
    EXPECT_EQ(m.GetSourceName(id), "");
    auto out = OfflineAudio::Render(100);
    EXPECT_NE(out[20], 0);
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SoundManagerTest, MasterVolumeIsTheMixersLastGain) {
    DSoundManager m(nullptr, false);
    m.SetMasterVolume(0.5);
    EXPECT_EQ(Platform::GetAudioMixer().GetMasterVolume(), 32767u);
    EXPECT_NEAR(m.GetMasterVolume(), 0.5, 1e-4);
    m.SetMasterVolume(1.0);
}

TEST_F(SoundManagerTest, TheGamesManagerBehavesAsTheFrameworks) {
    CustomSoundManager m(kWindow);
    unsigned id = LoadTone(m, "tone", 100);
    SoundInstance* s = m.GetSoundInstance(id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Play(false, true));
}
