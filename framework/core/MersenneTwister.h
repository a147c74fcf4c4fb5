#pragma once

#include <cstdint>
#include <string>

namespace Sorvan {

// MT19937. Outputs are the low 31 bits of the reference generator's outputs.
// The state string is 2500 bytes: the index, then the 624 words, each 32-bit
// little-endian; it travels inside saved games and replays.
class MersenneTwister {
public:
    static constexpr int kStateWords = 624;
    static constexpr size_t kStateStringSize = 4 + 4 * kStateWords;
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() { Seed(kDefaultSeed); }

    void Seed(uint32_t seed); // 0 counts as 4357
    uint32_t Next();
    uint32_t NextBelow(uint32_t n) { return Next() % n; } // n must not be 0

    std::string SaveState() const;
    // A string of any length other than 2500 bytes seeds with 4357.
    void LoadState(const std::string& state);

private:
    void Regenerate();

    uint32_t mState[kStateWords];
    int mIndex;
};

// The process-wide generator (seeded 4357 before start-up).
int Rand();
uint32_t RandBelow(uint32_t n);
void SeedRand(uint32_t seed);

} // namespace Sorvan
