#include "framework/core/BigInt.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

BigInt Hex(const char* s) {
    return BigInt(std::string(s));
}

TEST(BigInt, ParsesHexadecimalText) {
    struct Case {
        const char* text;
        const char* hex;
        int limbs;
    } cases[] = {
        {"", "0", 0},
        {"ff", "ff", 1},
        {"FF", "ff", 1},
        {"zz", "0", 0},
        {"1z", "10", 1}, // other characters count as the digit 0
        {"0000ffff", "ffff", 1},
        {"10000", "10000", 2},
        {"123456789abcdef0fedcba9876543210ffff", "123456789abcdef0fedcba9876543210ffff", 9},
    };
    for (const Case& c : cases) {
        BigInt v = Hex(c.text);
        EXPECT_EQ(v.ToHexString(), c.hex) << c.text;
        EXPECT_EQ(v.GetLength(), c.limbs) << c.text;
        EXPECT_FALSE(v.IsNegative());
    }
}

TEST(BigInt, FromIntKeepsSignAndMagnitude) {
    EXPECT_EQ(BigInt(0).GetLength(), 0);
    EXPECT_EQ(BigInt(-1).ToHexString(), "-1");
    EXPECT_EQ(BigInt(0x12345).ToHexString(), "12345");
    EXPECT_EQ(BigInt(-2147483647 - 1).ToHexString(), "-80000000");
    EXPECT_EQ(BigInt(70000).GetBitLength(), 17);
}

TEST(BigInt, ShiftsMoveWholeLimbsAndBits) {
    BigInt one(1);
    BigInt big = one.ShiftLeft(16);
    ASSERT_EQ(big.GetLength(), 2);
    EXPECT_EQ(big.GetLimb(0), 0);
    EXPECT_EQ(big.GetLimb(1), 1);
    BigInt back = big.ShiftRight(16);
    EXPECT_EQ(back.GetLength(), 1);
    EXPECT_EQ(back.GetLimb(0), 1);
    EXPECT_EQ(Hex("123456789").ShiftLeft(37).ToHexString(), "2468acf12000000000");
    EXPECT_EQ(Hex("123456789").ShiftRight(13).ToHexString(), "91a2b");
    EXPECT_EQ(Hex("123456789").ShiftRight(40).GetLength(), 0);
    EXPECT_EQ(Hex("123456789").ShiftRight(48).GetLength(), 0);
}

TEST(BigInt, ComparesSignedButEqualsByMagnitude) {
    EXPECT_TRUE(BigInt(5).Equals(BigInt(-5)));
    EXPECT_TRUE(BigInt(5).GreaterThan(BigInt(-7)));
    EXPECT_TRUE(BigInt(-5).GreaterThan(BigInt(-7)));
    EXPECT_FALSE(BigInt(-7).GreaterThan(BigInt(-5)));
    EXPECT_TRUE(BigInt(3).LessThan(BigInt(4)));
    EXPECT_TRUE(BigInt(4).LessOrEqual(BigInt(4)));
    EXPECT_TRUE(Hex("10000").GreaterThan(Hex("ffff")));
    EXPECT_TRUE(BigInt(7).IsOdd());
    EXPECT_FALSE(BigInt(0).IsOdd());
}

TEST(BigInt, SignedAdditionAndSubtraction) {
    struct Case {
        int a, b;
    } cases[] = {{5, 3},  {3, 5},     {-5, 3},         {5, -3},          {-5, -3},
                 {0, -9}, {65535, 1}, {-65536, 65535}, {123456, -123456}};
    for (const Case& c : cases) {
        EXPECT_EQ(BigInt(c.a).Add(BigInt(c.b)).ToHexString(), BigInt(c.a + c.b).ToHexString())
            << c.a << " + " << c.b;
        EXPECT_EQ(BigInt(c.a).Subtract(BigInt(c.b)).ToHexString(), BigInt(c.a - c.b).ToHexString())
            << c.a << " - " << c.b;
    }
    EXPECT_EQ((Hex("ffffffffffffffff") + BigInt(1)).ToHexString(), "10000000000000000");
    EXPECT_EQ((Hex("123456789") - Hex("987654321")).ToHexString(), "-8641fdb98");
}

TEST(BigInt, MultipliesWithSigns) {
    EXPECT_EQ((Hex("ffffffffffffffff") * Hex("ffffffffffffffff")).ToHexString(),
              "fffffffffffffffe0000000000000001");
    EXPECT_EQ((BigInt(-3) * BigInt(7)).ToHexString(), "-15");
    EXPECT_EQ((BigInt(-3) * BigInt(-7)).ToHexString(), "15");
    EXPECT_EQ((BigInt(12345) * BigInt(0)).GetLength(), 0);
}

TEST(BigInt, DivModTable) {
    // Expected values computed independently (python integers).
    struct Case {
        BigInt a, b;
        const char* q;
        const char* r;
    } cases[] = {
        {BigInt(7), BigInt(2), "3", "1"},
        {BigInt(1), BigInt(2), "0", "1"},
        {BigInt(6), BigInt(3), "2", "0"},
        {BigInt(65536), BigInt(255), "101", "1"},
        {Hex("123456789abcdef0fedcba9876543210ffff"), Hex("fedcba987654321"), "1249249249249238ec687",
         "d540873ba711398"},
        {BigInt(7), BigInt(-2), "-3", "1"},
        {BigInt(-7), BigInt(2), "-3", "-1"}, // truncating, remainder below the divisor
        {BigInt(5), BigInt(0), "0", "5"},
    };
    for (const Case& c : cases) {
        BigInt q, r;
        BigInt::DivMod(c.a, c.b, q, r);
        EXPECT_EQ(q.ToHexString(), c.q) << c.a.ToHexString() << " / " << c.b.ToHexString();
        EXPECT_EQ(r.ToHexString(), c.r) << c.a.ToHexString() << " % " << c.b.ToHexString();
    }
    EXPECT_EQ(BigInt::Mod(Hex("123456789abcdef0fedcba9876543210ffff"), Hex("fedcba987654321")).ToHexString(),
              "d540873ba711398");
}

TEST(BigInt, PowModTable) {
    struct Case {
        BigInt base, exponent, modulus;
        const char* expected;
    } cases[] = {
        {BigInt(4), BigInt(13), BigInt(497), "1bd"}, // 445
        {Hex("1234567890abcdef"), BigInt(65537), Hex("c2f1e7a5d3b9a8f60e4d2c1b"), "41b06e68d560dea3ecf526c"},
        {Hex("abcdef0123456789abcdef"), Hex("fedcba9876543210fedcba"), Hex("c2f1e7a5d3b9a8f60e4d2c1b"),
         "b511f9c17889439c425a3ef6"},
        {BigInt(9), BigInt(0), BigInt(7), "1"},
        {BigInt(9), BigInt(-3), BigInt(7), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BigInt::PowMod(c.base, c.exponent, c.modulus).ToHexString(), c.expected);
}

TEST(BigInt, FromMD5KeepsTheTop94BitsOfTheDigest) {
    struct Case {
        std::string message;
        const char* hex;
    } cases[] = {
        {"abc", "240054260f3493ec35a58fdf"},
        {"", "3507633663c02c813a600266"},
        {"The signature text", "22a203d80bc7cebc39280b5b"},
    };
    for (const Case& c : cases) {
        BigInt v = BigInt::FromMD5(c.message.data(), c.message.size());
        EXPECT_EQ(v.ToHexString(), c.hex) << c.message;
        EXPECT_EQ(v.GetBitLength(), 94);
    }
}

TEST(BigInt, OrAndSetLimb) {
    EXPECT_EQ(Hex("f0f0").Or(Hex("10f0f")).ToHexString(), "1ffff");
    BigInt v;
    v.SetLimb(2, 7);
    EXPECT_EQ(v.GetLength(), 3);
    EXPECT_EQ(v.ToHexString(), "700000000");
    EXPECT_EQ(v.GetLimb(10), 0);
}

} // namespace
} // namespace Sorvan
