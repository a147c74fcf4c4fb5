#include "platform/ddraw/SurfaceDC.h"

#include "platform/ddraw/DirectDraw.h"
#include "platform/text/FontFace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Sorvan {

namespace {

uint32_t ReadAt(const SurfaceBlock& s, int x, int y) {
    const uint8_t* p =
        s.pixels + static_cast<size_t>(y) * s.pitch + static_cast<size_t>(x) * s.format.BytesPerPixel();
    if (s.format.bitCount == 16) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteAt(SurfaceBlock& s, int x, int y, uint32_t v) {
    uint8_t* p =
        s.pixels + static_cast<size_t>(y) * s.pitch + static_cast<size_t>(x) * s.format.BytesPerPixel();
    if (s.format.bitCount == 16) {
        uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(p, &h, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

uint32_t Mix(uint32_t under, uint32_t over, uint32_t coverage) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        uint32_t c = (a * (255 - coverage) + b * coverage + 127) / 255;
        out |= c << shift;
    }
    return out;
}

} // namespace

SurfaceDC::SurfaceDC(DDSurface* surface)
    : mBlock{surface->Pixels(), surface->Pitch(), surface->Width(), surface->Height(), surface->Format()},
      mSurface(surface) {}

Platform::FontFace* SurfaceDC::SelectFont(Platform::FontFace* font) {
    Platform::FontFace* old = mFont;
    mFont = font;
    return old;
}

uint32_t SurfaceDC::SetTextColor(uint32_t rgb) {
    uint32_t old = mTextColor;
    mTextColor = rgb & 0xFFFFFF;
    return old;
}

uint32_t SurfaceDC::SetBkColor(uint32_t rgb) {
    uint32_t old = mBkColor;
    mBkColor = rgb & 0xFFFFFF;
    return old;
}

int SurfaceDC::SetBkMode(int mode) {
    int old = mBkMode;
    if (mode == BK_TRANSPARENT || mode == BK_OPAQUE) mBkMode = mode;
    return old;
}

int SurfaceDC::TextWidth(const std::wstring& text) {
    return mFont ? mFont->MeasureText(text) : 0;
}

void SurfaceDC::FillRect(const DDRect& rect, uint32_t rgb) {
    SurfaceBlock& s = mBlock;
    int l = std::max(rect.left, 0), t = std::max(rect.top, 0);
    int r = std::min(rect.right, s.width), b = std::min(rect.bottom, s.height);
    uint32_t v = PackARGB(0xFF000000u | rgb, s.format);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            WriteAt(s, x, y, v);
}

bool SurfaceDC::TextOut(int x, int y, const std::wstring& text) {
    if (!mFont) return false;
    SurfaceBlock& s = mBlock;
    int w = mFont->MeasureText(text), h = mFont->GetHeight();
    if (w <= 0 || h <= 0) return true;
    if (mBkMode == BK_OPAQUE) FillRect(DDRect{x, y, x + w, y + h}, mBkColor);
    // Only the part of the line that lands on the surface is rasterised.
    int l = std::max(x, 0), t = std::max(y, 0);
    int r = std::min(x + w, s.width), b = std::min(y + h, s.height);
    if (l >= r || t >= b) return true;
    int mw = r - l, mh = b - t;
    std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh, 0);
    mFont->RenderText(text, x - l, y - t, mask.data(), mw, mh);
    const uint32_t color = 0xFF000000u | mTextColor;
    for (int j = 0; j < mh; ++j) {
        for (int i = 0; i < mw; ++i) {
            uint32_t c = mask[static_cast<size_t>(j) * mw + i];
            if (!c) continue;
            uint32_t under = UnpackToARGB(ReadAt(s, l + i, t + j), s.format);
            WriteAt(s, l + i, t + j, PackARGB(c == 255 ? color : Mix(under, color, c), s.format));
        }
    }
    return true;
}

} // namespace Sorvan
