#include "platform/video/TheoraEncoder.h"
#include "tests/support/OggMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Platform {
namespace {

using Testing::DecodedMovie;
using Testing::DecodeOggMovie;

std::string Record(int width, int height, int fps, float quality, int rate = 44100) {
    TheoraEncoderSettings s;
    s.width = width;
    s.height = height;
    s.framesPerSecond = fps;
    s.quality = quality;
    s.sampleRate = rate;
    std::string out;
    WriteTheoraEncoderSettings(s, out);
    return out;
}

struct EncoderDeleter {
    void operator()(TheoraEncoder* e) const {
        if (e) e->Release();
    }
};
using EncoderPtr = std::unique_ptr<TheoraEncoder, EncoderDeleter>;

EncoderPtr Create(int width, int height, int fps = 25) {
    std::string record = Record(width, height, fps, 0.5f);
    return EncoderPtr(TE_CreateTheoraEncoder(record.data(), record.size()));
}

// A picture that moves: a gradient with a bright square sliding across it.
std::vector<uint32_t> Frame(int width, int height, int n) {
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool square = x >= (n * 7) % width && x < (n * 7) % width + 40 && y >= 100 && y < 140;
            uint32_t r = square ? 250 : static_cast<uint32_t>(x * 255 / width);
            uint32_t g = square ? 250 : static_cast<uint32_t>(y * 255 / height);
            uint32_t b = square ? 250 : 60;
            px[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return px;
}

// 1764 stereo samples of a 441 Hz tone per frame (a frame at 25 a second).
std::vector<int16_t> Tone(int frame) {
    std::vector<int16_t> s(1764 * 2);
    for (int i = 0; i < 1764; ++i) {
        double t = (frame * 1764 + i) / 44100.0;
        auto v = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 441 * t)));
        s[2 * i] = v;
        s[2 * i + 1] = static_cast<int16_t>(-v);
    }
    return s;
}

std::vector<uint8_t> Output(TheoraEncoder& e) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!e.GetOutput(&data, &size)) return {};
    return std::vector<uint8_t>(data, data + size);
}

// Frames and sound added on this thread; encoded by the same thread between the adds, or by a second
// thread that runs EncodeStep throughout.
std::vector<uint8_t> Encode(int width, int height, int frames, bool worker, int audioPieces = 1) {
    EncoderPtr e = Create(width, height);
    if (!e) return {};
    std::thread thread;
    if (worker)
        thread = std::thread([&] {
            while (e->EncodeStep()) {
            }
        });
    int piecesTaken = 0;
    for (int n = 0; n < frames; ++n) {
        std::vector<int16_t> tone = Tone(n);
        int piece = static_cast<int>(tone.size()) / audioPieces / 2 * 2;
        for (int k = 0; k < audioPieces; ++k) {
            int count = k + 1 == audioPieces ? static_cast<int>(tone.size()) - k * piece : piece;
            e->AddAudio(tone.data() + k * piece, count * 2);
        }
        std::vector<uint32_t> px = Frame(width, height, n);
        EXPECT_TRUE(e->AddVideoFrame(px.data()));
        if (worker) continue;
        // Exactly the units that wait (the frame and the whole pieces of sound): a step waits at most for
        // the encoder's own threads to code a frame already added.
        int pieces = (n + 1) * 1764 / 1024;
        for (int k = 0; k < 1 + pieces - piecesTaken; ++k)
            e->EncodeStep();
        piecesTaken = pieces;
    }
    EXPECT_FALSE(e->GetOutput(nullptr, nullptr));
    e->Finish();
    if (worker)
        thread.join();
    else
        while (e->EncodeStep()) {
        }
    return Output(*e);
}

TEST(TheoraEncoderSettings, ReadsTheRecordAsTheGameLaysItOut) {
    const uint8_t bytes[] = {2,    0,    0,    0,    // version
                             0x80, 0x02, 0,    0,    // 640
                             0xE0, 0x01, 0,    0,    // 480
                             25,   0,    0,    0,    // frames a second
                             0x00, 0x00, 0x00, 0x3F, // 0.5f
                             2,    0,    0,    0,    // channels
                             0x44, 0xAC, 0,    0,    // 44100
                             0x22, 0x56, 0,    0,    // 22050
                             'q',  0};
    TheoraEncoderSettings s;
    ASSERT_TRUE(ReadTheoraEncoderSettings(bytes, sizeof bytes, s));
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.framesPerSecond, 25);
    EXPECT_EQ(s.quality, 0.5f);
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.nominalRate, 44100);
    EXPECT_EQ(s.sampleRate, 22050);
    EXPECT_EQ(s.name, "q");
    std::string written;
    WriteTheoraEncoderSettings(s, written);
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));

    // The empty string the game passes is one 0 byte.
    EXPECT_EQ(Record(640, 480, 25, 0.5f).size(), 33u);
}

TEST(TheoraEncoderSettings, RefusesWhatItCannotEncode) {
    std::string good = Record(640, 480, 25, 0.5f);
    TheoraEncoderSettings s;
    EXPECT_FALSE(ReadTheoraEncoderSettings(good.data(), 32, s)) << "no string";
    EXPECT_FALSE(ReadTheoraEncoderSettings(nullptr, good.size(), s));
    std::string unended = good.substr(0, 32) + "abc";
    EXPECT_FALSE(ReadTheoraEncoderSettings(unended.data(), unended.size(), s));
    struct Case {
        int width, height, fps;
        float quality;
        int rate;
    } bad[] = {{0, 480, 25, 0.5f, 44100},  {640, -1, 25, 0.5f, 44100},  {5000, 480, 25, 0.5f, 44100},
               {640, 480, 0, 0.5f, 44100}, {640, 480, 25, 1.5f, 44100}, {640, 480, 25, NAN, 44100},
               {640, 480, 25, 0.5f, 0}};
    for (const Case& c : bad) {
        std::string r = Record(c.width, c.height, c.fps, c.quality, c.rate);
        EXPECT_FALSE(ReadTheoraEncoderSettings(r.data(), r.size(), s)) << c.width << "x" << c.height;
        EXPECT_EQ(TE_CreateTheoraEncoder(r.data(), r.size()), nullptr);
    }
    good[0] = 3;
    EXPECT_FALSE(ReadTheoraEncoderSettings(good.data(), good.size(), s)) << "version";
}

TEST(YCbCr420, KnownColoursGiveTheirStudioRangeValues) {
    struct Case {
        uint32_t pixel;
        uint8_t y, cb, cr;
    } cases[] = {{0xFFFFFFFF, 235, 128, 128}, {0xFF000000, 16, 128, 128}, {0xFFFF0000, 82, 90, 240},
                 {0xFF00FF00, 144, 54, 34},   {0xFF0000FF, 41, 240, 110}, {0x00808080, 126, 128, 128}};
    for (const Case& c : cases) {
        // 18 x 2: two rows of nine blocks, so both the wide and the single-block forms take part.
        std::vector<uint32_t> px(36, c.pixel);
        std::vector<uint8_t> y(36), cb(9), cr(9);
        ConvertToYCbCr420(px.data(), 18, 2, 18, y.data(), cb.data(), cr.data());
        EXPECT_EQ(y, std::vector<uint8_t>(36, c.y)) << std::hex << c.pixel;
        EXPECT_EQ(cb, std::vector<uint8_t>(9, c.cb)) << std::hex << c.pixel;
        EXPECT_EQ(cr, std::vector<uint8_t>(9, c.cr)) << std::hex << c.pixel;
    }
}

TEST(YCbCr420, EveryPixelOfAnOddSizedPictureAndNothingOutsideIt) {
    // A 37 x 11 picture in a 48-wide coded frame: each value from its own pixels (the last column and
    // row standing in for the missing ones), and the coded margin left as it was.
    const int w = 37, h = 11, coded = 48, cw = coded / 2;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    uint32_t seed = 3;
    for (uint32_t& p : px) {
        seed = seed * 1103515245u + 12345u;
        p = seed;
    }
    std::vector<uint8_t> y(static_cast<size_t>(coded) * 16, 7), cb(static_cast<size_t>(cw) * 8, 9),
        cr(cb.size(), 9);
    ConvertToYCbCr420(px.data(), w, h, coded, y.data(), cb.data(), cr.data());
    auto at = [&](int x, int yy) {
        return px[static_cast<size_t>(std::min(yy, h - 1)) * w + std::min(x, w - 1)];
    };
    auto channel = [](uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); };
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < coded; ++x) {
            int expected = 7;
            if (row < h && x < w) {
                uint32_t p = at(x, row);
                expected = ((66 * channel(p, 16) + 129 * channel(p, 8) + 25 * channel(p, 0) + 128) >> 8) + 16;
            }
            ASSERT_EQ(y[static_cast<size_t>(row) * coded + x], expected) << x << "," << row;
        }
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < cw; ++x) {
            int expectedCb = 9, expectedCr = 9;
            if (row < (h + 1) / 2 && x < (w + 1) / 2) {
                int r = 0, g = 0, b = 0;
                for (int k = 0; k < 4; ++k) {
                    uint32_t p = at(2 * x + (k & 1), 2 * row + k / 2);
                    r += channel(p, 16);
                    g += channel(p, 8);
                    b += channel(p, 0);
                }
                expectedCb = ((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128;
                expectedCr = ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128;
            }
            ASSERT_EQ(cb[static_cast<size_t>(row) * cw + x], expectedCb) << x << "," << row;
            ASSERT_EQ(cr[static_cast<size_t>(row) * cw + x], expectedCr) << x << "," << row;
        }
}

TEST(TheoraEncoder, EncodesAMovieThatDecodesToItsPictureSizeRateAndLength) {
    std::vector<uint8_t> file = Encode(640, 480, 30, false);
    ASSERT_FALSE(file.empty());
    DecodedMovie m = DecodeOggMovie(file.data(), file.size(), {0, 29});
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.pictureWidth, 640);
    EXPECT_EQ(m.pictureHeight, 480);
    EXPECT_EQ(m.frameWidth, 640);
    EXPECT_EQ(m.frameHeight, 480);
    EXPECT_EQ(m.fpsNumerator, 25);
    EXPECT_EQ(m.fpsDenominator, 1);
    EXPECT_EQ(m.frames, 30);
    EXPECT_DOUBLE_EQ(m.videoSeconds, 30 / 25.0);
    EXPECT_TRUE(m.videoEnded);
    EXPECT_TRUE(m.audioEnded);
    EXPECT_EQ(m.audioRate, 44100);
    EXPECT_EQ(m.audioChannels, 2);
    EXPECT_EQ(m.audioSamples, 30 * 1764);
    // The tone comes back (RMS of a sine of 8000 is about 5657).
    EXPECT_NEAR(Testing::SoundLevel(m, 4410, 30 * 1764 - 4410), 5657, 600);
    // The pictures come back near their colours: the square of frame 29 and the gradient's corner.
    const std::vector<uint32_t>& last = m.pictures[29];
    uint32_t square = last[120 * 640 + (29 * 7) % 640 + 20];
    EXPECT_NEAR(static_cast<int>(square >> 16 & 0xFF), 250, 24);
    EXPECT_NEAR(static_cast<int>(square & 0xFF), 250, 24);
    uint32_t corner = m.pictures[0][470 * 640 + 630];
    EXPECT_NEAR(static_cast<int>(corner >> 16 & 0xFF), 250, 24);
    EXPECT_NEAR(static_cast<int>(corner >> 8 & 0xFF), 250, 24);
    EXPECT_NEAR(static_cast<int>(corner & 0xFF), 60, 24);
}

TEST(TheoraEncoder, ASizeThatIsNoMultipleOf16KeepsItsPictureAtTheOrigin) {
    std::vector<uint8_t> file = Encode(400, 300, 5, false);
    DecodedMovie m = DecodeOggMovie(file.data(), file.size());
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.pictureWidth, 400);
    EXPECT_EQ(m.pictureHeight, 300);
    EXPECT_EQ(m.frameWidth, 400);
    EXPECT_EQ(m.frameHeight, 304);
    EXPECT_EQ(m.pictureX, 0);
    EXPECT_EQ(m.pictureY, 0);
    EXPECT_EQ(m.frames, 5);
}

// The worker encodes while frames and sound arrive in uneven pieces; the file is the one the same
// input gives when encoded on one thread. The movie spans three runs of frames, which the encoder's
// threads code at once.
TEST(TheoraEncoder, AWorkerEncodingWhileTheMainThreadAddsGivesTheSameBytes) {
    std::vector<uint8_t> alone = Encode(320, 240, 140, false, 1);
    for (int run = 0; run < 3; ++run) {
        std::vector<uint8_t> threaded = Encode(320, 240, 140, true, 1 + run * 3);
        ASSERT_FALSE(threaded.empty());
        EXPECT_TRUE(threaded == alone) << "run " << run;
    }
    DecodedMovie m = DecodeOggMovie(alone.data(), alone.size());
    EXPECT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, 140);
}

// Each run of 64 frames opens with a keyframe and is coded apart; the file still reads as one movie:
// frames in order at their places, and every page's granule position counting the whole movie's frames.
TEST(TheoraEncoder, AMovieOfSeveralRunsDecodesInOrderWithTheMoviesGranulePositions) {
    std::vector<uint8_t> file = Encode(320, 240, 150, true, 2);
    ASSERT_FALSE(file.empty());
    std::vector<int> checked = {0, 63, 64, 65, 127, 128, 149};
    DecodedMovie m = DecodeOggMovie(file.data(), file.size(), checked);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, 150);
    EXPECT_EQ(m.granuleMismatches, 0);
    EXPECT_DOUBLE_EQ(m.videoSeconds, 150 / 25.0);
    EXPECT_TRUE(m.videoEnded);
    for (int first : {0, 64, 128})
        EXPECT_NE(std::find(m.keyframes.begin(), m.keyframes.end(), first), m.keyframes.end()) << first;
    for (size_t i = 1; i < m.keyframes.size(); ++i)
        EXPECT_LE(m.keyframes[i] - m.keyframes[i - 1], 64);
    // The sliding square where each checked frame drew it.
    for (int index : checked) {
        uint32_t square = m.pictures[index][120 * 320 + (index * 7) % 320 + 20];
        EXPECT_NEAR(static_cast<int>(square >> 16 & 0xFF), 250, 24) << index;
        EXPECT_NEAR(static_cast<int>(square >> 8 & 0xFF), 250, 24) << index;
    }
}

TEST(TheoraEncoder, NothingIsAddedAfterFinishAndAnEmptyMovieStillEnds) {
    EncoderPtr e = Create(64, 48);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->Reserved());
    int16_t odd[3] = {};
    EXPECT_FALSE(e->AddAudio(odd, 6));
    e->Finish();
    std::vector<uint32_t> px(64 * 48);
    EXPECT_FALSE(e->AddVideoFrame(px.data()));
    EXPECT_FALSE(e->AddAudio(odd, 4));
    EXPECT_FALSE(e->EncodeStep());
    std::vector<uint8_t> file = Output(*e);
    ASSERT_FALSE(file.empty());
    DecodedMovie m = DecodeOggMovie(file.data(), file.size());
    EXPECT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.frames, 0);
}

TEST(TheoraEncoderLibrary, AnswersTheEntryByItsName) {
    InstallTheoraEncoderLibrary();
    LibraryModule* module = OpenLibrary("C:\\Game\\theoraencoder.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(FindLibrarySymbol(module, "TE_CreateTheoraEncoder"),
              reinterpret_cast<void*>(&TE_CreateTheoraEncoder));
    EXPECT_EQ(FindLibrarySymbol(module, "TE_Other"), nullptr);
    CloseLibrary(module);
}

} // namespace
} // namespace Sorvan::Platform
