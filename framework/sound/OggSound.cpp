#include "framework/sound/SoundFile.h"
#include "platform/audio/OggVorbisDecoder.h"

namespace Sorvan {

bool ReadOggSound(Platform::ByteSource& source, DecodedSound& sound) {
    return Platform::DecodeOggVorbis(source, sound.format, sound.data) && !sound.data.empty() &&
           sound.format.IsValid();
}

} // namespace Sorvan
