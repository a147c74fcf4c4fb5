#include "framework/core/MersenneTwister.h"

#include <mutex>

namespace Sorvan {

void MersenneTwister::Seed(uint32_t seed) {
    if (seed == 0) seed = kDefaultSeed;
    mState[0] = seed;
    for (int i = 1; i < kStateWords; ++i)
        mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    mIndex = kStateWords;
}

void MersenneTwister::Regenerate() {
    constexpr uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;
    constexpr int kMid = 397;
    int i = 0;
    for (; i < kStateWords - kMid; ++i) {
        uint32_t y = (mState[i] & kUpper) | (mState[i + 1] & kLower);
        mState[i] = mState[i + kMid] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    for (; i < kStateWords - 1; ++i) {
        uint32_t y = (mState[i] & kUpper) | (mState[i + 1] & kLower);
        mState[i] = mState[i + kMid - kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    uint32_t y = (mState[kStateWords - 1] & kUpper) | (mState[0] & kLower);
    mState[kStateWords - 1] = mState[kMid - 1] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    mIndex = 0;
}

uint32_t MersenneTwister::Next() {
    // A loaded state may carry any index; anything outside 0..623 regenerates.
    if (mIndex < 0 || mIndex >= kStateWords) Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & 0x7FFFFFFFu;
}

std::string MersenneTwister::SaveState() const {
    std::string out(kStateStringSize, '\0');
    auto put = [&out](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out[at + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    put(0, static_cast<uint32_t>(mIndex));
    for (int i = 0; i < kStateWords; ++i)
        put(4 + 4 * static_cast<size_t>(i), mState[i]);
    return out;
}

void MersenneTwister::LoadState(const std::string& state) {
    if (state.size() != kStateStringSize) {
        Seed(kDefaultSeed);
        return;
    }
    auto get = [&state](size_t at) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= static_cast<uint32_t>(static_cast<unsigned char>(state[at + b])) << (8 * b);
        return v;
    };
    mIndex = static_cast<int>(get(0));
    for (int i = 0; i < kStateWords; ++i)
        mState[i] = get(4 + 4 * static_cast<size_t>(i));
}

namespace {

// The loading thread draws from the process-wide generator too (particle
// effects take their seeds from it), so every use is serialised.
std::mutex& GlobalRandLock() {
    static std::mutex m;
    return m;
}

MersenneTwister& GlobalRand() {
    static MersenneTwister generator;
    return generator;
}

} // namespace

int Rand() {
    std::lock_guard<std::mutex> lock(GlobalRandLock());
    return static_cast<int>(GlobalRand().Next());
}

uint32_t RandBelow(uint32_t n) {
    std::lock_guard<std::mutex> lock(GlobalRandLock());
    return GlobalRand().NextBelow(n);
}

void SeedRand(uint32_t seed) {
    std::lock_guard<std::mutex> lock(GlobalRandLock());
    GlobalRand().Seed(seed);
}

} // namespace Sorvan
