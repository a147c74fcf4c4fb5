// DDImage on its locked surface: rectangle and coverage fills, plain and antialiased lines.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/LockedSurface.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Sorvan {

using namespace SurfacePixels;

namespace {

// A translucent colour over the destination: the colour's part is added to what is kept of each channel.
struct TranslucentFill {
    ChannelLayout layout;
    uint32_t colorPart, keep;
    uint32_t rounding[3];
    template <class V> V operator()(V destination) const {
        V out = Splat<V>(colorPart);
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i];
            out += ((((destination & mask) * keep) + rounding[i]) >> 8) & mask;
        }
        return out;
    }
};

// TranslucentFill on a 32-bit surface whose three channels are its three low bytes, in any order: each
// byte keeps (byte * keep) >> 8 whichever channel it holds, so two bytes are weighed in one 16-bit-halves
// multiplication.
struct TranslucentFillBytes {
    uint32_t colorPart, keep;
    template <class V> V operator()(V destination) const {
        V redBlue = (MulHalves(destination & 0xFF00FF, Splat<V>(keep << 16 | keep)) >> 8) & 0xFF00FF;
        V green = MulHalves((destination >> 8) & 0xFF, Splat<V>(keep)) & 0xFF00;
        return colorPart + redBlue + green;
    }
    static bool Fits(const LockedSurface& surface) {
        const ChannelLayout& layout = surface.channels;
        uint32_t bytes = 0;
        for (int i = 0; i < 3; ++i) {
            if (layout.bits[i] != 8 || layout.shift[i] % 8 != 0 || layout.shift[i] > 16) return false;
            bytes |= 1u << (layout.shift[i] / 8);
        }
        return surface.bitsPerPixel == 32 && bytes == 7;
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
// TranslucentFillBytes eight pixels at a time on a processor with 256-bit integer lanes (the dim under a
// dialog covers the whole screen every frame): the same arithmetic lane by lane, so the same bits.
__attribute__((target("avx2"))) void TranslucentFillBytesWide(const LockedSurface& surface, const Rect& area,
                                                              uint32_t colorPart, uint32_t keep) {
    typedef uint32_t U32x8 __attribute__((vector_size(32)));
    typedef uint16_t U16x16 __attribute__((vector_size(32)));
    const U32x8 part = U32x8{} + colorPart, pair = U32x8{} + (keep << 16 | keep), single = U32x8{} + keep;
    // Written out in the loop, not as a helper: a 256-bit argument needs the wide target on both sides.
    for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
        uint8_t* row = surface.Row(y) + static_cast<ptrdiff_t>(area.mX) * 4;
        int count = area.mWidth, i = 0;
        for (; i + 8 <= count; i += 8) {
            U32x8 d;
            std::memcpy(&d, row + i * 4, sizeof d);
            const U32x8 redBlue = reinterpret_cast<U32x8>(reinterpret_cast<U16x16>(d & 0xFF00FF) *
                                                          reinterpret_cast<U16x16>(pair));
            const U32x8 green = reinterpret_cast<U32x8>(reinterpret_cast<U16x16>((d >> 8) & 0xFF) *
                                                        reinterpret_cast<U16x16>(single));
            d = part + ((redBlue >> 8) & 0xFF00FF) + (green & 0xFF00);
            std::memcpy(row + i * 4, &d, sizeof d);
        }
        if (i < count)
            TransformRow<U32x4, uint32_t>(row + i * 4, count - i, TranslucentFillBytes{colorPart, keep});
    }
}
#else
void TranslucentFillBytesWide(const LockedSurface& surface, const Rect& area, uint32_t colorPart,
                              uint32_t keep) {
    ForEachPixel<uint32_t>(surface, area, TranslucentFillBytes{colorPart, keep});
}
#endif

// A constant amount added to each channel, saturating.
struct AddAmount {
    ChannelLayout layout;
    uint32_t amount[3];
    template <class V> V operator()(V destination) const {
        V out{};
        for (int i = 0; i < 3; ++i) {
            int shift = layout.shift[i];
            V sum = ((destination & layout.mask[i]) >> shift) + amount[i];
            out |= Min(sum, Splat<V>(layout.maximum[i])) << shift;
        }
        return out;
    }
};

// The colour over the destination by the coverage (0-255) of the pixel, times the colour's alpha.
struct CoverageBlend {
    ChannelLayout layout;
    uint32_t color, alpha;
    uint32_t operator()(uint32_t destination, uint32_t coverage) const {
        uint32_t weight = ((coverage + 1) * alpha) >> 8, out = 0;
        for (uint32_t mask : layout.mask)
            out += (((color & mask) * weight + (destination & mask) * (256 - weight)) >> 8) & mask;
        return out;
    }
};

// The colour's additive amounts, in each channel's own precision.
AddAmount AdditiveFill(const ChannelLayout& layout, const Color& color) {
    AddAmount add{layout, {}};
    for (int i = 0; i < 3; ++i)
        add.amount[i] =
            (ColorChannel(color, i) * ColorAlpha(color) / 255) >> (8 - std::min(layout.bits[i], 8));
    return add;
}

} // namespace

void DDImage::SurfaceFillRect(const Rect& rect, const Color& color) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        const ChannelLayout& layout = surface.channels;
        bool wide = surface.bitsPerPixel == 32;
        uint32_t alpha = ColorAlpha(color);
        Rect area = Rect::Intersection(rect, Rect(0, 0, surface.width, surface.height));
        if (alpha == 255) {
            uint32_t pixel = 0;
            for (int i = 0; i < 3; ++i) {
                uint32_t mask = layout.mask[i], channel = ColorChannel(color, i);
                pixel += (wide ? (mask * channel) >> 8 : (mask * (channel + 1)) >> 8) & mask;
            }
            WithPixelType(surface, [&](auto type) {
                using Pixel = decltype(type);
                if (area.mWidth <= 0) return;
                for (int y = area.mY; y < area.mY + area.mHeight; ++y)
                    FillRow<Pixel>(surface.Row(y) + static_cast<ptrdiff_t>(area.mX) * sizeof(Pixel),
                                   area.mWidth, pixel);
            });
        } else {
            TranslucentFill fill{layout, 0, 256 - alpha, {}};
            uint32_t round = wide ? 127 : 128;
            for (int i = 0; i < 3; ++i) {
                uint32_t mask = layout.mask[i];
                fill.colorPart += (mask * (((alpha * ColorChannel(color, i) + round) >> 8) + 1) >> 8) & mask;
                fill.rounding[i] = wide ? 0 : mask;
            }
            if (TranslucentFillBytes::Fits(surface) && gWideLanes && area.mWidth > 0)
                TranslucentFillBytesWide(surface, area, fill.colorPart, fill.keep);
            else if (TranslucentFillBytes::Fits(surface))
                ForEachPixel<uint32_t>(surface, area, TranslucentFillBytes{fill.colorPart, fill.keep});
            else
                WithPixelType(surface, [&](auto type) { ForEachPixel<decltype(type)>(surface, area, fill); });
        }
    });
}

void DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        Rect area = Rect::Intersection(rect, Rect(0, 0, surface.width, surface.height));
        AddAmount add = AdditiveFill(surface.channels, color);
        WithPixelType(surface, [&](auto type) { ForEachPixel<decltype(type)>(surface, area, add); });
    });
}

void DDImage::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int,
                                        const uint8_t* coverage, int coverageLeft, int coverageTop,
                                        int coveragePitch, int) {
    if (count <= 0) return;
    bool locked = DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        const ChannelLayout& layout = surface.channels;
        CoverageBlend blend{layout, 0, ColorAlpha(color)};
        for (int i = 0; i < 3; ++i)
            blend.color += (layout.mask[i] * ColorChannel(color, i) >> 8) & layout.mask[i];
        WithPixelType(surface, [&](auto type) {
            using Pixel = decltype(type);
            for (int k = 0; k < count; ++k) {
                const Span& span = spans[k];
                if (span.mY < 0 || span.mY >= surface.height) continue;
                uint8_t* row = surface.Row(span.mY);
                const uint8_t* covered =
                    coverage + static_cast<ptrdiff_t>(span.mY - coverageTop) * coveragePitch;
                ColumnRange columns = VisibleColumns(span.mX, 1, span.mWidth, surface.width);
                for (int j = columns.begin; j < columns.end; ++j) {
                    int x = span.mX + j;
                    StorePixel<Pixel>(row, x, blend(LoadPixel<Pixel>(row, x), covered[x - coverageLeft]));
                }
            }
        });
    });
    if (locked) DiscardSoftwareDataIfDrawn();
}

// ---- lines ----

namespace {

template <typename Plot> void WalkLine(double x1, double y1, double x2, double y2, Plot plot) {
    double minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    double dx = x2 - x1, dy = y2 - y1;
    bool alongX = std::fabs(dx) > std::fabs(dy);
    // Walk from the end with the smaller coordinate on the walking axis.
    double startMajor, startMinor, endMajor, endMinor;
    if (alongX) {
        bool first = x1 <= x2;
        startMajor = first ? x1 : x2, startMinor = first ? y1 : y2;
        endMajor = first ? x2 : x1, endMinor = first ? y2 : y1;
    } else {
        bool first = y1 <= y2;
        startMajor = first ? y1 : y2, startMinor = first ? x1 : x2;
        endMajor = first ? y2 : y1, endMinor = first ? x2 : x1;
    }
    int step = endMinor - startMinor < 0 ? -1 : 1;
    double majorLength = std::fabs(endMajor - startMajor), minorLength = std::fabs(endMinor - startMinor);
    int straight = static_cast<int>(2 * minorLength),
        diagonal = static_cast<int>(2 * (minorLength - majorLength));
    double fraction = startMinor - static_cast<int>(startMinor);
    int decision = static_cast<int>(fraction * straight + static_cast<int>(2 * minorLength - majorLength));
    int major = static_cast<int>(startMajor), minor = static_cast<int>(startMinor);
    auto at = [&](int a, int b) { alongX ? plot(a, b) : plot(b, a); };
    at(major, minor);
    for (major = static_cast<int>(startMajor) + 1; major <= endMajor; ++major) {
        if (decision < 1) {
            decision += straight;
        } else {
            minor += step;
            double px = alongX ? major : minor, py = alongX ? minor : major;
            if (px < minX || px > maxX || py < minY || py > maxY) return;
            decision += diagonal;
        }
        at(major, minor);
    }
}

// Runs `operation` (destination pixel -> new pixel) on each pixel of the line that lies on the surface.
template <class Pixel, class Operation>
void DrawLinePixels(const LockedSurface& surface, double x1, double y1, double x2, double y2,
                    Operation operation) {
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!surface.Contains(x, y)) return;
        uint8_t* row = surface.Row(y);
        StorePixel<Pixel>(row, x, operation(LoadPixel<Pixel>(row, x)));
    });
}

// Blends of the antialiased line: the colour with weight w (0-255) over the destination, the colour's
// alpha applied on top. A weight that comes to nothing leaves the pixel as it is.
struct AntialiasBlend32 {
    uint32_t color, alpha;
    uint32_t operator()(uint32_t destination, uint32_t weight) const {
        if (alpha < 255) weight = (weight * (alpha + 1)) >> 8;
        if (weight == 0) return destination;
        uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            uint32_t mask = 0xFFu << shift;
            out |=
                ((((destination & mask) >> shift) * (256 - weight) + ((color & mask) >> shift) * weight) >> 8)
                << shift;
        }
        return out;
    }
};

template <class Form> struct AntialiasBlendSpread {
    uint32_t color, alpha;
    uint32_t operator()(uint32_t destination, uint32_t weight) const {
        if (alpha < 255 && ((weight * (alpha + 1)) >> 8) == 0) return destination;
        if (weight == 0) return destination;
        uint32_t colorFactor = weight >> 3, destinationFactor = (256 - weight) >> 3;
        if (alpha < 255) {
            colorFactor = ((alpha + 1) * weight) >> 11;
            destinationFactor = (256 - (((alpha + 1) * weight) >> 8)) >> 3;
        }
        uint32_t out = Form::Join((Form::Spread(color) * colorFactor >> 5) & Form::kMask) +
                       Form::Join((Form::Spread(destination) * destinationFactor >> 5) & Form::kMask);
        return out & 0xFFFF;
    }
};

// Steps along the line with a 16.16 accumulator, blending each pixel and its neighbour across the line
// with complementary weights.
template <class Blend>
void WalkAntialiasedLine(double x1, double y1, double x2, double y2, int width, int height, Blend blend) {
    int startX = static_cast<int>(x1), startY = static_cast<int>(y1);
    int endX = static_cast<int>(x2), endY = static_cast<int>(y2);
    double startXExact = x1, startYExact = y1, endXExact = x2, endYExact = y2;
    if (endY < startY) {
        std::swap(startX, endX), std::swap(startY, endY);
        std::swap(startXExact, endXExact), std::swap(startYExact, endYExact);
    }
    int spanX = endX - startX, spanY = endY - startY;
    double exactSpanX = endXExact - startXExact, exactSpanY = endYExact - startYExact;
    int xStep = 1;
    if (spanX < 0) {
        spanX = -spanX;
        exactSpanX = -exactSpanX;
        xStep = -1;
    }
    float offsetX = std::fabs(static_cast<float>(startXExact) - static_cast<float>(startX));
    float offsetY = std::fabs(static_cast<float>(startYExact) - static_cast<float>(startY));
    uint32_t startWeight = static_cast<uint32_t>((1.0f - offsetX) * (1.0f - offsetY) * 65536.0f);
    uint32_t accumulator = 65536 - startWeight;
    auto weight = [&] { return 255 - ((accumulator >> 8) & 0xFF); };
    blend(startX, startY, weight());
    int x = startX, y = startY;
    if (spanX < spanY) {
        int32_t slope = exactSpanY != 0 ? static_cast<int32_t>(exactSpanX / exactSpanY * 65536) : 0;
        for (int k = 0; k < spanY - 1; ++k) {
            accumulator += static_cast<uint32_t>(slope);
            if (accumulator > 0xFFFF) {
                accumulator &= 0xFFFF;
                x += xStep;
            }
            ++y;
            uint32_t w = weight();
            blend(x, y, w);
            if (x < width - 1) blend(x + xStep, y, 255 - w);
        }
    } else {
        int32_t slope = exactSpanX != 0 ? static_cast<int32_t>(exactSpanY / exactSpanX * 65536) : 0;
        for (int k = 0; k < spanX - 1; ++k) {
            accumulator += static_cast<uint32_t>(slope);
            if (accumulator > 0xFFFF) {
                accumulator &= 0xFFFF;
                ++y;
            }
            x += xStep;
            uint32_t w = weight();
            blend(x, y, w);
            if (y < height - 1) blend(x, y + 1, 255 - w);
        }
    }
    blend(endX, endY, weight());
}

} // namespace

void DDImage::SurfaceDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        const ChannelLayout& layout = surface.channels;
        uint32_t alpha = ColorAlpha(color);
        if (alpha == 255) {
            uint32_t pixel = 0;
            for (int i = 0; i < 3; ++i) {
                uint32_t mask = layout.mask[i];
                pixel += ((ColorChannel(color, i) * mask + (mask >> 1)) >> 8) & mask;
            }
            WithPixelType(surface, [&](auto type) {
                DrawLinePixels<decltype(type)>(surface, x1, y1, x2, y2, [pixel](uint32_t) { return pixel; });
            });
        } else {
            TranslucentFill fill{layout, 0, 256 - alpha, {}};
            for (int i = 0; i < 3; ++i) {
                uint32_t mask = layout.mask[i];
                fill.colorPart +=
                    (((((alpha * ColorChannel(color, i) + 128) >> 8) * mask) + (mask >> 1)) >> 8) & mask;
                fill.rounding[i] = mask >> 1;
            }
            WithPixelType(surface,
                          [&](auto type) { DrawLinePixels<decltype(type)>(surface, x1, y1, x2, y2, fill); });
        }
    });
}

void DDImage::SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        AddAmount add = AdditiveFill(surface.channels, color);
        WithPixelType(surface,
                      [&](auto type) { DrawLinePixels<decltype(type)>(surface, x1, y1, x2, y2, add); });
    });
}

void DDImage::SurfaceDrawLineAAAdditive(double, double, double, double, const Color&) {}

void DDImage::SurfaceDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        const ChannelLayout& layout = surface.channels;
        uint32_t alpha = ColorAlpha(color), pixel = 0;
        for (int i = 0; i < 3; ++i)
            pixel += (ColorChannel(color, i) * layout.mask[i] >> 8) & layout.mask[i];
        auto walk = [&](auto type, auto operation) {
            using Pixel = decltype(type);
            WalkAntialiasedLine(x1, y1, x2, y2, surface.width, surface.height,
                                [&](int x, int y, uint32_t weight) {
                                    if (!surface.Contains(x, y)) return;
                                    uint8_t* row = surface.Row(y);
                                    StorePixel<Pixel>(row, x, operation(LoadPixel<Pixel>(row, x), weight));
                                });
        };
        if (surface.bitsPerPixel == 32)
            walk(uint32_t{}, AntialiasBlend32{pixel, alpha});
        else
            WithSpreadForm(surface.GreenMask(), [&](auto form) {
                walk(uint16_t{}, AntialiasBlendSpread<decltype(form)>{pixel, alpha});
            });
    });
}

} // namespace Sorvan
