#pragma once
#include "framework/graphics/Color.h"

#include <cstdint>

namespace Sorvan {

class DDImage;
class Image;
class MemoryImage;

// Tints in place: channels (alpha included) times the colour's channel / 256, or, when the colour has a
// channel above 255, times channel / 255 clamped at 255.
void ColorizeImage(Image* image, const Color& color);
// A new image of the application's display holding a copy of the picture with the same cel grid and
// animation; the caller owns it.
DDImage* CopyImage(Image* image);
// Reverses every pixel row in place.
void MirrorImage(Image* image);
// Adds the shift (any integer, taken modulo 256) to every pixel's hue.
void ShiftImageHue(MemoryImage* image, int shift);
// Hue, saturation and lightness 0-255 (a hue of 256 equals 0) to an opaque 0xAARRGGBB value.
uint32_t HSLToRGB(int saturation, int hue, int lightness);

} // namespace Sorvan
