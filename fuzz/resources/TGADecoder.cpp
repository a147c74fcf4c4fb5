// A .tga file of outside bytes through the TGA decoder.
#include "fuzz/resources/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SorvanFuzz::DecodeImage(".tga", &Sorvan::ImageLib::GetTGAImage, data, size);
}
