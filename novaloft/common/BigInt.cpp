#include "novaloft/common/BigInt.h"

#include "novaloft/common/Helpers.h"

namespace SorvanCommon {

BigInt::BigInt(const std::string& hex) {
    for (char c : hex) {
        // Any other character counts as 0.
        int value = HexDigitValue(static_cast<unsigned char>(c));
        uint32_t digit = value < 0 ? 0 : uint32_t(value);
        uint32_t carry = digit;
        for (auto& w : mWords) {
            uint32_t next = w >> 28;
            w = (w << 4) | carry;
            carry = next;
        }
        if (carry) mWords.push_back(carry);
    }
}

std::vector<uint8_t> BigInt::ToBytes() const {
    std::vector<uint8_t> out;
    for (size_t i = mWords.size(); i-- > 0;)
        for (int s = 24; s >= 0; s -= 8) {
            uint8_t b = uint8_t(mWords[i] >> s);
            if (out.empty() && b == 0) continue;
            out.push_back(b);
        }
    return out;
}

size_t BigInt::BitLength() const {
    for (size_t i = mWords.size(); i-- > 0;)
        if (mWords[i])
            for (int b = 31; b >= 0; --b)
                if (mWords[i] >> b) return i * 32 + size_t(b) + 1;
    return 0;
}

} // namespace SorvanCommon
