// An Ogg Vorbis file of outside bytes through our callbacks and size arithmetic over Tremor.
#include "framework/sound/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::MemoryByteSource source(data, size);
    Sorvan::DecodedSound sound;
    Sorvan::ReadOggSound(source, sound);
    return 0;
}
