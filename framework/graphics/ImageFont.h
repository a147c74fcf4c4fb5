#pragma once
#include "framework/graphics/Font.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/DescParser.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class FontData;
class FontHost;
class MemoryImage;

// One character of one layer.
struct CharInfo {
    Rect mImageRect;
    Point mOffset;
    uint16_t mKerningFirst = 0;
    uint16_t mKerningCount = 0;
    int32_t mWidth = 0;
    int32_t mOrder = 0;
    int32_t mBucketIndex = 0;
};

// Characters of a layer by code: 1024 home buckets, collisions chained through appended buckets.
class CharInfoTable {
public:
    static constexpr int kHomeBuckets = 1024;
    struct Bucket {
        uint16_t mChar = 0; // 0: empty
        uint16_t mIndex = 0;
        int32_t mNext = -1;
    };

    std::vector<CharInfo> mEntries;
    std::vector<Bucket> mBuckets = std::vector<Bucket>(kHomeBuckets);

    static uint32_t HomeBucket(uint16_t c);
    // The record of c, added when absent; valid until the next addition. Code 0 is never stored: it
    // gets a blank record of its own, cleared at each such call.
    CharInfo* GetCharInfo(uint16_t c);
    uint16_t CharOf(const CharInfo& info) const { return mBuckets[info.mBucketIndex].mChar; }

private:
    CharInfo mNoChar;
};

class FontLayer {
public:
    struct KerningPair {
        uint16_t mSecond = 0;
        int16_t mOffset = 0;
    };

    FontData* mFontData = nullptr;
    std::map<std::wstring, std::wstring> mExtendedInfo;
    std::string mLayerName;
    std::vector<std::string> mRequiredTags;
    std::vector<std::string> mExcludedTags;
    std::vector<KerningPair> mKerningData;
    CharInfoTable mCharTable;
    Color mColorMult = Color(255, 255, 255, 255);
    Color mColorAdd = Color(0, 0, 0, 0);
    SharedImageRef mImage;
    std::string mImageFileName;
    int32_t mDrawMode = -1;
    Point mOffset;
    int32_t mSpacing = 0;
    int32_t mMinPointSize = -1;
    int32_t mMaxPointSize = -1;
    int32_t mPointSize = 0;
    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mDefaultHeight = 0;
    int32_t mLineSpacingOffset = 0;
    int32_t mBaseOrder = 0;
    // True once the layer's image was rebuilt as a strip of evenly placed glyphs; such a layer is
    // never written into the font cache, whose records name only the original image.
    bool mRepacked = false;

    explicit FontLayer(FontData* owner) : mFontData(owner) {}
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;

    CharInfo* GetCharInfo(uint16_t c) { return mCharTable.GetCharInfo(c); }
};

// Parsed font: layers, character map, defines. Shared by reference count between fonts.
class FontData : public DescParser {
public:
    bool mInitialized = false;
    int mRefCount = 0;
    FontHost* mApp = nullptr;
    int mDefaultPointSize = 0;
    std::map<uint16_t, uint16_t> mCharMap;
    std::list<FontLayer> mFontLayerList;
    std::map<std::string, FontLayer*> mFontLayerMap;
    std::string mSourceFile;
    std::wstring mFontErrorHeader;
    std::wstring mLastErrorText; // the last text given to the fatal-error box

    FontData() = default;
    ~FontData() override;

    void AddRef() { ++mRefCount; }
    void Release();

    bool Load(const std::string& path, FontHost* app);
    bool LoadFromImageAndWidths(MemoryImage* image, const std::string& widthsPath);
    bool Error(const std::wstring& message) override;
    bool HandleCommand(const ListDataElement& params) override;
    bool GetLayer(const DataElement* element, FontLayer** layer);
    bool DataToColor(const DataElement* element, Color* color);
    // A layer's image as the descriptor and the cache reader both load it: taken from the shared store
    // and, on its first load, converted in place (white masks to an alpha palette, others palletised),
    // so that a font read from its cache draws from the very pixels a freshly built one does.
    static SharedImageRef LoadLayerImage(FontHost* app, const std::string& path);

private:
    FontLayer* NewLayer(const std::string& name, const FontLayer* source);
    bool HandleLayerCommand(const std::wstring& cmd, const ListDataElement& params);
};

class ActiveFontLayer {
public:
    FontLayer* mBaseFontLayer = nullptr;
    SharedImageRef mScaledImage;
    std::map<uint16_t, Rect> mScaledCharImageRects;
    std::vector<Color> mColorStack;

    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer&) = delete;
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer() = default;

    void PushColorMult(const Color& color);
    void DropColorMult();

    // A character's rectangle in the scaled image (an empty one when it has none); those below 256 are
    // also kept in a table, so that drawing looks them up without searching.
    void SetCharRect(uint16_t c, const Rect& rect);
    Rect CharRect(uint16_t c) const;

private:
    Rect mLowCharRects[256] = {};
};

// A layered bitmap font built from a descriptor (or its cache), drawn through Graphics.
class ImageFont : public Font {
public:
    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::string> mTagVector;
    bool mActivateAllLayers = false;
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;
    bool mForceScaledImagesWhite = false;

    // Loads a descriptor, through its cache file when that matches the descriptor.
    ImageFont(const std::string& descriptorPath, FontHost* app);
    // Empty data, to be filled by the cache reader.
    ImageFont();
    // A one-layer font from an image and a widths file.
    ImageFont(MemoryImage* image, const std::string& widthsPath);
    ImageFont(const ImageFont& other);
    ~ImageFont() override;

    static ImageFont* ImageFontEmpty() { return new ImageFont(); }

    int StringWidth(const std::wstring& text) override;
    int CharWidth(wchar_t c) override;
    int CharWidthKern(wchar_t c, wchar_t previous) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    virtual void GenerateActiveFontLayers();
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                              const Rect& clip, std::vector<Rect>* rects, int* width);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::wstring GetDefine(const std::wstring& name);
    virtual void Prepare();
    virtual void StoreInCache(const std::string& path, const std::string& kind);

    uint16_t MapChar(uint16_t c);
    void PushLayerColorMult(const std::string& layerName, const Color& color);
    void DropLayerColorMult(const std::string& layerName);

    // Serialised form of the cache; see the .cpp for the layout.
    // False also for a body no first load writes (IsFirstLoadState).
    bool ReadFromBuffer(const uint8_t* data, size_t size);
    // At scale 1 and the default point size, no tags or flags, and no layer enlarged more than
    // kMaxCachedLayerEnlargement times at that size.
    bool IsFirstLoadState() const;
    static constexpr int64_t kMaxCachedLayerEnlargement = 8;
    int32_t WriteToBuffer(uint8_t* data, int32_t size);

    // Through the resource-cache client (not connected on this platform, so these find nothing).
    static ImageFont* LoadFromCache(const std::string& path, const std::string& kind);
    static bool HasCachedData(const std::string& kind, const std::string& path);
    static bool InvalidateCachedData(const std::string& kind, const std::string& path);

    // The cache file name of a descriptor, relative to the program or application-data folder.
    static std::string CacheFileName(const std::string& descriptorPath);

    // Records of one drawing call; the pool never hands out more than this many.
    static constexpr int kMaxGlyphRecords = 4096;

private:
    // Builds the layer's image at the factor within the pixels left to the font, and takes them from it.
    void BuildScaledLayer(ActiveFontLayer& active, FontLayer& layer, double factor, int64_t& pixelsLeft);
};

} // namespace Sorvan
