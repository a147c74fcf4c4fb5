#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace SorvanCommon {

struct Sha256Context {
    uint32_t countLow = 0;  // byte count, low half
    uint32_t countHigh = 0; // byte count, high half
    uint32_t state[8] = {};
    uint8_t block[64] = {};
};

void Sha256Init(Sha256Context& context);
void Sha256Update(Sha256Context& context, const void* bytes, size_t length);
void Sha256Final(Sha256Context& context, uint8_t digest[32]);
void Sha256Transform(uint32_t state[8], const uint8_t block[64]);
// The compression of `count` consecutive blocks: with the processor's SHA instructions where it has them,
// else as Sha256TransformPortable, which gives the same state.
void Sha256TransformBlocks(uint32_t state[8], const uint8_t* blocks, size_t count);
void Sha256TransformPortable(uint32_t state[8], const uint8_t block[64]);
bool Sha256UsesCpuInstructions();

// The 32 digest bytes as 64 upper-case hexadecimal digits.
std::u16string DigestText(const uint8_t digest[32]);

} // namespace SorvanCommon
