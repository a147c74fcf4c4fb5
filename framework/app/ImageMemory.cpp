#include "framework/app/ImageMemory.h"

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
    if (image->mNativeAlphaData) c.nativeAlpha = image->mColorTable ? 1024 : 4 * n;
    if (image->mRLAlphaData) c.rlAlpha = n;
    if (image->mRLAdditiveData) c.rlAdditive = n;
    if (device) {
        c.texture = device->GetImageTextureMemory(image);
        c.textureFormat = device->GetImageTextureFormat(image);
    }
    return c;
}

} // namespace Sorvan
