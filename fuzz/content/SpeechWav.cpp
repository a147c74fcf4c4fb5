// The speech synthesiser's output, read back by the content generator.
#include "content/ContentAudio.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<int16_t> samples;
    int rate = 0;
    Sorvan::Content::ReadWav(std::string(reinterpret_cast<const char*>(data), size), &samples, &rate);
    return 0;
}
