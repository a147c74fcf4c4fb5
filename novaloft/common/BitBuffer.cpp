#include "novaloft/common/BitBuffer.h"
#include "novaloft/common/LittleEndian.h"

namespace SorvanCommon {

void BitBuffer::Reserve(size_t bits) {
    if (mLength + bits <= GetCapacityBits()) return;
    size_t needed = 2 * (mLength - mReadPos + bits);
    if (needed < mLength + bits) needed = mLength + bits;
    mWords.resize((needed + 31) / 32, 0);
}

void BitBuffer::PutBits(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        size_t k = mLength++;
        uint32_t mask = 1u << (31 - (k % 32));
        if ((value >> i) & 1)
            mWords[k / 32] |= mask;
        else
            mWords[k / 32] &= ~mask;
    }
}

void BitBuffer::AppendBits(const void* source, size_t bits) {
    Reserve(bits);
    const uint8_t* p = static_cast<const uint8_t*>(source);
    while (bits >= 32) {
        uint32_t word = LoadLE32(p);
        PutBits(word, 32);
        p += 4;
        bits -= 32;
    }
    while (bits > 0) {
        int n = bits >= 8 ? 8 : int(bits);
        PutBits(uint32_t(*p++) >> (8 - n), n);
        bits -= size_t(n);
    }
}

uint32_t BitBuffer::TakeBits(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        size_t k = mReadPos++;
        value = (value << 1) | ((mWords[k / 32] >> (31 - (k % 32))) & 1);
    }
    return value;
}

bool BitBuffer::ReadBit(uint8_t& bit) {
    if (GetRemainingBits() < 1) return false;
    bit = uint8_t(TakeBits(1));
    return true;
}

bool BitBuffer::ReadBits(void* destination, size_t bits) {
    if (GetRemainingBits() < bits) return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (bits >= 32) {
        uint32_t v = TakeBits(32);
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v >> 16);
        out[3] = uint8_t(v >> 24);
        out += 4;
        bits -= 32;
    }
    while (bits > 0) {
        int n = bits >= 8 ? 8 : int(bits);
        *out++ = uint8_t(TakeBits(n));
        bits -= size_t(n);
    }
    return true;
}

bool BitBuffer::ReadCompressed(void* destination, size_t bits) {
    if (bits <= 8) return ReadBits(destination, bits);
    uint8_t bit;
    if (!ReadBit(bit) || bit != 0) return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (bits > 0) {
        if (!ReadBit(bit)) return false;
        if (!bit) break;
        *out++ = 0;
        bits = bits >= 8 ? bits - 8 : 0;
    }
    return ReadBits(out, bits);
}

uint32_t BitBuffer::SwapToHostOrder(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

bool BitBuffer::ReadNumber(uint32_t& number) {
    uint8_t buffer[4] = {};
    if (!ReadCompressed(buffer, 32)) return false;
    uint32_t raw = LoadLE32(buffer);
    number = SwapToHostOrder(raw);
    return true;
}

bool BitBuffer::ReadString(std::string& out) {
    uint8_t buffer[4] = {};
    if (!ReadCompressed(buffer, 32)) return false;
    uint32_t length = LoadLE32(buffer);
    out.clear();
    // Chunks keep a forged length from reserving memory the stream cannot fill.
    uint8_t chunk[256];
    while (length > 0) {
        uint32_t n = length < 256 ? length : 256;
        if (!ReadBytes(chunk, n)) return false;
        out.append(reinterpret_cast<char*>(chunk), n);
        length -= n;
    }
    return true;
}

} // namespace SorvanCommon
