#pragma once
// A bit stream read from its first bit on; bit k is bit 31 - (k mod 32) of
// word k / 32.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SorvanCommon {

class BitBuffer {
public:
    BitBuffer() : mWords(1, 0) {}
    void AppendBytes(const void* bytes, size_t count) { AppendBits(bytes, count * 8); }
    // Whole source bytes: groups of four as little-endian words, most
    // significant bit first, then the remaining bytes from their top bit.
    void AppendBits(const void* source, size_t bits);
    void Reserve(size_t bits);
    bool ReadBit(uint8_t& bit);
    bool ReadBits(void* destination, size_t bits);
    bool ReadBytes(void* destination, size_t count) { return ReadBits(destination, count * 8); }
    bool ReadCompressed(void* destination, size_t bits);
    bool ReadNumber(uint32_t& number);
    bool ReadString(std::string& out);
    static uint32_t SwapToHostOrder(uint32_t value);
    size_t GetRemainingBits() const { return mLength - mReadPos; }
    size_t GetCapacityBits() const { return mWords.size() * 32; }

private:
    void PutBits(uint32_t value, int bits);
    uint32_t TakeBits(int bits);

    std::vector<uint32_t> mWords;
    size_t mLength = 0;
    size_t mReadPos = 0;
};

} // namespace SorvanCommon
