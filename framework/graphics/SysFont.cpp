#include "framework/graphics/SysFont.h"

#include "framework/graphics/FontHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextDrawHost.h"
#include "platform/text/FontFace.h"

#include <algorithm>
#include <vector>

namespace Sorvan {

namespace {

// MulDiv: the product over the divisor, rounded half away from zero.
int MulDiv(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    long long r = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(r);
}

// One text drawn over a plain background: every channel moves from the background towards the text
// colour by the coverage.
void BlendInto(std::vector<uint32_t>& pixels, const std::vector<uint8_t>& coverage, uint32_t rgb) {
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t a = coverage[i];
        if (!a) continue;
        uint32_t d = pixels[i], out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            uint32_t s = (rgb >> shift) & 0xFF, b = (d >> shift) & 0xFF;
            out |= ((s * a + b * (255 - a) + 127) / 255) << shift;
        }
        pixels[i] = out;
    }
}

} // namespace

SysFont::SysFont(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline) {
    Init(GetFontHost(), bold, faceName, pointSize, kAnsiCharset, italic, underline, kNominalDpi);
}

SysFont::SysFont(FontHost* app, const std::string& faceName, int pointSize, int charset, int dpi) {
    Init(app, false, faceName, pointSize, charset, false, false, dpi > 0 ? dpi : kNominalDpi);
}

SysFont::SysFont(const SysFont& other)
    : Font(other), mApp(other.mApp), mFaceName(other.mFaceName), mEmPixels(other.mEmPixels),
      mBold(other.mBold), mItalic(other.mItalic), mUnderline(other.mUnderline) {
    mFace = Platform::FontFace::Open(mFaceName, mEmPixels, {mBold, mItalic, mUnderline});
    mAscentPadding = mLineSpacingOffset = 0;
}

SysFont::~SysFont() = default;

void SysFont::Init(FontHost* app, bool bold, const std::string& face, int pointSize, int, bool italic,
                   bool underline, int dpi) {
    mApp = app;
    mFaceName = face;
    mBold = bold;
    mItalic = italic;
    mUnderline = underline;
    mEmPixels = MulDiv(pointSize, dpi, 72);
    mFace = Platform::FontFace::Open(face, mEmPixels, {bold, italic, underline});
    mAscent = mFace ? mFace->GetAscent() : 0;
    mHeight = mFace ? mFace->GetHeight() : 0;
    mDrawShadow = mSimulateBold = false;
}

Font* SysFont::Duplicate() {
    return new SysFont(*this);
}

int SysFont::StringWidth(const std::wstring& text) {
    return mFace ? mFace->MeasureText(text) : 0;
}

uint32_t SysFont::CombineWhiteBlack(uint32_t p, uint32_t q) {
    p &= 0xFFFFFF;
    q &= 0xFFFFFF;
    if (p == q) return p | 0xFF000000u;
    if (p == 0xFFFFFF && q == 0) return 0;
    uint32_t alpha = 255, out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int pc = static_cast<int>((p >> shift) & 0xFF), qc = static_cast<int>((q >> shift) & 0xFF);
        int a = qc - pc + 255;
        if (a <= 0) return 0; // no coverage in this channel while another differs
        uint32_t v = static_cast<uint32_t>(qc) * 255u / static_cast<uint32_t>(a);
        out |= std::min<uint32_t>(v, 255) << shift;
        alpha = std::min(alpha, static_cast<uint32_t>(a));
    }
    return alpha << 24 | out;
}

std::vector<uint32_t> SysFont::RenderPixels(const std::wstring& text, const Color& color, int* width,
                                            int* height) {
    const int w = StringWidth(text), h = mHeight;
    *width = w;
    *height = h;
    if (w <= 0 || h <= 0 || !mFace) return {};
    const size_t n = static_cast<size_t>(w) * h;
    auto coverageAt = [&](int x, int y) {
        std::vector<uint8_t> mask(n, 0);
        mFace->RenderText(text, x, y, mask.data(), w, h);
        return mask;
    };
    std::vector<std::vector<uint8_t>> shadowMasks, textMasks;
    if (mDrawShadow) {
        shadowMasks.push_back(coverageAt(1, 1));
        if (mSimulateBold) shadowMasks.push_back(coverageAt(2, 1));
    }
    textMasks.push_back(coverageAt(0, 0));
    if (mSimulateBold) textMasks.push_back(coverageAt(1, 0));
    const uint32_t rgb = (static_cast<uint32_t>(color.mRed & 255) << 16) |
                         (static_cast<uint32_t>(color.mGreen & 255) << 8) |
                         static_cast<uint32_t>(color.mBlue & 255);

    std::vector<uint32_t> out(n);
    if (shadowMasks.empty() && textMasks.size() == 1) {
        // One mask: a pixel depends on its coverage alone, so the 256 possible pixels are worked out once.
        std::vector<uint8_t> coverage(256);
        for (int a = 0; a < 256; ++a)
            coverage[static_cast<size_t>(a)] = static_cast<uint8_t>(a);
        std::vector<uint32_t> white(256, 0xFFFFFF), black(256, 0);
        BlendInto(white, coverage, rgb);
        BlendInto(black, coverage, rgb);
        uint32_t pixelOf[256];
        for (int a = 0; a < 256; ++a)
            pixelOf[a] = CombineWhiteBlack(white[static_cast<size_t>(a)], black[static_cast<size_t>(a)]);
        const std::vector<uint8_t>& mask = textMasks.front();
        for (size_t i = 0; i < n; ++i)
            out[i] = pixelOf[mask[i]];
        return out;
    }
    std::vector<uint32_t> white(n, 0xFFFFFF), black(n, 0);
    for (auto* target : {&white, &black}) {
        for (const auto& m : shadowMasks)
            BlendInto(*target, m, 0);
        for (const auto& m : textMasks)
            BlendInto(*target, m, rgb);
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = CombineWhiteBlack(white[i], black[i]);
    return out;
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                         const Rect&) {
    if (g->DrawsIntoEmptyImage()) return;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = RenderPixels(text, color, &w, &h);
    if (pixels.empty()) return;
    if (TextDrawHost* listener = GetTextDrawHost();
        listener && !listener->TextDrawn(g, text, color, {Rect(x, y - mAscent, w, h)}))
        return;
    MemoryImage image(GetGraphicsHost());
    image.Create(w, h);
    image.mFlags |= 0x1;
    image.SetVolatile(true);
    std::copy(pixels.begin(), pixels.end(), image.GetBits());
    image.BitsChanged();
    g->DrawImage(&image, x, y - mAscent);
}

} // namespace Sorvan
