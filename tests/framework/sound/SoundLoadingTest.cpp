#include "framework/core/PathUtils.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundFile.h"
#include "tests/support/InMemoryCacheService.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

Window* const kWindow = reinterpret_cast<Window*>(0x10);

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void SetMtime(const std::string& path, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 500}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t U16(const std::string& s, size_t at) {
    uint16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// Runs in a scratch folder that is the current directory and the data folder.
class SoundLoadingTest : public ::testing::Test {
protected:
    SoundLoadingTest() {
        getcwd(mOldDir, sizeof mOldDir);
        chdir(folder.Path().c_str());
        SetAppDataFolder(folder.Path() + "/data/");
    }
    ~SoundLoadingTest() override {
        chdir(mOldDir);
        SetAppDataFolder("");
    }
    std::vector<uint8_t> SlotBytes(DSoundManager& m, unsigned id) {
        auto b = m.GetSoundBuffer(id);
        if (!b) return {};
        void* region;
        uint32_t bytes;
        b->Lock(0, b->GetSize(), &region, &bytes);
        std::vector<uint8_t> out(static_cast<uint8_t*>(region), static_cast<uint8_t*>(region) + bytes);
        b->Unlock(region, bytes);
        return out;
    }
    OfflineAudio audio;
    Testing::ScratchFolder folder;
    char mOldDir[4096];
};

} // namespace

TEST_F(SoundLoadingTest, CacheFileHasTheExactLayoutAndReadsBack) {
    DSoundManager m(kWindow, false);
    folder.WriteFile("sounds/x.ogg", "not really ogg");
    SetMtime(folder / "sounds/x.ogg", 1700000000);
    folder.WriteFile("src.wav", MakeWav(1, 22050, 16, std::string("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(m.LoadWAVSound(3, folder / "src.wav"));
    ASSERT_TRUE(m.WriteCachedSound(folder / "out.wav", "sounds\\x.ogg", 3));
    std::string f = ReadAll(folder / "out.wav");
    ASSERT_EQ(f.size(), 87u);
    EXPECT_EQ(f.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(f, 4), 40u);
    EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(f, 16), 16u);
    EXPECT_EQ((std::vector<uint32_t>{U16(f, 20), U16(f, 22), U32(f, 24), U32(f, 28), U16(f, 32), U16(f, 34)}),
              (std::vector<uint32_t>{1, 1, 22050, 44100, 2, 16}));
    EXPECT_EQ(f.substr(36, 4), "dep ");
    EXPECT_EQ(U32(f, 40), 22u);
    EXPECT_EQ(U16(f, 44), 12u);
    EXPECT_EQ(f.substr(46, 12), "sounds\\x.ogg");
    uint64_t expected = (1700000000ull + 11644473600ull) * 10000000ull + 5;
    EXPECT_EQ(U32(f, 58), static_cast<uint32_t>(expected));
    EXPECT_EQ(U32(f, 62), static_cast<uint32_t>(expected >> 32));
    EXPECT_EQ(f.substr(66, 4), "xor ");
    EXPECT_EQ(U32(f, 70), 1u);
    EXPECT_EQ(static_cast<uint8_t>(f[74]), kSoundCacheXorByte);
    EXPECT_EQ(f.substr(75, 4), "data");
    EXPECT_EQ(U32(f, 79), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint8_t>(f[83 + i]), (i + 1) ^ kSoundCacheXorByte);
    ASSERT_TRUE(m.LoadWAVSound(4, folder / "out.wav"));
    EXPECT_EQ(SlotBytes(m, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(m.GetSoundBuffer(4)->GetFormat().samplesPerSec, 22050u);
    // Touching the source makes the copy stale.
    SetMtime(folder / "sounds/x.ogg", 1700000100);
    EXPECT_FALSE(m.LoadWAVSound(5, folder / "out.wav"));
}

TEST_F(SoundLoadingTest, AnOggSourceIsDecodedCachedAndRebuiltWhenTouched) {
    DSoundManager m(kWindow, false);
    auto samples = Sine(440, 22050, 4000, 12000);
    folder.WriteFile("sounds/x.ogg", MakeOggVorbis(samples, 1, 22050));
    SetMtime(folder / "sounds/x.ogg", 1700000000);
    ASSERT_TRUE(m.LoadSoundWithId(1, "sounds\\x"));
    auto bytes = SlotBytes(m, 1);
    ASSERT_EQ(bytes.size(), samples.size() * 2);
    double worst = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        int16_t v;
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        worst = std::max(worst, std::fabs(static_cast<double>(v) - samples[i]));
    }
    EXPECT_LT(worst, 1500.0); // the codec's error at this quality
    std::string cache = folder / "data/cached/sounds/x.wav";
    ASSERT_TRUE(folder.Exists("data/cached/sounds/x.wav"));
    // The next load reads the copy: replace the source by something that does not decode.
    std::string copy = ReadAll(cache);
    std::string source = ReadAll(folder / "sounds/x.ogg");
    folder.WriteFile("sounds/x.ogg", std::string(source.size(), 'x'));
    SetMtime(folder / "sounds/x.ogg", 1700000000);
    ASSERT_TRUE(m.LoadSoundWithId(2, "sounds\\x"));
    EXPECT_EQ(SlotBytes(m, 2), bytes);
    // A newer source makes the copy stale, and the load writes it anew.
    folder.WriteFile("sounds/x.ogg", MakeOggVorbis(Sine(880, 22050, 2000, 9000), 1, 22050));
    SetMtime(folder / "sounds/x.ogg", 1700000500);
    ASSERT_TRUE(m.LoadSoundWithId(2, "sounds\\x"));
    EXPECT_EQ(SlotBytes(m, 2).size(), 4000u);
    EXPECT_NE(ReadAll(cache), copy);
}

TEST_F(SoundLoadingTest, ALongDepPathIsStaleEveryTime) {
    DSoundManager m(kWindow, false);
    std::string name(256, 'a');
    std::string f = "RIFF";
    auto put32 = [&](uint32_t v) { f.append(reinterpret_cast<char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { f.append(reinterpret_cast<char*>(&v), 2); };
    put32(0);
    f += "WAVEdep ";
    put32(static_cast<uint32_t>(name.size() + 10));
    put16(static_cast<uint16_t>(name.size()));
    f += name;
    put32(0);
    put32(0);
    f += "data";
    put32(2);
    f += "\x01\x02";
    folder.WriteFile("long.wav", f);
    EXPECT_FALSE(m.LoadWAVSound(0, folder / "long.wav"));
}

TEST_F(SoundLoadingTest, OnlyRelativePathsUseTheDiskCache) {
    DSoundManager m(kWindow, false);
    for (const char* path : {"C:x", "\\x", "/x", "ab"}) {
        folder.WriteFile(std::string(path[0] == '/' || path[0] == '\\' ? "" : "") + "probe.au", "");
        EXPECT_FALSE(m.LoadSoundWithId(0, path)) << path;
    }
    EXPECT_FALSE(folder.Exists("data/cached"));
    // Two characters: a real source still loads, without a copy.
    folder.WriteFile("ab.ogg", MakeOggVorbis(Sine(440, 22050, 1000, 5000), 1, 22050));
    EXPECT_TRUE(m.LoadSoundWithId(0, "ab"));
    EXPECT_FALSE(folder.Exists("data/cached"));
}

TEST_F(SoundLoadingTest, FormatAfterDataPlaysWithTheDefaults) {
    std::string f = "RIFF";
    uint32_t zero = 0, two = 2;
    f.append(reinterpret_cast<char*>(&zero), 4);
    f += "WAVEdata";
    f.append(reinterpret_cast<char*>(&two), 4);
    f += "\x10\x20";
    f += MakeWav(2, 44100, 8, "").substr(12, 24); // a "fmt " chunk after the data
    MemoryByteSource source(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    DecodedSound sound;
    ASSERT_TRUE(ReadWaveSound(source, sound));
    EXPECT_EQ(sound.format.samplesPerSec, 22050u);
    EXPECT_EQ(sound.format.channels, 1);
    EXPECT_EQ(sound.format.bitsPerSample, 16);
}

TEST_F(SoundLoadingTest, StatedSizesBeyondTheFileAreRefused) {
    std::string wav = MakeWav(1, 22050, 16, "\x01\x02\x03\x04");
    uint32_t huge = 0xFFFFFFF0;
    std::memcpy(wav.data() + 40, &huge, 4);
    MemoryByteSource source(reinterpret_cast<const uint8_t*>(wav.data()), wav.size());
    DecodedSound sound;
    EXPECT_FALSE(ReadWaveSound(source, sound));
    // An AU header claiming four gigabytes of 16-bit mu-law.
    std::string au = ".snd";
    for (uint32_t v : {24u, 0xFFFFFFFFu, 1u, 8000u, 1u}) {
        uint32_t be = __builtin_bswap32(v);
        au.append(reinterpret_cast<char*>(&be), 4);
    }
    au += "\xFF\x80";
    MemoryByteSource auSource(reinterpret_cast<const uint8_t*>(au.data()), au.size());
    EXPECT_FALSE(ReadAuSound(auSource, sound));
}

TEST(SoundFile, MuLawDecodesToTheTable) {
    EXPECT_EQ(DecodeMuLaw(255), 0);
    EXPECT_EQ(DecodeMuLaw(128), 31616);
    EXPECT_EQ(DecodeMuLaw(0), -31616);
    EXPECT_EQ(DecodeMuLaw(127), 0);
    std::string au = ".snd";
    for (uint32_t v : {24u, 3u, 1u, 8000u, 1u}) {
        uint32_t be = __builtin_bswap32(v);
        au.append(reinterpret_cast<char*>(&be), 4);
    }
    au += std::string("\xFF\x80\x00", 3);
    MemoryByteSource source(reinterpret_cast<const uint8_t*>(au.data()), au.size());
    DecodedSound sound;
    ASSERT_TRUE(ReadAuSound(source, sound));
    ASSERT_EQ(sound.data.size(), 6u);
    int16_t v[3];
    std::memcpy(v, sound.data.data(), 6);
    EXPECT_EQ((std::vector<int16_t>{v[0], v[1], v[2]}), (std::vector<int16_t>{0, 31616, -31616}));
}

TEST_F(SoundLoadingTest, LoadSoundGivesOneIdPerPathEvenAfterAFailedLoad) {
    DSoundManager m(kWindow, false);
    folder.WriteFile("a.wav", MakeWav(1, 22050, 16, PcmBytes({1, 2})));
    int a = m.LoadSound(folder / "a");
    EXPECT_EQ(a, 4095);
    EXPECT_EQ(m.LoadSound(folder / "a"), a);
    int missing = m.LoadSound(folder / "missing");
    EXPECT_EQ(missing, -1);
    // The failed path keeps its name in the id it tried, which answers the next request.
    EXPECT_EQ(m.LoadSound(folder / "missing"), 4094);
    EXPECT_EQ(m.GetNumSounds(), 1);
}

TEST_F(SoundLoadingTest, TheCacheServiceHoldsTheHeaderAndTheData) {
    SorvanTest::InMemoryCacheService service;
    service.Install();
    DSoundManager m(kWindow, false);
    folder.WriteFile("sounds/y.ogg", MakeOggVorbis(Sine(440, 22050, 1000, 5000), 1, 22050));
    ASSERT_TRUE(m.LoadSoundWithId(1, "sounds\\y"));
    std::string name = GetFullPath("sounds\\y");
    auto key = std::make_pair(name, std::string("Sound"));
    ASSERT_EQ(service.mEntries.count(key), 1u);
    const auto& entry = service.mEntries[key];
    ASSERT_EQ(entry.size(), 18u + 2000u);
    uint32_t size, rate, bytesPerSec;
    uint16_t channels, bits, align;
    std::memcpy(&size, entry.data(), 4);
    std::memcpy(&channels, entry.data() + 4, 2);
    std::memcpy(&rate, entry.data() + 6, 4);
    std::memcpy(&bits, entry.data() + 10, 2);
    std::memcpy(&align, entry.data() + 12, 2);
    std::memcpy(&bytesPerSec, entry.data() + 14, 4);
    EXPECT_EQ((std::vector<uint32_t>{size, channels, rate, bits, align, bytesPerSec}),
              (std::vector<uint32_t>{2000, 1, 22050, 16, 2, 44100}));
    EXPECT_EQ(service.mStrings[key], name + ".*");
    // A second load comes from the service.
    auto first = SlotBytes(m, 1);
    std::remove((folder / "sounds/y.ogg").c_str());
    std::remove((folder / "data/cached/sounds/y.wav").c_str());
    ASSERT_TRUE(m.LoadSoundWithId(2, "sounds\\y"));
    EXPECT_EQ(SlotBytes(m, 2), first);
}
