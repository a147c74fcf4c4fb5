#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// Small signed arbitrary-precision integer for the data-file signature check:
// 16-bit limbs, least significant first, schoolbook arithmetic. Numbers in use
// are a few limbs long; every operation makes a new value.
class BigInt {
public:
    BigInt() = default;
    BigInt(int value);
    explicit BigInt(const std::string& hex); // most significant digit first; other characters count as 0
    BigInt(const BigInt&) = default;
    BigInt& operator=(const BigInt&) = default;
    virtual ~BigInt() = default;

    // The MD5 digest of the bytes read as a number, cut to its top 94 bits.
    static BigInt FromMD5(const void* bytes, size_t length);

    int GetLength() const { return static_cast<int>(mLimbs.size()); }
    int GetBitLength() const;
    uint16_t GetLimb(int i) const;
    void SetLimb(int i, uint16_t value);
    bool IsNegative() const { return mNegative; }
    bool IsOdd() const { return !mLimbs.empty() && (mLimbs[0] & 1); }

    bool Equals(const BigInt& other) const { return mLimbs == other.mLimbs; } // magnitudes only
    bool GreaterThan(const BigInt& other) const;
    bool LessThan(const BigInt& other) const { return !Equals(other) && !GreaterThan(other); }
    bool LessOrEqual(const BigInt& other) const { return !GreaterThan(other); }

    BigInt Negate() const;
    BigInt Add(const BigInt& other) const;
    BigInt Subtract(const BigInt& other) const;
    BigInt Multiply(const BigInt& other) const;
    BigInt ShiftLeft(int bits) const;
    BigInt ShiftRight(int bits) const;
    BigInt Or(const BigInt& other) const;

    // Truncating division: the quotient's sign is the XOR of the signs, the
    // remainder keeps the dividend's sign. A zero divisor gives quotient 0
    // and the dividend as remainder.
    static void DivMod(const BigInt& dividend, const BigInt& divisor, BigInt& quotient, BigInt& remainder);
    static BigInt Mod(const BigInt& value, const BigInt& modulus);
    // Right-to-left binary exponentiation; an exponent of 0 or below gives 1.
    static BigInt PowMod(const BigInt& base, const BigInt& exponent, const BigInt& modulus);

    // Lower-case hexadecimal magnitude with a leading '-' when negative; "0" for zero.
    std::string ToHexString() const;

    BigInt operator+(const BigInt& o) const { return Add(o); }
    BigInt operator-(const BigInt& o) const { return Subtract(o); }
    BigInt operator*(const BigInt& o) const { return Multiply(o); }
    BigInt operator<<(int bits) const { return ShiftLeft(bits); }
    BigInt operator>>(int bits) const { return ShiftRight(bits); }
    BigInt operator|(const BigInt& o) const { return Or(o); }
    BigInt& operator+=(const BigInt& o) { return *this = Add(o); }
    BigInt& operator*=(const BigInt& o) { return *this = Multiply(o); }
    BigInt& operator<<=(int bits) { return *this = ShiftLeft(bits); }
    BigInt& operator>>=(int bits) { return *this = ShiftRight(bits); }
    BigInt& operator|=(const BigInt& o) { return *this = Or(o); }

private:
    void Normalize();
    static int CompareMagnitude(const BigInt& a, const BigInt& b);
    static BigInt AddMagnitudes(const BigInt& a, const BigInt& b);
    static BigInt SubtractMagnitudes(const BigInt& a, const BigInt& b); // |a| >= |b|

    bool mNegative = false;
    std::vector<uint16_t> mLimbs;
};

} // namespace Sorvan
