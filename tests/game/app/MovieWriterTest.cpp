#include "game/app/MovieWriter.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/DSoundManager.h"
#include "platform/os/Library.h"
#include "platform/video/TheoraEncoder.h"
#include "tests/support/OggMovie.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {
namespace {

// Keeps what the writer hands to the encoder.
class RecordingEncoder final : public Platform::TheoraEncoder {
public:
    void Release() override { delete this; }
    // Keeps each frame's centre pixel and all its pixels.
    bool AddVideoFrame(const uint32_t* bits) override {
        centrePixels.push_back(bits[static_cast<size_t>(height / 2) * width + width / 2]);
        frames.emplace_back(bits, bits + static_cast<size_t>(width) * height);
        adders.push_back(std::this_thread::get_id());
        return true;
    }
    bool Reserved() override { return false; }
    bool AddAudio(const int16_t* samples, int byteCount) override {
        pieces.push_back(byteCount / 4);
        audio.insert(audio.end(), samples, samples + byteCount / 2);
        return true;
    }
    bool Finish() override { return true; }
    bool EncodeStep() override { return false; }
    bool GetOutput(const uint8_t** data, size_t* size) override {
        static const uint8_t file[] = {'O', 'g', 'g', 'S'};
        *data = file;
        *size = sizeof file;
        return true;
    }
    int width = 0, height = 0;
    std::vector<uint32_t> centrePixels;
    std::vector<std::vector<uint32_t>> frames;
    std::vector<std::thread::id> adders; // the thread that handed each frame
    std::vector<int> pieces;             // stereo samples per AddAudio
    std::vector<int16_t> audio;
};

RecordingEncoder* gLastEncoder = nullptr;
std::string gLastRecord;

Platform::TheoraEncoder* CreateRecordingEncoder(const void* record, size_t bytes) {
    gLastRecord.assign(static_cast<const char*>(record), bytes);
    gLastEncoder = new RecordingEncoder();
    std::memcpy(&gLastEncoder->width, gLastRecord.data() + 4, 4);
    std::memcpy(&gLastEncoder->height, gLastRecord.data() + 8, 4);
    return gLastEncoder;
}

class RecordingLibrary : public Platform::BuiltInLibrary {
public:
    void* FindSymbol(const std::string& name) override {
        return name == "TE_CreateTheoraEncoder" ? reinterpret_cast<void*>(&CreateRecordingEncoder) : nullptr;
    }
};

// Installs a library table (null: none) under the encoder's name for the fixture's lifetime.
class EncoderLibrary {
public:
    explicit EncoderLibrary(Platform::BuiltInLibrary* table) {
        Platform::InstallTheoraEncoderLibrary();
        ForgetVideoEncoderLibrary();
        mPrevious = Platform::SetBuiltInLibrary("TheoraEncoder.dll", table);
    }
    ~EncoderLibrary() {
        ForgetVideoEncoderLibrary();
        Platform::SetBuiltInLibrary("TheoraEncoder.dll", mPrevious);
    }

private:
    Platform::BuiltInLibrary* mPrevious;
};

std::unique_ptr<MovieSample> Sample16(const std::vector<int16_t>& values, int rate, bool stereo) {
    auto s = std::make_unique<MovieSample>();
    s->data.resize(values.size() * 2);
    std::memcpy(s->data.data(), values.data(), s->data.size());
    s->sampleCount = static_cast<int>(values.size()) / (stereo ? 2 : 1);
    s->sampleRate = rate;
    s->bitsPerSample = 16;
    s->stereo = stereo;
    return s;
}

std::unique_ptr<MovieSample> Sample8(const std::vector<uint8_t>& values, int rate) {
    auto s = std::make_unique<MovieSample>();
    s->data = values;
    s->sampleCount = static_cast<int>(values.size());
    s->sampleRate = rate;
    s->bitsPerSample = 8;
    return s;
}

class MovieWriterMix : public ::testing::Test {
protected:
    void SetUp() override {
        writer.StartEncoding(64, 48, 4);
        ASSERT_NE(gLastEncoder, nullptr);
        encoder = gLastEncoder;
    }
    // One game update mixed (441 stereo samples); the left and right values.
    std::vector<int16_t> Update() {
        size_t before = encoder->audio.size();
        writer.clock += 1;
        writer.MixAudio();
        return std::vector<int16_t>(encoder->audio.begin() + static_cast<std::ptrdiff_t>(before),
                                    encoder->audio.end());
    }
    SoundInstance* Play(unsigned id, bool loop = false, bool autoRelease = false) {
        SoundInstance* i = writer.GetSoundInstance(id);
        EXPECT_NE(i, nullptr);
        if (i) i->Play(loop, autoRelease);
        return i;
    }

    RecordingLibrary table;
    EncoderLibrary library{&table};
    MovieWriter writer;
    RecordingEncoder* encoder = nullptr;
};

// 1001 + 2000k: three quarters of each lies at .75, far from the truncation's edge.
std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> v;
    for (int k = 0; k < n; ++k)
        v.push_back(static_cast<int16_t>(1001 + 2000 * k));
    return v;
}

TEST_F(MovieWriterMix, ASoundAtHalfTheRateAdvancesHalfAFramePerSampleAndAnOctaveUpAWholeOne) {
    writer.SetSample(5, Sample16(Ramp(12), 22050, false), "ramp");
    Play(5);
    std::vector<int16_t> out = Update();
    ASSERT_EQ(out.size(), 882u);
    const int16_t expected[] = {750, 750, 750, 750, 2250, 2250, 2250, 2250, 3750, 3750, 3750, 3750};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(out[k], expected[k]) << k;

    writer.StopAllSounds();
    SoundInstance* up = writer.GetSoundInstance(5);
    up->AdjustPitch(12);
    up->Play(false, false);
    out = Update();
    const int16_t octave[] = {750, 750, 2250, 2250, 3750, 3750, 5250, 5250};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[k], octave[k]) << k;
}

TEST_F(MovieWriterMix, ReadsEachSampleFormat) {
    struct Case {
        const char* name;
        std::unique_ptr<MovieSample> sample;
        int16_t left, right;
    };
    Case cases[] = {
        // 8-bit: (b - 128) / 127, so 255 is full scale and 0 lies past it.
        {"8-bit top", Sample8({255}, 44100), 24575, 24575},
        {"8-bit bottom", Sample8({0}, 44100), -24768, -24768},
        {"8-bit centre", Sample8({128}, 44100), 0, 0},
        // 16-bit: v / 32767; mono to both sides, stereo each side its own.
        {"16-bit mono", Sample16({-3001}, 44100, false), -2250, -2250},
        {"16-bit stereo", Sample16({1001, -3001}, 44100, true), 750, -2250},
    };
    unsigned id = 10;
    for (Case& c : cases) {
        writer.SetSample(id, std::move(c.sample), c.name);
        writer.StopAllSounds();
        writer.ReleaseChannels();
        Play(id);
        std::vector<int16_t> out = Update();
        EXPECT_EQ(out[0], c.left) << c.name;
        EXPECT_EQ(out[1], c.right) << c.name;
        ++id;
    }
}

TEST_F(MovieWriterMix, PansTheFarSideByATenthAtOneThousand) {
    writer.SetSample(1, Sample16({32767}, 44100, false), "full");
    struct Case {
        int basePan, pan;
        int16_t left, right;
    } cases[] = {
        {0, 1000, 2457, 24575}, {0, -1000, 24575, 2457}, {400, 600, 2457, 24575}, {0, 0, 24575, 24575}};
    for (const Case& c : cases) {
        writer.ReleaseChannels();
        ASSERT_TRUE(writer.SetBasePan(1, c.basePan));
        SoundInstance* i = writer.GetSoundInstance(1);
        i->SetPan(c.pan);
        i->Play(true, false);
        std::vector<int16_t> out = Update();
        EXPECT_EQ(out[0], c.left) << c.basePan << "+" << c.pan;
        EXPECT_EQ(out[1], c.right) << c.basePan << "+" << c.pan;
    }
    // Volumes multiply: base 0.5 x 0.5 x 0.75 of full scale.
    writer.ReleaseChannels();
    writer.SetBasePan(1, 0);
    writer.SetBaseVolume(1, 0.5);
    SoundInstance* i = writer.GetSoundInstance(1);
    i->SetVolume(0.5);
    i->Play(true, false);
    EXPECT_EQ(Update()[0], 6143);
}

TEST_F(MovieWriterMix, SumsAreClampedAndTheLowestBecomesMinus32768) {
    writer.SetSample(1, Sample16({32767}, 44100, false), "up");
    writer.SetSample(2, Sample16({-32768}, 44100, false), "down");
    Play(1, true);
    Play(1, true);
    EXPECT_EQ(Update()[0], 32767);
    writer.ReleaseChannels();
    Play(2, true);
    Play(2, true);
    EXPECT_EQ(Update()[0], -32768);
    // Just below -32767 after scaling: (int) gives -32767... only a value past it becomes -32768.
    writer.ReleaseChannels();
    writer.SetSample(3, Sample16({-21846}, 44100, false), "two thirds");
    Play(3, true);
    Play(3, true); // 2 x 0.75 x -21846 / 32767 x 32767 = -32769
    EXPECT_EQ(Update()[0], -32768);
}

TEST_F(MovieWriterMix, AOneShotStopsAtItsLengthAndALoopWraps) {
    writer.SetSample(1, Sample16(Ramp(4), 44100, false), "four");
    SoundInstance* once = Play(1);
    std::vector<int16_t> out = Update();
    const int16_t four[] = {750, 2250, 3750, 5250};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out[2 * k], four[k]) << k;
    EXPECT_EQ(out[8], 0);
    EXPECT_FALSE(once->IsPlaying());

    writer.ReleaseChannels();
    SoundInstance* loop = Play(1, true);
    out = Update();
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(out[2 * k], four[k % 4]) << k;
    EXPECT_TRUE(loop->IsPlaying());
}

TEST_F(MovieWriterMix, StopAllSoundsKeepsTheAutoReleaseFlag) {
    writer.SetSample(1, Sample16(Ramp(4000), 44100, false), "long");
    auto* self = static_cast<MovieSoundInstance*>(Play(1, false, true));
    auto* kept = static_cast<MovieSoundInstance*>(Play(1, false, false));
    Update();
    writer.StopAllSounds();
    EXPECT_FALSE(self->IsPlaying());
    EXPECT_TRUE(self->autoRelease);
    EXPECT_TRUE(self->IsReleased());
    EXPECT_FALSE(kept->IsReleased());
    EXPECT_EQ(self->position, 0);
}

TEST_F(MovieWriterMix, The33rdPlayingInstanceIsRefused) {
    writer.SetSample(1, Sample16(Ramp(4), 44100, false), "four");
    std::vector<SoundInstance*> playing;
    for (int i = 0; i < 32; ++i)
        playing.push_back(Play(1, true));
    EXPECT_EQ(writer.GetSoundInstance(1), nullptr);
    playing[7]->Release();
    EXPECT_NE(writer.GetSoundInstance(1), nullptr);
    EXPECT_EQ(writer.GetSoundInstance(2), nullptr) << "an empty slot";
}

TEST_F(MovieWriterMix, IdsOutsideTheSlotsAreRefusedByAllThree) {
    writer.SetSample(0, Sample16({1}, 44100, false), "one");
    for (int id : {4096, -1, 100000}) {
        EXPECT_EQ(writer.GetSoundInstance(static_cast<unsigned>(id)), nullptr) << id;
        EXPECT_FALSE(writer.SetBaseVolume(static_cast<unsigned>(id), 0.5)) << id;
        EXPECT_FALSE(writer.SetBasePan(static_cast<unsigned>(id), 10)) << id;
    }
    writer.ReleaseSound(-1);
    writer.ReleaseSound(4096);
    EXPECT_EQ(writer.GetNumSounds(), 1);
    EXPECT_EQ(writer.GetFreeSoundId(), 1);
    EXPECT_TRUE(writer.SetBaseVolume(4095, 0.5));
}

TEST_F(MovieWriterMix, AClockJumpOfTenSecondsArrivesWholeInPiecesOfTheWorkBuffer) {
    writer.SetSample(1, Sample16(Ramp(4), 44100, false), "four");
    Play(1, true);
    size_t before = encoder->pieces.size();
    writer.clock += 1000;
    writer.MixAudio();
    int total = 0;
    for (size_t i = before; i < encoder->pieces.size(); ++i) {
        EXPECT_LE(encoder->pieces[i], 5000);
        total += encoder->pieces[i];
    }
    EXPECT_GE(total, 440999);
    EXPECT_LE(total, 441000);
    EXPECT_GE(encoder->pieces.size() - before, 89u);
    // The loop runs on across the pieces.
    const std::vector<int16_t>& a = encoder->audio;
    EXPECT_EQ(a[a.size() - 2 * 4], a[a.size() - 2 * 8]);
}

TEST(MovieWriter, PassesTheSettingsRecordAsLaidOut) {
    RecordingLibrary table;
    EncoderLibrary library(&table);
    MovieWriter writer;
    writer.StartEncoding(640, 480, 4);
    const uint8_t expected[] = {2, 0, 0,    0, 0x80, 2, 0, 0,    0xE0, 1, 0, 0,    25,   0, 0, 0, 0,
                                0, 0, 0x3F, 2, 0,    0, 0, 0x44, 0xAC, 0, 0, 0x44, 0xAC, 0, 0, 0};
    EXPECT_EQ(gLastRecord, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
    // A frame is drawn scaled into the video-sized frame image, then handed on.
    MemoryImage big;
    big.Create(1280, 960);
    std::fill(big.GetBits(), big.GetBits() + 1280 * 960, 0xFF336699u);
    for (int i = 0; i < 4; ++i)
        writer.RecordFrame(&big);
    EXPECT_EQ(writer.framesEncoded, 4);
    ASSERT_EQ(gLastEncoder->centrePixels.size(), 4u);
    // The scaled draw's colour arithmetic may take one off a channel.
    uint32_t c = gLastEncoder->centrePixels[0];
    EXPECT_NEAR(static_cast<int>(c >> 16 & 0xFF), 0x33, 1);
    EXPECT_NEAR(static_cast<int>(c >> 8 & 0xFF), 0x66, 1);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x99, 1);
    writer.FinishEncoding();
    EXPECT_EQ(writer.result.GetDataLen(), 4);
    EXPECT_FALSE(writer.encodingFailed);
    EXPECT_EQ(writer.encoder, nullptr);
}

// Each frame reaches the encoder as drawn, even with no display behind the frame image (a writer once
// handed on its first frame over and over there). Same size: the filtered copy gives (255 x c) >> 8.
TEST(MovieWriter, EveryFrameReachesTheEncoderAsDrawn) {
    RecordingLibrary table;
    EncoderLibrary library(&table);
    MovieWriter writer;
    writer.StartEncoding(64, 48, 4);
    ASSERT_NE(writer.encoder, nullptr);
    const struct {
        uint32_t drawn, encoded;
    } frames[] = {{0xFF804020, 0xFF7F3F1F},
                  {0xFFFF0000, 0xFFFE0000},
                  {0xFF102030, 0xFF0F1F2F},
                  {0xFF804020, 0xFF7F3F1F}};
    MemoryImage frame;
    frame.Create(64, 48);
    for (const auto& f : frames) {
        std::fill(frame.GetBits(), frame.GetBits() + 64 * 48, f.drawn);
        writer.clock += 4;
        writer.RecordFrame(&frame);
    }
    ASSERT_EQ(gLastEncoder->centrePixels.size(), std::size(frames));
    for (size_t i = 0; i < std::size(frames); ++i)
        EXPECT_EQ(gLastEncoder->centrePixels[i], frames[i].encoded) << "frame " << i;
    writer.FinishEncoding();
}

// A screen held on its display surface is read off it and shrunk on the writer's frame thread while the
// caller draws the next: the encoder gets, in order, the frames a copy of the read-back pixels gives on
// the calling thread, and the frame image holds each frame once its pixels are asked for.
TEST(MovieWriter, AScreenOnItsSurfaceIsShrunkOnTheFrameThreadToTheSameFrames) {
    constexpr int kScreenW = 200, kScreenH = 150, kFrameW = 160, kFrameH = 120;
    DisplayAt surfaces(32, kScreenW, kScreenH);
    ASSERT_EQ(surfaces.result, RESULT_OK);
    RecordingLibrary table;
    EncoderLibrary library(&table);
    MovieWriter piped, plain;
    piped.StartEncoding(kFrameW, kFrameH, 4);
    RecordingEncoder* pipedEncoder = gLastEncoder;
    plain.StartEncoding(kFrameW, kFrameH, 4);
    RecordingEncoder* plainEncoder = gLastEncoder;
    ASSERT_TRUE(pipedEncoder && plainEncoder && pipedEncoder != plainEncoder);

    DDImage screen(surfaces.display.get());
    std::vector<uint32_t> black(static_cast<size_t>(kScreenW) * kScreenH, 0xFF000000u);
    screen.SetBits(black.data(), kScreenW, kScreenH);
    const uint32_t colours[] = {0xFFFF0000u, 0xFF20C040u, 0xFF3050FFu, 0xFFFFFFFFu, 0xFF808080u, 0xFFC07010u};
    for (int n = 0; n < 12; ++n) {
        // Rectangles whose edges fall between the frame's pixels, so the shrink mixes them.
        screen.FillRect(Rect(7 * n % 90, 5 * n % 70, 61 + n, 43 + 2 * n),
                        Color::ColorARGBExact(colours[n % 6]), 0);
        screen.FillRect(Rect(150 - 9 * n % 80, 100 - 3 * n, 23, 17),
                        Color::ColorARGBExact(colours[(n + 3) % 6]), 0);
        ASSERT_EQ(screen.mBits, nullptr) << "the screen's pixels lie on its surface";
        piped.clock += 4;
        piped.RecordFrame(&screen);
        MemoryImage readBack;
        readBack.SetBits(screen.GetBits(), kScreenW, kScreenH);
        screen.DiscardSoftwareData();
        plain.clock += 4;
        plain.RecordFrame(&readBack);
        const uint32_t* a = piped.frameImage->GetBits();
        const uint32_t* b = plain.frameImage->GetBits();
        ASSERT_TRUE(std::equal(a, a + kFrameW * kFrameH, b)) << "frame " << n;
    }
    EXPECT_EQ(piped.framesEncoded, 12);
    piped.WaitForFrames();
    ASSERT_EQ(pipedEncoder->frames.size(), 12u);
    ASSERT_EQ(plainEncoder->frames.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(pipedEncoder->frames[i] == plainEncoder->frames[i]) << "frame " << i;
        EXPECT_NE(pipedEncoder->adders[i], std::this_thread::get_id()) << "frame " << i;
        EXPECT_EQ(plainEncoder->adders[i], std::this_thread::get_id()) << "frame " << i;
    }
    piped.FinishEncoding();
    plain.FinishEncoding();
}

TEST(MovieWriter, WithoutTheLibraryEverythingRunsAndTheResultStaysEmpty) {
    EncoderLibrary library(nullptr);
    EXPECT_EQ(CreateVideoEncoder(640, 480, 25, 44100), nullptr);
    MovieWriter writer;
    writer.StartEncoding(64, 48, 4);
    EXPECT_EQ(writer.encoder, nullptr);
    writer.SetSample(1, Sample16(Ramp(4), 44100, false), "four");
    writer.GetSoundInstance(1)->Play(true, false);
    MemoryImage frame;
    frame.Create(64, 48);
    for (int i = 0; i < 10; ++i) {
        writer.clock += 4;
        writer.RecordFrame(&frame);
    }
    writer.FinishEncoding();
    EXPECT_EQ(writer.result.GetDataLen(), 0);
    EXPECT_EQ(writer.framesEncoded, 0);
}

// The application's loaded sounds are copied through their buffers' format and bytes; the real
// encoder turns frames and the mixed sound into a movie.
TEST(MovieWriter, CopiesTheApplicationsSoundsAndEncodesAMovie) {
    Testing::ScratchFolder folder;
    std::vector<int16_t> tone = Sine(441, 22050, 22050, 12000);
    folder.WriteFile("tone.wav", MakeWav(1, 22050, 16, PcmBytes(tone)));
    TestGameApp app;
    DSoundManager sounds(nullptr, false);
    ASSERT_TRUE(sounds.LoadWAVSound(7, folder / "tone.wav"));
    SoundManager* own = app.mSoundManager;
    app.mSoundManager = &sounds;

    EncoderLibrary library(&Platform::TheoraEncoderBuiltInLibrary());
    MovieWriter writer;
    writer.StartEncoding(96, 64, 4);
    app.mSoundManager = own;
    EXPECT_EQ(writer.GetNumSounds(), 1);
    ASSERT_NE(writer.sounds[7], nullptr);
    EXPECT_EQ(writer.sounds[7]->sampleCount, 22050);
    EXPECT_EQ(writer.sounds[7]->sampleRate, 22050);
    EXPECT_FALSE(writer.sounds[7]->stereo);
    ASSERT_NE(writer.encoder, nullptr);

    MemoryImage frame;
    frame.Create(96, 64);
    for (int n = 0; n < 50; ++n) {
        if (n == 10) writer.GetSoundInstance(7)->Play(false, true);
        std::fill(frame.GetBits(), frame.GetBits() + 96 * 64,
                  0xFF000000u | static_cast<uint32_t>(n * 5) << 8);
        writer.clock += 4;
        writer.RecordFrame(&frame);
    }
    writer.FinishEncoding();
    ASSERT_GT(writer.result.GetDataLen(), 0);
    Testing::DecodedMovie m =
        Testing::DecodeOggMovie(writer.result.GetDataPtr(), static_cast<size_t>(writer.result.GetDataLen()));
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, 50);
    EXPECT_EQ(m.pictureWidth, 96);
    EXPECT_EQ(m.pictureHeight, 64);
    EXPECT_NEAR(m.audioSamples, 50 * 1764, 1);
    // Silent before the sound starts (frame 10), loud while it plays (one second).
    EXPECT_LT(Testing::SoundLevel(m, 0, 9 * 1764), 50);
    EXPECT_GT(Testing::SoundLevel(m, 12 * 1764, 30 * 1764), 3000);
}

} // namespace
} // namespace Sorvan::Test
