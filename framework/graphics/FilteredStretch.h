#pragma once
// Private to the graphics component: the filtered (smooth) stretch onto any 32-bit A8R8G8B8 pixel grid,
// for the stretches of memory images and of opaque surfaces.
#include "framework/graphics/Rect.h"

#include <cstddef>
#include <cstdint>

namespace Sorvan {

class MemoryImage;

// The pixels a stretch reads: 32-bit rows `pitch` pixels apart, each read with `alphaBits` set in it, or
// a colour table and its indices (rows `width` apart).
struct StretchSource {
    const uint32_t* pixels = nullptr;
    size_t pitch = 0;
    int width = 0, height = 0;
    const uint32_t* colorTable = nullptr;
    const uint8_t* colorIndices = nullptr;
    uint32_t alphaBits = 0;

    // A memory image's own pixels (its software copy, read back if need be).
    static StretchSource Of(MemoryImage* image);
};

// Resamples the rectangle `wholeSource` of `source` (in source pixels, not necessarily whole ones) into
// `wholeDestination`, area-averaging when shrinking and interpolating when enlarging, and blends the result
// over what is there; only the pixels of `destination`, a part of `wholeDestination` inside the grid whose
// rows are `pitch` pixels apart, are written, each sampled where the whole draw samples it. False when
// nothing of the source lies under `wholeSource`.
bool FilteredStretchPixels(uint32_t* pixels, size_t pitch, const StretchSource& source,
                           const Rect& destination, const Rect& wholeDestination, const RectD& wholeSource,
                           bool mirror);

// The index in `whole` of the first column of its part `part`: mirrored, columns count from the right.
int StretchOffsetX(const Rect& part, const Rect& whole, bool mirror);

// Whether every pixel of `source` is opaque: an enlargement of it then covers each destination pixel
// with alpha 255, whatever lay there.
bool IsWhollyOpaque(MemoryImage* source);

} // namespace Sorvan
