#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <emmintrin.h>
#include <png.h>
#include <zlib.h>

#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {
namespace ImageLib {

namespace {

void ReadFromPak(png_structp png, png_bytep data, png_size_t length) {
    auto* handle = static_cast<PakFileHandle*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF || PakFRead(data, 1, int(length), handle) != length) png_error(png, "Read Error");
}

// libpng's errors long-jump back into this frame, so it holds only trivially
// destructible locals; the image is a plain pointer freed by hand.
Image* DecodePNG(PakFileHandle* handle) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    Image* volatile image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete image;
        return nullptr;
    }
    png_set_read_fn(png, handle, ReadFromPak);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || int64_t(width) * int64_t(height) > kMaxImagePixels)
        png_error(png, "Too Large");

    // Everything becomes 8-bit B, G, R, A; 16-bit channels are cut to 8 bits
    // and interlaced files are read pass by pass into the same rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "Unexpected Row Size");

    image = new Image;
    // Every row is written unless the file is interlaced.
    if (!image->Create(int(width), int(height), passes > 1)) png_error(png, "Too Large");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(image->mBits + size_t(y) * width), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// --- Straight decoding of the common kind of file ---
//
// Nearly every picture the program loads is an 8-bit RGBA file without interlacing, and libpng spends
// most of its time on such a file undoing the row filters a byte at a time. Such a file, when it is in
// order throughout, is decoded here instead: its rows inflated one at a time, unfiltered four bytes (one
// pixel) at a time and turned to B, G, R, A, which is what libpng's transforms make of it. Any other
// file, and any file with something out of the ordinary (a chunk beyond the header, the significant
// bits, the data and the end; a check value that does not match; data that ends early or runs on), is
// read by libpng from the start, whose answer then stands: both ways give the same pixels.

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// libpng's own limits on a side, unless the program sets others (it does not).
constexpr uint32_t kMaxSide = 1000000;

// The stream's check value (Adler-32) over more bytes, 16 at a time: the plain sum of the bytes and the
// sum of the running sums, which over a block of 16 is 16 times the sum before it plus the bytes weighted
// 16 down to 1. Sums run in 64 bits and are reduced once a block of at most 5552 bytes.
uint32_t Adler32(uint32_t adler, const uint8_t* p, size_t n) {
    constexpr uint32_t kBase = 65521;
    uint64_t a = adler & 0xFFFF, b = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsHigh = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (n >= 16) {
        const size_t block = std::min<size_t>(n, 5552) & ~size_t(15);
        n -= block;
        __m128i sum = zero, sumsBefore = zero, weighted = zero;
        for (size_t k = 0; k < block; k += 16, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            sumsBefore = _mm_add_epi64(sumsBefore, sum);
            sum = _mm_add_epi64(sum, _mm_sad_epu8(x, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weightsHigh));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weightsLow));
        }
        alignas(16) uint64_t s[2], before[2];
        alignas(16) uint32_t w[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(s), sum);
        _mm_store_si128(reinterpret_cast<__m128i*>(before), sumsBefore);
        _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
        b += block * a + 16 * (before[0] + before[1]) + w[0] + w[1] + w[2] + w[3];
        a += s[0] + s[1];
        a %= kBase;
        b %= kBase;
    }
    for (; n > 0; --n) {
        a += *p++;
        b += a;
    }
    return uint32_t(b % kBase) << 16 | uint32_t(a % kBase);
}

// The inflated rows of one image, a filter byte before each row's pixels, from the image's data chunks:
// a zlib stream, whose two-byte header the caller has checked, inflated raw, with its check value
// worked out here as the rows come.
class RowStream {
public:
    RowStream(const std::vector<const uint8_t*>& parts, const std::vector<uint32_t>& sizes)
        : mParts(parts), mSizes(sizes) {}
    ~RowStream() {
        if (mStarted) inflateEnd(&mZ);
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    bool Start() {
        mStarted = inflateInit2(&mZ, -15) == Z_OK;
        mZ.next_in = const_cast<Bytef*>(mParts[0] + 2);
        mZ.avail_in = mSizes[0] - 2;
        mNext = 1;
        return mStarted;
    }
    // Fills `out` whole; false when the data ends first or is damaged.
    bool Read(uint8_t* out, size_t size) {
        mZ.next_out = out;
        mZ.avail_out = static_cast<uInt>(size);
        while (mZ.avail_out > 0) {
            if (mEnded || !Feed()) return false;
            const int result = inflate(&mZ, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                mEnded = true;
            else if (result != Z_OK)
                return false;
        }
        mAdler = Adler32(mAdler, out, size);
        return true;
    }
    // True when the data ended with the last row, its check value right, and nothing follows it.
    bool EndsHere() {
        if (!mEnded) {
            uint8_t spare;
            mZ.next_out = &spare;
            mZ.avail_out = 1;
            while (!mEnded) {
                if (!Feed()) return false;
                const int result = inflate(&mZ, Z_NO_FLUSH);
                // Not a byte more: only the deflate data's end may remain.
                if ((result != Z_OK && result != Z_STREAM_END) || mZ.avail_out == 0) return false;
                mEnded = result == Z_STREAM_END;
            }
        }
        uint32_t check = 0;
        for (int k = 0; k < 4; ++k) {
            if (!Feed()) return false;
            check = check << 8 | *mZ.next_in++;
            --mZ.avail_in;
        }
        if (check != mAdler || mZ.avail_in > 0) return false;
        for (size_t i = mNext; i < mParts.size(); ++i)
            if (mSizes[i] > 0) return false;
        return true;
    }

private:
    // Input for the next step; false when there is none left.
    bool Feed() {
        while (mZ.avail_in == 0) {
            if (mNext == mParts.size()) return false;
            mZ.next_in = const_cast<Bytef*>(mParts[mNext]);
            mZ.avail_in = mSizes[mNext];
            ++mNext;
        }
        return true;
    }

    const std::vector<const uint8_t*>& mParts;
    const std::vector<uint32_t>& mSizes;
    size_t mNext = 0;
    z_stream mZ{};
    uint32_t mAdler = 1;
    bool mStarted = false, mEnded = false;
};

__m128i LoadPixel(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

void StorePixel(uint8_t* p, __m128i wide) {
    const int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(wide, wide));
    std::memcpy(p, &v, 4);
}

__m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Undoes one row's filter in place; `prior` is the row above as unfiltered (zeros above the first row).
// Four bytes make a pixel, so every filter's left neighbour is the byte four before.
void Unfilter(int filter, uint8_t* row, const uint8_t* prior, size_t size) {
    size_t i = 0;
    switch (filter) {
    case 0:
        return;
    case 1: { // Sub: a running sum of pixels, four pixels at a time
        __m128i carry = _mm_setzero_si128();
        for (; i + 16 <= size; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
            carry = _mm_shuffle_epi32(x, 0xFF);
        }
        for (; i < size; ++i)
            row[i] = uint8_t(row[i] + (i >= 4 ? row[i - 4] : 0));
        return;
    }
    case 2: // Up
        for (; i + 16 <= size; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
        }
        for (; i < size; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        return;
    case 3: // Average, rare: a byte at a time
        for (; i < size; ++i)
            row[i] = uint8_t(row[i] + ((unsigned(i >= 4 ? row[i - 4] : 0) + prior[i]) >> 1));
        return;
    case 4: { // Paeth, a pixel at a time in 16-bit lanes
        __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
        for (; i < size; i += 4) {
            const __m128i b = LoadPixel(prior + i);
            const __m128i pa = Abs16(_mm_sub_epi16(b, c)), pb = Abs16(_mm_sub_epi16(a, c));
            const __m128i pc = Abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
            const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
            // a where pa is least, else b where pb is, else c: the filter's own order of ties
            const __m128i takeA = _mm_cmpeq_epi16(pa, least), takeB = _mm_cmpeq_epi16(pb, least);
            const __m128i bc = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, c));
            const __m128i predictor = _mm_or_si128(_mm_and_si128(takeA, a), _mm_andnot_si128(takeA, bc));
            a = _mm_and_si128(_mm_add_epi16(LoadPixel(row + i), predictor), _mm_set1_epi16(0xFF));
            StorePixel(row + i, a);
            c = b;
        }
        return;
    }
    }
}

// R, G, B, A bytes to the image's B, G, R, A.
void SwapRedBlue(const uint8_t* row, uint32_t* out, size_t pixels) {
    size_t i = 0;
    const __m128i alphaGreen = _mm_set1_epi32(int32_t(0xFF00FF00u));
    for (; i + 4 <= pixels; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i * 4));
        __m128i redBlue = _mm_andnot_si128(alphaGreen, x);
        redBlue = _mm_shufflehi_epi16(_mm_shufflelo_epi16(redBlue, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(alphaGreen, x), redBlue));
    }
    for (; i < pixels; ++i) {
        const uint8_t* p = row + i * 4;
        out[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
}

// The file decoded straight, or null when it is not of the common kind or not in order (see above).
Image* DecodeCommonPNG(const std::vector<uint8_t>& file) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return nullptr;
    uint32_t width = 0, height = 0;
    size_t rawSize = 0;
    std::vector<const uint8_t*> parts;
    std::vector<uint32_t> sizes;
    bool header = false, significantBits = false, ended = false;
    size_t at = 8;
    while (!ended) {
        if (file.size() - at < 12) return nullptr;
        const uint8_t* chunk = file.data() + at;
        const uint32_t length = BigEndian32(chunk);
        if (length > 0x7FFFFFFFu || length > file.size() - at - 12) return nullptr;
        const uint8_t* data = chunk + 8;
        const uLong crc = crc32(crc32(0, chunk + 4, 4), data, length);
        if (crc != BigEndian32(data + length)) return nullptr;
        const std::string type(reinterpret_cast<const char*>(chunk + 4), 4);
        const bool afterData = !parts.empty();
        if (type == "IHDR") {
            if (header || length != 13) return nullptr;
            header = true;
            width = BigEndian32(data);
            height = BigEndian32(data + 4);
            // 8 bits, RGBA, deflate, adaptive filters, no interlacing
            if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
                int64_t(width) * height > kMaxImagePixels || data[8] != 8 || data[9] != 6 || data[10] != 0 ||
                data[11] != 0 || data[12] != 0)
                return nullptr;
            rawSize = size_t(height) * (size_t(width) * 4 + 1);
        } else if (type == "sBIT") {
            if (!header || afterData || significantBits || length != 4) return nullptr;
            for (uint32_t k = 0; k < 4; ++k)
                if (data[k] == 0 || data[k] > 8) return nullptr;
            significantBits = true;
        } else if (type == "IDAT") {
            // Only the end may follow the data, so its chunks come in one unbroken run; none is longer
            // than the pixels themselves.
            if (!header || length > rawSize) return nullptr;
            parts.push_back(data);
            sizes.push_back(length);
        } else if (type == "IEND") {
            if (!afterData || length != 0) return nullptr;
            ended = true;
        } else {
            return nullptr;
        }
        at += size_t(length) + 12;
    }
    // The stream's header: deflate with a 32 KB window, its check bits right, no preset dictionary. (A
    // writer declares a smaller window for a small image; such a file is left to libpng, so that a stream
    // reaching back past its window fails or not just as there.)
    if (sizes[0] < 2 || parts[0][0] != 0x78 || (parts[0][0] * 256 + parts[0][1]) % 31 != 0 ||
        (parts[0][1] & 0x20))
        return nullptr;

    RowStream stream(parts, sizes);
    if (!stream.Start()) return nullptr;
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> rows(2 * (rowBytes + 1), 0);
    uint8_t* current = rows.data();
    uint8_t* prior = rows.data() + rowBytes + 1;
    auto image = std::make_unique<Image>();
    if (!image->Create(int(width), int(height), false)) return nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        if (!stream.Read(current, rowBytes + 1) || current[0] > 4) return nullptr;
        Unfilter(current[0], current + 1, prior + 1, rowBytes);
        SwapRedBlue(current + 1, image->mBits + size_t(y) * width, width);
        std::swap(current, prior);
    }
    if (!stream.EndsHere()) return nullptr;
    return image.release();
}

// The whole file through the pak layer; false when it cannot be read.
bool ReadWhole(PakFileHandle* handle, std::vector<uint8_t>& out) {
    if (PakFSeek(handle, 0, SEEK_END) != 0) return false;
    const int64_t size = PakFTell(handle);
    if (size < 0 || size > 0x7FFFFFFF || PakFSeek(handle, 0, SEEK_SET) != 0) return false;
    out.resize(size_t(size));
    return size == 0 || PakFRead(out.data(), 1, int(size), handle) == size_t(size);
}

} // namespace

Image* GetPNGImage(const std::string& fileName, int choice) {
    PakFileHandle* handle = PakFOpen(fileName.c_str(), "rb", choice);
    if (!handle) return nullptr;
    Image* image = nullptr;
    std::vector<uint8_t> file;
    if (ReadWhole(handle, file)) image = DecodeCommonPNG(file);
    // Anything else is libpng's to read, from the start.
    if (!image) {
        PakFSeek(handle, 0, SEEK_SET);
        image = DecodePNG(handle);
    }
    PakFClose(handle);
    return image;
}

} // namespace ImageLib
} // namespace Sorvan
