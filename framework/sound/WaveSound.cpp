#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundFile.h"

namespace Sorvan {

using namespace Platform;

bool ReadWaveSound(ByteSource& source, DecodedSound& sound) {
    if (!ReadWaveFileHeader(source)) return false;
    sound.format = PcmFormat{};
    uint8_t xorByte = 0;
    WaveChunkHeader chunk;
    while (!source.AtEnd()) {
        if (!ReadWaveChunkHeader(source, chunk)) return false;
        if (chunk.Is("fmt ")) {
            WaveFormatChunk fmt;
            ReadWaveFormatChunk(source, fmt);
            if (fmt.formatTag != 1) return false;
            sound.format.channels = fmt.channels;
            sound.format.samplesPerSec = fmt.samplesPerSec;
            sound.format.bitsPerSample = fmt.bitsPerSample;
        } else if (chunk.Is("dep ")) {
            uint16_t n = 0;
            ReadU16LE(source, n);
            n = std::min<uint16_t>(n, 255);
            std::string name(n, '\0');
            name.resize(source.Read(name.data(), n));
            uint32_t low = 0, high = 0;
            ReadU32LE(source, low);
            ReadU32LE(source, high);
            uint64_t stored = static_cast<uint64_t>(high) << 32 | low;
            uint64_t current = 0;
            GetSourceFileTime(name, current);
            if (current != stored) return false; // the source changed since the copy was made
        } else if (chunk.Is("xor ")) {
            source.Read(&xorByte, 1);
        } else if (chunk.Is("data")) {
            if (!sound.format.IsValid()) return false;
            uint64_t present = source.Size() > chunk.dataStart ? source.Size() - chunk.dataStart : 0;
            if (chunk.size > present) return false;
            sound.data.resize(chunk.size);
            if (source.Read(sound.data.data(), chunk.size) != chunk.size) return false;
            if (xorByte)
                for (uint8_t& b : sound.data)
                    b ^= xorByte;
            return true;
        }
        if (!SkipWaveChunk(source, chunk)) return false;
    }
    return false;
}

} // namespace Sorvan
