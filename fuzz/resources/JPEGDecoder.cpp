// A .jpg file of outside bytes through the JPEG decoder.
#include "fuzz/resources/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SorvanFuzz::DecodeImage(".jpg", &Sorvan::ImageLib::GetJPEGImage, data, size);
}
