#include "framework/core/MersenneTwister.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

uint32_t LE32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(s[at + b])) << (8 * b);
    return v;
}

// Reference outputs computed with an independent MT19937, top bit cleared.
TEST(MersenneTwister, MatchesTheReferenceGeneratorWithoutItsTopBit) {
    struct Case {
        uint32_t seed;
        int position; // 0-based output number
        uint32_t expected;
    } cases[] = {
        {5489, 0, 1351727964}, {5489, 1, 581869302},     {5489, 2, 1742863086}, {5489, 3, 1438850937},
        {5489, 4, 545404204},  {5489, 9999, 1976176347}, {1, 0, 1791095845},    {1, 623, 2006116153},
        {1, 624, 1104314680},  {1, 699, 366615029},      {4357, 0, 2146374468}, {4357, 2, 1213834231},
    };
    for (const Case& c : cases) {
        MersenneTwister mt;
        mt.Seed(c.seed);
        uint32_t v = 0;
        for (int i = 0; i <= c.position; ++i)
            v = mt.Next();
        EXPECT_EQ(v, c.expected) << "seed " << c.seed << " output " << c.position;
    }
}

TEST(MersenneTwister, SeedZeroAndTheDefaultGeneratorUse4357) {
    MersenneTwister fresh, zero, explicitSeed;
    zero.Seed(0);
    explicitSeed.Seed(4357);
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = fresh.Next();
        ASSERT_EQ(v, zero.Next());
        ASSERT_EQ(v, explicitSeed.Next());
        ASSERT_LE(v, 0x7FFFFFFFu);
    }
}

TEST(MersenneTwister, StateStringHoldsTheIndexFirstThenTheWords) {
    MersenneTwister mt;
    mt.Seed(5489);
    std::string s = mt.SaveState();
    ASSERT_EQ(s.size(), 2500u);
    EXPECT_EQ(LE32(s, 0), 624u);
    EXPECT_EQ(LE32(s, 4), 5489u);       // state[0] is the seed
    EXPECT_EQ(LE32(s, 8), 1301868182u); // 1812433253 * (5489 ^ (5489 >> 30)) + 1
    mt.Next();
    mt.Next();
    EXPECT_EQ(LE32(mt.SaveState(), 0), 2u);
}

TEST(MersenneTwister, StateRoundTripRepeatsTheSequenceAtEveryPoint) {
    for (int skip : {0, 1, 623, 624, 625, 1500}) {
        MersenneTwister a;
        a.Seed(20240611);
        for (int i = 0; i < skip; ++i)
            a.Next();
        MersenneTwister b;
        b.LoadState(a.SaveState());
        EXPECT_EQ(b.SaveState(), a.SaveState());
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(a.Next(), b.Next()) << "after " << skip << " draws, output " << i;
    }
}

TEST(MersenneTwister, DamagedStateFallsBackToTheDefaultSeed) {
    MersenneTwister donor;
    donor.Seed(99);
    std::string good = donor.SaveState();
    for (const std::string& bad : {good.substr(0, 2499), good + "x", std::string()}) {
        MersenneTwister mt;
        mt.Seed(12345);
        mt.LoadState(bad);
        MersenneTwister reference;
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(mt.Next(), reference.Next()) << "state length " << bad.size();
    }
    // An index beyond the words regenerates instead of reading past them.
    std::string wild = good;
    wild[0] = wild[1] = wild[2] = wild[3] = '\x7F';
    MersenneTwister mt;
    mt.LoadState(wild);
    MersenneTwister expected;
    expected.LoadState(good); // index 624 there: regenerates from the same words
    EXPECT_EQ(mt.Next(), expected.Next());
}

TEST(MersenneTwister, NextBelowIsTheOutputModuloN) {
    MersenneTwister a, b;
    for (uint32_t n : {1u, 2u, 7u, 100u, 0x7FFFFFFFu}) {
        for (int i = 0; i < 50; ++i) {
            uint32_t v = a.NextBelow(n);
            ASSERT_EQ(v, b.Next() % n);
            ASSERT_LT(v, n);
        }
    }
}

TEST(Rand, FollowsTheProcessWideGenerator) {
    SeedRand(5489);
    EXPECT_EQ(Rand(), 1351727964);
    EXPECT_EQ(Rand(), 581869302);
    SeedRand(5489);
    EXPECT_EQ(RandBelow(1000), 1351727964u % 1000);
    SeedRand(0);
    MersenneTwister reference;
    EXPECT_EQ(static_cast<uint32_t>(Rand()), reference.Next());
}

} // namespace
} // namespace Sorvan
