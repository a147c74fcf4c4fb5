// A Sun audio file of outside bytes.
#include "framework/sound/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::MemoryByteSource source(data, size);
    Sorvan::DecodedSound sound;
    Sorvan::ReadAuSound(source, sound);
    return 0;
}
