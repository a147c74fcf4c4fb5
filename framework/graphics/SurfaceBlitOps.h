#pragma once
// The per-pixel operations of blits onto a locked display surface, and the choice of one per blit from the
// surface's layout and the colour. Each call operator is a template on the lane type (PixelLanes.h), so one
// definition serves one pixel and four at a time.
#include "framework/graphics/LockedSurface.h"

namespace Sorvan::SurfacePixels {

// Normal blits: (destination, source) -> pixel, the source being the premultiplied native value with its
// alpha in the top byte. kCopiesOpaque: an opaque source pixel lands as it is, so opaque runs are copies.

struct WhiteOver32 {
    using Pixel = uint32_t;
    static constexpr bool kCopiesOpaque = true;
    // Red and blue weighed together, green alone; under an opaque source nothing of the destination stays.
    template <class V> V operator()(V destination, V source) const {
        V keep = 256 - (source >> 24);
        V redBlue = (MulHalves(destination & 0xFF00FF, keep | keep << 16) >> 8) & 0xFF00FF;
        V green = MulHalves((destination >> 8) & 0xFF, keep) & 0xFF00;
        return redBlue + green + source;
    }
};

template <class Form> struct WhiteOverSpread {
    using Pixel = uint16_t;
    static constexpr bool kCopiesOpaque = true;
    template <class V> V operator()(V destination, V source) const {
        V keep = (256 - (source >> 24)) >> 3;
        return (Form::Join((Form::Spread(destination) * keep >> 5) & Form::kMask) + source) & 0xFFFF;
    }
};

struct WhiteOverChannels16 {
    using Pixel = uint16_t;
    static constexpr bool kCopiesOpaque = true;
    ChannelLayout layout;
    template <class V> V operator()(V destination, V source) const {
        V alpha = source >> 24, out{};
        for (uint32_t mask : layout.mask)
            out += ((destination & mask) * (256 - alpha) >> 8) & mask;
        return Select(Mask(alpha == 255), source, out + source) & 0xFFFF;
    }
};

// A colour: the source's channels scaled by it, its alpha scaling the source's coverage.
struct BlitColor {
    uint32_t alpha, channel[3];
    static BlitColor Of(const Color& color) {
        BlitColor blit{ColorAlpha(color), {}};
        for (int i = 0; i < 3; ++i)
            blit.channel[i] = blit.alpha * ColorChannel(color, i) / 255;
        return blit;
    }
    bool Grey() const { return channel[0] == channel[1] && channel[1] == channel[2]; }
    // What is kept of the destination under a source of `sourceAlpha`, in 1/256: nothing at all under an
    // opaque source and an opaque colour.
    template <class V> V Keep(V sourceAlpha) const {
        V kept = 256 - Div255Small(MulHalves(sourceAlpha, Splat<V>(alpha)));
        if (alpha == 255) kept &= ~Mask(sourceAlpha == 255);
        return kept;
    }
};

template <class Form> struct GreyOverSpread {
    using Pixel = uint16_t;
    static constexpr bool kCopiesOpaque = false;
    BlitColor color;
    template <class V> V operator()(V destination, V source) const {
        uint32_t factor = color.channel[0] >> 3;
        V keep = color.Keep(source >> 24) >> 3;
        return Form::Join(((Form::Spread(source) * factor + Form::Spread(destination) * keep) >> 5) &
                          Form::kMask);
    }
};

// 32-bit with the fixed 0xFF00FF and 0xFF00 masks, whatever the surface's own.
struct GreyOver32 {
    using Pixel = uint32_t;
    static constexpr bool kCopiesOpaque = false;
    BlitColor color;
    template <class V> V operator()(V destination, V source) const {
        uint32_t grey = color.channel[0];
        V keep = color.Keep(source >> 24);
        return ((((destination & 0xFF00FF) * keep + (source & 0xFF00FF) * grey) >> 8) & 0xFF00FF) +
               ((((destination & 0xFF00) * keep + (source & 0xFF00) * grey) >> 8) & 0xFF00);
    }
};

template <class PixelType> struct ColoredOverChannels {
    using Pixel = PixelType;
    static constexpr bool kCopiesOpaque = false;
    ChannelLayout layout;
    BlitColor color;
    template <class V> V operator()(V destination, V source) const {
        V keep = color.Keep(source >> 24), out{};
        ForEachChannel([&](int i) {
            uint32_t mask = layout.mask[i];
            out += (((destination & mask) * keep + (source & mask) * color.channel[i]) >> 8) & mask;
        });
        return out;
    }
};

// Any colour on a 32-bit surface whose three channels are its three low bytes, in any order: the two forms
// above, computed a byte at a time. A byte's kept destination plus its weighed source stays below 65536
// (a premultiplied channel never exceeds its alpha), so two bytes are weighed at once in 16-bit halves.
struct ColoredOverBytes {
    using Pixel = uint32_t;
    static constexpr bool kCopiesOpaque = false;
    BlitColor color;
    uint32_t byteFactors[3]; // the colour factor of byte 0, 1 and 2
    template <class V> V operator()(V destination, V source) const {
        V keep = color.Keep(source >> 24);
        V outerKept = MulHalves(destination & 0xFF00FF, keep | keep << 16);
        V outer = outerKept + MulHalves(source & 0xFF00FF, Splat<V>(byteFactors[2] << 16 | byteFactors[0]));
        V middle = MulHalves((destination >> 8) & 0xFF, keep) +
                   MulHalves((source >> 8) & 0xFF, Splat<V>(byteFactors[1]));
        return ((outer >> 8) & 0xFF00FF) | (middle & 0xFF00);
    }
    // The byte each channel fills, or false when the layout is not one byte a channel.
    static bool Of(const ChannelLayout& layout, const BlitColor& color, ColoredOverBytes& out) {
        out.color = color;
        for (int i = 0; i < 3; ++i) {
            if (layout.bits[i] != 8 || layout.shift[i] % 8 != 0 || layout.shift[i] > 16) return false;
            out.byteFactors[layout.shift[i] / 8] = color.channel[i];
        }
        return layout.shift[0] != layout.shift[1] && layout.shift[1] != layout.shift[2] &&
               layout.shift[0] != layout.shift[2];
    }
};

// Calls draw with the normal blit's operation for the surface and the colour.
template <class Draw> void WithOverOperation(const LockedSurface& surface, const Color& color, Draw draw) {
    bool spread = surface.HasSpreadLayout(), wide = surface.bitsPerPixel == 32;
    if (color.IsWhite()) {
        if (spread)
            WithSpreadForm(surface.GreenMask(), [&](auto form) { draw(WhiteOverSpread<decltype(form)>{}); });
        else if (wide)
            draw(WhiteOver32{});
        else
            draw(WhiteOverChannels16{surface.channels});
        return;
    }
    BlitColor blit = BlitColor::Of(color);
    ColoredOverBytes bytes;
    if (blit.Grey() && spread)
        WithSpreadForm(surface.GreenMask(), [&](auto form) { draw(GreyOverSpread<decltype(form)>{blit}); });
    else if (wide && ColoredOverBytes::Of(surface.channels, blit, bytes))
        draw(bytes);
    else if (blit.Grey() && wide)
        draw(GreyOver32{blit});
    else
        WithPixelType(surface, [&](auto type) {
            draw(ColoredOverChannels<decltype(type)>{surface.channels, blit});
        });
}

// Volatile sources are drawn from their ARGB pixels: (destination, argb) -> pixel.

template <class Form> struct VolatileOverSpread {
    using Pixel = uint16_t;
    template <class V> V operator()(V destination, V argb) const {
        V alpha = argb >> 24, spreadDestination = Form::Spread(destination);
        V difference = Form::SpreadArgb(argb) - spreadDestination;
        return Form::Join((((difference * (alpha >> 3)) >> 5) + spreadDestination) & Form::kMask);
    }
};

struct VolatileOverChannels16 {
    using Pixel = uint16_t;
    ChannelLayout layout;
    template <class V> V operator()(V destination, V argb) const {
        V alpha = argb >> 24, out{};
        V sourceWeight = alpha + (alpha >> 7), keep = (255 - alpha) + ((255 - alpha) >> 7);
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i];
            V channel = (argb >> (16 - 8 * i)) & 0xFF;
            V blended = (destination & mask) * keep + ((channel * sourceWeight * mask) >> 8) + (mask >> 1);
            out += (blended >> 8) & mask;
        }
        return out;
    }
};

// 32-bit red-green-blue: red and blue blended in one multiplication.
struct VolatileOver32 {
    using Pixel = uint32_t;
    template <class V> V operator()(V destination, V argb) const {
        V alpha = argb >> 24;
        V redBlue = destination & 0xFF00FF, green = destination & 0xFF00;
        return (((((argb & 0xFF00FF) - redBlue) * alpha >> 8) + redBlue) & 0xFF00FF) |
               (((((argb & 0xFF00) - green) * alpha >> 8) + green) & 0xFF00);
    }
};

struct VolatileOverChannels32 {
    using Pixel = uint32_t;
    ChannelLayout layout;
    template <class V> V operator()(V destination, V argb) const {
        V alpha = argb >> 24, out{};
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i];
            V channel = (argb >> (16 - 8 * i)) & 0xFF;
            V blended = (destination & mask) * (256 - alpha) + ((channel * alpha) >> 8) * mask + (mask >> 1);
            out += (blended >> 8) & mask;
        }
        return out;
    }
};

template <class Draw> void WithVolatileOperation(const LockedSurface& surface, Draw draw) {
    bool redGreenBlue = gDisplayRGBOrder;
    if (surface.bitsPerPixel == 16 && redGreenBlue && surface.HasSpreadLayout())
        WithSpreadForm(surface.GreenMask(), [&](auto form) { draw(VolatileOverSpread<decltype(form)>{}); });
    else if (surface.bitsPerPixel == 16)
        draw(VolatileOverChannels16{surface.channels});
    else if (redGreenBlue)
        draw(VolatileOver32{});
    else
        draw(VolatileOverChannels32{surface.channels});
}

} // namespace Sorvan::SurfacePixels
