// DDImage on its locked surface: stretched blits, nearest source pixel, plain or mirrored.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/FilteredStretch.h"
#include "framework/graphics/LockedSurface.h"
#include "framework/graphics/SurfaceBlitOps.h"

#include <vector>

namespace Sorvan {

using namespace SurfacePixels;

namespace {

// (destination, source) -> pixel, the source being the premultiplied native value with its alpha in the top
// byte. A source that adds nothing leaves the destination as it is.

template <class PixelType> struct StretchWhiteOver {
    using Pixel = PixelType;
    ChannelLayout layout;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t alpha = source >> 24;
        if (alpha == 0) return destination;
        uint32_t out = source;
        for (uint32_t mask : layout.mask)
            out += ((destination & mask) * (256 - alpha) >> 8) & mask;
        return out;
    }
};

template <class PixelType> struct StretchColoredOver {
    using Pixel = PixelType;
    ChannelLayout layout;
    uint32_t colorAlpha, weight[3];
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        uint32_t alpha = (source >> 24) * colorAlpha / 255;
        if (alpha == 0) return destination;
        uint32_t keep = 256 - alpha, out = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = layout.mask[i];
            out += (((destination & mask) * keep + (source & mask) * weight[i]) >> 8) & mask;
        }
        return out;
    }
};

// The additive operation, skipping sources of value 0.
template <class Add> struct StretchAdd {
    using Pixel = typename Add::Pixel;
    Add add;
    uint32_t operator()(uint32_t destination, uint32_t source) const {
        return source == 0 ? destination : add(destination, source);
    }
};

template <class Draw>
void WithStretchOperation(const LockedSurface& surface, const Color& color, int drawMode, Draw draw) {
    if (drawMode != 0) {
        WithAddOperation(surface, color, [&](auto add) { draw(StretchAdd<decltype(add)>{add}); });
        return;
    }
    WithPixelType(surface, [&](auto type) {
        using Pixel = decltype(type);
        if (color.IsWhite()) {
            draw(StretchWhiteOver<Pixel>{surface.channels});
            return;
        }
        StretchColoredOver<Pixel> over{surface.channels, ColorAlpha(color), {}};
        for (int i = 0; i < 3; ++i)
            over.weight[i] = ColorChannel(color, i) * over.colorAlpha / 255;
        draw(over);
    });
}

// The 16.16 steps and first positions of a nearest stretch of the mapped source rectangle onto the
// clipped destination rectangle.
struct NearestSteps {
    int32_t xStep, yStep;
    int64_t xStart, yStart;

    NearestSteps(const Rect& destination, const RectD& source)
        : xStep(static_cast<int32_t>(source.mWidth * 65536 / destination.mWidth)),
          yStep(static_cast<int32_t>(source.mHeight * 65536 / destination.mHeight)),
          xStart(static_cast<int32_t>(source.mX * 65536)), yStart(static_cast<int32_t>(source.mY * 65536)) {}
};

// Destination pixel (i, j) of `destination` takes source pixel (x16 >> 16, y16 >> 16), both stepping in
// 16.16 from the mapped source rectangle's corner; source pixels outside the source are skipped.
template <class Pixels, class Operation>
void StretchRows(const LockedSurface& surface, const MemoryImage* source, Pixels pixels,
                 const Rect& destination, const NearestSteps& steps, bool mirror, Operation operation) {
    using Pixel = typename Operation::Pixel;
    const int32_t xStep = steps.xStep, yStep = steps.yStep;
    const int64_t xStart = steps.xStart;
    int64_t y16 = steps.yStart;
    int first = mirror ? destination.mX + destination.mWidth - 1 : destination.mX, step = mirror ? -1 : 1;
    ColumnRange columns = VisibleColumns(first, step, destination.mWidth, surface.width);
    for (int j = 0; j < destination.mHeight; ++j, y16 += yStep) {
        int sourceY = static_cast<int>(y16 >> 16), y = destination.mY + j;
        if (sourceY < 0 || sourceY >= source->mHeight || y < 0 || y >= surface.height) continue;
        uint8_t* row = surface.Row(y);
        size_t sourceRow = static_cast<size_t>(sourceY) * source->mWidth;
        for (int i = columns.begin; i < columns.end; ++i) {
            int sourceX = static_cast<int>((xStart + static_cast<int64_t>(i) * xStep) >> 16);
            if (sourceX < 0 || sourceX >= source->mWidth) continue;
            int x = first + step * i;
            StorePixel<Pixel>(row, x, operation(LoadPixel<Pixel>(row, x), pixels[sourceRow + sourceX]));
        }
    }
}

// A white stretch onto a 32-bit surface of the 8-8-8 layout, the common case: the source column of each
// destination column is worked out once for the call, and four pixels are blended at a time with the 32-bit
// over operation (the same bits as StretchWhiteOver on this layout). False, having drawn nothing, when the
// columns do not step forwards, so that the general loop takes the call.
template <class Pixels>
bool StretchWhiteRows888(const LockedSurface& surface, const MemoryImage* source, Pixels pixels,
                         const Rect& destination, const NearestSteps& steps) {
    const int32_t xStep = steps.xStep, yStep = steps.yStep;
    const int64_t xStart = steps.xStart;
    int64_t y16 = steps.yStart;
    if (xStep < 0) return false;
    ColumnRange columns = VisibleColumns(destination.mX, 1, destination.mWidth, surface.width);
    // Source columns only grow, so those inside the source are one stretch of destination columns.
    thread_local std::vector<uint32_t> sourceColumns;
    sourceColumns.clear();
    int firstColumn = columns.end;
    for (int i = columns.begin; i < columns.end; ++i) {
        int sourceX = static_cast<int>((xStart + static_cast<int64_t>(i) * xStep) >> 16);
        if (sourceX < 0) continue;
        if (sourceX >= source->mWidth) break;
        if (sourceColumns.empty()) firstColumn = i;
        sourceColumns.push_back(static_cast<uint32_t>(sourceX));
    }
    const int count = static_cast<int>(sourceColumns.size());
    if (count == 0) return true;
    const uint32_t* at = sourceColumns.data();
    const int x0 = destination.mX + firstColumn;
    auto over = [](auto destinationValue, auto sourceValue) {
        auto blended = WhiteOver32{}(destinationValue, sourceValue);
        return Select(Mask((sourceValue >> 24) == 0), destinationValue, blended);
    };
    for (int j = 0; j < destination.mHeight; ++j, y16 += yStep) {
        int sourceY = static_cast<int>(y16 >> 16), y = destination.mY + j;
        if (sourceY < 0 || sourceY >= source->mHeight || y < 0 || y >= surface.height) continue;
        uint8_t* row = surface.Row(y) + static_cast<ptrdiff_t>(x0) * 4;
        const size_t sourceRow = static_cast<size_t>(sourceY) * source->mWidth;
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            U32x4 values{pixels[sourceRow + at[i]], pixels[sourceRow + at[i + 1]],
                         pixels[sourceRow + at[i + 2]], pixels[sourceRow + at[i + 3]]};
            // Wholly transparent groups (the corners round a ball) leave the destination untouched.
            if (NoneSet(values >> 24)) continue;
            StoreLanes<uint32_t>(row, i, over(LoadLanes<uint32_t>(row, i), values));
        }
        for (; i < count; ++i)
            StorePixel<uint32_t>(row, i, over(LoadPixel<uint32_t>(row, i), pixels[sourceRow + at[i]]));
    }
    return true;
}

} // namespace

void DDImage::SurfaceStretch(MemoryImage* src, const Rect& destClipped, const RectD& srcMapped,
                             const Color& color, int drawMode, bool mirror) {
    src->CommitBits();
    const NearestSteps steps(destClipped, srcMapped);
    const uint32_t* native = src->GetNativeAlphaData(mDisplay);
    DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
        if (destClipped.mWidth <= 0 || destClipped.mHeight <= 0) return;
        const ChannelLayout& c = surface.channels;
        if (drawMode == 0 && color.IsWhite() && !mirror && surface.bitsPerPixel == 32 &&
            c.mask[0] == 0xFF0000 && c.mask[1] == 0xFF00 && c.mask[2] == 0xFF) {
            bool drawn = false;
            WithSourcePixels(src, native, [&](auto pixels) {
                drawn = StretchWhiteRows888(surface, src, pixels, destClipped, steps);
            });
            if (drawn) return;
        }
        WithStretchOperation(surface, color, drawMode, [&](auto operation) {
            WithSourcePixels(src, native, [&](auto pixels) {
                StretchRows(surface, src, pixels, destClipped, steps, mirror, operation);
            });
        });
    });
}

void DDImage::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip,
                         const Color& color, int drawMode, bool fastStretch, bool mirror) {
    image->mDrawn = true;
    MemoryImage* ms = image->AsMemoryImage();
    DDImage* ddSrc = dynamic_cast<DDImage*>(image);
    CommitBits();
    // The source's transparency flags choose the plain surface copy below: they must describe its pixels
    // now, not what it held before its last change (a glyph image first drawn enlarged was copied opaque).
    if (ms) ms->CommitBits();
    Rect dc;
    RectD sm;
    mSurfaceDrawn = false;
    if (mirror) {
        if (!StretchBltMirrorClipPoints(dc, sm, dest, src, clip)) return;
        if (ms) SurfaceStretch(ms, dc, sm, color, drawMode, true);
        DiscardSoftwareDataIfDrawn();
        return;
    }
    if (!StretchBltClipPoints(dc, sm, dest, src, clip)) return;
    if (!fastStretch) {
        if (!IsOpaque() || Is3D() || !ms) {
            MemoryImage::StretchBlt(image, dest, src, clip, color, drawMode, false, false);
            return;
        }
        // An opaque picture enlarged in white covers each pixel with alpha 255 whatever lay there, and the
        // temporary image of it below would be copied as it is onto a surface of the display's own 8-8-8
        // layout: it is resampled straight into the surface instead, with the same bytes (the backdrop,
        // every frame).
        const NativeDisplay* display = mDisplay;
        bool direct = color.IsWhite() && drawMode == 0 && dc.mWidth > sm.mWidth && dc.mHeight > sm.mHeight &&
                      display && display->mRedMask == 0xFF0000 && display->mGreenMask == 0xFF00 &&
                      display->mBlueMask == 0xFF && !mNoLock && ms != static_cast<MemoryImage*>(this) &&
                      IsWhollyOpaque(ms);
        if (direct) {
            const StretchSource source = StretchSource::Of(ms);
            mSurfaceDrawn = false;
            bool drawn = false;
            DrawOnLockedSurface(*this, [&](const LockedSurface& surface) {
                const ChannelLayout& c = surface.channels;
                if (surface.bitsPerPixel != 32 || c.mask[0] != 0xFF0000 || c.mask[1] != 0xFF00 ||
                    c.mask[2] != 0xFF || surface.pitch % 4 != 0 || dc.mX < 0 || dc.mY < 0 ||
                    dc.mX + dc.mWidth > surface.width || dc.mY + dc.mHeight > surface.height)
                    return;
                FilteredStretchPixels(reinterpret_cast<uint32_t*>(surface.pixels),
                                      static_cast<size_t>(surface.pitch / 4), source, dc, dc, sm, false);
                drawn = true;
            });
            if (drawn) {
                DiscardSoftwareDataIfDrawn();
                return;
            }
        }
        MemoryImage temp(mApp);
        temp.Create(dc.mWidth, dc.mHeight);
        temp.SlowStretchBlt(ms, sm);
        Blt(&temp, dc.mX, dc.mY, Rect(0, 0, dc.mWidth, dc.mHeight), color, drawMode);
        return;
    }
    if (ddSrc && color.IsWhite() && drawMode == 0 && !ddSrc->mHasTrans && !ddSrc->mHasAlpha && mSurface &&
        mSurface->HasSurface() && !mNoLock) {
        SURFACERECT d{dc.mX, dc.mY, dc.mX + dc.mWidth, dc.mY + dc.mHeight};
        SURFACERECT s{static_cast<int>(sm.mX), static_cast<int>(sm.mY), static_cast<int>(sm.mX + sm.mWidth),
                      static_cast<int>(sm.mY + sm.mHeight)};
        bool locked = mLockCount > 0;
        if (locked) mSurface->Unlock(nullptr);
        ddSrc->GenerateSurface();
        if (ddSrc->mSurface) {
            DDBLTFX fx;
            mSurface->Blt(&d, ddSrc->mSurface, &s, DDBLT_WAIT_FLAG, &fx);
            mSurfaceDrawn = true;
        }
        if (locked && mSurface->Lock(mLockedSurfaceDesc) != 0) return;
        DiscardSoftwareDataIfDrawn();
        return;
    }
    if (ms) SurfaceStretch(ms, dc, sm, color, drawMode, false);
    DiscardSoftwareDataIfDrawn();
}

bool DDImage::FilteredCopyFromSurface(MemoryImage* destination) {
    if (!destination || mBits || !mSurface || mNoLock || mWidth <= 0 || mHeight <= 0) return false;
    if (destination == static_cast<MemoryImage*>(this) || destination->mWidth <= 0 ||
        destination->mHeight <= 0)
        return false;
    Rect whole(0, 0, destination->mWidth, destination->mHeight), D, read(0, 0, mWidth, mHeight);
    RectD M;
    if (!StretchBltClipPoints(D, M, whole, read, whole)) return false;
    uint32_t* pixels = destination->GetBits();
    if (!pixels || !LockSurface()) return false;
    // Read back, an 8-8-8 surface's pixel is its own value made opaque: the stretch reads it so in place.
    LockedSurface surface = LockedSurface::Of(mLockedSurfaceDesc);
    const ChannelLayout& c = surface.channels;
    bool readable = surface.Valid() && surface.bitsPerPixel == 32 && c.mask[0] == 0xFF0000 &&
                    c.mask[1] == 0xFF00 && c.mask[2] == 0xFF && surface.pitch > 0 && surface.pitch % 4 == 0 &&
                    surface.width >= mWidth && surface.height >= mHeight;
    if (readable) {
        StretchSource source;
        source.pixels = reinterpret_cast<const uint32_t*>(surface.pixels);
        source.pitch = static_cast<size_t>(surface.pitch / 4);
        source.width = mWidth;
        source.height = mHeight;
        source.alphaBits = 0xFF000000u;
        FilteredStretchPixels(pixels, static_cast<size_t>(destination->mWidth), source, D, whole,
                              RectD(0, 0, mWidth, mHeight), false);
    }
    UnlockSurface();
    if (!readable) return false;
    mDrawn = true;
    destination->BitsChanged();
    return true;
}

} // namespace Sorvan
