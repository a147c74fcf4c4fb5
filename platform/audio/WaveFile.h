#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The chunk walk of RIFF/WAVE files, shared by the sound loader (through the pak layer) and the
// music streams (from disk). Numbers are little-endian.
namespace Sorvan::Platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes read, fewer at the end.
    virtual size_t Read(void* destination, size_t bytes) = 0;
    // From the first byte; false when the position cannot be reached.
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() = 0;
    virtual bool AtEnd() = 0;
    virtual uint64_t Size() = 0;
};

class StdioByteSource : public ByteSource {
public:
    explicit StdioByteSource(FILE* file) : mFile(file) {}
    size_t Read(void* destination, size_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t Tell() override;
    bool AtEnd() override;
    uint64_t Size() override;

private:
    FILE* mFile;
};

struct WaveFormatChunk {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint32_t bytesPerSec = 44100;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
};

struct WaveChunkHeader {
    char id[4] = {};
    uint32_t size = 0;
    uint64_t dataStart = 0; // the position after the header
    bool Is(const char* name) const;
};

// "RIFF", a length (not used) and "WAVE".
bool ReadWaveFileHeader(ByteSource& source);
// False on a short read.
bool ReadWaveChunkHeader(ByteSource& source, WaveChunkHeader& header);
// The fields of a "fmt " chunk, in file order; false on a short read.
bool ReadWaveFormatChunk(ByteSource& source, WaveFormatChunk& format);
// Moves to the chunk after `header`.
bool SkipWaveChunk(ByteSource& source, const WaveChunkHeader& header);

// A plain PCM file: the first "fmt " (format tag 1) and the "data" after it, the data capped at the
// bytes the source holds and cut to whole frames. The format's channels, rate and bits are set.
bool DecodeWave(ByteSource& source, uint16_t& channels, uint32_t& samplesPerSec, uint16_t& bitsPerSample,
                std::vector<uint8_t>& pcm);

bool ReadU16LE(ByteSource& source, uint16_t& value);
bool ReadU32LE(ByteSource& source, uint32_t& value);

} // namespace Sorvan::Platform
