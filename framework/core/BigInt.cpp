#include "framework/core/BigInt.h"

#include "framework/core/MD5.h"

#include <algorithm>

namespace Sorvan {

BigInt::BigInt(int value) {
    int64_t v = value;
    mNegative = v < 0;
    uint64_t m = static_cast<uint64_t>(mNegative ? -v : v);
    mLimbs = {static_cast<uint16_t>(m & 0xFFFF), static_cast<uint16_t>(m >> 16)};
    Normalize();
}

BigInt::BigInt(const std::string& hex) {
    for (char ch : hex) {
        int digit = 0;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        *this = ShiftLeft(4);
        if (digit != 0) {
            if (mLimbs.empty()) mLimbs.push_back(0);
            mLimbs[0] = static_cast<uint16_t>(mLimbs[0] | digit);
        }
    }
}

BigInt BigInt::FromMD5(const void* bytes, size_t length) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes, length);
    uint8_t digest[16];
    MD5Final(digest, &context);
    BigInt value;
    for (uint8_t b : digest)
        value = value.ShiftLeft(8).Add(BigInt(b));
    int excess = value.GetBitLength() - 94;
    return excess > 0 ? value.ShiftRight(excess) : value;
}

void BigInt::Normalize() {
    while (!mLimbs.empty() && mLimbs.back() == 0)
        mLimbs.pop_back();
}

int BigInt::GetBitLength() const {
    if (mLimbs.empty()) return 0;
    int top = 0;
    for (uint32_t v = mLimbs.back(); v != 0; v >>= 1)
        ++top;
    return (GetLength() - 1) * 16 + top;
}

uint16_t BigInt::GetLimb(int i) const {
    return i >= 0 && i < GetLength() ? mLimbs[static_cast<size_t>(i)] : 0;
}

void BigInt::SetLimb(int i, uint16_t value) {
    if (i < 0) return;
    if (i >= GetLength()) mLimbs.resize(static_cast<size_t>(i) + 1, 0);
    mLimbs[static_cast<size_t>(i)] = value;
}

int BigInt::CompareMagnitude(const BigInt& a, const BigInt& b) {
    int la = a.GetLength(), lb = b.GetLength();
    // Unnormalised values (SetLimb of 0 at the top) still compare by value.
    int n = std::max(la, lb);
    for (int i = n - 1; i >= 0; --i) {
        uint16_t x = a.GetLimb(i), y = b.GetLimb(i);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool BigInt::GreaterThan(const BigInt& other) const {
    if (mNegative != other.mNegative) return other.mNegative;
    int c = CompareMagnitude(*this, other);
    return mNegative ? c < 0 : c > 0;
}

BigInt BigInt::Negate() const {
    BigInt r = *this;
    r.mNegative = !mNegative;
    return r;
}

BigInt BigInt::AddMagnitudes(const BigInt& a, const BigInt& b) {
    BigInt r;
    int n = std::max(a.GetLength(), b.GetLength());
    r.mLimbs.resize(static_cast<size_t>(n));
    uint32_t carry = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t s = static_cast<uint32_t>(a.GetLimb(i)) + b.GetLimb(i) + carry;
        r.mLimbs[static_cast<size_t>(i)] = static_cast<uint16_t>(s);
        carry = s >> 16;
    }
    if (carry) r.mLimbs.push_back(static_cast<uint16_t>(carry));
    r.Normalize();
    return r;
}

BigInt BigInt::SubtractMagnitudes(const BigInt& a, const BigInt& b) {
    BigInt r;
    int n = std::max(a.GetLength(), b.GetLength());
    r.mLimbs.resize(static_cast<size_t>(n));
    int32_t borrow = 0;
    for (int i = 0; i < n; ++i) {
        int32_t d = static_cast<int32_t>(a.GetLimb(i)) - b.GetLimb(i) - borrow;
        borrow = d < 0;
        r.mLimbs[static_cast<size_t>(i)] = static_cast<uint16_t>(d + (borrow << 16));
    }
    r.Normalize();
    return r;
}

BigInt BigInt::Add(const BigInt& other) const {
    if (other.mNegative) return Subtract(other.Negate());
    if (mNegative) return other.Subtract(Negate());
    return AddMagnitudes(*this, other);
}

BigInt BigInt::Subtract(const BigInt& other) const {
    if (other.mNegative) return Add(other.Negate());
    if (mNegative) return Negate().Add(other).Negate();
    if (CompareMagnitude(*this, other) < 0) return SubtractMagnitudes(other, *this).Negate();
    return SubtractMagnitudes(*this, other);
}

BigInt BigInt::Multiply(const BigInt& other) const {
    BigInt r;
    int la = GetLength(), lb = other.GetLength();
    if (la == 0 || lb == 0) {
        r.mNegative = mNegative != other.mNegative;
        return r;
    }
    std::vector<uint32_t> acc(static_cast<size_t>(la + lb), 0);
    for (int j = 0; j < lb; ++j) {
        uint32_t carry = 0;
        uint32_t bj = other.mLimbs[static_cast<size_t>(j)];
        for (int i = 0; i < la; ++i) {
            uint32_t t = acc[static_cast<size_t>(i + j)] + mLimbs[static_cast<size_t>(i)] * bj + carry;
            acc[static_cast<size_t>(i + j)] = t & 0xFFFF;
            carry = t >> 16;
        }
        acc[static_cast<size_t>(j + la)] += carry;
    }
    r.mLimbs.resize(acc.size());
    for (size_t i = 0; i < acc.size(); ++i)
        r.mLimbs[i] = static_cast<uint16_t>(acc[i]);
    r.Normalize();
    r.mNegative = mNegative != other.mNegative;
    return r;
}

BigInt BigInt::ShiftLeft(int bits) const {
    if (bits < 0) return ShiftRight(-bits);
    BigInt r;
    r.mNegative = mNegative;
    if (mLimbs.empty()) return r;
    int whole = bits / 16, part = bits % 16;
    r.mLimbs.assign(static_cast<size_t>(whole), 0);
    uint32_t carry = 0;
    for (uint16_t limb : mLimbs) {
        uint32_t v = (static_cast<uint32_t>(limb) << part) | carry;
        r.mLimbs.push_back(static_cast<uint16_t>(v));
        carry = v >> 16;
    }
    if (carry) r.mLimbs.push_back(static_cast<uint16_t>(carry));
    r.Normalize();
    return r;
}

BigInt BigInt::ShiftRight(int bits) const {
    if (bits < 0) return ShiftLeft(-bits);
    BigInt r;
    int whole = bits / 16, part = bits % 16;
    if (whole >= GetLength()) return r;
    r.mNegative = mNegative;
    r.mLimbs.assign(mLimbs.begin() + whole, mLimbs.end());
    if (part) {
        for (size_t i = 0; i < r.mLimbs.size(); ++i) {
            uint32_t next = i + 1 < r.mLimbs.size() ? r.mLimbs[i + 1] : 0;
            r.mLimbs[i] = static_cast<uint16_t>((r.mLimbs[i] >> part) | (next << (16 - part)));
        }
    }
    r.Normalize();
    return r;
}

BigInt BigInt::Or(const BigInt& other) const {
    BigInt r;
    r.mNegative = mNegative;
    int n = std::max(GetLength(), other.GetLength());
    r.mLimbs.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        r.mLimbs[static_cast<size_t>(i)] = static_cast<uint16_t>(GetLimb(i) | other.GetLimb(i));
    r.Normalize();
    return r;
}

void BigInt::DivMod(const BigInt& a, const BigInt& b, BigInt& quotient, BigInt& remainder) {
    BigInt q;
    // Magnitudes decide, so a negative dividend still gives a remainder
    // smaller than the divisor.
    if (b.mLimbs.empty() || CompareMagnitude(a, b) < 0) {
        remainder = a;
        quotient = q;
        return;
    }
    BigInt bm = b;
    bm.mNegative = false;
    int n = a.GetBitLength(), k = b.GetBitLength();
    BigInt r = a.ShiftRight(n - k + 1);
    r.mNegative = false;
    for (int i = n - k; i >= 0; --i) {
        r = r.ShiftLeft(1);
        if ((a.GetLimb(i / 16) >> (i % 16)) & 1) r.SetLimb(0, static_cast<uint16_t>(r.GetLimb(0) | 1));
        if (CompareMagnitude(bm, r) <= 0) {
            q.SetLimb(i / 16, static_cast<uint16_t>(q.GetLimb(i / 16) | (1u << (i % 16))));
            r = SubtractMagnitudes(r, bm);
        }
    }
    q.Normalize();
    q.mNegative = a.mNegative != b.mNegative;
    r.mNegative = a.mNegative;
    quotient = q;
    remainder = r;
}

BigInt BigInt::Mod(const BigInt& value, const BigInt& modulus) {
    BigInt q, r;
    DivMod(value, modulus, q, r);
    return r;
}

BigInt BigInt::PowMod(const BigInt& base, const BigInt& exponent, const BigInt& modulus) {
    BigInt result(1);
    BigInt b = base;
    BigInt e = exponent;
    if (e.mNegative) return result;
    while (e.GetLength() > 0) {
        if (e.IsOdd()) result = Mod(result.Multiply(b), modulus);
        e = e.ShiftRight(1);
        b = Mod(b.Multiply(b), modulus);
    }
    return result;
}

std::string BigInt::ToHexString() const {
    if (mLimbs.empty()) return "0";
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = GetLength() - 1; i >= 0; --i)
        for (int s = 12; s >= 0; s -= 4)
            out += kDigits[(mLimbs[static_cast<size_t>(i)] >> s) & 15];
    size_t first = out.find_first_not_of('0');
    out = first == std::string::npos ? "0" : out.substr(first);
    return mNegative ? "-" + out : out;
}

} // namespace Sorvan
