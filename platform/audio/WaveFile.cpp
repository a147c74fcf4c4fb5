#include "platform/audio/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace Sorvan::Platform {

size_t StdioByteSource::Read(void* destination, size_t bytes) {
    return std::fread(destination, 1, bytes, mFile);
}

bool StdioByteSource::Seek(uint64_t position) {
    return fseeko(mFile, static_cast<off_t>(position), SEEK_SET) == 0;
}

uint64_t StdioByteSource::Tell() {
    off_t p = ftello(mFile);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

bool StdioByteSource::AtEnd() {
    int c = std::fgetc(mFile);
    if (c == EOF) return true;
    std::ungetc(c, mFile);
    return false;
}

uint64_t StdioByteSource::Size() {
    off_t here = ftello(mFile);
    if (here < 0 || fseeko(mFile, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(mFile);
    fseeko(mFile, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool WaveChunkHeader::Is(const char* name) const {
    return std::memcmp(id, name, 4) == 0;
}

bool ReadU16LE(ByteSource& source, uint16_t& value) {
    uint8_t b[2];
    if (source.Read(b, 2) != 2) return false;
    value = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32LE(ByteSource& source, uint32_t& value) {
    uint8_t b[4];
    if (source.Read(b, 4) != 4) return false;
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool ReadWaveFileHeader(ByteSource& source) {
    char riff[4], wave[4];
    uint32_t length;
    return source.Read(riff, 4) == 4 && std::memcmp(riff, "RIFF", 4) == 0 && ReadU32LE(source, length) &&
           source.Read(wave, 4) == 4 && std::memcmp(wave, "WAVE", 4) == 0;
}

bool ReadWaveChunkHeader(ByteSource& source, WaveChunkHeader& header) {
    if (source.Read(header.id, 4) != 4 || !ReadU32LE(source, header.size)) return false;
    header.dataStart = source.Tell();
    return true;
}

bool ReadWaveFormatChunk(ByteSource& source, WaveFormatChunk& f) {
    return ReadU16LE(source, f.formatTag) && ReadU16LE(source, f.channels) &&
           ReadU32LE(source, f.samplesPerSec) && ReadU32LE(source, f.bytesPerSec) &&
           ReadU16LE(source, f.blockAlign) && ReadU16LE(source, f.bitsPerSample);
}

bool SkipWaveChunk(ByteSource& source, const WaveChunkHeader& header) {
    return source.Seek(header.dataStart + header.size);
}

} // namespace Sorvan::Platform

namespace Sorvan::Platform {

bool DecodeWave(ByteSource& source, uint16_t& channels, uint32_t& samplesPerSec, uint16_t& bitsPerSample,
                std::vector<uint8_t>& pcm) {
    if (!ReadWaveFileHeader(source)) return false;
    uint64_t size = source.Size();
    bool haveFormat = false;
    WaveChunkHeader chunk;
    while (ReadWaveChunkHeader(source, chunk)) {
        if (chunk.Is("fmt ")) {
            WaveFormatChunk fmt;
            if (!ReadWaveFormatChunk(source, fmt) || fmt.formatTag != 1) return false;
            channels = fmt.channels;
            samplesPerSec = fmt.samplesPerSec;
            bitsPerSample = fmt.bitsPerSample;
            haveFormat = true;
        } else if (chunk.Is("data")) {
            uint32_t frameBytes = static_cast<uint32_t>(channels) * bitsPerSample / 8;
            if (!haveFormat || frameBytes == 0) return false;
            uint64_t present = size > chunk.dataStart ? size - chunk.dataStart : 0;
            uint64_t n = std::min<uint64_t>(chunk.size, present);
            n -= n % frameBytes;
            pcm.resize(static_cast<size_t>(n));
            return n > 0 && source.Read(pcm.data(), pcm.size()) == pcm.size();
        }
        if (!SkipWaveChunk(source, chunk)) return false;
    }
    return false;
}

} // namespace Sorvan::Platform
