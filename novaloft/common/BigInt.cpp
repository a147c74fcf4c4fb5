#include "novaloft/common/BigInt.h"

namespace SorvanCommon {

BigInt::BigInt(const std::string& hex) {
    for (char c : hex) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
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
