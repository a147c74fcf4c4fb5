#pragma once
#include "platform/audio/AudioMixer.h"
#include "platform/audio/WaveFile.h"

#include <cstdint>
#include <vector>

namespace Sorvan::Platform {

// The most PCM bytes one decode produces; a larger stated length is refused.
constexpr uint64_t kOggMaxDecodedBytes = 1ull << 30;

// Decodes a whole Ogg Vorbis stream into 16-bit little-endian interleaved PCM. The stated length of
// the stream bounds the decode but is not trusted beyond the samples the data really holds. True
// exactly when the stream opened and decoded to its stated length; `pcm` keeps whatever was decoded.
bool DecodeOggVorbis(ByteSource& source, PcmFormat& format, std::vector<uint8_t>& pcm);

} // namespace Sorvan::Platform
