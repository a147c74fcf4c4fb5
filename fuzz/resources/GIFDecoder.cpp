// A .gif file of outside bytes through the GIF decoder.
#include "fuzz/resources/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SorvanFuzz::DecodeImage(".gif", &Sorvan::ImageLib::GetGIFImage, data, size);
}
