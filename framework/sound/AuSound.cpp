#include "framework/sound/SoundFile.h"

#include <cstring>

namespace Sorvan {

using namespace Platform;

namespace {

bool ReadU32BE(ByteSource& source, uint32_t& value) {
    uint8_t b[4];
    if (source.Read(b, 4) != 4) return false;
    value = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
            static_cast<uint32_t>(b[2]) << 8 | b[3];
    return true;
}

} // namespace

int16_t DecodeMuLaw(uint8_t b) {
    int c = b | 128;
    int m;
    if (c >= 240)
        m = 2 * (255 - c);
    else if (c >= 224)
        m = 4 * (247 - c);
    else if (c >= 208)
        m = 8 * (235 - c);
    else if (c >= 192)
        m = 16 * (221 - c);
    else if (c >= 176)
        m = 32 * (206 - c);
    else if (c >= 160)
        m = 12192 - 64 * c;
    else if (c >= 144)
        m = 22368 - 128 * c;
    else
        m = 40672 - 256 * c;
    int sign = b >= 128 ? 1 : -1;
    return static_cast<int16_t>(sign * m * 4);
}

bool ReadAuSound(ByteSource& source, DecodedSound& sound) {
    char magic[4];
    if (source.Read(magic, 4) != 4 || std::memcmp(magic, ".snd", 4) != 0) return false;
    uint32_t offset = 0, size = 0, encoding = 0, rate = 0, channels = 0;
    if (!ReadU32BE(source, offset) || !ReadU32BE(source, size) || !ReadU32BE(source, encoding) ||
        !ReadU32BE(source, rate) || !ReadU32BE(source, channels))
        return false;
    if (encoding != 1 && encoding != 2) return false;
    if (!source.Seek(offset)) return false;
    sound.format.bitsPerSample = encoding == 1 ? 16 : 8;
    sound.format.channels = static_cast<uint16_t>(std::min<uint32_t>(channels, 0xFFFF));
    sound.format.samplesPerSec = rate;
    if (!sound.format.IsValid()) return false;
    // The stated size is believed only as far as the file reaches.
    uint64_t present = source.Size() > offset ? source.Size() - offset : 0;
    if (size > present) return false;
    std::vector<uint8_t> raw(size);
    if (source.Read(raw.data(), size) != size) return false;
    if (encoding == 2) {
        sound.data = std::move(raw);
    } else {
        sound.data.resize(static_cast<size_t>(size) * 2);
        for (size_t i = 0; i < raw.size(); ++i) {
            int16_t v = DecodeMuLaw(raw[i]);
            sound.data[2 * i] = static_cast<uint8_t>(v & 0xFF);
            sound.data[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    }
    // Whole frames only: the mixer plays frames.
    sound.data.resize(sound.data.size() - sound.data.size() % sound.format.BlockAlign());
    return !sound.data.empty();
}

} // namespace Sorvan
