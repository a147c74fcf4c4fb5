#pragma once
// Pixel arithmetic written once for one pixel (uint32_t) and for four pixels at a time (U32x4, which the
// compiler turns into SSE2 on x86-64 and into the vector unit or plain code elsewhere). A per-pixel
// operation is a functor whose call operator is a template on the lane type; the row runners below apply
// it to whole rows, four pixels at a time and one at a time for the tail. Both forms compute the same
// bits: every helper here is defined lane by lane.
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Sorvan::PixelLanes {

typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x4 __attribute__((vector_size(4)));
typedef float F32x4 __attribute__((vector_size(16)));

template <class V> constexpr int kLanes = sizeof(V) / sizeof(uint32_t);

// All ones where the condition holds. A comparison gives a bool for one pixel and a mask for four.
inline uint32_t Mask(bool condition) {
    return 0u - static_cast<uint32_t>(condition);
}
inline U32x4 Mask(I32x4 condition) {
    return reinterpret_cast<U32x4>(condition);
}

template <class V> inline V Splat(uint32_t value) {
    return V{} + value;
}

template <class V, class M> inline V Select(M mask, V whenSet, V otherwise) {
    return (whenSet & mask) | (otherwise & ~mask);
}

// Whether every bit of a mask is set.
inline bool AllSet(uint32_t mask) {
    return mask == ~0u;
}
inline bool AllSet(U32x4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) == 0xFFFF;
#else
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] & halves[1]) == ~0ull;
#endif
}

// Whether no bit of a mask is set.
inline bool NoneSet(uint32_t mask) {
    return mask == 0;
}
inline bool NoneSet(U32x4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) == 0;
#else
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) == 0;
#endif
}

template <class V> inline V Min(V a, V b) {
    return Select(Mask(a < b), a, b);
}

// Multiplies the two 16-bit halves of each 32-bit lane by the halves of `factors`, each product kept in
// 16 bits. With 8-bit channels spread as 0x00RR00BB one multiplication weighs two channels.
inline uint32_t MulHalves(uint32_t x, uint32_t factors) {
    uint32_t high = ((x >> 16) * (factors >> 16)) & 0xFFFF,
             low = ((x & 0xFFFF) * (factors & 0xFFFF)) & 0xFFFF;
    return high << 16 | low;
}
inline U32x4 MulHalves(U32x4 x, U32x4 factors) {
    return reinterpret_cast<U32x4>(reinterpret_cast<U16x8>(x) * reinterpret_cast<U16x8>(factors));
}

// The high 16 bits of the products of the 16-bit halves: (x's half * factors' half) >> 16 for each half.
// With a factor of f << 8 it gives (half * f) >> 8 of a half as wide as 16 bits.
inline uint32_t MulHighHalves(uint32_t x, uint32_t factors) {
    uint32_t high = ((x >> 16) * (factors >> 16)) >> 16, low = ((x & 0xFFFF) * (factors & 0xFFFF)) >> 16;
    return high << 16 | low;
}
inline U32x4 MulHighHalves(U32x4 x, U32x4 factors) {
#if defined(__SSE2__)
    return reinterpret_cast<U32x4>(
        _mm_mulhi_epu16(reinterpret_cast<__m128i>(x), reinterpret_cast<__m128i>(factors)));
#else
    U32x4 high = ((x >> 16) * (factors >> 16)) >> 16, low = ((x & 0xFFFF) * (factors & 0xFFFF)) >> 16;
    return high << 16 | low;
#endif
}

// Each byte of a + b, saturated at 255.
inline uint32_t AddBytesSaturated(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        out |= (sum < 255 ? sum : 255) << shift;
    }
    return out;
}
inline U32x4 AddBytesSaturated(U32x4 a, U32x4 b) {
#if defined(__SSE2__)
    return reinterpret_cast<U32x4>(_mm_adds_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    U8x16 x = reinterpret_cast<U8x16>(a), sum = x + reinterpret_cast<U8x16>(b);
    return reinterpret_cast<U32x4>(sum | reinterpret_cast<U8x16>(sum < x));
#endif
}

// Sixteen lanes of values 0-255 as sixteen bytes, in order.
inline U8x16 NarrowToBytes(U32x4 a, U32x4 b, U32x4 c, U32x4 d) {
#if defined(__SSE2__)
    __m128i low = _mm_packs_epi32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b));
    __m128i high = _mm_packs_epi32(reinterpret_cast<__m128i>(c), reinterpret_cast<__m128i>(d));
    return reinterpret_cast<U8x16>(_mm_packus_epi16(low, high));
#else
    U8x16 out;
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(a[i]);
        out[4 + i] = static_cast<uint8_t>(b[i]);
        out[8 + i] = static_cast<uint8_t>(c[i]);
        out[12 + i] = static_cast<uint8_t>(d[i]);
    }
    return out;
#endif
}

// Sixteen 16-bit lanes (eight of a, then eight of b) as bytes, each saturated at 255.
inline U8x16 NarrowHalvesToBytes(U16x8 a, U16x8 b) {
#if defined(__SSE2__)
    return reinterpret_cast<U8x16>(
        _mm_packus_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    U8x16 out;
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(a[i] < 255 ? a[i] : 255);
        out[8 + i] = static_cast<uint8_t>(b[i] < 255 ? b[i] : 255);
    }
    return out;
#endif
}

// The low 16 bits of each lane of a and then of b, in order: eight 16-bit values.
inline U16x8 NarrowToHalves(U32x4 a, U32x4 b) {
#if defined(__SSE2__)
    // Sign-extended from bit 15, each lane packs without saturating.
    __m128i low = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(a), 16), 16);
    __m128i high = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(b), 16), 16);
    return reinterpret_cast<U16x8>(_mm_packs_epi32(low, high));
#else
    U16x8 out;
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint16_t>(a[i]);
        out[4 + i] = static_cast<uint16_t>(b[i]);
    }
    return out;
#endif
}

// x / 255 truncated for 0 <= x <= 65534, without a multiplication.
template <class V> inline V Div255Small(V x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// Rows of surface pixels (uint16_t or uint32_t) reached through byte pointers: a surface row promises
// no alignment, and memcpy keeps every access well defined.
template <class Pixel> inline uint32_t LoadPixel(const uint8_t* row, int x) {
    Pixel value;
    std::memcpy(&value, row + static_cast<ptrdiff_t>(x) * sizeof(Pixel), sizeof value);
    return value;
}
template <class Pixel> inline void StorePixel(uint8_t* row, int x, uint32_t value) {
    Pixel narrowed = static_cast<Pixel>(value);
    std::memcpy(row + static_cast<ptrdiff_t>(x) * sizeof(Pixel), &narrowed, sizeof narrowed);
}

// Four pixels from x on, widened to 32-bit lanes.
template <class Pixel> inline U32x4 LoadLanes(const uint8_t* row, int x) {
    if constexpr (sizeof(Pixel) == 4) {
        U32x4 value;
        std::memcpy(&value, row + static_cast<ptrdiff_t>(x) * 4, sizeof value);
        return value;
    } else {
        U16x4 value;
        std::memcpy(&value, row + static_cast<ptrdiff_t>(x) * 2, sizeof value);
        return __builtin_convertvector(value, U32x4);
    }
}
template <class Pixel> inline void StoreLanes(uint8_t* row, int x, U32x4 value) {
    if constexpr (sizeof(Pixel) == 4) {
        std::memcpy(row + static_cast<ptrdiff_t>(x) * 4, &value, sizeof value);
    } else {
        U16x4 narrowed = __builtin_convertvector(value, U16x4);
        std::memcpy(row + static_cast<ptrdiff_t>(x) * 2, &narrowed, sizeof narrowed);
    }
}

// destination[i] = operation(destination[i], source[i]) for `count` pixels, V lanes at a time. The last
// lane group ends at the last pixel and may overlap the one before it: it is worked out from the pixels as
// they were, so the overlapped ones get the same values twice. Rows shorter than a lane group go one pixel
// at a time.
template <class V, class Pixel, class Operation>
inline void BlendRow(uint8_t* destination, const uint32_t* source, int count, const Operation& operation) {
    constexpr int lanes = kLanes<V>;
    if constexpr (lanes > 1) {
        if (count >= lanes) {
            const uint8_t* sourceBytes = reinterpret_cast<const uint8_t*>(source);
            const int last = count - lanes;
            V lastGroup =
                operation(LoadLanes<Pixel>(destination, last), LoadLanes<uint32_t>(sourceBytes, last));
            for (int i = 0; i < last; i += lanes)
                StoreLanes<Pixel>(
                    destination, i,
                    operation(LoadLanes<Pixel>(destination, i), LoadLanes<uint32_t>(sourceBytes, i)));
            StoreLanes<Pixel>(destination, last, lastGroup);
            return;
        }
    }
    for (int i = 0; i < count; ++i)
        StorePixel<Pixel>(destination, i, operation(LoadPixel<Pixel>(destination, i), source[i]));
}

// destination[i] = operation(destination[i]) for `count` pixels, V lanes at a time, as BlendRow.
template <class V, class Pixel, class Operation>
inline void TransformRow(uint8_t* destination, int count, const Operation& operation) {
    constexpr int lanes = kLanes<V>;
    if constexpr (lanes > 1) {
        if (count >= lanes) {
            const int last = count - lanes;
            V lastGroup = operation(LoadLanes<Pixel>(destination, last));
            for (int i = 0; i < last; i += lanes)
                StoreLanes<Pixel>(destination, i, operation(LoadLanes<Pixel>(destination, i)));
            StoreLanes<Pixel>(destination, last, lastGroup);
            return;
        }
    }
    for (int i = 0; i < count; ++i)
        StorePixel<Pixel>(destination, i, operation(LoadPixel<Pixel>(destination, i)));
}

// out[i] = operation(in[i]) over plain arrays of 32-bit values, V lanes at a time.
template <class V, class Operation>
inline void MapValues(uint32_t* out, const uint32_t* in, size_t count, const Operation& operation) {
    size_t i = 0;
    if constexpr (kLanes < V >> 1) {
        for (; i + kLanes<V> <= count; i += kLanes<V>) {
            V value;
            std::memcpy(&value, in + i, sizeof value);
            value = operation(value);
            std::memcpy(out + i, &value, sizeof value);
        }
    }
    for (; i < count; ++i)
        out[i] = operation(in[i]);
}

// `count` pixels set to `value`.
template <class Pixel> inline void FillRow(uint8_t* destination, int count, uint32_t value) {
    TransformRow<U32x4, Pixel>(destination, count,
                               [value](auto pixels) { return Splat<decltype(pixels)>(value); });
}

// `count` source values copied, narrowed to the pixel size. Runs of sprites are a few hundred bytes, where
// a string move spends most of its time starting up; long rows go to memcpy.
template <class Pixel> inline void CopyRow(uint8_t* destination, const uint32_t* source, int count) {
    if (sizeof(Pixel) == 4 && count >= 256)
        std::memcpy(destination, source, static_cast<size_t>(count) * 4);
    else
        BlendRow<U32x4, Pixel>(destination, source, count, [](auto, auto value) { return value; });
}

} // namespace Sorvan::PixelLanes
