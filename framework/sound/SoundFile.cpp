#include "framework/sound/SoundFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace Sorvan {

size_t PakByteSource::Read(void* destination, size_t bytes) {
    return bytes == 0
               ? 0
               : PakFRead(destination, 1, static_cast<int>(std::min<size_t>(bytes, 0x7FFFFFFF)), mFile);
}

bool PakByteSource::Seek(uint64_t position) {
    return position <= static_cast<uint64_t>(LONG_MAX) &&
           PakFSeek(mFile, static_cast<long>(position), SEEK_SET) == 0;
}

uint64_t PakByteSource::Tell() {
    int64_t p = PakFTell(mFile);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

bool PakByteSource::AtEnd() {
    if (PakFEof(mFile)) return true;
    return Tell() >= Size();
}

uint64_t PakByteSource::Size() {
    int64_t here = PakFTell(mFile);
    PakFSeek(mFile, 0, SEEK_END);
    int64_t end = PakFTell(mFile);
    PakFSeek(mFile, static_cast<long>(here), SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

size_t MemoryByteSource::Read(void* destination, size_t bytes) {
    size_t n = std::min(bytes, mSize - std::min(mPos, mSize));
    if (n) std::memcpy(destination, mData + mPos, n);
    mPos += n;
    return n;
}

bool MemoryByteSource::Seek(uint64_t position) {
    if (position > mSize) return false;
    mPos = static_cast<size_t>(position);
    return true;
}

void AppendU16LE(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32LE(std::vector<uint8_t>& bytes, uint32_t value) {
    AppendU16LE(bytes, value & 0xFFFF);
    AppendU16LE(bytes, value >> 16);
}

void AppendTag(std::vector<uint8_t>& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}

void AppendWaveHeader(std::vector<uint8_t>& bytes, uint32_t riffLength, const Platform::PcmFormat& format) {
    AppendTag(bytes, "RIFF");
    AppendU32LE(bytes, riffLength);
    AppendTag(bytes, "WAVE");
    AppendTag(bytes, "fmt ");
    AppendU32LE(bytes, 16);
    AppendU16LE(bytes, 1);
    AppendU16LE(bytes, format.channels);
    AppendU32LE(bytes, format.samplesPerSec);
    AppendU32LE(bytes, format.BytesPerSec());
    AppendU16LE(bytes, format.BlockAlign());
    AppendU16LE(bytes, format.bitsPerSample);
}

} // namespace Sorvan
