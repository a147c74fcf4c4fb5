#pragma once
#include <cstdint>
#include <string>

namespace Sorvan {

class MemoryImage;
class D3DInterface;

// The bytes an image's buffers take: its pixels, a display surface's copy, the colour table with its
// indices, native alpha, the two run-length tables and the 3-D device's textures.
struct ImageMemoryCounts {
    int64_t bits = 0, surface = 0, palette = 0, nativeAlpha = 0, rlAlpha = 0, rlAdditive = 0, texture = 0;
    int textureFormat = 0; // the device's format code, 0 without a texture
    int64_t Total() const { return bits + surface + palette + nativeAlpha + rlAlpha + rlAdditive + texture; }
};

// device may be null (no 3-D device): no texture bytes.
ImageMemoryCounts CountImageMemory(MemoryImage* image, D3DInterface* device);

// "A8R8G8B8", "A4R4G4B4", "R5G6B5" or "Palette8" for the device's format codes 1, 2, 4 and 8; empty
// otherwise.
const char* TextureFormatName(int format);
// A count with the locale's digit grouping ("1,124").
std::string GroupedCount(int64_t value);

} // namespace Sorvan
