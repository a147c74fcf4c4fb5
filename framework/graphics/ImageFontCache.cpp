#include "framework/core/MD5.h"
#include "framework/core/LittleEndian.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/SorvanCache.h"

#include <cstring>

namespace Sorvan {

namespace {

// Little-endian writer of the cache body; with a null buffer it only counts.
class BodyWriter {
public:
    explicit BodyWriter(uint8_t* out) : mOut(out) {}
    void Bytes(const void* data, size_t n) {
        if (mOut) std::memcpy(mOut + mSize, data, n);
        mSize += n;
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v) {
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    void I32(int32_t v) {
        auto u = static_cast<uint32_t>(v);
        uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
        Bytes(b, 4);
    }
    void F64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        I32(static_cast<int32_t>(static_cast<uint32_t>(u)));
        I32(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
    }
    void Str(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    size_t Size() const { return mSize; }

private:
    uint8_t* mOut;
    size_t mSize = 0;
};

// Reader of the cache body: every read is bounded by the body's length, and a short body fails.
class BodyReader {
public:
    BodyReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Bytes(void* out, size_t n) {
        if (!mOk || n > mSize - mPos) return mOk = false;
        std::memcpy(out, mData + mPos, n);
        mPos += n;
        return true;
    }
    uint8_t U8() {
        uint8_t v = 0;
        Bytes(&v, 1);
        return v;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return LoadLE16(b);
    }
    int32_t I32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return static_cast<int32_t>(LoadLE32(b));
    }
    double F64() {
        uint64_t lo = static_cast<uint32_t>(I32()), hi = static_cast<uint32_t>(I32());
        uint64_t u = lo | hi << 32;
        double v;
        std::memcpy(&v, &u, 8);
        return v;
    }
    std::string Str() {
        std::string s;
        int32_t n = I32();
        if (n < 0 || static_cast<size_t>(n) > mSize - mPos) {
            mOk = false;
            return s;
        }
        s.assign(reinterpret_cast<const char*>(mData + mPos), static_cast<size_t>(n));
        mPos += static_cast<size_t>(n);
        return s;
    }
    // A count of items of at least itemSize bytes each that the rest of the body can hold.
    int32_t Count(size_t itemSize) {
        int32_t n = I32();
        if (n < 0 || static_cast<size_t>(n) > (mSize - mPos) / itemSize) {
            mOk = false;
            return 0;
        }
        return n;
    }
    bool Ok() const { return mOk; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    bool mOk = true;
};

void WriteBody(ImageFont& font, BodyWriter& w) {
    FontData& data = *font.mFontData;
    w.I32(font.mAscent);
    w.I32(font.mAscentPadding);
    w.I32(font.mHeight);
    w.I32(font.mLineSpacingOffset);
    w.U8(data.mInitialized ? 1 : 0);
    w.I32(data.mDefaultPointSize);
    w.I32(static_cast<int32_t>(data.mCharMap.size()));
    for (auto [from, to] : data.mCharMap) {
        w.U16(from);
        w.U16(to);
    }
    w.I32(static_cast<int32_t>(data.mFontLayerList.size()));
    for (const FontLayer& layer : data.mFontLayerList) {
        w.Str(layer.mLayerName);
        w.I32(static_cast<int32_t>(layer.mRequiredTags.size()));
        for (const std::string& t : layer.mRequiredTags)
            w.Str(t);
        w.I32(static_cast<int32_t>(layer.mExcludedTags.size()));
        for (const std::string& t : layer.mExcludedTags)
            w.Str(t);
        w.I32(static_cast<int32_t>(layer.mKerningData.size()));
        for (const FontLayer::KerningPair& k : layer.mKerningData) {
            w.U16(k.mSecond);
            w.U16(static_cast<uint16_t>(k.mOffset));
        }
        w.I32(static_cast<int32_t>(layer.mCharTable.mEntries.size()));
        for (const CharInfo& info : layer.mCharTable.mEntries) {
            w.U16(layer.mCharTable.CharOf(info));
            w.I32(info.mImageRect.mX);
            w.I32(info.mImageRect.mY);
            w.I32(info.mImageRect.mWidth);
            w.I32(info.mImageRect.mHeight);
            w.I32(info.mOffset.mX);
            w.I32(info.mOffset.mY);
            w.U16(info.mKerningFirst);
            w.U16(info.mKerningCount);
            w.I32(info.mWidth);
            w.I32(info.mOrder);
        }
        for (const Color& c : {layer.mColorMult, layer.mColorAdd}) {
            w.I32(c.mRed);
            w.I32(c.mGreen);
            w.I32(c.mBlue);
            w.I32(c.mAlpha);
        }
        w.Str(layer.mImageFileName);
        w.I32(layer.mDrawMode);
        w.I32(layer.mOffset.mX);
        w.I32(layer.mOffset.mY);
        for (int32_t v : {layer.mSpacing, layer.mMinPointSize, layer.mMaxPointSize, layer.mPointSize,
                          layer.mAscent, layer.mAscentPadding, layer.mHeight, layer.mDefaultHeight,
                          layer.mLineSpacingOffset, layer.mBaseOrder})
            w.I32(v);
    }
    w.Str(data.mSourceFile);
    std::string header;
    for (wchar_t c : data.mFontErrorHeader)
        header += static_cast<char>(c & 0xFF);
    w.Str(header);
    w.I32(font.mPointSize);
    w.I32(static_cast<int32_t>(font.mTagVector.size()));
    for (const std::string& t : font.mTagVector)
        w.Str(t);
    w.F64(font.mScale);
    w.U8(font.mForceScaledImagesWhite ? 1 : 0);
    w.U8(font.mActivateAllLayers ? 1 : 0);
}

bool ReadFile(FontHost* host, const std::string& path, std::vector<uint8_t>* out) {
    return host ? host->ReadBufferFromFile(path, out, true) : false;
}

void Digest(const std::vector<uint8_t>& bytes, uint8_t digest[16]) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes.data(), bytes.size());
    MD5Final(digest, &context);
}

} // namespace

std::string ImageFont::CacheFileName(const std::string& descriptorPath) {
    return "cached\\" + descriptorPath + ".cfw2";
}

int32_t ImageFont::WriteToBuffer(uint8_t* data, int32_t size) {
    if (size <= 0) {
        BodyWriter counter(nullptr);
        WriteBody(*this, counter);
        size = static_cast<int32_t>(counter.Size());
    }
    if (!data) return size;
    BodyWriter writer(data);
    WriteBody(*this, writer);
    return size;
}

bool ImageFont::ReadFromBuffer(const uint8_t* bytes, size_t size) {
    if (!bytes) return false;
    BodyReader r(bytes, size);
    FontData& data = *mFontData;
    mAscent = r.I32();
    mAscentPadding = r.I32();
    mHeight = r.I32();
    mLineSpacingOffset = r.I32();
    data.mApp = GetFontHost();
    data.mInitialized = r.U8() != 0;
    data.mDefaultPointSize = r.I32();
    int32_t n = r.Count(4);
    for (int32_t i = 0; i < n; ++i) {
        uint16_t from = r.U16();
        data.mCharMap.emplace(from, r.U16());
    }
    bool imagesOk = true;
    int32_t layers = r.Count(108);
    for (int32_t l = 0; l < layers && r.Ok(); ++l) {
        data.mFontLayerList.emplace_back(&data);
        FontLayer& layer = data.mFontLayerList.back();
        layer.mLayerName = r.Str();
        data.mFontLayerMap.emplace(layer.mLayerName, &layer);
        for (int32_t i = 0, c = r.Count(4); i < c; ++i)
            layer.mRequiredTags.push_back(r.Str());
        for (int32_t i = 0, c = r.Count(4); i < c; ++i)
            layer.mExcludedTags.push_back(r.Str());
        for (int32_t i = 0, c = r.Count(4); i < c; ++i) {
            uint16_t second = r.U16();
            layer.mKerningData.push_back({second, static_cast<int16_t>(r.U16())});
        }
        for (int32_t i = 0, c = r.Count(38); i < c && r.Ok(); ++i) {
            uint16_t code = r.U16();
            CharInfo record;
            record.mImageRect.mX = r.I32();
            record.mImageRect.mY = r.I32();
            record.mImageRect.mWidth = r.I32();
            record.mImageRect.mHeight = r.I32();
            record.mOffset.mX = r.I32();
            record.mOffset.mY = r.I32();
            record.mKerningFirst = r.U16();
            record.mKerningCount = r.U16();
            record.mWidth = r.I32();
            record.mOrder = r.I32();
            if (code == 0) continue; // code 0 marks an empty bucket and is never a character
            CharInfo* info = layer.GetCharInfo(code);
            record.mBucketIndex = info->mBucketIndex;
            *info = record;
        }
        for (Color* c : {&layer.mColorMult, &layer.mColorAdd}) {
            c->mRed = r.I32();
            c->mGreen = r.I32();
            c->mBlue = r.I32();
            c->mAlpha = r.I32();
        }
        layer.mImageFileName = r.Str();
        if (!r.Ok()) break;
        layer.mImage = FontData::LoadLayerImage(GetFontHost(), layer.mImageFileName);
        if (MemoryImage* image = layer.mImage.GetMemoryImage()) {
            // Glyph rectangles lie inside the image and have no negative side, as the descriptor
            // commands ensured when the file was written; anything else is a damaged file.
            for (const CharInfo& info : layer.mCharTable.mEntries) {
                const Rect& rc = info.mImageRect;
                if (rc.mWidth < 0 || rc.mHeight < 0) return false;
                if (rc.mWidth > 0 && (rc.mX < 0 || rc.mY < 0 || rc.mX > image->mWidth - rc.mWidth ||
                                      rc.mY > image->mHeight - rc.mHeight))
                    return false;
            }
        } else {
            imagesOk = false;
        }
        layer.mDrawMode = r.I32();
        layer.mOffset.mX = r.I32();
        layer.mOffset.mY = r.I32();
        for (int32_t* v : {&layer.mSpacing, &layer.mMinPointSize, &layer.mMaxPointSize, &layer.mPointSize,
                           &layer.mAscent, &layer.mAscentPadding, &layer.mHeight, &layer.mDefaultHeight,
                           &layer.mLineSpacingOffset, &layer.mBaseOrder})
            *v = r.I32();
    }
    data.mSourceFile = r.Str();
    data.mFontErrorHeader = StringToWString(r.Str());
    mPointSize = r.I32();
    for (int32_t i = 0, c = r.Count(4); i < c; ++i)
        mTagVector.push_back(r.Str());
    mScale = r.F64();
    mForceScaledImagesWhite = r.U8() != 0;
    mActivateAllLayers = r.U8() != 0;
    mActiveListValid = false;
    return r.Ok() && imagesOk && IsFirstLoadState();
}

bool ImageFont::IsFirstLoadState() const {
    // A cache is written for a font just loaded: at scale 1 and its default point size, with no tags and
    // neither flag. Any other state is damage, and would make the first use scale every layer.
    const FontData& data = *mFontData;
    if (mScale != 1.0 || mPointSize != data.mDefaultPointSize || !mTagVector.empty() || mActivateAllLayers ||
        mForceScaledImagesWhite)
        return false;
    // A layer drawn for another point size is scaled to the default one. The work that costs grows with
    // the square of the factor, which two numbers of the body give, not the glyphs it describes: a layer
    // enlarged beyond the limit is damage, so that a few hundred bytes cannot make the first use build and
    // palettise pictures of millions of pixels.
    for (const FontLayer& layer : data.mFontLayerList)
        if (layer.mPointSize > 0 &&
            int64_t(data.mDefaultPointSize) > kMaxCachedLayerEnlargement * int64_t(layer.mPointSize))
            return false;
    return true;
}

ImageFont::ImageFont(const std::string& descriptorPath, FontHost* app) : ImageFont() {
    const std::string cacheName = CacheFileName(descriptorPath);
    const std::string appDataCache = GetAppDataFolder() + cacheName;

    std::vector<uint8_t> cache;
    if (!ReadFile(app, cacheName, &cache) || cache.size() <= 15) ReadFile(app, appDataCache, &cache);
    if (cache.size() > 15) {
        std::vector<uint8_t> descriptor;
        uint8_t digest[16];
        if (ReadFile(app, descriptorPath, &descriptor)) {
            Digest(descriptor, digest);
            if (std::memcmp(digest, cache.data(), 16) == 0) {
                if (ReadFromBuffer(cache.data() + 16, cache.size() - 16)) return;
                // A damaged body or a missing layer image: start again from the descriptor.
                mFontData->Release();
                mFontData = new FontData();
                mFontData->AddRef();
                mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
                mPointSize = 0;
                mTagVector.clear();
                mScale = 1.0;
                mForceScaledImagesWhite = mActivateAllLayers = false;
            }
        }
    }

    mFontData->Load(descriptorPath, app);
    mPointSize = mFontData->mDefaultPointSize;
    mActivateAllLayers = false;
    // The body is taken before the layers are selected, which may repack a layer's image into a strip
    // that the cache could not name; the metrics the selection yields are filled in afterwards.
    std::vector<uint8_t> block;
    const bool writeCache = app && app->GetWriteFontCache();
    if (writeCache) {
        int32_t size = WriteToBuffer(nullptr, 0);
        block.resize(16 + static_cast<size_t>(size));
        WriteToBuffer(block.data() + 16, size);
    }
    GenerateActiveFontLayers();
    mActiveListValid = true;
    if (!writeCache) return;

    std::vector<uint8_t> descriptor;
    if (!ReadFile(app, descriptorPath, &descriptor)) return;
    Digest(descriptor, block.data());
    BodyWriter metrics(block.data() + 16);
    metrics.I32(mAscent);
    metrics.I32(mAscentPadding);
    metrics.I32(mHeight);
    metrics.I32(mLineSpacingOffset);
    MakeDirectories(GetFileDir(appDataCache, false));
    app->WriteBytesToFile(appDataCache, block.data(), block.size());
}

namespace {
std::string FontCacheKey(const std::string& kind) {
    return SorvanCacheKey("ImageFontWide2:", kind);
}
} // namespace

void ImageFont::StoreInCache(const std::string& path, const std::string& kind) {
    if (!SorvanCacheIsConnected()) return;
    int32_t size = WriteToBuffer(nullptr, 0);
    if (size <= 0) return;
    const std::string key = FontCacheKey(kind);
    uint8_t* block = SorvanCacheAllocData(path, key, static_cast<size_t>(size));
    if (!block) return;
    WriteToBuffer(block, size);
    SorvanCacheSubmitData(block);
    SorvanCacheFreeData(block);
    SorvanCacheSetString(path, path, key);
}

ImageFont* ImageFont::LoadFromCache(const std::string& path, const std::string& kind) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!SorvanCacheGetData(path, FontCacheKey(kind), &data, &length)) return nullptr;
    ImageFont* font = ImageFontEmpty();
    bool ok = font->ReadFromBuffer(data, length);
    SorvanCacheReleaseData(data);
    if (ok) return font;
    delete font;
    return nullptr;
}

bool ImageFont::HasCachedData(const std::string& kind, const std::string& path) {
    return SorvanCacheHasData(path, FontCacheKey(kind));
}

bool ImageFont::InvalidateCachedData(const std::string& kind, const std::string& path) {
    return SorvanCacheDiscardData(path, FontCacheKey(kind));
}

} // namespace Sorvan
