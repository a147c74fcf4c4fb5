// A .jp2 file of outside bytes through the JPEG2000 decoder: an image or null,
// never a read outside the file or an unbounded allocation.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/resources/imagelib/ImageLib.h"
#include "fuzz/resources/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Sorvan::ImageLib::InitJPEG2000(), true);
    (void)ready;
    const std::string& path = SorvanFuzz::WriteInput(".jp2", data, size);
    std::unique_ptr<Sorvan::ImageLib::Image> image(Sorvan::ImageLib::GetJPEG2000Image(path, 3));
    if (image && image->mBits) {
        // The first and last pixels prove the size matches the allocation.
        volatile uint32_t sum = image->mBits[0];
        sum = sum + image->mBits[size_t(image->mWidth) * size_t(image->mHeight) - 1];
    }
    return 0;
}
