#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cstdio>

namespace Sorvan {

namespace {

const wchar_t kBadParams[] = L"Invalid Number of Parameters";
const wchar_t kBadType[] = L"Invalid Paramater Type";
const wchar_t kSizeMismatch[] = L"List Size Mismatch";

const SingleDataElement* AsToken(const DataElement* e) {
    return e->mIsList ? nullptr : static_cast<const SingleDataElement*>(e);
}

// A one-character text naming a character a layer can hold (code 0 cannot be stored).
bool IsStorableChar(const std::wstring& text) {
    return text.size() == 1 && text[0] != 0;
}

// A token's own text as an integer; defines are not resolved here.
bool TokenToInt(const DataElement* e, int* out) {
    const SingleDataElement* t = AsToken(e);
    return t && WStringToInt(t->mString, out);
}

} // namespace

FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mExtendedInfo(other.mExtendedInfo), mLayerName(other.mLayerName),
      mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mKerningData(other.mKerningData), mCharTable(other.mCharTable), mColorMult(other.mColorMult),
      mColorAdd(other.mColorAdd), mImageFileName(other.mImageFileName), mDrawMode(other.mDrawMode),
      mOffset(other.mOffset), mSpacing(other.mSpacing), mMinPointSize(other.mMinPointSize),
      mMaxPointSize(other.mMaxPointSize), mPointSize(other.mPointSize), mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding), mHeight(other.mHeight), mDefaultHeight(other.mDefaultHeight),
      mLineSpacingOffset(other.mLineSpacingOffset), mBaseOrder(other.mBaseOrder), mRepacked(other.mRepacked) {
    // The copy shares the image; an unshared image stays owned by the original alone.
    if (other.mImage.mSharedImage)
        mImage.AssignShared(other.mImage.mSharedImage);
    else
        mImage.AssignUnshared(other.mImage.mUnsharedImage);
}

uint32_t CharInfoTable::HomeBucket(uint16_t c) {
    uint32_t h = (static_cast<uint32_t>(c) ^ 0xBEEFCAFEu) * 0x5BD1E995u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h & 0x3FF;
}

CharInfo* CharInfoTable::GetCharInfo(uint16_t c) {
    if (c == 0) {
        // Code 0 marks an empty bucket and is never stored: the caller gets a blank record that no
        // later lookup sees, so nothing it writes there lands on another character.
        mNoChar = CharInfo();
        return &mNoChar;
    }
    int32_t b = static_cast<int32_t>(HomeBucket(c));
    auto addEntry = [&](int32_t bucket) {
        mEntries.emplace_back();
        mEntries.back().mBucketIndex = bucket;
        mBuckets[bucket].mIndex = static_cast<uint16_t>(mEntries.size() - 1);
        return &mEntries.back();
    };
    if (mBuckets[b].mChar == c) return &mEntries[mBuckets[b].mIndex];
    if (mBuckets[b].mChar == 0) {
        mBuckets[b].mChar = c;
        return addEntry(b);
    }
    while (mBuckets[b].mChar != c) {
        if (mBuckets[b].mNext == -1) {
            int32_t added = static_cast<int32_t>(mBuckets.size());
            mBuckets.push_back(Bucket{c, 0, -1});
            mBuckets[b].mNext = added;
            return addEntry(added);
        }
        b = mBuckets[b].mNext;
    }
    return &mEntries[mBuckets[b].mIndex];
}

FontData::~FontData() {
    mFontLayerMap.clear();
    mFontLayerList.clear();
}

void FontData::Release() {
    if (--mRefCount == 0) delete this;
}

SharedImageRef FontData::LoadLayerImage(FontHost* app, const std::string& path) {
    if (!app) return SharedImageRef();
    bool writeCache = app->GetWriteToImageCache();
    app->SetWriteToImageCache(false);
    bool isNew = false;
    SharedImageRef ref = app->GetSharedImage(path, "", &isNew, false);
    app->SetWriteToImageCache(writeCache);
    MemoryImage* image = ref.GetMemoryImage();
    if (!image || !isNew) return ref;
    const uint32_t* bits = image->GetBits();
    size_t count = image->PixelCount();
    bool whiteOnly = bits != nullptr;
    for (size_t i = 0; whiteOnly && i < count; ++i)
        whiteOnly = (bits[i] & 0xFFFFFF) == 0xFFFFFF || bits[i] == 0;
    if (whiteOnly) {
        auto* table = new uint32_t[256];
        auto* indices = new uint8_t[count ? count : 1];
        for (uint32_t i = 0; i < 256; ++i)
            table[i] = (i << 24) | 0xFFFFFF;
        for (size_t i = 0; i < count; ++i)
            indices[i] = static_cast<uint8_t>(bits[i] >> 24);
        delete[] image->mColorTable;
        delete[] image->mColorIndices;
        image->mColorTable = table;
        image->mColorIndices = indices;
        delete[] image->mBits;
        image->mBits = nullptr;
        image->BitsChanged();
    } else {
        image->Palletize();
    }
    // The outside image cache process is absent here, so the converted image is not offered to it.
    return ref;
}

bool FontData::Load(const std::string& path, FontHost* app) {
    if (mInitialized) return false;
    mApp = app;
    mCurrentLine.clear();
    mFontErrorHeader = L"Font Descriptor Error in " + StringToWString(path) + L"\r\n";
    mSourceFile = path;
    mInitialized = LoadDescriptor(path);
    return true;
}

bool FontData::Error(const std::wstring& message) {
    DescParser::Error(message);
    std::wstring text = mFontErrorHeader + message;
    if (!mCurrentLine.empty()) {
        char num[32];
        std::snprintf(num, sizeof num, "%d:\r\n\r\n", mCurrentLineNum);
        text += L" on Line " + StringToWString(num) + mCurrentLine;
    }
    mLastErrorText = text;
    if (mApp) mApp->ShowFatalErrorW(text);
    return false;
}

bool FontData::GetLayer(const DataElement* element, FontLayer** layer) {
    const SingleDataElement* t = AsToken(element);
    if (!t) return false;
    auto it = mFontLayerMap.find(WStringToString(WStringToUpper(t->mString)));
    if (it == mFontLayerMap.end()) return Error(L"Undefined Layer");
    *layer = it->second;
    return true;
}

bool FontData::DataToColor(const DataElement* element, Color* color) {
    if (element->mIsList) {
        std::vector<double> v;
        if (!DataToDoubleVector(element, &v) || v.size() != 4) return false;
        *color = Color(static_cast<int32_t>(v[0] * 255.0), static_cast<int32_t>(v[1] * 255.0),
                       static_cast<int32_t>(v[2] * 255.0), static_cast<int32_t>(v[3] * 255.0));
        return true;
    }
    int value = 0;
    if (!WStringToInt(static_cast<const SingleDataElement*>(element)->mString, &value)) return false;
    *color = Color::ColorARGB(value);
    return true;
}

FontLayer* FontData::NewLayer(const std::string& name, const FontLayer* source) {
    if (source)
        mFontLayerList.emplace_back(*source);
    else
        mFontLayerList.emplace_back(this);
    FontLayer* layer = &mFontLayerList.back();
    layer->mLayerName = name;
    layer->mBaseOrder = static_cast<int32_t>(mFontLayerList.size() - 1);
    if (!mFontLayerMap.emplace(name, layer).second) Error(L"Layer Already Exists");
    return layer;
}

bool FontData::HandleCommand(const ListDataElement& list) {
    const std::vector<DataElement*>& p = list.mElementVector;
    std::wstring cmd = WStringToUpper(static_cast<const SingleDataElement*>(p[0])->mString);
    const size_t n = p.size() - 1;
    auto need = [&](size_t count) { return n == count; };

    if (cmd == L"DEFINE") {
        if (!need(2)) return Error(kBadParams);
        const SingleDataElement* name = AsToken(p[1]);
        if (!name || IsImmediate(name->mString)) return Error(kBadType);
        std::wstring key = WStringToUpper(name->mString);
        auto old = mDefineMap.find(key);
        if (old != mDefineMap.end()) {
            delete old->second;
            mDefineMap.erase(old);
        }
        DataElement* value = nullptr;
        if (p[2]->mIsList) {
            auto* copy = new ListDataElement;
            if (!DereferenceList(static_cast<const ListDataElement*>(p[2]), copy)) {
                delete copy;
                return false;
            }
            value = copy;
        } else if (DataElement* define = GetDefine(static_cast<const SingleDataElement*>(p[2])->mString)) {
            value = define->Duplicate();
        } else {
            value = p[2]->Duplicate();
        }
        mDefineMap[key] = value;
        return true;
    }
    if (cmd == L"CREATEHORZSPANRECTLIST") {
        if (!need(3)) return Error(kBadParams);
        const SingleDataElement* name = AsToken(p[1]);
        std::vector<int> rect, widths;
        if (!name || !DataToIntVector(p[2], &rect) || rect.size() != 4 || !DataToIntVector(p[3], &widths))
            return Error(kBadType);
        std::wstring key = WStringToUpper(name->mString);
        auto* value = new ListDataElement;
        int x = rect[0];
        for (int w : widths) {
            auto* item = new ListDataElement;
            for (int v : {x, rect[1], w, rect[3]})
                item->mElementVector.push_back(new SingleDataElement(std::to_wstring(v)));
            value->mElementVector.push_back(item);
            x += w;
        }
        auto old = mDefineMap.find(key);
        if (old != mDefineMap.end()) delete old->second;
        mDefineMap[key] = value;
        return true;
    }
    if (cmd == L"SETDEFAULTPOINTSIZE") {
        if (!need(1)) return Error(kBadParams);
        if (!TokenToInt(p[1], &mDefaultPointSize)) return Error(kBadType);
        return true;
    }
    if (cmd == L"SETCHARMAP") {
        if (!need(2)) return Error(kBadParams);
        std::vector<std::wstring> from, to;
        if (!DataToStringVector(p[1], &from) || !DataToStringVector(p[2], &to)) return Error(kBadType);
        if (from.size() != to.size()) return Error(kSizeMismatch);
        bool ok = true;
        for (size_t i = 0; i < from.size(); ++i) {
            const std::wstring& f = from[i];
            const std::wstring& t = to[i];
            if (f.size() != 1 || t.size() != 1) {
                ok = false;
                continue;
            }
            mCharMap.emplace(static_cast<uint16_t>(f[0]), static_cast<uint16_t>(t[0]));
        }
        return ok ? true : Error(kBadType);
    }
    if (cmd == L"CREATELAYER") {
        if (!need(1)) return Error(kBadParams);
        const SingleDataElement* name = AsToken(p[1]);
        if (!name) return Error(kBadType);
        NewLayer(WStringToString(WStringToUpper(name->mString)), nullptr);
        return true;
    }
    if (cmd == L"CREATELAYERFROM") {
        if (!need(2)) return Error(kBadParams);
        const SingleDataElement* name = AsToken(p[1]);
        FontLayer* source = nullptr;
        if (!name || !GetLayer(p[2], &source)) return Error(kBadType);
        NewLayer(WStringToString(WStringToUpper(name->mString)), source);
        return true;
    }
    if (cmd.compare(0, 5, L"LAYER") == 0) return HandleLayerCommand(cmd, list);
    return Error(L"Unknown Command");
}

bool FontData::HandleLayerCommand(const std::wstring& cmd, const ListDataElement& list) {
    const std::vector<DataElement*>& p = list.mElementVector;
    const size_t n = p.size() - 1;

    struct Spec {
        const wchar_t* name;
        size_t params;
    };
    static const Spec kSpecs[] = {
        {L"LAYERREQUIRETAGS", 2},        {L"LAYEREXCLUDETAGS", 2},      {L"LAYERPOINTRANGE", 3},
        {L"LAYERSETPOINTSIZE", 2},       {L"LAYERSETHEIGHT", 2},        {L"LAYERSETIMAGE", 2},
        {L"LAYERSETDRAWMODE", 2},        {L"LAYERSETCOLORMULT", 2},     {L"LAYERSETCOLORADD", 2},
        {L"LAYERSETASCENT", 2},          {L"LAYERSETASCENTPADDING", 2}, {L"LAYERSETLINESPACINGOFFSET", 2},
        {L"LAYERSETOFFSET", 2},          {L"LAYERSETCHARWIDTHS", 3},    {L"LAYERSETSPACING", 2},
        {L"LAYERSETIMAGEMAP", 3},        {L"LAYERSETCHAROFFSETS", 3},   {L"LAYERSETKERNINGPAIRS", 3},
        {L"LAYERSETBASEORDER", 2},       {L"LAYERSETCHARORDERS", 3},    {L"LAYERSETEXINFO", 3},
        {L"LAYERSETALPHACORRECTION", 2},
    };
    const Spec* spec = nullptr;
    for (const Spec& s : kSpecs)
        if (cmd == s.name) spec = &s;
    if (!spec) return Error(L"Unknown Command");
    if (n != spec->params) return Error(kBadParams);

    FontLayer* layer = nullptr;
    if (!GetLayer(p[1], &layer)) return Error(kBadType);

    auto intParam = [&](int32_t* out) { return TokenToInt(p[2], out) ? true : Error(kBadType); };

    if (cmd == L"LAYERREQUIRETAGS" || cmd == L"LAYEREXCLUDETAGS") {
        std::vector<std::wstring> tags;
        if (!DataToStringVector(p[2], &tags)) return Error(kBadType);
        auto& into = cmd == L"LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
        for (const std::wstring& t : tags)
            into.push_back(WStringToString(WStringToUpper(t)));
        return true;
    }
    if (cmd == L"LAYERPOINTRANGE") {
        int lo = 0, hi = 0;
        if (!TokenToInt(p[2], &lo) || !TokenToInt(p[3], &hi)) return Error(kBadType);
        layer->mMinPointSize = lo;
        layer->mMaxPointSize = hi;
        return true;
    }
    if (cmd == L"LAYERSETPOINTSIZE") return intParam(&layer->mPointSize);
    if (cmd == L"LAYERSETHEIGHT") return intParam(&layer->mHeight);
    if (cmd == L"LAYERSETASCENT") return intParam(&layer->mAscent);
    if (cmd == L"LAYERSETASCENTPADDING") return intParam(&layer->mAscentPadding);
    if (cmd == L"LAYERSETLINESPACINGOFFSET") return intParam(&layer->mLineSpacingOffset);
    if (cmd == L"LAYERSETSPACING") return intParam(&layer->mSpacing);
    if (cmd == L"LAYERSETBASEORDER") return intParam(&layer->mBaseOrder);
    if (cmd == L"LAYERSETDRAWMODE") {
        int mode = 0;
        if (!TokenToInt(p[2], &mode) || (mode != 0 && mode != 1)) return Error(kBadType);
        layer->mDrawMode = mode;
        return true;
    }
    if (cmd == L"LAYERSETCOLORMULT" || cmd == L"LAYERSETCOLORADD") {
        Color c;
        if (!DataToColor(p[2], &c)) return Error(kBadType);
        (cmd == L"LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = c;
        return true;
    }
    if (cmd == L"LAYERSETALPHACORRECTION") {
        int unused = 0;
        return DataToInt(p[2], &unused) ? true : Error(kBadType);
    }
    if (cmd == L"LAYERSETOFFSET") {
        std::vector<int> v;
        if (!DataToIntVector(p[2], &v) || v.size() != 2) return Error(kBadType);
        layer->mOffset = Point{v[0], v[1]};
        return true;
    }
    if (cmd == L"LAYERSETIMAGE") {
        std::wstring file;
        if (!DataToString(p[2], &file)) return Error(kBadType);
        std::string path = GetPathFrom(WStringToString(file), GetFileDir(mSourceFile, false));
        SharedImageRef ref = LoadLayerImage(mApp, path);
        layer->mImageFileName = path;
        if (!ref.GetMemoryImage()) return Error(L"Failed to Load Image");
        layer->mImage = ref;
        return true;
    }
    if (cmd == L"LAYERSETEXINFO") {
        std::vector<std::wstring> keys, values;
        if (!DataToStringVector(p[2], &keys) || !DataToStringVector(p[3], &values)) return Error(kBadType);
        if (keys.size() != values.size()) return Error(kSizeMismatch);
        for (size_t i = 0; i < keys.size(); ++i)
            layer->mExtendedInfo.emplace(keys[i], values[i]);
        return true;
    }

    // The three-parameter per-character commands: a list of characters and a list of values.
    // List items arrive with their quotes already removed.
    std::vector<std::wstring> chars;
    if (!DataToStringVector(p[2], &chars)) return Error(kBadType);

    if (cmd == L"LAYERSETCHARWIDTHS" || cmd == L"LAYERSETCHARORDERS") {
        std::vector<int> values;
        if (!DataToIntVector(p[3], &values)) return Error(kBadType);
        if (values.size() != chars.size()) return Error(kSizeMismatch);
        bool ok = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (!IsStorableChar(chars[i])) {
                ok = false;
                continue;
            }
            CharInfo* info = layer->GetCharInfo(static_cast<uint16_t>(chars[i][0]));
            (cmd == L"LAYERSETCHARWIDTHS" ? info->mWidth : info->mOrder) = values[i];
        }
        return ok ? true : Error(kBadType);
    }
    if (cmd == L"LAYERSETIMAGEMAP" || cmd == L"LAYERSETCHAROFFSETS") {
        ListDataElement items;
        if (!DataToList(p[3], &items)) return Error(kBadType);
        if (items.mElementVector.size() != chars.size()) return Error(kSizeMismatch);
        const bool imageMap = cmd == L"LAYERSETIMAGEMAP";
        MemoryImage* image = layer->mImage.GetMemoryImage();
        if (imageMap && !image) return Error(L"Layer image not set");
        bool ok = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            std::vector<int> v;
            if (!IsStorableChar(chars[i]) || !DataToIntVector(items.mElementVector[i], &v) ||
                v.size() != (imageMap ? 4u : 2u)) {
                ok = false;
                continue;
            }
            if (imageMap) {
                // A negative side is refused as well: it would pass every later size check.
                if (v[2] < 0 || v[3] < 0 ||
                    (v[2] > 0 && (v[0] < 0 || v[1] < 0 || int64_t{v[0]} + v[2] > image->mWidth ||
                                  int64_t{v[1]} + v[3] > image->mHeight)))
                    return Error(L"Image rectangle out of bounds");
                layer->GetCharInfo(static_cast<uint16_t>(chars[i][0]))->mImageRect =
                    Rect(v[0], v[1], v[2], v[3]);
            } else {
                layer->GetCharInfo(static_cast<uint16_t>(chars[i][0]))->mOffset = Point{v[0], v[1]};
            }
        }
        if (imageMap) {
            layer->mDefaultHeight = 0;
            for (const CharInfo& info : layer->mCharTable.mEntries)
                layer->mDefaultHeight =
                    std::max(layer->mDefaultHeight, info.mImageRect.mHeight + info.mOffset.mY);
        }
        return ok ? true : Error(kBadType);
    }
    // LAYERSETKERNINGPAIRS
    std::vector<int> offsets;
    if (!DataToIntVector(p[3], &offsets)) return Error(kBadType);
    if (offsets.size() != chars.size()) return Error(kSizeMismatch);
    struct Entry {
        uint16_t first, second;
        int offset;
    };
    std::vector<Entry> entries;
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].size() != 2 || chars[i][0] == 0) {
            ok = false;
            continue;
        }
        auto first = static_cast<uint16_t>(chars[i][0]);
        layer->GetCharInfo(first);
        entries.push_back({first, static_cast<uint16_t>(chars[i][1]), offsets[i]});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    // A later command replaces the whole table, so every range of an earlier one is cleared first.
    for (CharInfo& info : layer->mCharTable.mEntries)
        info.mKerningFirst = info.mKerningCount = 0;
    layer->mKerningData.clear();
    for (size_t j = 0; j < entries.size(); ++j) {
        layer->mKerningData.push_back({entries[j].second, static_cast<int16_t>(entries[j].offset)});
        CharInfo* info = layer->GetCharInfo(entries[j].first);
        if (info->mKerningCount == 0) info->mKerningFirst = static_cast<uint16_t>(j);
        ++info->mKerningCount;
    }
    return ok ? true : Error(kBadType);
}

bool FontData::LoadFromImageAndWidths(MemoryImage* image, const std::string& widthsPath) {
    if (mInitialized) return false;
    FontLayer* layer = NewLayer("MAIN", nullptr);
    layer->mImage.AssignUnshared(image);
    layer->mDefaultHeight = layer->mAscent = image ? image->mHeight : 0;
    FILE* file = OpenDiskFile(widthsPath, "r");
    if (!file) return false;
    mSourceFile = widthsPath;
    int spaceWidth = 0, ascent = 0;
    if (std::fscanf(file, "%d %d", &spaceWidth, &ascent) == 2) {
        layer->GetCharInfo(L' ')->mWidth = spaceWidth;
        layer->mAscent = ascent;
        int x = 0;
        const int height = image ? image->mHeight : 0;
        for (;;) {
            char byte = 0;
            int w = 0;
            if (std::fscanf(file, " %c", &byte) != 1) break;
            if (std::fscanf(file, "%d", &w) != 1) break;
            auto c = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(byte)));
            CharInfo* info = layer->GetCharInfo(c);
            info->mImageRect = Rect(x, 0, w, height);
            info->mWidth = w;
            if (std::feof(file)) break;
            x += w;
        }
    }
    for (uint16_t c = 'A'; c <= 'Z'; ++c)
        if (layer->GetCharInfo(c)->mWidth == 0 && layer->GetCharInfo(c + 32)->mWidth != 0)
            mCharMap.emplace(c, static_cast<uint16_t>(c + 32));
    for (uint16_t c = 'a'; c <= 'z'; ++c)
        if (layer->GetCharInfo(c)->mWidth == 0 && layer->GetCharInfo(c - 32)->mWidth != 0)
            mCharMap.emplace(c, static_cast<uint16_t>(c - 32));
    mInitialized = true;
    std::fclose(file);
    return true;
}

} // namespace Sorvan
