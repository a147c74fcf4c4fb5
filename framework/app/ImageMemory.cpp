#include "framework/app/ImageMemory.h"

#include "framework/core/StringUtil.h"
#include "framework/display/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/IDXSurface.h"

namespace Sorvan {

ImageMemoryCounts CountImageMemory(MemoryImage* image, D3DInterface* device) {
    ImageMemoryCounts c;
    int64_t n = static_cast<int64_t>(image->PixelCount());
    if (image->mBits) c.bits = 4 * n;
    auto* dd = dynamic_cast<DDImage*>(image);
    if (dd && dd->mSurface && dd->mSurface->HasSurface()) c.surface = 4 * n;
    if (image->mColorTable) c.palette = n + 1024;
    // The native alpha data alone: the entries a palettised image spreads over its pixels for the display's
    // blits (GetNativePixelData) are not counted.
    if (image->mNativeAlphaData) c.nativeAlpha = image->mColorTable ? 1024 : 4 * n;
    if (image->mRLAlphaData) c.rlAlpha = n;
    if (image->mRLAdditiveData) c.rlAdditive = n;
    if (device) {
        c.texture = device->GetImageTextureMemory(image);
        c.textureFormat = device->GetImageTextureFormat(image);
    }
    return c;
}

const char* TextureFormatName(int format) {
    switch (format) {
    case 1:
        return "A8R8G8B8";
    case 2:
        return "A4R4G4B4";
    case 4:
        return "R5G6B5";
    case 8:
        return "Palette8";
    default:
        return "";
    }
}

std::string GroupedCount(int64_t value) {
    return WStringToString(FormatThousandsUnsigned64(static_cast<unsigned long long>(value < 0 ? 0 : value)));
}

} // namespace Sorvan
