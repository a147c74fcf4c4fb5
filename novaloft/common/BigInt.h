#pragma once
// An unsigned big number, enough to hold the verification keys.
#include <cstdint>
#include <string>
#include <vector>

namespace SorvanCommon {

class BigInt {
public:
    BigInt() = default;
    // Reads hexadecimal digits left to right; any other character counts as 0.
    explicit BigInt(const std::string& hex);
    // Big-endian bytes without leading zeros (empty for zero).
    std::vector<uint8_t> ToBytes() const;
    size_t BitLength() const;

private:
    std::vector<uint32_t> mWords; // least significant first
};

} // namespace SorvanCommon
