#include "platform/music/BassFunctions.h"
#include "tests/support/ModuleFixtures.h"
#include "tests/support/OfflineAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Sorvan;
using namespace Sorvan::Platform;
using namespace Sorvan::Test;

namespace {

struct SyncLog {
    std::vector<uint64_t> framesAt;
    std::vector<BASS_DWORD> data;
    HMUSIC handle = 0;
    int setVolumeOnRow = -1;
};

void RecordSync(HSYNC, BASS_DWORD channel, BASS_DWORD data, void* user) {
    auto* log = static_cast<SyncLog*>(user);
    log->framesAt.push_back(Bass::ChannelGetPosition(channel, BASS_POS_BYTE) / 4);
    log->data.push_back(data);
    if (log->setVolumeOnRow >= 0 && static_cast<int>(data >> 16) == log->setVolumeOnRow)
        Bass::ChannelSetAttribute(channel, BASS_ATTRIB_MUSIC_VOL_CHAN + 1, 0.0f);
}

class ModulePlayerTest : public ::testing::Test {
protected:
    ModulePlayerTest() { Bass::Init(-1, 44100, 0, nullptr, nullptr); }
    ~ModulePlayerTest() override { Bass::Free(); }
    HMUSIC Load(const std::vector<uint8_t>& file, BASS_DWORD flags = BASS_SAMPLE_LOOP) {
        HMUSIC h = Bass::MusicLoad(1, file.data(), 0, static_cast<BASS_DWORD>(file.size()), flags, 0);
        EXPECT_NE(h, 0u);
        return h;
    }
    OfflineAudio audio;
};

} // namespace

TEST_F(ModulePlayerTest, AtUnityTheOutputIsLibxmpsOwnRendering) {
    auto file = FourChannelModule();
    HMUSIC h = Load(file);
    ASSERT_TRUE(Bass::ChannelPlay(h, 0));
    auto ours = OfflineAudio::Render(30000, 1000);
    EXPECT_EQ(ours, ReferenceModuleRender(file, 30000));
}

TEST_F(ModulePlayerTest, RowSyncsFireOncePerRowAndFollowTheTempo) {
    auto file = FourChannelModule();
    HMUSIC h = Load(file);
    SyncLog log;
    ASSERT_NE(Bass::ChannelSetSync(h, BASS_SYNC_MIXTIME | BASS_SYNC_MUSICPOS, ~0ull, &RecordSync, &log), 0u);
    Bass::ChannelPlay(h, 0);
    OfflineAudio::Render(5292 * 4 + 100, 700);
    ASSERT_EQ(log.framesAt.size(), 5u);
    for (size_t i = 1; i < log.framesAt.size(); ++i)
        EXPECT_EQ(log.framesAt[i] - log.framesAt[i - 1], 5292u);
    EXPECT_EQ(log.data[3], 3u << 16);
    ASSERT_TRUE(Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_BPM, 150));
    float bpm = 0;
    Bass::ChannelGetAttribute(h, BASS_ATTRIB_MUSIC_BPM, &bpm);
    EXPECT_EQ(bpm, 150.0f);
    log.framesAt.clear();
    OfflineAudio::Render(4410 * 6, 500);
    ASSERT_GE(log.framesAt.size(), 4u);
    for (size_t i = 2; i < log.framesAt.size(); ++i)
        EXPECT_EQ(log.framesAt[i] - log.framesAt[i - 1], 4410u);
    EXPECT_FALSE(Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_BPM, 300));
    EXPECT_FALSE(Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_BPM, 0));
    Bass::ChannelGetAttribute(h, BASS_ATTRIB_MUSIC_BPM, &bpm);
    EXPECT_EQ(bpm, 150.0f);
}

TEST_F(ModulePlayerTest, ChannelVolumeZeroEqualsTheModuleWithoutThatChannel) {
    HMUSIC h = Load(FourChannelModule());
    ASSERT_TRUE(Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_VOL_CHAN + 2, 0.0f));
    Bass::ChannelPlay(h, 0);
    auto ours = OfflineAudio::Render(20000);
    EXPECT_EQ(ours, ReferenceModuleRender(FourChannelModule(false), 20000));
    float v = 1;
    EXPECT_TRUE(Bass::ChannelGetAttribute(h, BASS_ATTRIB_MUSIC_VOL_CHAN + 3, &v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_FALSE(Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_VOL_CHAN + 4, 0.5f));
    EXPECT_FALSE(Bass::ChannelGetAttribute(h, BASS_ATTRIB_MUSIC_VOL_CHAN + 4, &v));
    EXPECT_EQ(Bass::ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(ModulePlayerTest, AVolumeSetInASyncIsHeardFromTheNextTick) {
    auto file = FourChannelModule();
    HMUSIC h = Load(file);
    SyncLog log;
    log.setVolumeOnRow = 2;
    Bass::ChannelSetSync(h, BASS_SYNC_MIXTIME | BASS_SYNC_MUSICPOS, ~0ull, &RecordSync, &log);
    Bass::ChannelPlay(h, 0);
    auto ours = OfflineAudio::Render(20000, 333);
    // Row 2 starts at tick 12; the change applies from tick 13.
    EXPECT_EQ(ours, ReferenceModuleRender(file, 20000, 13, {1}));
}

TEST_F(ModulePlayerTest, PositionsStartsAndTheEndOfAOneShot) {
    HMUSIC h = Load(FourChannelModule(), 0);
    ASSERT_TRUE(Bass::ChannelSetPosition(h, 1, BASS_POS_MUSIC_ORDER));
    Bass::ChannelPlay(h, 0);
    OfflineAudio::Render(900);
    EXPECT_EQ(Bass::ChannelGetPosition(h, BASS_POS_MUSIC_ORDER), 1u);
    EXPECT_EQ(Bass::ChannelIsActive(h), static_cast<BASS_DWORD>(BASS_ACTIVE_PLAYING));
    ASSERT_TRUE(Bass::ChannelSetPosition(h, 1 | 8 << 16, BASS_POS_MUSIC_ORDER));
    OfflineAudio::Render(900);
    EXPECT_EQ(Bass::ChannelGetPosition(h, BASS_POS_MUSIC_ORDER), 1u | 8u << 16);
    EXPECT_FALSE(Bass::ChannelSetPosition(h, 2, BASS_POS_MUSIC_ORDER));
    // Played without loop, it stops at its end (64 rows of 5292 frames remain at most).
    OfflineAudio::Render(64 * 5292 + 2000, 1024);
    EXPECT_EQ(Bass::ChannelIsActive(h), static_cast<BASS_DWORD>(BASS_ACTIVE_STOPPED));
    Bass::ChannelPause(h);
    EXPECT_FALSE(Bass::MusicFree(h + 1000));
    EXPECT_TRUE(Bass::MusicFree(h));
    EXPECT_EQ(Bass::ChannelIsActive(h), static_cast<BASS_DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(Bass::ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(ModulePlayerTest, AmplifyAndVolumesScaleTheOutput) {
    auto file = FourChannelModule();
    HMUSIC h = Load(file);
    Bass::ChannelSetAttribute(h, BASS_ATTRIB_MUSIC_AMPLIFY, 25);
    Bass::SetConfig(BASS_CONFIG_GVOL_MUSIC, 10000);
    Bass::ChannelPlay(h, 0);
    auto ours = OfflineAudio::Render(4000);
    auto reference = ReferenceModuleRender(file, 4000);
    for (size_t i = 0; i < ours.size(); ++i)
        ASSERT_EQ(ours[i], static_cast<int16_t>(std::nearbyint(reference[i] * 0.5f)));
}

TEST(ModuleLoading, GarbageAndMissingFilesAreRefused) {
    OfflineAudio audio;
    Bass::Init(-1, 44100, 0, nullptr, nullptr);
    std::vector<uint8_t> garbage(600, 0x41);
    EXPECT_EQ(Bass::MusicLoad(1, garbage.data(), 0, 600, 0, 0), 0u);
    EXPECT_EQ(Bass::ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(Bass::MusicLoad(0, "/nonexistent/x.mod", 0, 0, 0, 0), 0u);
    EXPECT_EQ(Bass::StreamCreateFile(0, "/nonexistent/x.mp3", 0, 0, 0), 0u);
    EXPECT_FALSE(Bass::Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(Bass::ErrorGetCode(), BASS_ERROR_ALREADY);
    Bass::Free();
    EXPECT_EQ(Bass::MusicLoad(1, garbage.data(), 0, 600, 0, 0), 0u);
    EXPECT_EQ(Bass::ErrorGetCode(), BASS_ERROR_INIT);
}
