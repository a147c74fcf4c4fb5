#include "tools/resfixture/StandaloneResourceHost.h"

#include "framework/graphics/DDImage.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {

// The sound manager only needs a window to exist; it never draws into it.

StandaloneResourceHost::StandaloneResourceHost()
    : mStore(this), mSound(std::make_unique<DSoundManager>(reinterpret_cast<Window*>(0x10), false)),
      mPreviousFontHost(Sorvan::GetFontHost()) {
    SetFontHost(this);
}

StandaloneResourceHost::~StandaloneResourceHost() {
    SetFontHost(mPreviousFontHost);
}

DDImage* StandaloneResourceHost::GetImage(const std::string& file, bool commitBits, bool plain) {
    std::unique_ptr<ImageLib::Image> decoded(ImageLib::GetImage(file, true));
    if (!decoded) return nullptr;
    mDecodes++;
    mWriteDuringDecode = mWriteToImageCache;
    auto* image = new DDImage();
    if (!plain) image->mFlags |= MemoryImage::FLAG_NOTRIREP;
    image->SetBits(decoded->mBits, decoded->mWidth, decoded->mHeight, commitBits);
    image->mFilePath = file;
    return image;
}

MemoryImage* StandaloneResourceHost::LoadSharedImage(const std::string& name, const std::string& variant,
                                                     bool commitBits) {
    if (!variant.empty() && variant[0] == '!') return new DDImage();
    return GetImage(name, commitBits, false);
}

} // namespace Sorvan
