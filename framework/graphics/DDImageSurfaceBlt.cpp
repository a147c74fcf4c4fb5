// DDImage on its locked surface: blits of memory images, plain, mirrored, additive and volatile.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/LockedSurface.h"

#include <algorithm>

namespace Sorvan {

using namespace SurfacePixels;

namespace {

// Normal blits: (destination, source) -> pixel, the source being the premultiplied native value with its
// alpha in the top byte. An opaque source lands exactly.

struct WhiteOver32 {
    using Pixel = uint32_t;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t alpha = source >> 24;
        if (alpha == 255) return source;
        uint32_t keep = 256 - alpha;
        return (((destination & 0xFF00) * keep >> 8) & 0xFF00) +
               (((destination & 0xFF00FF) * keep >> 8) & 0xFF00FF) + source;
    }
};

template <class Form> struct WhiteOverSpread {
    using Pixel = uint16_t;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t alpha = source >> 24;
        if (alpha == 255) return source & 0xFFFF;
        return (Form::Join((Form::Spread(destination) * ((256 - alpha) >> 3) >> 5) & Form::kMask) + source) &
               0xFFFF;
    }
};

struct WhiteOverChannels16 {
    using Pixel = uint16_t;
    ChannelLayout layout;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t alpha = source >> 24;
        if (alpha == 255) return source & 0xFFFF;
        uint32_t out = 0;
        for (uint32_t mask : layout.mask)
            out += ((destination & mask) * (256 - alpha) >> 8) & mask;
        return (out + source) & 0xFFFF;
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
    uint32_t Keep(uint32_t sourceAlpha) const {
        return sourceAlpha == 255 && alpha == 255 ? 0 : 256 - sourceAlpha * alpha / 255;
    }
};

template <class Form> struct GreyOverSpread {
    using Pixel = uint16_t;
    BlitColor color;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t factor = color.channel[0] >> 3, keep = color.Keep(source >> 24) >> 3;
        return Form::Join(((Form::Spread(source) * factor + Form::Spread(destination) * keep) >> 5) &
                          Form::kMask);
    }
};

struct GreyOver32 {
    using Pixel = uint32_t;
    BlitColor color;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t grey = color.channel[0], keep = color.Keep(source >> 24);
        return ((((destination & 0xFF00FF) * keep + (source & 0xFF00FF) * grey) >> 8) & 0xFF00FF) +
               ((((destination & 0xFF00) * keep + (source & 0xFF00) * grey) >> 8) & 0xFF00);
    }
};

template <class PixelType> struct ColoredOverChannels {
    using Pixel = PixelType;
    ChannelLayout layout;
    BlitColor color;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t keep = color.Keep(source >> 24), out = 0;
        ForEachChannel([&](int i) {
            uint32_t mask = layout.mask[i];
            out += (((destination & mask) * keep + (source & mask) * color.channel[i]) >> 8) & mask;
        });
        return out;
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
    if (blit.Grey() && spread)
        WithSpreadForm(surface.GreenMask(), [&](auto form) { draw(GreyOverSpread<decltype(form)>{blit}); });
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
    uint32_t operator()(uint32_t destination, uint32_t argb) const {
        uint32_t alpha = argb >> 24, spreadDestination = Form::Spread(destination);
        uint32_t difference = Form::SpreadArgb(argb) - spreadDestination;
        return Form::Join((((difference * (alpha >> 3)) >> 5) + spreadDestination) & Form::kMask);
    }
};

struct VolatileOverChannels16 {
    using Pixel = uint16_t;
    ChannelLayout layout;
    uint32_t operator()(uint32_t destination, uint32_t argb) const {
        uint32_t alpha = argb >> 24, out = 0;
        uint32_t sourceWeight = alpha + (alpha >> 7), keep = (255 - alpha) + ((255 - alpha) >> 7);
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i], channel = (argb >> (16 - 8 * i)) & 0xFF;
            uint32_t blended =
                (destination & mask) * keep + ((channel * sourceWeight * mask) >> 8) + (mask >> 1);
            out += (blended >> 8) & mask;
        }
        return out;
    }
};

// 32-bit red-green-blue: red and blue blended in one multiplication.
struct VolatileOver32 {
    using Pixel = uint32_t;
    uint32_t operator()(uint32_t destination, uint32_t argb) const {
        uint32_t alpha = argb >> 24;
        uint32_t redBlue = destination & 0xFF00FF, green = destination & 0xFF00;
        return (((((argb & 0xFF00FF) - redBlue) * alpha >> 8) + redBlue) & 0xFF00FF) |
               (((((argb & 0xFF00) - green) * alpha >> 8) + green) & 0xFF00);
    }
};

struct VolatileOverChannels32 {
    using Pixel = uint32_t;
    ChannelLayout layout;
    uint32_t operator()(uint32_t destination, uint32_t argb) const {
        uint32_t alpha = argb >> 24, out = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i], channel = (argb >> (16 - 8 * i)) & 0xFF;
            uint32_t blended =
                (destination & mask) * (256 - alpha) + ((channel * alpha) >> 8) * mask + (mask >> 1);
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

// Where a blit reads and writes: the source rectangle placed with its top-left at (x, y), mirrored or not.
struct BlitPlacement {
    const MemoryImage* source;
    Rect sourceRect;
    int x, y;
    bool mirror;
    size_t RowStart(int j) const {
        return static_cast<size_t>(sourceRect.mY + j) * source->mWidth + sourceRect.mX;
    }
    int FirstColumn() const { return mirror ? x + sourceRect.mWidth - 1 : x; }
    int Step() const { return mirror ? -1 : 1; }
};

// One loop for every run-length blit: a run whose first pixel shows (by `shows`) is drawn pixel by pixel
// with `operation`; a run that does not is skipped whole.
template <class Pixels, class Shows, class Operation>
void BlendRuns(const LockedSurface& surface, const BlitPlacement& place, Pixels pixels,
               const uint8_t* runLengths, Shows shows, Operation operation) {
    using Pixel = typename Operation::Pixel;
    const int width = place.sourceRect.mWidth, first = place.FirstColumn(), step = place.Step();
    ColumnRange columns = VisibleColumns(first, step, width, surface.width);
    for (int j = 0; j < place.sourceRect.mHeight; ++j) {
        int y = place.y + j;
        if (y < 0 || y >= surface.height) continue;
        uint8_t* row = surface.Row(y);
        size_t rowStart = place.RowStart(j);
        int i = 0;
        while (i < columns.end) {
            int length = std::clamp(static_cast<int>(runLengths[rowStart + i]), 1, width - i);
            if (shows(pixels[rowStart + i])) {
                for (int k = std::max(i, columns.begin); k < std::min(i + length, columns.end); ++k) {
                    int x = first + step * k;
                    StorePixel<Pixel>(row, x, operation(LoadPixel<Pixel>(row, x), pixels[rowStart + k]));
                }
            }
            i += length;
        }
    }
}

// Every pixel of the placed rectangle drawn with `operation`.
template <class Pixels, class Operation>
void BlendAll(const LockedSurface& surface, const BlitPlacement& place, Pixels pixels, Operation operation) {
    using Pixel = typename Operation::Pixel;
    const int first = place.FirstColumn(), step = place.Step();
    ColumnRange columns = VisibleColumns(first, step, place.sourceRect.mWidth, surface.width);
    for (int j = 0; j < place.sourceRect.mHeight; ++j) {
        int y = place.y + j;
        if (y < 0 || y >= surface.height) continue;
        uint8_t* row = surface.Row(y);
        size_t rowStart = place.RowStart(j);
        for (int k = columns.begin; k < columns.end; ++k) {
            int x = first + step * k;
            StorePixel<Pixel>(row, x, operation(LoadPixel<Pixel>(row, x), pixels[rowStart + k]));
        }
    }
}

// An opaque source's native values copied as they are.
template <class PixelType> struct Copy {
    using Pixel = PixelType;
    uint32_t operator()(uint32_t, uint32_t source) const { return source; }
};

} // namespace

void DDImage::SurfaceBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (!src) return;
    src->CommitBits();
    if (!SourceRectInside(src, srcRect)) return;
    DDImage* ddSrc = dynamic_cast<DDImage*>(src);
    bool white = color.IsWhite();
    if (src->mIsVolatile && !(ddSrc && ddSrc->mSurface) && !mNoLock && white) {
        SurfaceBltVolatile(src, x, y, srcRect);
        return;
    }
    if (!src->mHasTrans && !src->mHasAlpha && white) {
        if (ddSrc && ddSrc->mSurface &&
            ((mFlags & FLAG_RENDERTARGET) || !(ddSrc->mFlags & FLAG_RENDERTARGET))) {
            if (mNoLock) return;
            bool locked = mLockCount > 0;
            if (locked && mSurface) mSurface->Unlock(nullptr);
            GenerateSurface();
            ddSrc->GenerateSurface();
            if (mSurface && ddSrc->mSurface) {
                SURFACERECT d{x, y, x + srcRect.mWidth, y + srcRect.mHeight};
                SURFACERECT s{srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth,
                              srcRect.mY + srcRect.mHeight};
                DDBLTFX fx;
                mSurface->Blt(&d, ddSrc->mSurface, &s, DDBLT_WAIT_FLAG, &fx);
                mSurfaceDrawn = mSurface->HasSurface();
            }
            if (locked && mSurface) mSurface->Lock(mLockedSurfaceDesc);
            return;
        }
        DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
            const uint32_t* native = src->GetNativeAlphaData(this->mDisplay);
            BlitPlacement place{src, srcRect, x, y, false};
            WithPixelType(surface, [&](auto type) {
                WithSourcePixels(src, native, [&](auto pixels) {
                    BlendAll(surface, place, pixels, Copy<decltype(type)>{});
                });
            });
        });
        return;
    }
    SurfaceBltRuns(src, x, y, srcRect, color, false, false);
}

void DDImage::SurfaceBltRuns(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color,
                             bool mirror, bool additive) {
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        if (!SourceRectInside(src, srcRect)) return;
        const uint32_t* native = src->GetNativeAlphaData(mDisplay);
        BlitPlacement place{src, srcRect, x, y, mirror};
        auto blendRuns = [&](const uint8_t* runLengths, auto shows, auto operation) {
            WithSourcePixels(src, native, [&](auto pixels) {
                BlendRuns(surface, place, pixels, runLengths, shows, operation);
            });
        };
        if (additive) {
            src->CommitBits();
            const uint8_t* runLengths = src->GetRLAdditiveData(mDisplay);
            auto shows = [](uint32_t value) { return (value & 0xFFFFFF) != 0; };
            WithAddOperation(surface, color,
                             [&](auto operation) { blendRuns(runLengths, shows, operation); });
        } else {
            const uint8_t* runLengths = src->GetRLAlphaData();
            auto shows = [](uint32_t value) { return (value >> 24) != 0; };
            WithOverOperation(surface, color,
                              [&](auto operation) { blendRuns(runLengths, shows, operation); });
        }
    });
}

void DDImage::SurfaceBltAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (mNoLock || !src) return;
    SurfaceBltRuns(src, x, y, srcRect, color, false, true);
}

void DDImage::SurfaceBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (!src) return;
    src->CommitBits();
    if (mNoLock) return;
    SurfaceBltRuns(src, x, y, srcRect, color, true, false);
}

void DDImage::SurfaceBltMirrorAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (mNoLock || !src) return;
    SurfaceBltRuns(src, x, y, srcRect, color, true, true);
}

void DDImage::SurfaceBltVolatile(MemoryImage* src, int x, int y, const Rect& srcRect) {
    const uint32_t* argb = src->mColorTable ? src->mColorTable : src->GetBits();
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        BlitPlacement place{src, srcRect, x, y, false};
        WithVolatileOperation(surface, [&](auto operation) {
            WithSourcePixels(src, argb, [&](auto pixels) { BlendAll(surface, place, pixels, operation); });
        });
    });
}

} // namespace Sorvan
