#include "framework/display/TextureConvert.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelLanes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Sorvan {

namespace {

constexpr uint32_t kR5G6B5Format = 23;
constexpr uint32_t kR5G6B5Representable = 0xFFF8FCF8;
constexpr int kStackErrorEntries = 8192;

const std::array<uint8_t, 264>& ClampTable() {
    static const std::array<uint8_t, 264> table = [] {
        std::array<uint8_t, 264> t{};
        for (int i = 0; i < 264; ++i)
            t[i] = static_cast<uint8_t>(i < 255 ? i : 255);
        return t;
    }();
    return table;
}

// Reads the image's pixels as ARGB, through the palette when the image is palettised.
class PixelSource {
public:
    explicit PixelSource(MemoryImage* image) : mWidth(image->mWidth) {
        if (image->mColorIndices && image->mColorTable) {
            mIndices = image->mColorIndices;
            mPalette = image->mColorTable;
        } else {
            mBits = image->mBits ? image->mBits : image->GetBits();
        }
    }
    uint32_t At(int x, int y) const {
        size_t i = static_cast<size_t>(y) * mWidth + x;
        return mBits ? mBits[i] : mPalette[mIndices[i]];
    }
    // A row of 32-bit pixels that can be copied as it stands, or null when palettised.
    const uint32_t* Row(int x, int y) const {
        return mBits ? mBits + static_cast<size_t>(y) * mWidth + x : nullptr;
    }

private:
    int mWidth;
    const uint32_t* mBits = nullptr;
    const uint8_t* mIndices = nullptr;
    const uint32_t* mPalette = nullptr;
};

// Error diffusion to 16-bit precision (weights 7, 3, 5, 1 of 16) over a ring of width + 1 entries, each
// holding the blue, green and red errors in its low three bytes; the entry (p + width) mod N lies below p.
class Ditherer {
public:
    explicit Ditherer(int imageWidth) : mWidth(imageWidth), mCount(imageWidth + 1), mClamp(ClampTable()) {
        if (mCount > kStackErrorEntries) {
            mHeap.assign(static_cast<size_t>(mCount), 0);
            mErrors = mHeap.data();
        } else {
            std::memset(mStack, 0, sizeof(uint32_t) * static_cast<size_t>(mCount));
            mErrors = mStack;
        }
    }
    uint32_t Next(uint32_t argb) {
        uint32_t e = mErrors[mPos];
        uint32_t b = mClamp[(argb & 0xFF) + (e & 0xFF) / 16];
        uint32_t g = mClamp[((argb >> 8) & 0xFF) + ((e >> 8) & 0xFF) / 16];
        uint32_t r = mClamp[((argb >> 16) & 0xFF) + ((e >> 16) & 0xFF) / 16];
        uint32_t v = (argb & 0xFF000000) | (r << 16) | (g << 8) | b;
        uint32_t q = v & kR5G6B5Representable;
        uint32_t error = v - q;
        mErrors[(mPos + 1) % mCount] += 7 * error;
        mErrors[(mPos + mWidth - 1) % mCount] += 3 * error;
        mErrors[(mPos + mWidth) % mCount] += 5 * error;
        mErrors[(mPos + mWidth + 1) % mCount] += error;
        mErrors[mPos] = 0;
        mPos = (mPos + 1) % mCount;
        return q;
    }

private:
    int mWidth, mCount;
    int mPos = 0;
    const std::array<uint8_t, 264>& mClamp;
    uint32_t mStack[kStackErrorEntries];
    std::vector<uint32_t> mHeap;
    uint32_t* mErrors;
};

uint8_t* RowAt(void* memory, int pitch, int row) {
    return static_cast<uint8_t*>(memory) + static_cast<ptrdiff_t>(pitch) * row;
}

uint16_t Pack4444(uint32_t c) {
    return static_cast<uint16_t>(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) |
                                 ((c >> 4) & 0x000F));
}

template <class V> V Pack565(V c) {
    return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
}

#if defined(__SSE2__)
// Four pixels to 5-6-5 in the low half of each lane: one multiply-add moves the masked red and blue together
// (blue x 4, red x 2^13), green is masked in beside them, and a shift pair takes bits 5..20 sign-extended,
// so that a saturating pack of two such registers keeps them exact.
inline __m128i Pack565x4(__m128i c) {
    const __m128i rb = _mm_and_si128(c, _mm_set1_epi32(0x00F800F8));
    const __m128i t = _mm_or_si128(_mm_madd_epi16(rb, _mm_set1_epi32(0x20000004)),
                                   _mm_and_si128(c, _mm_set1_epi32(0x0000FC00)));
    return _mm_srai_epi32(_mm_slli_epi32(t, 11), 16);
}
inline __m128i Pack565x8(__m128i a, __m128i b) {
    return _mm_packs_epi32(Pack565x4(a), Pack565x4(b));
}
#endif

// A row of 32-bit pixels packed to 5-6-5, sixteen or eight at a time.
void PackRow565(uint16_t* out, const uint32_t* in, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i* from = reinterpret_cast<const __m128i*>(in + i);
        const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
        const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Pack565x8(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), Pack565x8(c, d));
    }
    if (i + 8 <= n) {
        const __m128i* from = reinterpret_cast<const __m128i*>(in + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Pack565x8(_mm_loadu_si128(from), _mm_loadu_si128(from + 1)));
        i += 8;
    }
#else
    using PixelLanes::U32x4;
    for (; i + 8 <= n; i += 8) {
        U32x4 a, b;
        std::memcpy(&a, in + i, sizeof a);
        std::memcpy(&b, in + i + 4, sizeof b);
        PixelLanes::U16x8 packed = PixelLanes::NarrowToHalves(Pack565(a), Pack565(b));
        std::memcpy(out + i, &packed, sizeof packed);
    }
#endif
    for (; i < n; ++i)
        out[i] = static_cast<uint16_t>(Pack565(in[i]));
}

template <class Pixel, class Convert>
void ConvertRows(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m, bool extendRight,
                 Convert convert) {
    PixelSource source(image);
    for (int j = 0; j < m; ++j) {
        Pixel* out = reinterpret_cast<Pixel*>(RowAt(memory, pitch, j));
        if (const uint32_t* row = source.Row(x, y + j))
            for (int i = 0; i < n; ++i)
                out[i] = convert(row[i]);
        else
            for (int i = 0; i < n; ++i)
                out[i] = convert(source.At(x + i, y + j));
        if (extendRight) out[n] = out[n - 1];
    }
}

} // namespace

int TextureFormatBytesPerPixel(int format) {
    switch (format) {
    case TEXFMT_P8:
        return 1;
    case TEXFMT_A4R4G4B4:
    case TEXFMT_R5G6B5:
        return 2;
    default:
        return 4;
    }
}

void ConvertRectTo8888(MemoryImage* image, int x, int y, uint32_t displayFormat, void* memory, int pitch,
                       int n, int m, bool extendRight) {
    PixelSource source(image);
    for (int j = 0; j < m; ++j) {
        uint32_t* out = reinterpret_cast<uint32_t*>(RowAt(memory, pitch, j));
        if (const uint32_t* row = source.Row(x, y + j))
            std::memcpy(out, row, sizeof(uint32_t) * static_cast<size_t>(n));
        else
            for (int i = 0; i < n; ++i)
                out[i] = source.At(x + i, y + j);
    }
    if (image->mDither16 && displayFormat == kR5G6B5Format) {
        Ditherer ditherer(image->mWidth);
        for (int j = 0; j < m; ++j) {
            uint32_t* out = reinterpret_cast<uint32_t*>(RowAt(memory, pitch, j));
            for (int i = 0; i < n; ++i)
                out[i] = ditherer.Next(out[i]);
        }
    }
    if (extendRight)
        for (int j = 0; j < m; ++j) {
            uint32_t* out = reinterpret_cast<uint32_t*>(RowAt(memory, pitch, j));
            out[n] = out[n - 1];
        }
}

void ConvertRectTo4444(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                       bool extendRight) {
    ConvertRows<uint16_t>(image, x, y, memory, pitch, n, m, extendRight, Pack4444);
}

void ConvertRectTo565(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                      bool extendRight) {
    if (!image->mDither16) {
        PixelSource source(image);
        if (source.Row(x, y)) {
            for (int j = 0; j < m; ++j) {
                uint16_t* out = reinterpret_cast<uint16_t*>(RowAt(memory, pitch, j));
                PackRow565(out, source.Row(x, y + j), n);
                if (extendRight) out[n] = out[n - 1];
            }
            return;
        }
        ConvertRows<uint16_t>(image, x, y, memory, pitch, n, m, extendRight,
                              [](uint32_t c) { return static_cast<uint16_t>(Pack565(c)); });
        return;
    }
    Ditherer ditherer(image->mWidth);
    ConvertRows<uint16_t>(image, x, y, memory, pitch, n, m, extendRight,
                          [&](uint32_t c) { return static_cast<uint16_t>(Pack565(ditherer.Next(c))); });
}

void ConvertRectToIndex8(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                         bool extendRight) {
    if (!image->mColorIndices) return;
    for (int j = 0; j < m; ++j) {
        uint8_t* out = RowAt(memory, pitch, j);
        std::memcpy(out, image->mColorIndices + static_cast<size_t>(y + j) * image->mWidth + x,
                    static_cast<size_t>(n));
        if (extendRight) out[n] = out[n - 1];
    }
}

void ConvertRect(MemoryImage* image, int x, int y, uint32_t displayFormat, void* memory, int pitch,
                 int tileWidth, int tileHeight, int format) {
    int n = std::min(tileWidth, image->mWidth - x);
    int m = std::min(tileHeight, image->mHeight - y);
    if (n <= 0 || m <= 0) return;
    bool extendRight = n < tileWidth;
    switch (format) {
    case TEXFMT_A8R8G8B8:
    case TEXFMT_X8R8G8B8:
        ConvertRectTo8888(image, x, y, displayFormat, memory, pitch, n, m, extendRight);
        break;
    case TEXFMT_A4R4G4B4:
        ConvertRectTo4444(image, x, y, memory, pitch, n, m, extendRight);
        break;
    case TEXFMT_R5G6B5:
        ConvertRectTo565(image, x, y, memory, pitch, n, m, extendRight);
        break;
    case TEXFMT_P8:
        ConvertRectToIndex8(image, x, y, memory, pitch, n, m, extendRight);
        break;
    default:
        return;
    }
    if (m < tileHeight) {
        size_t rowBytes = static_cast<size_t>(n + (extendRight ? 1 : 0)) * TextureFormatBytesPerPixel(format);
        std::memcpy(RowAt(memory, pitch, m), RowAt(memory, pitch, m - 1), rowBytes);
    }
}

namespace {

template <class Pixel, class Expand>
void ReadBackRows(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height,
                  Expand expand) {
    if (!image->mBits) return;
    for (int j = 0; j < height; ++j) {
        const Pixel* in = reinterpret_cast<const Pixel*>(static_cast<const uint8_t*>(memory) +
                                                         static_cast<ptrdiff_t>(pitch) * j);
        uint32_t* out = image->mBits + static_cast<size_t>(y + j) * image->mWidth + x;
        for (int i = 0; i < width; ++i)
            out[i] = expand(in[i]);
    }
}

} // namespace

void ReadBack8888(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height) {
    if (!image->mBits) return;
    for (int j = 0; j < height; ++j)
        std::memcpy(image->mBits + static_cast<size_t>(y + j) * image->mWidth + x,
                    static_cast<const uint8_t*>(memory) + static_cast<ptrdiff_t>(pitch) * j,
                    sizeof(uint32_t) * static_cast<size_t>(width));
}

void ReadBack4444(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height) {
    ReadBackRows<uint16_t>(memory, pitch, image, x, y, width, height, [](uint16_t p) {
        return 0xFF000000u | ((p & 0x0F00u) << 12) | ((p & 0x00F0u) << 8) | ((p & 0x000Fu) << 4);
    });
}

void ReadBack565(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height) {
    ReadBackRows<uint16_t>(memory, pitch, image, x, y, width, height, [](uint16_t p) {
        return 0xFF000000u | ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
    });
}

void ReadBackIndex8(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height,
                    const uint32_t* paletteEntries) {
    ReadBackRows<uint8_t>(memory, pitch, image, x, y, width, height, [&](uint8_t index) {
        uint32_t e = paletteEntries[index]; // bytes red, green, blue, flags in memory order
        return (e & 0xFF00FF00u) | ((e & 0xFFu) << 16) | ((e >> 16) & 0xFFu);
    });
}

} // namespace Sorvan
