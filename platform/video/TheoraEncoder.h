#pragma once
#include "platform/os/Library.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct th_enc_ctx th_enc_ctx;

// The video encoder library: a movie of 32-bit frames and 16-bit stereo sound becomes an Ogg file
// with one Theora and one Vorbis stream. The game creates it by name ("TheoraEncoder.dll", entry
// "TE_CreateTheoraEncoder") through the library lookup, so the encoder can be missing.
//
// Quality q (0..1) maps to Theora quality round(q x 63) and Vorbis VBR quality q x 0.8. The frame is
// coded at its size rounded up to multiples of 16 with the picture at 0, 0; 4:2:0 with BT.601
// coefficients; frame rate fps / 1; a keyframe at least every 64 frames; the encoder's fastest speed level.
// The frames are coded in runs of 64, each starting with a keyframe and coded apart from the others, by a
// few threads of the encoder's own. Serial numbers are fixed and pages are ordered by their granule times
// alone, so the same input gives the same bytes, whatever thread coded what and when.
namespace Sorvan::Platform {

// The settings record, in order: int32 2; int32 width; int32 height; int32 framesPerSecond;
// float32 quality; int32 channels (2); int32 44100; int32 sampleRate; a narrow string ending in 0.
// Little-endian as the game lays it out in memory.
struct TheoraEncoderSettings {
    int32_t version = 2;
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesPerSecond = 0;
    float quality = 0.5f;
    int32_t channels = 2;
    int32_t nominalRate = 44100;
    int32_t sampleRate = 44100;
    std::string name;
};

constexpr size_t kTheoraSettingsFixedBytes = 32;

// The record's bytes; false when it is short, the version is not 2, the size is not 1..4096 on each
// side, the frame rate not 1..1000, the quality not 0..1, the channels not 2, the rate not
// 8000..192000 or the string is not ended.
bool ReadTheoraEncoderSettings(const void* record, size_t bytes, TheoraEncoderSettings& out);
void WriteTheoraEncoderSettings(const TheoraEncoderSettings& settings, std::string& out);

// The interface, in slot order. The main thread adds frames and sound while one worker runs
// EncodeStep; the two may run at once.
class TheoraEncoder {
public:
    // Frees the encoder and the output it handed out.
    virtual void Release() = 0;
    // width x height 32-bit pixels (0xAARRGGBB), row by row, converted to Y'CbCr on the calling thread
    // before it returns. Waits while the frame queue is full.
    virtual bool AddVideoFrame(const uint32_t* bits) = 0;
    // Not called by the game: always false.
    virtual bool Reserved() = 0;
    // 16-bit stereo, interleaved; byteCount a multiple of 4.
    virtual bool AddAudio(const int16_t* samples, int byteCount) = 0;
    // No more input: the streams are ended once everything queued is encoded.
    virtual bool Finish() = 0;
    // One unit of work (a frame, or a piece of the sound due before it); waits for work until
    // Finish. False once everything is encoded and written (or on an encoding error).
    virtual bool EncodeStep() = 0;
    // True once Finish was called and everything is written without error; the data stays the
    // encoder's until Release.
    virtual bool GetOutput(const uint8_t** data, size_t* size) = 0;

protected:
    ~TheoraEncoder() = default;
};

// The queued frames after which AddVideoFrame waits: room for the frames of one run to wait while the
// next run starts on another thread (each frame takes width x height x 1.5 bytes).
constexpr size_t kTheoraFrameQueueLimit = 48;

// BT.601 studio-range 4:2:0 planes of a width x height picture of 32-bit pixels: Y' with a row stride
// of codedWidth, Cb and Cr of codedWidth / 2; chroma from the mean of each 2 x 2 block.
void ConvertToYCbCr420(const uint32_t* pixels, int width, int height, int codedWidth, uint8_t* y, uint8_t* cb,
                       uint8_t* cr);

// The fastest speed level the encoder offers: a replay renders several times faster than it plays, and the
// slower levels buy little on drawn pictures. The writer and its benchmark's anchor both use it.
void SetFastestSpeedLevel(th_enc_ctx* encoder);

// The library's entry: null when the record is refused or an encoder cannot be set up.
extern "C" TheoraEncoder* TE_CreateTheoraEncoder(const void* settingsRecord, size_t bytes);
using TECreateTheoraEncoderFunc = TheoraEncoder* (*)(const void*, size_t);

// The built-in table for "TheoraEncoder.dll" and its installer: installs it once per process, only
// where no other table (a test's) is installed; later calls do nothing.
BuiltInLibrary& TheoraEncoderBuiltInLibrary();
void InstallTheoraEncoderLibrary();

} // namespace Sorvan::Platform
