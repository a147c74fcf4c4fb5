#pragma once

// What the drawing routines of DDImage on its locked display surface (16- or 32-bit RGB) share: the
// surface and its channel layouts, typed pixel access, the spread 16-bit form, and the additive operations.
// Each routine picks its per-pixel operation once, from the layout and the colour, and runs it in a loop
// typed for the surface's pixel size; no pixel asks what the surface is.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/PixelLanes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Sorvan::SurfacePixels {

// Where each of red, green and blue sits in a surface pixel. Additions saturate at each channel's maximum:
// that is what the display's saturation tables hold, entry i = min(i, maximum).
struct ChannelLayout {
    uint32_t mask[3];
    int shift[3];
    int bits[3];
    uint32_t maximum[3];
};

// The locked surface. Loops clip to it once per row; a bad rectangle never writes outside it.
struct LockedSurface {
    uint8_t* pixels;
    int pitch, width, height, bitsPerPixel;
    ChannelLayout channels;

    static LockedSurface Of(const DDSURFACEDESC& desc) {
        LockedSurface surface{};
        surface.pixels = static_cast<uint8_t*>(desc.lpSurface);
        surface.pitch = desc.lPitch;
        surface.width = desc.dwWidth;
        surface.height = desc.dwHeight;
        surface.bitsPerPixel = static_cast<int>(desc.dwRGBBitCount);
        const uint32_t masks[3] = {desc.dwRBitMask, desc.dwGBitMask, desc.dwBBitMask};
        for (int i = 0; i < 3; ++i) {
            surface.channels.mask[i] = masks[i];
            surface.channels.shift[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
            surface.channels.bits[i] = std::popcount(masks[i]);
            int bits = surface.channels.bits[i];
            surface.channels.maximum[i] = bits < 32 ? (1u << bits) - 1 : ~0u;
        }
        return surface;
    }
    bool Valid() const { return pixels && (bitsPerPixel == 16 || bitsPerPixel == 32); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
    uint32_t GreenMask() const { return channels.mask[1]; }
    // 16-bit with green in the middle (5-6-5 or 5-5-5) while the fast 16-bit blend is on: the spread form
    // applies.
    bool HasSpreadLayout() const {
        return bitsPerPixel == 16 && gFastBlend16 && (GreenMask() == 0x7E0 || GreenMask() == 0x3E0);
    }
};

// Locks the image's surface and, when its layout is one the routines draw on, calls draw(surface); false
// when the surface could not be locked.
template <class Draw> bool DrawOnLockedSurface(DDImage& image, Draw draw) {
    if (image.mNoLock || !image.LockSurface()) return false;
    image.mSurfaceDrawn = true;
    LockedSurface surface = LockedSurface::Of(image.mLockedSurfaceDesc);
    if (surface.Valid()) draw(surface);
    image.UnlockSurface();
    return true;
}

using namespace PixelLanes;

// Calls draw(uint16_t{}) or draw(uint32_t{}) for the surface's pixel size.
template <class Draw> void WithPixelType(const LockedSurface& surface, Draw draw) {
    if (surface.bitsPerPixel == 16)
        draw(uint16_t{});
    else
        draw(uint32_t{});
}

// Runs `operation` (destination pixel -> new pixel) on every pixel of `area`, which lies inside the surface,
// four pixels at a time.
template <class Pixel, class Operation>
void ForEachPixel(const LockedSurface& surface, const Rect& area, Operation operation) {
    if (area.mWidth <= 0) return;
    for (int y = area.mY; y < area.mY + area.mHeight; ++y)
        TransformRow<U32x4, Pixel>(surface.Row(y) + static_cast<ptrdiff_t>(area.mX) * sizeof(Pixel),
                                   area.mWidth, operation);
}

// A colour's channels, 0 red to 2 blue, and its alpha, each taken within 0-255.
inline uint32_t ColorChannel(const Color& color, int channel) {
    int value = channel == 0 ? color.mRed : channel == 1 ? color.mGreen : color.mBlue;
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}
inline uint32_t ColorAlpha(const Color& color) {
    return static_cast<uint32_t>(std::clamp(color.mAlpha, 0, 255));
}

// The spread form of a 16-bit pixel with green in the middle: green moved to the upper half, so that one
// multiplication scales all three channels without their carries meeting.
template <uint32_t GreenMask> struct SpreadForm {
    static constexpr bool kSixBitGreen = GreenMask == 0x7E0;
    static constexpr uint32_t kMask = GreenMask == 0x7E0 ? 0x07E0F81Fu : 0x03E07C1Fu;
    static constexpr uint32_t kRedBlueMask = GreenMask == 0x7E0 ? 0xF81Fu : 0x7C1Fu;
    template <class V> static V Spread(V pixel) {
        return ((pixel & GreenMask) << 16) | (pixel & kRedBlueMask);
    }
    template <class V> static V Join(V spread) { return ((spread >> 16) | spread) & 0xFFFF; }
    template <class V> static V SpreadArgb(V argb) {
        if constexpr (GreenMask == 0x7E0)
            return ((argb & 0xFC00) << 11) + ((argb >> 3) & 0x1F) + ((argb >> 8) & 0xF800);
        else
            return ((argb >> 3) & 0x1F) + ((argb >> 9) & 0x7C00) + ((argb & 0xF800) << 10);
    }
};

// Calls draw with the spread form of the green mask: 5-5-5 for 0x3E0, 5-6-5 for anything else.
template <class Draw> void WithSpreadForm(uint32_t greenMask, Draw draw) {
    if (greenMask == 0x3E0)
        draw(SpreadForm<0x3E0>{});
    else
        draw(SpreadForm<0x7E0>{});
}

// The surface's layout as additive operations take it: the common layouts fixed when compiling, so that
// their masks and shifts are constants; any other read from the surface.
template <class PixelType, uint32_t Red, uint32_t Green, uint32_t Blue> struct FixedLayout {
    using Pixel = PixelType;
    static constexpr uint32_t mask[3] = {Red, Green, Blue};
    static constexpr int shift[3] = {std::countr_zero(Red), std::countr_zero(Green), std::countr_zero(Blue)};
    static constexpr uint32_t maximum[3] = {Red >> shift[0], Green >> shift[1], Blue >> shift[2]};
};
template <class PixelType> struct SurfaceLayout : ChannelLayout { using Pixel = PixelType; };

template <class Draw> void WithLayout(const LockedSurface& surface, Draw draw) {
    const uint32_t* mask = surface.channels.mask;
    auto is = [&](int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue) {
        return surface.bitsPerPixel == bitsPerPixel && mask[0] == red && mask[1] == green && mask[2] == blue;
    };
    if (is(32, 0xFF0000, 0xFF00, 0xFF))
        draw(FixedLayout<uint32_t, 0xFF0000, 0xFF00, 0xFF>{});
    else if (is(16, 0xF800, 0x7E0, 0x1F))
        draw(FixedLayout<uint16_t, 0xF800, 0x7E0, 0x1F>{});
    else if (is(16, 0x7C00, 0x3E0, 0x1F))
        draw(FixedLayout<uint16_t, 0x7C00, 0x3E0, 0x1F>{});
    else
        WithPixelType(surface, [&](auto type) { draw(SurfaceLayout<decltype(type)>{surface.channels}); });
}

// Calls each(0), each(1), each(2): red, green, blue spelled out, so that a fixed layout's masks and shifts
// fold into constants.
template <class Each> inline void ForEachChannel(Each each) {
    each(0);
    each(1);
    each(2);
}

// Additive operations (destination, source) -> pixel, the source in the surface's own layout.
template <class Layout> struct AddWhite {
    using Pixel = typename Layout::Pixel;
    Layout layout;
    template <class V> V operator()(V destination, V source) const {
        V out{};
        ForEachChannel([&](int i) {
            uint32_t mask = layout.mask[i];
            V sum = ((destination & mask) + (source & mask)) >> layout.shift[i];
            out |= Min(sum, Splat<V>(layout.maximum[i])) << layout.shift[i];
        });
        return out;
    }
};

// Each source channel weighted by the colour channel times the colour alpha, in 1/256.
template <class Layout> struct AddColored {
    using Pixel = typename Layout::Pixel;
    Layout layout;
    uint32_t weight[3];
    template <class V> V operator()(V destination, V source) const {
        V out{};
        ForEachChannel([&](int i) {
            uint32_t mask = layout.mask[i];
            int shift = layout.shift[i];
            V sum = ((destination & mask) >> shift) + ((weight[i] * ((source & mask) >> shift)) >> 8);
            out |= Min(sum, Splat<V>(layout.maximum[i])) << shift;
        });
        return out;
    }
};

// The same two on a 32-bit red-green-blue surface, all three channels at once: 8-bit channels added with
// saturation, and weighed two at a time in 16-bit halves.
struct AddWhite888 {
    using Pixel = uint32_t;
    template <class V> V operator()(V destination, V source) const {
        return AddBytesSaturated(destination & 0xFFFFFF, source & 0xFFFFFF);
    }
};
struct AddColored888 {
    using Pixel = uint32_t;
    uint32_t redBlueWeights, greenWeight;
    template <class V> V operator()(V destination, V source) const {
        V redBlue = (MulHalves(source & 0xFF00FF, Splat<V>(redBlueWeights)) >> 8) & 0xFF00FF;
        V green = MulHalves((source >> 8) & 0xFF, Splat<V>(greenWeight)) & 0xFF00;
        return AddBytesSaturated(destination & 0xFFFFFF, redBlue | green);
    }
};

// Calls draw with the additive operation for the surface and the colour.
template <class Draw> void WithAddOperation(const LockedSurface& surface, const Color& color, Draw draw) {
    uint32_t weight[3];
    for (int i = 0; i < 3; ++i)
        weight[i] = ColorAlpha(color) * ColorChannel(color, i) / 255;
    WithLayout(surface, [&](auto layout) {
        using Layout = decltype(layout);
        if constexpr (std::is_same_v<Layout, FixedLayout<uint32_t, 0xFF0000, 0xFF00, 0xFF>>) {
            if (color.IsWhite())
                draw(AddWhite888{});
            else
                draw(AddColored888{weight[0] << 16 | weight[2], weight[1]});
        } else if (color.IsWhite()) {
            draw(AddWhite<Layout>{layout});
        } else {
            draw(AddColored<Layout>{layout, {weight[0], weight[1], weight[2]}});
        }
    });
}

// The pixels of a source image as a blit reads them: straight, or through its palette.
struct DirectPixels {
    const uint32_t* values;
    uint32_t operator[](size_t i) const { return values[i]; }
};
struct PalettePixels {
    const uint32_t* values;
    const uint8_t* indices;
    uint32_t operator[](size_t i) const { return values[indices[i]]; }
};

// `values` holds one entry per palette colour when the source has a palette, else one per pixel.
template <class Draw> void WithSourcePixels(const MemoryImage* source, const uint32_t* values, Draw draw) {
    if (source->mColorTable)
        draw(PalettePixels{values, source->mColorIndices});
    else
        draw(DirectPixels{values});
}

inline bool SourceRectInside(const MemoryImage* source, const Rect& r) {
    return r.mX >= 0 && r.mY >= 0 && r.mWidth >= 0 && r.mHeight >= 0 && r.mX + r.mWidth <= source->mWidth &&
           r.mY + r.mHeight <= source->mHeight;
}

// The columns [begin, end) of a row of `count` whose destination column, first + step x column (step 1,
// or -1 for a mirrored row), falls inside a surface of `width` pixels.
struct ColumnRange {
    int begin, end;
};
inline ColumnRange VisibleColumns(int first, int step, int count, int width) {
    int64_t begin, end;
    if (step > 0) {
        begin = -static_cast<int64_t>(first);
        end = static_cast<int64_t>(width) - first;
    } else {
        begin = static_cast<int64_t>(first) - width + 1;
        end = static_cast<int64_t>(first) + 1;
    }
    int64_t limit = std::max(count, 0);
    begin = std::clamp<int64_t>(begin, 0, limit);
    end = std::clamp<int64_t>(end, begin, limit);
    return {static_cast<int>(begin), static_cast<int>(end)};
}

} // namespace Sorvan::SurfacePixels
