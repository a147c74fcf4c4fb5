#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Test {

// A RIFF/WAVE file of PCM bytes.
std::string MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm);
// 16-bit samples as little-endian bytes.
std::string PcmBytes(const std::vector<int16_t>& samples);
// A sine of `frequency` Hz, `frames` long, at `amplitude`, 16-bit mono.
std::vector<int16_t> Sine(double frequency, uint32_t rate, int frames, double amplitude);
// An Ogg Vorbis file encoded with libvorbisenc from 16-bit interleaved samples.
std::string MakeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate);

} // namespace Sorvan::Test
