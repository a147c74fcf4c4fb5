#include <memory>

#include "framework/resources/imagelib/ImageFile.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {
namespace ImageLib {

// Only uncompressed 32-bit files with 8 alpha bits and a top-left origin.
Image* GetTGAImage(const std::string& fileName, int choice) {
    ImageFile file(fileName, choice);
    if (!file.IsOpen()) return nullptr;
    uint8_t idLength, colorMapType, imageType, colorMapEntrySize, bitsPerPixel, descriptor;
    uint16_t colorMapOrigin, colorMapLength, xOrigin, yOrigin, width, height;
    if (!file.ReadByte(idLength) || !file.ReadByte(colorMapType) || !file.ReadByte(imageType) ||
        !file.ReadU16(colorMapOrigin) || !file.ReadU16(colorMapLength) || !file.ReadByte(colorMapEntrySize) ||
        !file.ReadU16(xOrigin) || !file.ReadU16(yOrigin) || !file.ReadU16(width) || !file.ReadU16(height) ||
        !file.ReadByte(bitsPerPixel) || !file.ReadByte(descriptor))
        return nullptr;
    if (bitsPerPixel != 32 || descriptor != 0x28) return nullptr;

    auto image = std::make_unique<Image>();
    if (!image->Create(width, height)) return nullptr;
    // Pixels a short file does not reach stay 0.
    size_t count = size_t(width) * size_t(height);
    uint8_t px[4];
    for (size_t i = 0; i < count && file.Read(px, 4) == 4; ++i)
        image->mBits[i] =
            uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 | uint32_t(px[3]) << 24;
    return image.release();
}

} // namespace ImageLib
} // namespace Sorvan
