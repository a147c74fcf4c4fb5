// A RIFF/WAVE sound or decoded-sound cache file of outside bytes, read as the sound manager reads it.
#include "framework/sound/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::MemoryByteSource source(data, size);
    Sorvan::DecodedSound sound;
    Sorvan::ReadWaveSound(source, sound);
    return 0;
}
