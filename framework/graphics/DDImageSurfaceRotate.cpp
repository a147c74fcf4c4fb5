// DDImage on its locked surface: rotated blits, bilinear from the four source pixels around each sample.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/LockedSurface.h"
#include "framework/graphics/RotateSupport.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

using namespace SurfacePixels;

namespace {

// One filtered sample: each channel's sum of the four pixels times their weights (8.8), and what is kept
// of the destination (0-256).
struct Sample {
    uint32_t sum[3];
    uint32_t keep;
};

// Operations (destination, sample) -> pixel. kScalesByColorAlpha: the weights take the colour's alpha.
// They narrow the channel sums at different points; each keeps the rounding surfaces have always had.

template <class PixelType> struct RotateAdd {
    using Pixel = PixelType;
    static constexpr bool kScalesByColorAlpha = false;
    ChannelLayout layout;
    uint32_t weight[3]; // colour channel x colour alpha / 255
    uint32_t operator()(uint32_t destination, const Sample& sample) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t bits = static_cast<uint32_t>(layout.bits[i]);
            uint32_t added = i == 0 ? ((sample.sum[0] >> (16 - bits)) * weight[0]) >> 8
                                    : (sample.sum[i] * weight[i]) >> (24 - bits);
            uint32_t sum = added + ((destination & layout.mask[i]) >> layout.shift[i]);
            out |= std::min(sum, layout.maximum[i]) << layout.shift[i];
        }
        return out;
    }
};

template <class Form> struct RotateWhiteSpread {
    using Pixel = uint16_t;
    static constexpr bool kScalesByColorAlpha = false;
    uint32_t operator()(uint32_t destination, const Sample& sample) const {
        uint32_t red = sample.sum[0] >> 8, green = sample.sum[1] >> 8, blue = sample.sum[2] >> 8;
        uint32_t color = Form::kSixBitGreen ? (((green >> 2) << 21) | ((red >> 3) << 11) | (blue >> 3))
                                            : (((green >> 3) << 21) | ((red >> 3) << 10) | (blue >> 3));
        return Form::Join(((Form::Spread(destination) * (sample.keep >> 3) >> 5) & Form::kMask) + color);
    }
};

// 32-bit red-green-blue.
struct RotateWhite32 {
    using Pixel = uint32_t;
    static constexpr bool kScalesByColorAlpha = false;
    uint32_t operator()(uint32_t destination, const Sample& sample) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            int shift = 16 - 8 * i;
            out |= (((sample.sum[i] + ((destination >> shift) & 0xFF) * sample.keep) >> 8) & 0xFF) << shift;
        }
        return out;
    }
};

template <class PixelType> struct RotateWhiteChannels {
    using Pixel = PixelType;
    static constexpr bool kScalesByColorAlpha = false;
    ChannelLayout layout;
    uint32_t operator()(uint32_t destination, const Sample& sample) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t bits = static_cast<uint32_t>(layout.bits[i]), mask = layout.mask[i];
            out |= ((sample.sum[i] >> (16 - bits)) << layout.shift[i]) +
                   (((destination & mask) * sample.keep >> 8) & mask);
        }
        return out;
    }
};

template <class PixelType> struct RotateColoredChannels {
    using Pixel = PixelType;
    static constexpr bool kScalesByColorAlpha = true;
    ChannelLayout layout;
    uint32_t channel[3];
    uint32_t operator()(uint32_t destination, const Sample& sample) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t bits = static_cast<uint32_t>(layout.bits[i]), mask = layout.mask[i];
            uint32_t scale = channel[i] + 1;
            uint32_t part = i < 2 ? ((sample.sum[i] * scale) >> (24 - bits)) << layout.shift[i]
                                  : (((sample.sum[i] >> 8) * scale) >> (16 - bits)) << layout.shift[i];
            out |= part + (((destination & mask) * sample.keep >> 8) & mask);
        }
        return out;
    }
};

template <class Draw>
void WithRotateOperation(const LockedSurface& surface, const Color& color, int drawMode, Draw draw) {
    bool white = color.IsWhite();
    if (drawMode != 0) {
        WithPixelType(surface, [&](auto type) {
            RotateAdd<decltype(type)> add{surface.channels, {}};
            for (int i = 0; i < 3; ++i)
                add.weight[i] = ColorChannel(color, i) * ColorAlpha(color) / 255;
            draw(add);
        });
    } else if (white && surface.bitsPerPixel == 16 && gDisplayRGBOrder && surface.HasSpreadLayout()) {
        WithSpreadForm(surface.GreenMask(), [&](auto form) { draw(RotateWhiteSpread<decltype(form)>{}); });
    } else if (white && surface.bitsPerPixel == 32 && gDisplayRGBOrder) {
        draw(RotateWhite32{});
    } else {
        WithPixelType(surface, [&](auto type) {
            using Pixel = decltype(type);
            if (white) {
                draw(RotateWhiteChannels<Pixel>{surface.channels});
                return;
            }
            RotateColoredChannels<Pixel> colored{surface.channels, {}};
            for (int i = 0; i < 3; ++i)
                colored.channel[i] = ColorChannel(color, i);
            draw(colored);
        });
    }
}

// A row of the rotated area: the surface row and its first column, the 16.16 source position there, and
// the pixels [start, end] from that column whose samples stay inside the source.
struct RotatedRow {
    int y, firstX;
    int64_t u0, v0;
    int64_t start, end;
};

template <class Pixels, class Operation>
void RotateRow(const LockedSurface& surface, Pixels pixels, size_t stride, size_t rectOffset,
               const RotatedRow& row, int32_t du, int32_t dv, uint32_t colorAlpha, Operation operation) {
    using Pixel = typename Operation::Pixel;
    if (row.y < 0 || row.y >= surface.height) return;
    uint8_t* out = surface.Row(row.y);
    int64_t start = std::max<int64_t>(row.start, -static_cast<int64_t>(row.firstX));
    int64_t end = std::min<int64_t>(row.end, static_cast<int64_t>(surface.width) - 1 - row.firstX);
    for (int64_t i = start; i <= end; ++i) {
        int x = row.firstX + static_cast<int>(i);
        int32_t u = static_cast<int32_t>(row.u0 + i * du), v = static_cast<int32_t>(row.v0 + i * dv);
        size_t offset = rectOffset + static_cast<size_t>(v >> 16) * stride + static_cast<size_t>(u >> 16);
        const uint32_t p[4] = {pixels[offset], pixels[offset + 1], pixels[offset + stride],
                               pixels[offset + stride + 1]};
        uint32_t fu = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fv = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
        uint32_t w[4] = {((((65536 - fu) * (65536 - fv)) >> 16) * (p[0] >> 24)) >> 16,
                         (((fu * (65536 - fv)) >> 16) * (p[1] >> 24)) >> 16,
                         ((((65536 - fu) * fv) >> 16) * (p[2] >> 24)) >> 16,
                         (((fu * fv) >> 16) * (p[3] >> 24)) >> 16};
        if constexpr (Operation::kScalesByColorAlpha)
            for (uint32_t& weight : w)
                weight = (weight * colorAlpha) >> 8;
        Sample sample{{0, 0, 0}, 256 - (w[0] + w[1] + w[2] + w[3])};
        for (int k = 0; k < 4; ++k) {
            sample.sum[0] += ((p[k] >> 16) & 0xFF) * w[k];
            sample.sum[1] += ((p[k] >> 8) & 0xFF) * w[k];
            sample.sum[2] += (p[k] & 0xFF) * w[k];
        }
        StorePixel<Pixel>(out, x, operation(LoadPixel<Pixel>(out, x), sample));
    }
}

} // namespace

void DDImage::SurfaceBltRotated(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                const Color& color, int drawMode, double angle, float centerX,
                                float centerY) {
    if (!SourceRectInside(src, srcRect) || srcRect.mWidth >= 32768 || srcRect.mHeight >= 32768) return;
    double cosine = std::cos(angle), sine = std::sin(angle);
    Rect clipped = Rect::Intersection(clip, Bounds());
    // The pivot is placed in single precision here, as it always has been on surfaces.
    float pivotX = x + centerX, pivotY = y + centerY;
    RectD bounds = RotatedBounds(pivotX, pivotY, srcRect.mWidth, srcRect.mHeight, angle, centerX, centerY);
    RectD area = RectD::Intersection(bounds, RectD(clipped.mX, clipped.mY, clipped.mWidth, clipped.mHeight));
    if (!(area.mWidth > 0) || !(area.mHeight > 0)) return;
    src->CommitBits();
    const uint32_t* argb = src->mColorTable ? src->mColorTable : src->GetBits();
    int32_t du = static_cast<int32_t>(cosine * 65536), dv = static_cast<int32_t>(sine * 65536);
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        int firstX = static_cast<int>(area.mX), firstY = static_cast<int>(area.mY);
        int last = static_cast<int>(area.mWidth - 1.0);
        size_t stride = static_cast<size_t>(src->mWidth);
        size_t rectOffset = static_cast<size_t>(srcRect.mY) * stride + srcRect.mX;
        uint32_t colorAlpha = ColorAlpha(color);
        WithRotateOperation(surface, color, drawMode, [&](auto operation) {
            WithSourcePixels(src, argb, [&](auto pixels) {
                for (int r = 0; r < area.mHeight; ++r) {
                    RotatedRow row{firstY + r, firstX, 0, 0, 0, last};
                    float a = static_cast<float>(firstX - centerX - x),
                          b = static_cast<float>(row.y - centerY - y);
                    double u = (a * cosine - b * sine + centerX) * 65536,
                           v = (a * sine + b * cosine + centerY) * 65536;
                    if (!(std::fabs(u) < 2147483647.0) || !(std::fabs(v) < 2147483647.0)) continue;
                    row.u0 = static_cast<int32_t>(u);
                    row.v0 = static_cast<int32_t>(v);
                    if (!RotatedRowRange(row.u0, du, srcRect.mWidth, false, row.start, row.end)) continue;
                    if (!RotatedRowRange(row.v0, dv, srcRect.mHeight, true, row.start, row.end)) continue;
                    RotateRow(surface, pixels, stride, rectOffset, row, du, dv, colorAlpha, operation);
                }
            });
        });
    });
}

} // namespace Sorvan
