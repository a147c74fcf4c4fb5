#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/XMLParser.h"
#include "framework/manager/ResourceManager.h"

#include <climits>
#include <cwchar>

namespace Sorvan {

namespace {

// The C library's atoi on wide text, except that values beyond int saturate instead of overflowing.
int ReadInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; i++) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

uint32_t ReadHex(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        i++;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) i += 2;
    uint64_t value = 0;
    for (; i < text.size(); i++) {
        wchar_t c = text[i];
        int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                    : c >= L'a' && c <= L'f' ? c - L'a' + 10
                    : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                             : -1;
        if (digit < 0) break;
        value = value * 16 + digit;
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
    }
    return static_cast<uint32_t>(value);
}

std::vector<int> ReadIntList(const std::wstring& text) {
    std::vector<int> values;
    size_t pos = 0;
    for (;;) {
        values.push_back(ReadInt(text.substr(pos)));
        size_t comma = text.find(L',', pos);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    return values;
}

const std::wstring* Attr(const XMLElement& element, const wchar_t* name) {
    return element.GetAttribute(name);
}

bool Has(const XMLElement& element, const wchar_t* name) {
    return element.GetAttribute(name) != nullptr;
}

std::string StripTrailingSlash(std::string value) {
    if (!value.empty() && (value.back() == '\\' || value.back() == '/')) value.pop_back();
    return value;
}

} // namespace

bool ResourceManager::ParseResourcesFile(const std::string& fileName) {
    ScopedLock lock(mLoadCrit);
    ResourceBuildInfo info;
    if (LookUpResourceBuildInfo(fileName, &info)) {
        mResGenExePath = info.mToolPath;
        mResGenVersion = info.mVersion;
        mResPropsFile = info.mPropsFile;
    }
    mResourceFileName = fileName;
    mXMLParser = std::make_unique<XMLParser>();
    if (!mXMLParser->OpenFile(fileName)) {
        // No line or file yet: the parser has neither.
        mXMLParser.reset();
        return Fail("Resource file not found: " + fileName);
    }
    XMLElement element;
    bool sawRoot = false;
    while (!mXMLParser->HasFailed()) {
        if (!mXMLParser->NextElement(&element)) {
            if (mXMLParser->HasFailed()) Fail(WStringToString(mXMLParser->GetErrorText()));
            break;
        }
        if (element.mType == XMLElement::XML_START_TAG) {
            sawRoot = element.mValue == L"ResourceManifest";
            if (!sawRoot) Fail("Expecting ResourceManifest tag");
            break;
        }
    }
    if (element.mType != XMLElement::XML_START_TAG) Fail("Expecting ResourceManifest tag");
    DoParseResources();
    if (mXMLParser->HasFailed()) Fail(WStringToString(mXMLParser->GetErrorText()));
    mXMLParser.reset();
    return !mHasFailed;
}

bool ResourceManager::ReparseResourcesFile(const std::string& fileName) {
    ScopedLock lock(mLoadCrit);
    bool previous = mAllowAlreadyDefinedResources;
    mCurrentParseGeneration++;
    mAllowAlreadyDefinedResources = true;
    bool result = ParseResourcesFile(fileName);
    mAllowAlreadyDefinedResources = previous;
    for (ResMap& map : mResMaps)
        for (auto& [id, res] : map)
            if (res->mParseGeneration != mCurrentParseGeneration) res->DeleteResource();
    return result;
}

// A manifest that ends before its groups and its root are closed was cut short: the groups read so far
// would load as if whole, and a resource after the cut would be missed only when it is asked for.
bool ResourceManager::FailCutShort() {
    if (mXMLParser->HasFailed()) return false;
    return Fail("Unexpected End of File");
}

bool ResourceManager::DoParseResources() {
    XMLElement element;
    bool rootEnded = false;
    while (!mXMLParser->HasFailed()) {
        if (!mXMLParser->NextElement(&element)) {
            if (!rootEnded) return FailCutShort();
            break;
        }
        if (element.mType == XMLElement::XML_END_TAG) {
            rootEnded = true;
        } else if (element.mType == XMLElement::XML_START_TAG) {
            if (element.mValue != L"Resources")
                return Fail("Invalid Section '" + WStringToString(element.mValue) + "'");
            const std::wstring* id = Attr(element, L"id");
            mCurResGroup = id ? WStringToString(*id) : std::string();
            mCurResGroupList = &mResGroupMap[mCurResGroup];
            if (mCurResGroup.empty()) return Fail("No id specified.");
            if (!ParseResources()) return false;
        } else if (element.mType == XMLElement::XML_TEXT) {
            return Fail("Element Not Expected '" + WStringToString(element.mValue) + "'");
        }
    }
    return !mHasFailed;
}

bool ResourceManager::ParseResources() {
    for (;;) {
        XMLElement element;
        if (!mXMLParser->NextElement(&element)) return FailCutShort();
        if (element.mType == XMLElement::XML_START_TAG) {
            const std::wstring& name = element.mValue;
            bool ok;
            if (name == L"Image")
                ok = ParseImageResource(element);
            else if (name == L"Sound")
                ok = ParseSoundResource(element);
            else if (name == L"Font")
                ok = ParseFontResource(element);
            else if (name == L"QivAnim")
                ok = ParseQivAnimResource(element);
            else if (name == L"PIEffect")
                ok = ParsePIEffectResource(element);
            else if (name == L"SetDefaults")
                ok = ParseSetDefaults(element);
            else
                return Fail("Invalid Section '" + WStringToString(name) + "'");
            if (!ok) return false;
            XMLElement end;
            if (!mXMLParser->NextElement(&end)) return FailCutShort();
            if (end.mType != XMLElement::XML_END_TAG) return Fail("Unexpected element found.");
        } else if (element.mType == XMLElement::XML_TEXT) {
            return Fail("Element Not Expected '" + WStringToString(element.mValue) + "'");
        } else if (element.mType == XMLElement::XML_END_TAG) {
            return true;
        }
    }
}

bool ResourceManager::ParseSetDefaults(XMLElement& element) {
    if (const std::wstring* path = Attr(element, L"path"))
        mDefaultPath = StripTrailingSlash(WStringToString(*path)) + "/";
    if (const std::wstring* prefix = Attr(element, L"idprefix"))
        mDefaultIdPrefix = StripTrailingSlash(WStringToString(*prefix));
    return true;
}

bool ResourceManager::ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map) {
    mHadAlreadyDefinedError = false;
    res->mResourceManager = this;
    res->mGlobalPtr = nullptr;
    const std::wstring* pathAttr = Attr(element, L"path");
    if (!pathAttr || pathAttr->empty()) return Fail("No path specified.");
    res->mXMLAttributes = element.mAttributes;
    res->mFromProgram = false;
    std::string path = WStringToString(*pathAttr);
    if (path[0] == '!') {
        res->mPath = path;
        res->mFromProgram = path == "!program";
    } else {
        res->mPath = mDefaultPath + path;
    }
    const std::wstring* idAttr = Attr(element, L"id");
    res->mId = mDefaultIdPrefix + (idAttr ? WStringToString(*idAttr) : GetFileName(res->mPath, true));
    res->mResGroup = mCurResGroup;
    auto [it, inserted] = map.try_emplace(res->mId);
    if (!inserted) {
        mHadAlreadyDefinedError = true;
        return Fail("Resource already defined.");
    }
    it->second.reset(res);
    mCurResGroupList->push_back(res);
    return true;
}

// Runs the common part and, on a reparse, folds a redefinition into the stored record. The record
// in *out is the one the type's attributes go into; null on failure.
bool ResourceManager::ParseRecordElement(XMLElement& element, std::unique_ptr<BaseRes> res, BaseRes** out) {
    *out = nullptr;
    ResMap& map = mResMaps[res->mType];
    BaseRes* fresh = res.release();
    bool ok = ParseCommonResource(element, fresh, map);
    auto it = map.find(fresh->mId);
    if (it != map.end() && it->second.get() == fresh) {
        *out = fresh; // the map owns it now
        return ok;
    }
    std::unique_ptr<BaseRes> discarded(fresh);
    if (mHadAlreadyDefinedError && mAllowAlreadyDefinedResources) {
        mError.clear();
        mHasFailed = false;
        BaseRes* stored = it->second.get();
        stored->mPath = fresh->mPath;
        stored->mXMLAttributes = fresh->mXMLAttributes;
        *out = stored;
        return true;
    }
    return false;
}

bool ResourceManager::ParseImageResource(XMLElement& element) {
    BaseRes* base;
    if (!ParseRecordElement(element, std::make_unique<ImageRes>(), &base)) return false;
    auto* res = static_cast<ImageRes*>(base);
    bool is3D = mApp && mApp->Is3DAccelerated();
    res->mPalletize = !Has(element, L"nopal");
    res->mA4R4G4B4 = Has(element, L"a4r4g4b4");
    res->mA8R8G8B8 = Has(element, L"a8r8g8b8");
    res->mMinimizeSubdivisions = Has(element, L"minsubdivide");
    res->mCubeMap = Has(element, L"cubemap");
    res->mVolumeMap = Has(element, L"volumemap");
    res->mNoTriRep = Has(element, L"notrirep") || Has(element, L"noquadrep");
    res->mDither16 = Has(element, L"dither16");
    res->mDDSurface = Has(element, L"ddsurface");
    res->mPurgeBits = Has(element, L"nobits") || (is3D && Has(element, L"nobits3d")) ||
                      (!is3D && Has(element, L"nobits2d"));
    res->m2DBig = Has(element, L"2dbig");
    if (const std::wstring* v = Attr(element, L"alphaimage"))
        res->mAlphaImage = mDefaultPath + WStringToString(*v);
    if (const std::wstring* v = Attr(element, L"alphagrid"))
        res->mAlphaGridImage = mDefaultPath + WStringToString(*v);
    if (const std::wstring* v = Attr(element, L"variant")) res->mVariant = WStringToString(*v);
    res->mAlphaColor = 0xFFFFFF;
    if (const std::wstring* v = Attr(element, L"alphacolor")) res->mAlphaColor = ReadHex(*v);
    res->mX = 0;
    res->mY = 0;
    if (const std::wstring* v = Attr(element, L"x")) res->mX = ReadInt(*v);
    if (const std::wstring* v = Attr(element, L"y")) res->mY = ReadInt(*v);
    const std::wstring* rows = Attr(element, L"rows");
    const std::wstring* cols = Attr(element, L"cols");
    res->mRows = rows ? ReadInt(*rows) : 1;
    res->mCols = cols ? ReadInt(*cols) : 1;
    // 64 bits: two large factors must not wrap into a valid count.
    long long cels = static_cast<long long>(res->mRows) * res->mCols;
    if (res->mCubeMap) {
        if (cels != 6)
            return Fail("Invalid CubeMap definition; must have 6 cells (check rows & cols values).");
    } else if (res->mVolumeMap) {
        if (cels <= 0 || (cels & (cels - 1)) != 0)
            return Fail(
                "Invalid VolumeMap definition; must have a pow2 cell count (check rows & cols values).");
    }
    int animType = AnimInfo::ANIM_NONE;
    if (const std::wstring* v = Attr(element, L"anim")) {
        std::string value = StringToLower(WStringToString(*v));
        if (value == "none")
            animType = AnimInfo::ANIM_NONE;
        else if (value == "once")
            animType = AnimInfo::ANIM_ONCE;
        else if (value == "loop")
            animType = AnimInfo::ANIM_LOOP;
        else if (value == "pingpong")
            animType = AnimInfo::ANIM_PINGPONG;
        else
            return Fail("Invalid animation type.");
    }
    res->mAnimInfo.mAnimType = animType;
    res->mBeginDelay = 0;
    res->mEndDelay = 0;
    if (animType != AnimInfo::ANIM_NONE) {
        if (const std::wstring* v = Attr(element, L"framedelay")) {
            int delay = ReadInt(*v);
            res->mAnimInfo.mFrameDelay = delay > 0 ? delay : 1;
        }
        if (const std::wstring* v = Attr(element, L"begindelay")) res->mBeginDelay = ReadInt(*v);
        if (const std::wstring* v = Attr(element, L"enddelay")) res->mEndDelay = ReadInt(*v);
        if (const std::wstring* v = Attr(element, L"perframedelay"))
            res->mAnimInfo.mPerFrameDelay = ReadIntList(*v);
        if (const std::wstring* v = Attr(element, L"framemap")) res->mAnimInfo.mFrameMap = ReadIntList(*v);
    }
    // A reparse reconfigures the image the record already holds.
    if (const MemoryImage* image = res->mImage.GetMemoryImage();
        image && !res->mResourceRef.HasResource() && !CheckAnimationFits(res, *image))
        return false;
    res->ApplyConfig();
    res->mParseGeneration = mCurrentParseGeneration;
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& element) {
    BaseRes* base;
    if (!ParseRecordElement(element, std::make_unique<SoundRes>(), &base)) return false;
    auto* res = static_cast<SoundRes*>(base);
    if (const std::wstring* v = Attr(element, L"volume")) res->mVolume = std::wcstod(v->c_str(), nullptr);
    if (const std::wstring* v = Attr(element, L"pan")) res->mPanning = ReadInt(*v);
    res->ApplyConfig();
    res->mParseGeneration = mCurrentParseGeneration;
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element) {
    BaseRes* base;
    if (!ParseRecordElement(element, std::make_unique<FontRes>(), &base)) return false;
    auto* res = static_cast<FontRes*>(base);
    if (const std::wstring* v = Attr(element, L"image")) res->mImagePath = WStringToString(*v);
    if (const std::wstring* v = Attr(element, L"tags")) res->mTags = WStringToString(*v);
    if (res->mPath.compare(0, 5, "!sys:") == 0) {
        res->mSysFont = true;
        res->mPath = res->mPath.substr(5);
        const std::wstring* size = Attr(element, L"size");
        res->mSize = size ? ReadInt(*size) : 0;
        if (res->mSize < 1) return Fail("SysFont needs point size");
        res->mBold = Has(element, L"bold");
        res->mItalic = Has(element, L"italic");
        res->mUnderline = Has(element, L"underline");
        res->mShadow = Has(element, L"shadow");
    }
    res->ApplyConfig();
    res->mParseGeneration = mCurrentParseGeneration;
    return true;
}

bool ResourceManager::ParseQivAnimResource(XMLElement& element) {
    return ParsePlainResource(element, std::make_unique<QivAnimRes>());
}

bool ResourceManager::ParsePIEffectResource(XMLElement& element) {
    return ParsePlainResource(element, std::make_unique<PIEffectRes>());
}

bool ResourceManager::ParsePlainResource(XMLElement& element, std::unique_ptr<BaseRes> res) {
    BaseRes* base;
    if (!ParseRecordElement(element, std::move(res), &base)) return false;
    base->mParseGeneration = mCurrentParseGeneration;
    return true;
}

} // namespace Sorvan
