#include "novaloft/common/Sha256.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SORVAN_SHA256_CPU 1
#endif

namespace SorvanCommon {

namespace {

const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

} // namespace

void Sha256TransformPortable(uint32_t state[8], const uint8_t block[64]) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
               uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#if SORVAN_SHA256_CPU

namespace {

// The compression of `count` blocks with the processor's SHA instructions: the state kept as ABEF and CDGH,
// four rounds at a time, the message schedule advanced four words at a time.
__attribute__((target("sha,sse4.1"))) void TransformWithShaInstructions(uint32_t state[8],
                                                                        const uint8_t* blocks, size_t count) {
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1), efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8), cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i message[4];
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            __m128i& words = message[group % 4];
            if (group < 4)
                words = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byteOrder);
            __m128i sum =
                _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
            if (group >= 3 && group <= 14) {
                __m128i& next = message[(group + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(words, message[(group + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, words);
            }
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
            if (group >= 1 && group <= 12) {
                __m128i& previous = message[(group + 3) % 4];
                previous = _mm_sha256msg1_epu32(previous, words);
            }
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B), dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Asked of the processor itself: not every compiler's feature builtin knows "sha".
bool HasShaInstructions() {
    static const bool has = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false; // SSE4.1
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
        return (b & (1u << 29)) != 0; // SHA
    }();
    return has;
}

} // namespace

#endif

bool Sha256UsesCpuInstructions() {
#if SORVAN_SHA256_CPU
    return HasShaInstructions();
#else
    return false;
#endif
}

void Sha256TransformBlocks(uint32_t state[8], const uint8_t* blocks, size_t count) {
#if SORVAN_SHA256_CPU
    if (HasShaInstructions()) {
        TransformWithShaInstructions(state, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += 64)
        Sha256TransformPortable(state, blocks);
}

void Sha256Transform(uint32_t state[8], const uint8_t block[64]) {
    Sha256TransformBlocks(state, block, 1);
}

void Sha256Init(Sha256Context& context) {
    static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    context.countLow = context.countHigh = 0;
    std::memcpy(context.state, kInitial, sizeof kInitial);
    std::memset(context.block, 0, sizeof context.block);
}

void Sha256Update(Sha256Context& context, const void* bytes, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    auto count = [&context](size_t n) {
        uint32_t before = context.countLow;
        context.countLow += uint32_t(n);
        context.countHigh += uint32_t(uint64_t(n) >> 32) + (context.countLow < before ? 1 : 0);
    };
    while (length > 0) {
        size_t used = context.countLow & 63;
        if (used == 0 && length >= 64) {
            // Whole blocks are compressed where they lie.
            size_t whole = length & ~size_t{63};
            Sha256TransformBlocks(context.state, p, whole / 64);
            count(whole);
            p += whole;
            length -= whole;
            continue;
        }
        size_t take = 64 - used;
        if (take > length) take = length;
        std::memcpy(context.block + used, p, take);
        count(take);
        p += take;
        length -= take;
        if (((used + take) & 63) == 0) Sha256Transform(context.state, context.block);
    }
}

void Sha256Final(Sha256Context& context, uint8_t digest[32]) {
    uint64_t bits = ((uint64_t(context.countHigh) << 32) | context.countLow) * 8;
    static const uint8_t kPad[64] = {0x80};
    size_t used = context.countLow & 63;
    size_t padding = used < 56 ? 56 - used : 120 - used;
    Sha256Update(context, kPad, padding);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (56 - 8 * i));
    Sha256Update(context, length, 8);
    for (int i = 0; i < 8; ++i) {
        digest[i * 4] = uint8_t(context.state[i] >> 24);
        digest[i * 4 + 1] = uint8_t(context.state[i] >> 16);
        digest[i * 4 + 2] = uint8_t(context.state[i] >> 8);
        digest[i * 4 + 3] = uint8_t(context.state[i]);
    }
}

std::u16string DigestText(const uint8_t digest[32]) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (int i = 0; i < 32; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

} // namespace SorvanCommon
