#pragma once
#include "framework/resources/PakInterface.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The sound file readers of the sound manager, one file per format: each turns the bytes of a
// source into PCM and its format. Sizes a file states are checked against the bytes it holds.
namespace Sorvan {

struct DecodedSound {
    Platform::PcmFormat format;
    std::vector<uint8_t> data;
};

// A file of the pak layer as a byte source.
class PakByteSource : public Platform::ByteSource {
public:
    explicit PakByteSource(PakFileHandle* file) : mFile(file) {}
    size_t Read(void* destination, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() override;
    bool AtEnd() override;
    uint64_t Size() override;

private:
    PakFileHandle* mFile;
};

// Bytes in memory as a byte source.
class MemoryByteSource : public Platform::ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    size_t Read(void* destination, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() override { return mPos; }
    bool AtEnd() override { return mPos >= mSize; }
    uint64_t Size() override { return mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// RIFF/WAVE: plain PCM files and the decoded-sound cache files, whose "dep " chunk names the
// source and its last-write time (a stale copy gives false) and whose "xor " chunk holds the byte
// the samples are XORed with. Before any "fmt " the format is 16-bit mono 22050 Hz. True exactly
// when the whole "data" chunk was read.
bool ReadWaveSound(Platform::ByteSource& source, DecodedSound& sound);

// Sun audio: 8-bit mu-law (decoded to 16-bit) or 8-bit linear.
bool ReadAuSound(Platform::ByteSource& source, DecodedSound& sound);
int16_t DecodeMuLaw(uint8_t value);

// Ogg Vorbis through Tremor, 16-bit.
bool ReadOggSound(Platform::ByteSource& source, DecodedSound& sound);

// Writing: little-endian numbers and four-character tags appended to the bytes of a file.
void AppendU16LE(std::vector<uint8_t>& bytes, uint32_t value);
void AppendU32LE(std::vector<uint8_t>& bytes, uint32_t value);
void AppendTag(std::vector<uint8_t>& bytes, const char* tag);
// "RIFF", the stated length, "WAVE" and the 16-byte "fmt " chunk of PCM (format tag 1).
void AppendWaveHeader(std::vector<uint8_t>& bytes, uint32_t riffLength, const Platform::PcmFormat& format);

} // namespace Sorvan
