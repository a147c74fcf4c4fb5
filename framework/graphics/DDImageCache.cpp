// Display images kept, already decoded, by the outside cache service.
//
// Entry layout, little-endian, no gaps: width, height, flags (image flags word << 16, bit 0 palettised,
// bit 1 has an animation record); the colour table and index bytes, or the 32-bit pixels; cel columns
// and rows; six state bytes, the bits-changed byte, the dither byte; then the normal and the additive
// triangle representation lists.
#include "framework/core/PathUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/resources/SorvanCache.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

namespace Sorvan {

namespace {

constexpr uint32_t kCachePalettised = 1;
constexpr uint32_t kCacheHasAnim = 2;
constexpr size_t kTriangleBytes = 24;
constexpr size_t kPieceBytes = 20;
constexpr size_t kTriRepBytes = 16;

class EntryWriter {
public:
    explicit EntryWriter(uint8_t* p) : mP(p) {}
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            *mP++ = static_cast<uint8_t>(v >> (8 * i));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void U8(bool v) { *mP++ = v ? 1 : 0; }
    void Words(const uint32_t* words, size_t n) {
        if constexpr (std::endian::native == std::endian::little) {
            SorvanCacheWriteBytes(words, mP, n * 4);
        } else {
            for (size_t i = 0; i < n; ++i)
                U32(words[i]);
        }
    }
    void Bytes(const uint8_t* bytes, size_t n) { SorvanCacheWriteBytes(bytes, mP, n); }

private:
    uint8_t* mP;
};

// Every read checks the bytes left first; a failed read leaves the reader failed.
class EntryReader {
public:
    EntryReader(const uint8_t* p, size_t n) : mP(p), mEnd(p + n) {}
    uint64_t Left() const { return static_cast<uint64_t>(mEnd - mP); }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    bool U32(uint32_t& v) {
        uint8_t b[4];
        if (!SorvanCacheReadBytes(b, mP, mEnd, 4)) return false;
        v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool F32(float& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    bool Flag(bool& v) {
        uint8_t b;
        if (!SorvanCacheReadBytes(&b, mP, mEnd, 1)) return false;
        v = b != 0;
        return true;
    }
    bool Words(uint32_t* words, uint64_t n) {
        if (Left() / 4 < n) return false;
        if constexpr (std::endian::native == std::endian::little) {
            return SorvanCacheReadBytes(words, mP, mEnd, static_cast<size_t>(n) * 4);
        } else {
            for (uint64_t i = 0; i < n; ++i)
                if (!U32(words[i])) return false;
            return true;
        }
    }
    bool Bytes(uint8_t* bytes, uint64_t n) {
        return Left() >= n && SorvanCacheReadBytes(bytes, mP, mEnd, static_cast<size_t>(n));
    }

private:
    const uint8_t* mP;
    const uint8_t* mEnd;
};

// The reader takes columns x rows pieces per representation; a record holding another number of
// pieces is written to match (missing pieces empty, extra ones left out).
size_t PieceCount(const TriRep& rep) {
    return rep.mCols > 0 && rep.mRows > 0 ? static_cast<size_t>(rep.mCols) * static_cast<size_t>(rep.mRows)
                                          : 0;
}

const TriRep::Piece& PieceAt(const TriRep& rep, size_t i) {
    static const TriRep::Piece kEmpty{};
    return i < rep.mPieces.size() ? rep.mPieces[i] : kEmpty;
}

uint64_t TriRepListSize(const TriRepList& list) {
    uint64_t size = 4;
    for (const TriRep& rep : list) {
        size += kTriRepBytes;
        size_t pieces = PieceCount(rep);
        for (size_t i = 0; i < pieces; ++i)
            size += kPieceBytes + kTriangleBytes * PieceAt(rep, i).mTriangles.size();
    }
    return size;
}

void WriteTriRepList(EntryWriter& w, const TriRepList& list) {
    w.I32(static_cast<int32_t>(list.size()));
    for (const TriRep& rep : list) {
        w.I32(rep.mGridWidth);
        w.I32(rep.mGridHeight);
        w.I32(rep.mCols);
        w.I32(rep.mRows);
        size_t pieces = PieceCount(rep);
        for (size_t i = 0; i < pieces; ++i) {
            const TriRep::Piece& piece = PieceAt(rep, i);
            w.I32(piece.mCelRect.mX);
            w.I32(piece.mCelRect.mY);
            w.I32(piece.mCelRect.mWidth);
            w.I32(piece.mCelRect.mHeight);
            w.I32(static_cast<int32_t>(piece.mTriangles.size()));
            for (const TriRep::Tri& tri : piece.mTriangles)
                for (const TriRep::Vert& v : tri.p) {
                    w.F32(v.x);
                    w.F32(v.y);
                }
        }
    }
}

bool ReadTriRepList(EntryReader& r, TriRepList& list) {
    int32_t count;
    if (!r.I32(count) || count < 0 || r.Left() / kTriRepBytes < static_cast<uint64_t>(count)) return false;
    for (int32_t n = 0; n < count; ++n) {
        TriRep rep;
        if (!r.I32(rep.mGridWidth) || !r.I32(rep.mGridHeight) || !r.I32(rep.mCols) || !r.I32(rep.mRows))
            return false;
        if (rep.mCols < 0 || rep.mRows < 0) return false;
        uint64_t pieces = static_cast<uint64_t>(rep.mCols) * static_cast<uint64_t>(rep.mRows);
        if (r.Left() / kPieceBytes < pieces) return false;
        rep.mPieces.resize(static_cast<size_t>(pieces));
        for (TriRep::Piece& piece : rep.mPieces) {
            int32_t triangles;
            if (!r.I32(piece.mCelRect.mX) || !r.I32(piece.mCelRect.mY) || !r.I32(piece.mCelRect.mWidth) ||
                !r.I32(piece.mCelRect.mHeight) || !r.I32(triangles))
                return false;
            if (triangles < 0 || r.Left() / kTriangleBytes < static_cast<uint64_t>(triangles)) return false;
            piece.mTriangles.resize(static_cast<size_t>(triangles));
            for (TriRep::Tri& tri : piece.mTriangles)
                for (TriRep::Vert& v : tri.p)
                    if (!r.F32(v.x) || !r.F32(v.y)) return false;
        }
        list.push_back(std::move(rep));
    }
    return true;
}

bool SameSeparator(char a, char b) {
    bool sa = a == '\\' || a == '/', sb = b == '\\' || b == '/';
    return sa ? sb : a == b;
}

// The path relative to the program folder when it lies inside it, without a leading separator.
std::string StripProgramFolder(const std::string& path) {
    static const std::string folder = GetFileDir(Platform::ExecutablePath(), true);
    std::string result = path;
    if (!folder.empty() && path.size() >= folder.size() &&
        std::equal(folder.begin(), folder.end(), path.begin(), SameSeparator))
        result.erase(0, folder.size());
    if (!result.empty() && (result[0] == '\\' || result[0] == '/')) result.erase(0, 1);
    return result;
}

} // namespace

std::string DDImage::CacheKey(const std::string& kind) {
    return SorvanCacheKey("DDImage5:", kind);
}

std::string DDImage::CacheDependencies(const std::string& filePath) {
    // The "." that marks a named file is looked for in the file name alone: a folder such as "j.doe"
    // above a picture named without extension would otherwise make its list the bare path, which names
    // no file, and a changed picture would not drop its stale entry.
    size_t sep = filePath.find_last_of("\\/");
    std::string folder = sep == std::string::npos ? std::string() : filePath.substr(0, sep + 1);
    std::string name = filePath.substr(folder.size());
    if (name.find('.') != std::string::npos) return filePath;
    return filePath + ".*\n" + filePath + "_.*\n" + folder + "_" + name + ".*";
}

bool DDImage::HasCachedData(const std::string& kind, const std::string& filePath) {
    return SorvanCacheHasData(filePath, CacheKey(kind));
}

bool DDImage::InvalidateCachedData(const std::string& kind, const std::string& filePath) {
    return SorvanCacheDiscardData(filePath, CacheKey(kind));
}

DDImage* DDImage::LoadFromCache(const std::string& filePath, const std::string& kind) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!SorvanCacheGetData(filePath, CacheKey(kind), &data, &length)) return nullptr;
    DDImage* image = ReadFromCacheEntry(data, length);
    SorvanCacheReleaseData(data);
    if (image) image->mFilePath = StripProgramFolder(filePath);
    return image;
}

DDImage* DDImage::ReadFromCacheEntry(const uint8_t* data, size_t length) {
    EntryReader r(data, length);
    int32_t width, height;
    uint32_t flags;
    if (!r.I32(width) || !r.I32(height) || !r.U32(flags) || width < 0 || height < 0) return nullptr;
    // No image has one side empty and the other not, or a side longer than a decoder would load; rows
    // of such an entry would be walked by the run-length builders without a pixel to show for them.
    if ((width == 0) != (height == 0) || width > ImageLib::kMaxImagePixels ||
        height > ImageLib::kMaxImagePixels)
        return nullptr;
    uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // The size a MemoryImage can hold: its pixels, guard word included, within 32-bit byte counts.
    if (pixels > UINT32_MAX / 4 - 1) return nullptr;
    bool palettised = flags & kCachePalettised;
    if (r.Left() < (palettised ? 1024 + pixels : pixels * 4)) return nullptr;

    std::unique_ptr<DDImage> image(new DDImage());
    image->mWidth = width;
    image->mHeight = height;
    image->mFlags = flags >> 16;
    size_t n = static_cast<size_t>(pixels);
    if (palettised) {
        image->mColorTable = new uint32_t[256];
        image->mColorIndices = new uint8_t[n];
        if (!r.Words(image->mColorTable, 256) || !r.Bytes(image->mColorIndices, n)) return nullptr;
    } else {
        image->mBits = new uint32_t[n + 1];
        image->mBits[n] = kGuardWord;
        if (!r.Words(image->mBits, n)) return nullptr;
    }
    int32_t cols, rows;
    if (!r.I32(cols) || !r.I32(rows)) return nullptr;
    // The cel grid divides the image: at least one cel, and a count that fits an int.
    if (cols < 1 || rows < 1 || static_cast<int64_t>(cols) * rows > INT_MAX) return nullptr;
    image->mNumCols = cols;
    image->mNumRows = rows;
    if (!r.Flag(image->mForcedMode) || !r.Flag(image->mHasTrans) || !r.Flag(image->mHasAlpha) ||
        !r.Flag(image->mIsVolatile) || !r.Flag(image->mPurgeBits) || !r.Flag(image->mWantPal) ||
        !r.Flag(image->mBitsChanged) || !r.Flag(image->mDither16))
        return nullptr;
    if (!ReadTriRepList(r, image->mNormalTriRep) || !ReadTriRepList(r, image->mAdditiveTriRep))
        return nullptr;
    return image.release();
}

void DDImage::StoreInCache(const std::string& filePath, const std::string& kind) {
    if (!SorvanCacheIsConnected()) return;
    bool palettised = mColorTable && mColorIndices;
    const uint32_t* bits = palettised ? nullptr : GetBits();
    // Pixels that cannot be had (a detached surface) are not stored rather than stored as garbage.
    if (!palettised && !bits) return;
    uint64_t pixels = PixelCount();
    uint64_t size = 16 + (palettised ? pixels + 1036 : pixels * 4 + 12) + TriRepListSize(mNormalTriRep) +
                    TriRepListSize(mAdditiveTriRep);
    std::string key = CacheKey(kind);
    uint8_t* block = SorvanCacheAllocData(filePath, key, static_cast<size_t>(size));
    if (!block) return;

    EntryWriter w(block);
    w.I32(mWidth);
    w.I32(mHeight);
    w.U32(mFlags << 16 | (palettised ? kCachePalettised : 0) | (mAnimInfo ? kCacheHasAnim : 0));
    if (palettised) {
        w.Words(mColorTable, 256);
        w.Bytes(mColorIndices, pixels);
    } else {
        w.Words(bits, pixels);
    }
    w.I32(mNumCols);
    w.I32(mNumRows);
    for (bool flag :
         {mForcedMode, mHasTrans, mHasAlpha, mIsVolatile, mPurgeBits, mWantPal, mBitsChanged, mDither16})
        w.U8(flag);
    WriteTriRepList(w, mNormalTriRep);
    WriteTriRepList(w, mAdditiveTriRep);

    SorvanCacheSubmitData(block);
    SorvanCacheFreeData(block);
    SorvanCacheSetString(CacheDependencies(filePath), filePath, key);
}

} // namespace Sorvan
