#include "framework/graphics/ImageOperations.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>

namespace Sorvan {

void ColorizeImage(Image* image, const Color& color) {
    MemoryImage* mi = image ? image->AsMemoryImage() : nullptr;
    if (!mi) return;
    uint32_t* px;
    size_t n;
    if (mi->mColorTable) {
        px = mi->mColorTable;
        n = 256;
    } else {
        px = mi->GetBits();
        n = mi->PixelCount();
    }
    int k[4] = {std::max(color.mAlpha, 0), std::max(color.mRed, 0), std::max(color.mGreen, 0),
                std::max(color.mBlue, 0)};
    bool over = k[0] > 255 || k[1] > 255 || k[2] > 255 || k[3] > 255;
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = px[i], out = 0;
        for (int c = 0; c < 4; ++c) {
            uint64_t v = (p >> (24 - 8 * c)) & 0xFF;
            uint64_t r = over ? std::min<uint64_t>(255, v * k[c] / 255) : (v * k[c]) >> 8;
            out |= static_cast<uint32_t>(r) << (24 - 8 * c);
        }
        px[i] = out;
    }
    mi->BitsChanged();
}

DDImage* CopyImage(Image* image) {
    DDImage* copy = DDImage::DDImageForDisplay(GetImageDisplayHost());
    copy->Create(image->mWidth, image->mHeight);
    {
        Graphics g(copy);
        g.DrawImage(image, 0, 0);
    }
    copy->CopyAttributes(image);
    return copy;
}

void MirrorImage(Image* image) {
    MemoryImage* mi = image->AsMemoryImage();
    if (!mi) return;
    uint32_t* bits = mi->GetBits();
    for (int y = 0; y < mi->mHeight; ++y) {
        uint32_t* row = bits + static_cast<size_t>(y) * mi->mWidth;
        std::reverse(row, row + mi->mWidth);
    }
    mi->BitsChanged();
}

uint32_t HSLToRGB(int S, int H, int L) {
    // A full turn: 256 is hue 0 again, not a seventh sextant.
    if (H == 256) H = 0;
    int m2 = L > 127 ? L + S - L * S / 255 : L * (S + 255) / 255;
    int m1 = 2 * L - m2;
    int e = H * 6 / 256;
    double ramp = static_cast<double>(H - (e * 256) / 6) * 6 * (m2 - m1) / 255;
    int rising = std::min(255, static_cast<int>(m1 + ramp));
    int falling = std::max(0, static_cast<int>(m2 - ramp));
    int r, g, b;
    switch (e) {
    case 0:
        r = m2, g = rising, b = m1;
        break;
    case 1:
        r = falling, g = m2, b = m1;
        break;
    case 2:
        r = m1, g = m2, b = rising;
        break;
    case 3:
        r = m1, g = falling, b = m2;
        break;
    case 4:
        r = rising, g = m1, b = m2;
        break;
    default:
        r = m2, g = m1, b = falling;
        break;
    }
    auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

void ShiftImageHue(MemoryImage* image, int shift) {
    // A shift of 256 or more is reduced too, not only a negative one: the single "minus 256" below would
    // otherwise leave hues of 256 and more, past the sextant table. Where the hue lands in range it is the
    // same either way.
    shift %= 256;
    if (shift < 0) shift += 256;
    uint32_t* bits = image->GetBits();
    size_t n = image->PixelCount();
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = bits[i];
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        int L = (mx + mn) / 2, S = 0, hue = 0;
        if (mx != mn) {
            int d = mx - mn;
            S = L <= 128 ? (d * 256) / (mx + mn) : (d * 256) / (512 - mx - mn);
            int h6;
            if (r == mx)
                h6 = g == mn ? 5 * 256 + (mx - b) * 256 / d : 256 + (g - mx) * 256 / d;
            else if (g == mx)
                h6 = b == mn ? 256 + (mx - r) * 256 / d : 3 * 256 + (b - mx) * 256 / d;
            else
                h6 = r == mn ? 3 * 256 + (mx - g) * 256 / d : 5 * 256 + (r - mx) * 256 / d;
            hue = h6 / 6;
        }
        hue += shift;
        if (hue >= 256) hue -= 256;
        bits[i] = (p & 0xFF000000u) | (HSLToRGB(S, hue, L) & 0xFFFFFF);
    }
    image->BitsChanged();
}

} // namespace Sorvan
