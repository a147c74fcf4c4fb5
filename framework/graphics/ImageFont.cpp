#include "framework/graphics/ImageFont.h"

#include "framework/core/CriticalSection.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextDrawHost.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

// Positions and sizes made from font data stay within this range, so that absurd numbers in a damaged
// descriptor or cache file never overflow.
constexpr double kCoordLimit = 1 << 28;

// Truncates toward zero, within the range above.
int32_t Clamp(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// Scaled metrics round half away from zero, with a small bias up.
int32_t RoundMetric(double v) {
    return Clamp(v >= 0 ? v + 0.501 : v - 0.501);
}

// The largest glyph strip or scaled layer image built, per side.
constexpr int64_t kMaxLayerImageSide = 1 << 15;
// The pixels one font's scaled layers and the strips they are cut from take together: a 4096 x 4096
// picture. A layer beyond it is drawn without a scaled image, as one beyond the side limit is: a scale,
// point size or glyph offset from a damaged cache file of a few bytes must not make the start build and
// palettise pictures of a billion pixels.
constexpr int64_t kMaxScaledPixels = int64_t(1) << 24;

// A glyph's width in the layer's image; a negative one (font data built by hand) counts as empty, so
// that no sum of widths can go negative and slip past the size limit.
int GlyphWidth(const CharInfo& info) {
    return std::max(info.mImageRect.mWidth, 0);
}

// One glyph to draw, kept in the draw-order bucket of its layer.
struct GlyphRecord {
    ActiveFontLayer* mLayer;
    int mX, mY;
    Rect mSrc;
    int mDrawMode;
    Color mColor;
    GlyphRecord* mNext;
};

// Shared by every font: drawing is serialised under this lock.
CriticalSection gFontDrawLock;
GlyphRecord gGlyphPool[ImageFont::kMaxGlyphRecords];
GlyphRecord* gBucketHead[256];
GlyphRecord* gBucketTail[256];

} // namespace

void ActiveFontLayer::PushColorMult(const Color& c) {
    if (mColorStack.empty()) {
        mColorStack.push_back(c);
        return;
    }
    const Color t = mColorStack.back();
    mColorStack.push_back(Color(t.mRed * c.mRed / 255, t.mGreen * c.mGreen / 255, t.mBlue * c.mBlue / 255,
                                t.mAlpha * c.mAlpha / 255));
}

void ActiveFontLayer::DropColorMult() {
    if (!mColorStack.empty()) mColorStack.pop_back();
}

void ActiveFontLayer::SetCharRect(uint16_t c, const Rect& rect) {
    mScaledCharImageRects[c] = rect;
    if (c < std::size(mLowCharRects)) mLowCharRects[c] = rect;
}

Rect ActiveFontLayer::CharRect(uint16_t c) const {
    if (c < std::size(mLowCharRects)) return mLowCharRects[c];
    auto it = mScaledCharImageRects.find(c);
    return it == mScaledCharImageRects.end() ? Rect() : it->second;
}

ImageFont::ImageFont() {
    mFontData = new FontData();
    mFontData->AddRef();
    if (GetFontHost()) GetFontHost()->AddLiveFont(this);
}

ImageFont::ImageFont(MemoryImage* image, const std::string& widthsPath) : ImageFont() {
    mFontData->LoadFromImageAndWidths(image, widthsPath);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveFontLayers();
    mActiveListValid = true;
}

// Active layers are not copied: their images may be owned by the original, so the copy builds its
// own on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActivateAllLayers(other.mActivateAllLayers), mActiveListValid(false), mScale(other.mScale),
      mForceScaledImagesWhite(other.mForceScaledImagesWhite) {
    mFontData->AddRef();
    if (GetFontHost()) GetFontHost()->AddLiveFont(this);
}

ImageFont::~ImageFont() {
    if (GetFontHost()) GetFontHost()->RemoveLiveFont(this);
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() {
    return new ImageFont(*this);
}

void ImageFont::SetPointSize(int pointSize) {
    mPointSize = pointSize;
    mActiveListValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize() {
    return mFontData->mDefaultPointSize;
}

bool ImageFont::HasTag(const std::string& tag) {
    return std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
}

bool ImageFont::AddTag(const std::string& tag) {
    if (HasTag(tag)) return false;
    mTagVector.push_back(StringToUpperCopy(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpperCopy(tag));
    if (it == mTagVector.end()) return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

void ImageFont::Prepare() {
    if (mActiveListValid) return;
    GenerateActiveFontLayers();
    mActiveListValid = true;
}

uint16_t ImageFont::MapChar(uint16_t c) {
    if (mFontData->mCharMap.empty()) return c;
    auto it = mFontData->mCharMap.find(c);
    return it == mFontData->mCharMap.end() ? c : it->second;
}

std::wstring ImageFont::GetDefine(const std::wstring& name) {
    DataElement* define = mFontData->GetDefine(name);
    return define ? DescParser::DataElementToString(define) : std::wstring();
}

void ImageFont::GenerateActiveFontLayers() {
    if (!mFontData->mInitialized) return;
    mActiveLayerList.clear();
    mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
    bool first = true;
    int64_t pixelsLeft = kMaxScaledPixels;
    for (FontLayer& layer : mFontData->mFontLayerList) {
        if (mPointSize < layer.mMinPointSize ||
            (mPointSize > layer.mMaxPointSize && layer.mMaxPointSize != -1))
            continue;
        bool admits = true;
        for (const std::string& t : layer.mRequiredTags)
            admits = admits && std::find(mTagVector.begin(), mTagVector.end(), t) != mTagVector.end();
        for (const std::string& t : mTagVector)
            admits = admits && std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), t) ==
                                   layer.mExcludedTags.end();
        if (admits || mActivateAllLayers) {
            mActiveLayerList.emplace_back();
            ActiveFontLayer& active = mActiveLayerList.back();
            active.mBaseFontLayer = &layer;
            double s = mScale, p = 1;
            if (layer.mPointSize != 0) {
                p = layer.mPointSize;
                s = mPointSize * mScale;
            }
            if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize)) {
                BuildScaledLayer(active, layer, s / static_cast<double>(static_cast<float>(p)), pixelsLeft);
            } else {
                if (layer.mImage.mSharedImage)
                    active.mScaledImage.AssignShared(layer.mImage.mSharedImage);
                else
                    active.mScaledImage.AssignUnshared(layer.mImage.mUnsharedImage);
                for (const CharInfo& info : layer.mCharTable.mEntries)
                    active.SetCharRect(layer.mCharTable.CharOf(info), info.mImageRect);
            }
            int h = layer.mHeight ? layer.mHeight : layer.mDefaultHeight;
            mAscent = std::max(mAscent, RoundMetric(layer.mAscent * s / p));
            mHeight = std::max(mHeight, RoundMetric(h * s / p));
            int pad = RoundMetric(layer.mAscentPadding * s / p);
            mAscentPadding = first ? pad : std::min(mAscentPadding, pad);
            int lso = RoundMetric(layer.mLineSpacingOffset * s / p);
            mLineSpacingOffset = first ? lso : std::max(mLineSpacingOffset, lso);
        }
        first = false;
    }
}

void ImageFont::BuildScaledLayer(ActiveFontLayer& active, FontLayer& layer, double f, int64_t& pixelsLeft) {
    auto* scaled = new MemoryImage(GetGraphicsHost());
    std::vector<CharInfo>& entries = layer.mCharTable.mEntries;
    if (!entries.empty()) {
        int64_t topMin = 0, bottomMax = 0, total = 0;
        bool uniform = true;
        for (const CharInfo& info : entries) {
            int64_t top = info.mOffset.mY,
                    bottom = static_cast<int64_t>(info.mOffset.mY) + info.mImageRect.mHeight;
            topMin = std::min(topMin, top);
            bottomMax = std::max(bottomMax, bottom);
            if (top != topMin || bottom != bottomMax) uniform = false;
            total += GlyphWidth(info) + 2;
        }
        if (!uniform && (total > kMaxLayerImageSide || bottomMax - topMin > kMaxLayerImageSide ||
                         total * (bottomMax - topMin) > pixelsLeft)) {
            // Glyph boxes no image could hold: the layer is drawn without a scaled image.
            active.mScaledImage.AssignUnshared(scaled);
            active.mScaledImage.mOwnsUnshared = true;
            return;
        }
        if (!uniform) {
            // Glyphs of uneven height are moved into a strip with transparent columns between them, so
            // that scaling never blends neighbours; this changes the shared layer once.
            auto* strip = new MemoryImage(GetGraphicsHost());
            const int stripHeight = static_cast<int>(bottomMax - topMin);
            pixelsLeft -= total * stripHeight;
            strip->Create(static_cast<int>(total), stripHeight);
            strip->SetTransparencyFlags(true, true);
            MemoryImage* source = layer.mImage.GetMemoryImage();
            {
                Graphics g(strip);
                int x = 0;
                for (CharInfo& info : entries) {
                    if (source && info.mImageRect.mWidth > 0 && info.mImageRect.mHeight > 0)
                        g.DrawImageSrc(info.mImageRect, source, x + 1,
                                       static_cast<int>(info.mOffset.mY - topMin));
                    int width = GlyphWidth(info);
                    info.mImageRect = Rect(x, 0, width + 2, stripHeight);
                    info.mOffset.mX = Clamp(info.mOffset.mX - 1.0);
                    info.mOffset.mY = static_cast<int>(topMin);
                    x += width + 2;
                }
            }
            layer.mImage.AssignUnshared(strip);
            layer.mImage.mOwnsUnshared = true;
            layer.mRepacked = true;
        }
    }
    int64_t x = 0, hMax = 0;
    std::vector<Rect> cells;
    for (const CharInfo& info : entries) {
        double ox = info.mOffset.mX, oy = info.mOffset.mY;
        int w = Clamp(std::ceil((ox + info.mImageRect.mWidth) * f) - std::floor(ox * f) - 1);
        int h = Clamp(std::ceil((oy + info.mImageRect.mHeight) * f) - std::floor(oy * f) - 1);
        w = std::max(w, 0);
        h = std::max(h, 0);
        cells.push_back(Rect(static_cast<int>(std::min<int64_t>(x, kMaxLayerImageSide)), 0, w, h));
        x += w;
        hMax = std::max<int64_t>(hMax, h);
    }
    active.mScaledImage.AssignUnshared(scaled);
    active.mScaledImage.mOwnsUnshared = true;
    if (x > kMaxLayerImageSide || hMax > kMaxLayerImageSide || x * hMax > pixelsLeft)
        return; // drawn without an image
    pixelsLeft -= x * hMax;
    for (size_t i = 0; i < entries.size(); ++i)
        active.SetCharRect(layer.mCharTable.CharOf(entries[i]), cells[i]);
    scaled->Create(static_cast<int>(x), static_cast<int>(hMax));
    MemoryImage* source = layer.mImage.GetMemoryImage();
    if (source) {
        Graphics g(scaled);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].mImageRect.mWidth > 0 && entries[i].mImageRect.mHeight > 0)
                g.DrawImageDestSrc(cells[i], source, entries[i].mImageRect);
    }
    if (mForceScaledImagesWhite) {
        if (uint32_t* bits = scaled->GetBits()) {
            for (size_t i = 0, n = scaled->PixelCount(); i < n; ++i)
                bits[i] |= 0x00FFFFFF;
            scaled->BitsChanged();
        }
    }
    scaled->Palletize();
}

int ImageFont::CharWidthKern(wchar_t wc, wchar_t wprevious) {
    Prepare();
    uint16_t c = MapChar(static_cast<uint16_t>(wc));
    uint16_t previous = static_cast<uint16_t>(wprevious);
    if (previous) previous = MapChar(previous);
    int result = 0;
    for (ActiveFontLayer& active : mActiveLayerList) {
        FontLayer& layer = *active.mBaseFontLayer;
        double t = mScale, q = 1;
        if (layer.mPointSize != 0) {
            t = mPointSize * mScale;
            q = layer.mPointSize;
        }
        int w = RoundMetric(layer.GetCharInfo(c)->mWidth * t / q);
        int k = 0;
        if (previous) {
            k = layer.mSpacing;
            const CharInfo prev = *layer.GetCharInfo(previous);
            for (int j = 0; j < prev.mKerningCount; ++j) {
                size_t idx = static_cast<size_t>(prev.mKerningFirst) + j;
                if (idx < layer.mKerningData.size() && layer.mKerningData[idx].mSecond == c)
                    k = Clamp(t * layer.mKerningData[idx].mOffset / q + k);
            }
        }
        result = std::max(result, Clamp(static_cast<double>(k) + w));
    }
    return result;
}

int ImageFont::CharWidth(wchar_t c) {
    return CharWidthKern(c, 0);
}

int ImageFont::StringWidth(const std::wstring& text) {
    int64_t width = 0;
    wchar_t previous = 0;
    for (wchar_t c : text) {
        width += CharWidthKern(c, previous);
        previous = c;
    }
    return Clamp(static_cast<double>(width));
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                           const Rect& clip) {
    DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                             const Rect&, std::vector<Rect>* rects, int* width) {
    ScopedLock lock(gFontDrawLock);
    std::fill(std::begin(gBucketHead), std::end(gBucketHead), nullptr);
    std::fill(std::begin(gBucketTail), std::end(gBucketTail), nullptr);
    TextDrawHost* listener = GetTextDrawHost();
    std::vector<Rect> glyphs;
    if (listener && !rects) rects = &glyphs;
    if (rects) rects->clear();
    if (!mFontData->mInitialized) {
        if (width) *width = 0;
        return;
    }
    Prepare();
    const bool colorize = g->GetColorizeImages();
    g->SetColorizeImages(true);

    int used = 0;
    int pen = x;
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i) {
        uint16_t c = MapChar(static_cast<uint16_t>(text[i]));
        uint16_t next = i + 1 < length ? MapChar(static_cast<uint16_t>(text[i + 1])) : 0;
        int advance = pen;
        for (ActiveFontLayer& active : mActiveLayerList) {
            FontLayer& layer = *active.mBaseFontLayer;
            double scale = mScale;
            if (layer.mPointSize != 0) scale = mScale * (static_cast<double>(mPointSize) / layer.mPointSize);
            const CharInfo info = *layer.GetCharInfo(c);
            int gx, gy, adv, k = 0;
            auto kerning = [&](auto scaleOffset) {
                if (!next) return 0;
                double sum = layer.mSpacing;
                for (int j = 0; j < info.mKerningCount; ++j) {
                    size_t idx = static_cast<size_t>(info.mKerningFirst) + j;
                    if (idx < layer.mKerningData.size() && layer.mKerningData[idx].mSecond == next)
                        sum += scaleOffset(layer.mKerningData[idx].mOffset);
                }
                return Clamp(sum);
            };
            const double offsetX = static_cast<double>(layer.mOffset.mX) + info.mOffset.mX;
            if (scale == 1.0) {
                gx = Clamp(pen + offsetX);
                gy = Clamp(static_cast<double>(y) + layer.mOffset.mY + info.mOffset.mY - layer.mAscent);
                adv = info.mWidth;
                k = kerning([](int o) { return o; });
            } else {
                gx = Clamp(pen + std::floor(scale * offsetX));
                gy = Clamp(y - std::floor(scale * (static_cast<double>(layer.mAscent) - layer.mOffset.mY -
                                                   info.mOffset.mY)));
                adv = Clamp(info.mWidth * scale);
                k = kerning([scale](int o) { return Clamp(scale * o); });
            }

            auto channel = [&](int col, int mult, int add, const Color* top, int topc) {
                int64_t v = top ? int64_t{col} * mult * topc / 65025 + int64_t{topc} * add / 255
                                : int64_t{col} * mult / 255 + add;
                return Clamp(static_cast<double>(std::min<int64_t>(v, 255)));
            };
            const Color* top = active.mColorStack.empty() ? nullptr : &active.mColorStack.back();
            Color drawColor(
                channel(color.mRed, layer.mColorMult.mRed, layer.mColorAdd.mRed, top, top ? top->mRed : 0),
                channel(color.mGreen, layer.mColorMult.mGreen, layer.mColorAdd.mGreen, top,
                        top ? top->mGreen : 0),
                channel(color.mBlue, layer.mColorMult.mBlue, layer.mColorAdd.mBlue, top,
                        top ? top->mBlue : 0),
                channel(color.mAlpha, layer.mColorMult.mAlpha, layer.mColorAdd.mAlpha, top,
                        top ? top->mAlpha : 0));

            int64_t order = int64_t{layer.mBaseOrder} + info.mOrder;
            int bucket = static_cast<int>(std::clamp<int64_t>(order + 128, 0, 255));
            if (used >= kMaxGlyphRecords) break; // the pool is spent: the rest of the string is left out

            Rect src = active.CharRect(c);
            GlyphRecord& record = gGlyphPool[used++];
            record = GlyphRecord{&active, gx, gy, src, layer.mDrawMode, drawColor, nullptr};
            if (gBucketTail[bucket])
                gBucketTail[bucket]->mNext = &record;
            else
                gBucketHead[bucket] = &record;
            gBucketTail[bucket] = &record;
            if (rects) rects->push_back(Rect(gx, gy, src.mWidth, src.mHeight));
            advance = std::max(advance, Clamp(static_cast<double>(pen) + adv + k));
        }
        pen = advance;
    }
    if (width) *width = pen - x;
    if (listener && !listener->TextDrawn(g, text, color, *rects)) {
        g->SetColorizeImages(colorize);
        return;
    }

    const Color saved = g->GetColor();
    for (int b = 0; b < 256; ++b) {
        for (GlyphRecord* r = gBucketHead[b]; r; r = r->mNext) {
            int mode = g->GetDrawMode();
            if (r->mDrawMode != -1) g->SetDrawMode(r->mDrawMode);
            g->SetColor(r->mColor);
            // An empty source rectangle draws nothing; it is never handed on.
            MemoryImage* image = r->mLayer->mScaledImage.GetMemoryImage();
            if (image && r->mSrc.mWidth > 0 && r->mSrc.mHeight > 0)
                g->DrawImageSrc(r->mSrc, image, r->mX, r->mY);
            g->SetDrawMode(mode);
        }
    }
    g->SetColor(saved);
    g->SetColorizeImages(colorize);
}

void ImageFont::PushLayerColorMult(const std::string& layerName, const Color& color) {
    std::string name = StringToUpperCopy(layerName);
    for (ActiveFontLayer& active : mActiveLayerList) {
        const std::string& n = active.mBaseFontLayer->mLayerName;
        if (StringToUpperCopy(n) == name || StringToUpperCopy(n) == name + "__MOD")
            active.PushColorMult(color);
    }
}

void ImageFont::DropLayerColorMult(const std::string& layerName) {
    std::string name = StringToUpperCopy(layerName);
    for (ActiveFontLayer& active : mActiveLayerList) {
        const std::string& n = active.mBaseFontLayer->mLayerName;
        if (StringToUpperCopy(n) == name || StringToUpperCopy(n) == name + "__MOD") active.DropColorMult();
    }
}

} // namespace Sorvan
