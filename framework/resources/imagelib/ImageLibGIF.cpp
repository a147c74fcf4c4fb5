#include <algorithm>
#include <memory>

#include "framework/resources/imagelib/ImageFile.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {
namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096;

// Reads LZW codes, least significant bit first, from the image's data
// sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ImageFile& file) : mFile(file) {}

    // False at the end of the data.
    bool Read(int width, int& code) {
        while (mBitCount < width) {
            uint8_t b;
            if (!NextByte(b)) return false;
            mBits |= uint32_t(b) << mBitCount;
            mBitCount += 8;
        }
        code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return true;
    }

private:
    bool NextByte(uint8_t& b) {
        if (mEnded) return false;
        while (mBlockLeft == 0) {
            uint8_t length;
            if (!mFile.ReadByte(length) || length == 0) {
                mEnded = true;
                return false;
            }
            mBlockLeft = length;
        }
        if (!mFile.ReadByte(b)) {
            mEnded = true;
            return false;
        }
        --mBlockLeft;
        return true;
    }

    ImageFile& mFile;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mEnded = false;
};

// Places decoded indices row by row, in the four passes of an interlaced file.
class PixelPlacer {
public:
    PixelPlacer(Image& image, bool interlaced) : mImage(image), mInterlaced(interlaced) {}

    bool Done() const { return mRow >= mImage.mHeight; }

    void Put(uint32_t color) {
        if (Done()) return;
        mImage.mBits[size_t(mRow) * size_t(mImage.mWidth) + size_t(mCol)] = color;
        if (++mCol < mImage.mWidth) return;
        mCol = 0;
        if (!mInterlaced) {
            ++mRow;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        mRow += kStep[mPass];
        while (mRow >= mImage.mHeight && mPass < 3) {
            ++mPass;
            mRow = kStart[mPass];
        }
    }

private:
    Image& mImage;
    bool mInterlaced;
    int mRow = 0;
    int mCol = 0;
    int mPass = 0;
};

bool ReadColorTable(ImageFile& file, int flags, uint32_t* table, int& size) {
    size = 1 << ((flags & 7) + 1);
    for (int i = 0; i < size; ++i) {
        uint8_t rgb[3];
        if (file.Read(rgb, 3) != 3) return false;
        table[i] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

} // namespace

Image* GetGIFImage(const std::string& fileName, int choice) {
    ImageFile file(fileName, choice);
    if (!file.IsOpen()) return nullptr;
    char signature[6];
    if (file.Read(signature, 6) != 6 ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;
    uint16_t screenWidth, screenHeight;
    uint8_t screenFlags, background, aspect;
    if (!file.ReadU16(screenWidth) || !file.ReadU16(screenHeight) || !file.ReadByte(screenFlags) ||
        !file.ReadByte(background) || !file.ReadByte(aspect))
        return nullptr;
    uint32_t globalTable[256], localTable[256];
    int globalSize = 0, localSize = 0;
    if ((screenFlags & 0x80) && !ReadColorTable(file, screenFlags, globalTable, globalSize)) return nullptr;

    int transparent = -1;
    for (;;) {
        uint8_t block;
        if (!file.ReadByte(block) || block == 0x3B) return nullptr;
        if (block == 0x21) {
            uint8_t label;
            if (!file.ReadByte(label)) return nullptr;
            // The graphic control extension's last non-empty sub-block decides.
            uint8_t data[255], last[4] = {0, 0, 0, 0};
            size_t lastLength = 0;
            for (;;) {
                uint8_t length;
                if (!file.ReadByte(length)) return nullptr;
                if (length == 0) break;
                if (file.Read(data, length) != length) return nullptr;
                lastLength = length;
                std::memcpy(last, data, std::min<size_t>(length, 4));
            }
            if (label == 0xF9 && lastLength >= 4 && (last[0] & 1)) transparent = last[3];
            continue;
        }
        if (block == 0x2C) break;
    }

    uint16_t left, top, width, height;
    uint8_t flags;
    if (!file.ReadU16(left) || !file.ReadU16(top) || !file.ReadU16(width) || !file.ReadU16(height) ||
        !file.ReadByte(flags))
        return nullptr;
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    const uint32_t* table = globalTable;
    int tableSize = globalSize;
    if (flags & 0x80) {
        if (!ReadColorTable(file, flags, localTable, localSize)) return nullptr;
        table = localTable;
        tableSize = localSize;
    }
    // Without any colour table the indices mean nothing.
    if (tableSize == 0) return nullptr;

    uint8_t minCodeSize;
    if (!file.ReadByte(minCodeSize) || minCodeSize > 11) return nullptr;

    auto image = std::make_unique<Image>();
    if (!image->Create(width, height)) return nullptr;
    PixelPlacer placer(*image, (flags & 0x40) != 0);

    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    uint16_t prefix[kMaxCodes];
    // Indices are kept whole (up to 2047 with the widest start size) so that
    // one past the colour table is caught, not wrapped.
    uint16_t suffix[kMaxCodes];
    uint16_t stack[kMaxCodes + 1];
    int width_ = minCodeSize + 1;
    int next = clearCode + 2;
    int previous = -1;
    int firstChar = 0;
    CodeReader reader(file);

    auto emit = [&](int index) {
        if (index >= tableSize) return false;
        placer.Put(index == transparent ? 0u : table[index]);
        return true;
    };

    int code;
    while (!placer.Done() && reader.Read(width_, code)) {
        if (code == clearCode) {
            width_ = minCodeSize + 1;
            next = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode || code > next) break;
        if (previous < 0) {
            if (code >= clearCode) break; // nothing in the table to refer to yet
            if (!emit(code)) return nullptr;
            previous = firstChar = code;
            continue;
        }
        if (next >= kMaxCodes) break;
        int in = code;
        int sp = 0;
        if (code == next) {
            stack[sp++] = uint16_t(firstChar);
            code = previous;
        }
        while (code >= clearCode && sp < kMaxCodes) {
            stack[sp++] = suffix[code];
            code = prefix[code];
        }
        if (code >= clearCode) break; // a broken chain; cannot happen with a sound table
        stack[sp++] = uint16_t(code);
        firstChar = code;
        while (sp > 0)
            if (!emit(stack[--sp])) return nullptr;
        prefix[next] = uint16_t(previous);
        suffix[next] = uint16_t(firstChar);
        ++next;
        if (next == (1 << width_) && next < kMaxCodes) ++width_;
        previous = in;
    }
    return image.release();
}

} // namespace ImageLib
} // namespace Sorvan
