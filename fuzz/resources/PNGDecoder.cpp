// A .png file of outside bytes through the PNG decoder.
#include "fuzz/resources/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SorvanFuzz::DecodeImage(".png", &Sorvan::ImageLib::GetPNGImage, data, size);
}
