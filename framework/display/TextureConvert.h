#pragma once
#include <cstdint>

namespace Sorvan {

class MemoryImage;

// Texture format codes of image textures; each is also a bit of the device's supported-format mask.
enum : int {
    TEXFMT_A8R8G8B8 = 1,
    TEXFMT_A4R4G4B4 = 2,
    TEXFMT_R5G6B5 = 4,
    TEXFMT_P8 = 8,
    TEXFMT_X8R8G8B8 = 16,
};
int TextureFormatBytesPerPixel(int format);

// Fills a tile's locked texture memory (pitch in bytes) from the image rectangle at (x, y). A rectangle
// narrower or shorter than the tile gets one extra copy of its last column and row, so that filtered
// sampling at the tile's edge reads defined texels. displayFormat is the back buffer's format number (23:
// R5G6B5 asks dithered 32-bit textures).
void ConvertRect(MemoryImage* image, int x, int y, uint32_t displayFormat, void* memory, int pitch,
                 int tileWidth, int tileHeight, int format);

// The converters behind ConvertRect: n x m pixels, plus one copy of each row's last pixel when extendRight.
void ConvertRectTo8888(MemoryImage* image, int x, int y, uint32_t displayFormat, void* memory, int pitch,
                       int n, int m, bool extendRight);
void ConvertRectTo4444(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                       bool extendRight);
void ConvertRectTo565(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                      bool extendRight);
void ConvertRectToIndex8(MemoryImage* image, int x, int y, void* memory, int pitch, int n, int m,
                         bool extendRight);

// Texture memory back into the image's 32-bit bits (which must exist) at (x, y).
void ReadBack8888(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height);
void ReadBack4444(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height);
void ReadBack565(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height);
// paletteEntries: the slot's 256 entries in the device's order (red, green, blue, flags bytes).
void ReadBackIndex8(const void* memory, int pitch, MemoryImage* image, int x, int y, int width, int height,
                    const uint32_t* paletteEntries);

} // namespace Sorvan
