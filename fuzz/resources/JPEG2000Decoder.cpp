// A .jp2 file of outside bytes through the JPEG2000 decoder.
#include "fuzz/resources/DecodeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SorvanFuzz::DecodeImage(".jp2", &Sorvan::ImageLib::GetJPEG2000Image, data, size);
}
