// DDImage on its locked surface: blits of memory images, plain, mirrored, additive and volatile.
#include "framework/graphics/DDImage.h"
#include "framework/graphics/SurfaceBlitOps.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Sorvan {

using namespace SurfacePixels;

namespace {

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

constexpr int kChunk = 256; // longer than any run a run-length byte can hold

// Gathers the source values of columns [begin, end) of a source row, in destination order, a chunk at a
// time, and hands draw(x, values, count, column) each chunk, x being its leftmost destination column and
// column the source column of its first value (-1 for a mirrored row, whose values run backwards).
template <class Pixels, class Draw>
[[gnu::noinline]] void GatherSpans(const BlitPlacement& place, Pixels pixels, size_t rowStart, int begin,
                                   int end, Draw draw) {
    uint32_t gathered[kChunk];
    for (int chunkBegin = begin; chunkBegin < end; chunkBegin += kChunk) {
        int chunkEnd = std::min(end, chunkBegin + kChunk), count = chunkEnd - chunkBegin;
        for (int p = 0; p < count; ++p)
            gathered[p] = pixels[rowStart + (place.mirror ? chunkEnd - 1 - p : chunkBegin + p)];
        if (place.mirror)
            draw(place.FirstColumn() - (chunkEnd - 1), gathered, count, -1);
        else
            draw(place.x + chunkBegin, gathered, count, chunkBegin);
    }
}

// Hands draw(x, values, count, column) the source values of columns [begin, end) of a source row in
// destination order: as they lie when the row is read straight, else gathered (behind a palette or mirrored).
template <class Pixels, class Draw>
inline void ForEachSpan(const BlitPlacement& place, Pixels pixels, size_t rowStart, int begin, int end,
                        Draw draw) {
    if constexpr (std::is_same_v<Pixels, DirectPixels>) {
        if (!place.mirror) {
            draw(place.x + begin, pixels.values + rowStart + begin, end - begin, begin);
            return;
        }
    }
    GatherSpans(place, pixels, rowStart, begin, end, draw);
}

// The row of the surface that source row j lands on, or null when it lies outside.
uint8_t* DestinationRow(const LockedSurface& surface, const BlitPlacement& place, int j) {
    int y = place.y + j;
    return y < 0 || y >= surface.height ? nullptr : surface.Row(y);
}

template <class Operation>
void DrawSpan(uint8_t* row, int x, const uint32_t* values, int count, bool copy, const Operation& operation) {
    using Pixel = typename Operation::Pixel;
    uint8_t* at = row + static_cast<ptrdiff_t>(x) * static_cast<ptrdiff_t>(sizeof(Pixel));
    if (copy)
        CopyRow<Pixel>(at, values, count);
    else
        BlendRow<U32x4, Pixel>(at, values, count, operation);
}

template <class Operation> constexpr bool CopiesOpaque() {
    if constexpr (requires { Operation::kCopiesOpaque; })
        return Operation::kCopiesOpaque;
    else
        return false;
}

// Pixels a blit leaves alone: transparent ones, and black ones when adding.
struct Transparent {
    template <class V> auto operator()(V value) const { return (value >> 24) == 0; }
};
struct Black {
    template <class V> auto operator()(V value) const { return (value & 0xFFFFFF) == 0; }
};

enum class GroupFate { kSkipped, kCopied, kBlended };

// What a blit makes of one pixel or a lane group: hidden source pixels leave the destination as it is, and
// where the operation lands opaque pixels as they are, an opaque group is a copy.
template <class Operation, class Hidden> struct Skipping {
    using Pixel = typename Operation::Pixel;
    Operation operation;
    Hidden hidden;
    template <class V> GroupFate Apply(uint8_t* row, int x, V source) const {
        V hide = Mask(hidden(source));
        if (AllSet(hide)) return GroupFate::kSkipped;
        if constexpr (CopiesOpaque<Operation>()) {
            if (AllSet(Mask((source >> 24) == 255))) {
                StoreGroup(row, x, source);
                return GroupFate::kCopied;
            }
        }
        V destination = LoadGroup<V>(row, x), blended = operation(destination, source);
        StoreGroup(row, x, NoneSet(hide) ? blended : Select(hide, destination, blended));
        return GroupFate::kBlended;
    }
    // Whether the run a pixel starts is blended as it stands: it is neither hidden nor copied.
    bool Blends(uint32_t source) const {
        if (hidden(source)) return false;
        return !CopiesOpaque<Operation>() || (source >> 24) != 255;
    }
    template <class V> static V LoadGroup(const uint8_t* row, int x) {
        if constexpr (kLanes<V> == 1)
            return LoadPixel<Pixel>(row, x);
        else
            return LoadLanes<Pixel>(row, x);
    }
    template <class V> static void StoreGroup(uint8_t* row, int x, V value) {
        if constexpr (kLanes<V> == 1)
            StorePixel<Pixel>(row, x, value);
        else
            StoreLanes<Pixel>(row, x, value);
    }
};

// `count` source values drawn from destination column 0 of `row` on, a lane group at a time: groups all
// hidden are skipped, opaque ones copied where that is the operation's result, and the rest blended. With
// the run lengths of the values (`runs`, may be null), a group that starts a long run takes the whole run
// at once: skipped, copied, or blended without a test. The last group ends at the last pixel and is worked
// out from the pixels as they were before anything is written, so where it overlaps others it writes the
// values they got.
template <class Operation, class Hidden>
void DrawGroups(uint8_t* row, const uint32_t* values, const uint8_t* runs, int count,
                const Skipping<Operation, Hidden>& draw) {
    using Pixel = typename Operation::Pixel;
    constexpr int lanes = kLanes<U32x4>;
    if (count < lanes) {
        for (int i = 0; i < count; ++i)
            draw.Apply(row, i, values[i]);
        return;
    }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
    const int last = count - lanes;
    Pixel lastPixels[lanes];
    std::memcpy(lastPixels, row + static_cast<ptrdiff_t>(last) * sizeof(Pixel), sizeof lastPixels);
    bool lastDrawn = GroupFate::kSkipped !=
                     draw.Apply(reinterpret_cast<uint8_t*>(lastPixels), 0, LoadLanes<uint32_t>(bytes, last));
    for (int i = 0; i < last;) {
        GroupFate fate = draw.Apply(row, i, LoadLanes<uint32_t>(bytes, i));
        int run = runs ? std::min<int>(runs[i], count - i) : 0;
        if (run <= 2 * lanes || (fate == GroupFate::kBlended && !draw.Blends(values[i]))) {
            i += lanes;
            continue;
        }
        uint8_t* rest = row + static_cast<ptrdiff_t>(i + lanes) * static_cast<ptrdiff_t>(sizeof(Pixel));
        if (fate == GroupFate::kCopied)
            CopyRow<Pixel>(rest, values + i + lanes, run - lanes);
        else if (fate == GroupFate::kBlended)
            BlendRow<U32x4, Pixel>(rest, values + i + lanes, run - lanes, draw.operation);
        i += run;
    }
    if (lastDrawn)
        std::memcpy(row + static_cast<ptrdiff_t>(last) * sizeof(Pixel), lastPixels, sizeof lastPixels);
}

// Every blit of a memory image's display values: each row's visible part drawn a lane group at a time,
// long runs (`runLengths`) skipped or copied whole.
template <class Pixels, class Hidden, class Operation>
void BlendRuns(const LockedSurface& surface, const BlitPlacement& place, Pixels pixels,
               const uint8_t* runLengths, Hidden hidden, const Operation& operation) {
    using Pixel = typename Operation::Pixel;
    ColumnRange columns =
        VisibleColumns(place.FirstColumn(), place.Step(), place.sourceRect.mWidth, surface.width);
    if (columns.begin >= columns.end) return;
    const Skipping<Operation, Hidden> draw{operation, hidden};
    for (int j = 0; j < place.sourceRect.mHeight; ++j) {
        uint8_t* row = DestinationRow(surface, place, j);
        if (!row) continue;
        size_t rowStart = place.RowStart(j);
        int begin = columns.begin;
        if (runLengths && !place.mirror) {
            // Hidden runs leave the destination as it is: a row's leading ones (all of a glyph cell's
            // blank rows) are stepped over a run at a time, without reading their pixels.
            while (begin < columns.end && draw.hidden(pixels[rowStart + begin]))
                begin += runLengths[rowStart + begin];
            if (begin >= columns.end) continue;
        }
        ForEachSpan(place, pixels, rowStart, begin, columns.end,
                    [&](int x, const uint32_t* values, int count, int column) {
                        const uint8_t* runs =
                            column >= 0 && runLengths ? runLengths + rowStart + column : nullptr;
                        DrawGroups(row + static_cast<ptrdiff_t>(x) * static_cast<ptrdiff_t>(sizeof(Pixel)),
                                   values, runs, count, draw);
                    });
    }
}

// Every pixel of the placed rectangle drawn with `operation`, or copied.
template <class Pixels, class Operation>
void BlendAll(const LockedSurface& surface, const BlitPlacement& place, Pixels pixels, bool copy,
              const Operation& operation) {
    ColumnRange columns =
        VisibleColumns(place.FirstColumn(), place.Step(), place.sourceRect.mWidth, surface.width);
    if (columns.begin >= columns.end) return;
    for (int j = 0; j < place.sourceRect.mHeight; ++j) {
        uint8_t* row = DestinationRow(surface, place, j);
        if (!row) continue;
        ForEachSpan(place, pixels, place.RowStart(j), columns.begin, columns.end,
                    [&](int x, const uint32_t* values, int count, int) {
                        DrawSpan(row, x, values, count, copy, operation);
                    });
    }
}

// An opaque source's native values copied as they are.
template <class PixelType> struct Copy {
    using Pixel = PixelType;
    template <class V> V operator()(V, V source) const { return source; }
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
                    BlendAll(surface, place, pixels, true, Copy<decltype(type)>{});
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
        if (additive) src->CommitBits();
        // A mirrored row is walked without its runs.
        if (!mirror) src->GetNativeAlphaDataAndRuns(mDisplay, additive);
        // Rows read straight: a palettised source (the glyphs of every font) spreads its colours once.
        const DirectPixels pixels{src->GetNativePixelData(mDisplay)};
        const uint8_t* runLengths = mirror ? nullptr : additive ? src->mRLAdditiveData : src->mRLAlphaData;
        BlitPlacement place{src, srcRect, x, y, mirror};
        if (additive)
            WithAddOperation(surface, color, [&](auto operation) {
                BlendRuns(surface, place, pixels, runLengths, Black{}, operation);
            });
        else
            WithOverOperation(surface, color, [&](auto operation) {
                BlendRuns(surface, place, pixels, runLengths, Transparent{}, operation);
            });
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
            WithSourcePixels(src, argb,
                             [&](auto pixels) { BlendAll(surface, place, pixels, false, operation); });
        });
    });
}

} // namespace Sorvan
