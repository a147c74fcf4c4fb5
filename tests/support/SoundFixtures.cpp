#include "tests/support/SoundFixtures.h"

#include "tests/support/ScratchFolder.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>

namespace Sorvan::Test {

namespace {
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
} // namespace

std::string MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm) {
    std::string s = "RIFF";
    Put32(s, static_cast<uint32_t>(pcm.size()) + 36);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, channels);
    Put32(s, rate);
    Put32(s, rate * channels * bits / 8);
    Put16(s, channels * bits / 8);
    Put16(s, bits);
    s += "data";
    Put32(s, static_cast<uint32_t>(pcm.size()));
    return s + pcm;
}

std::string PcmBytes(const std::vector<int16_t>& samples) {
    std::string s(samples.size() * 2, '\0');
    std::memcpy(s.data(), samples.data(), s.size());
    return s;
}

std::vector<int16_t> Sine(double frequency, uint32_t rate, int frames, double amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * i / rate)));
    return out;
}

std::string MakeOggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    // The encoder runs as a program of its own: libvorbis and Tremor share their symbol names and
    // cannot live in one process.
    const char* binary = std::getenv("SORVAN_BINARY_DIR");
    std::string tool = std::string(binary ? binary : ".") + "/bin/sorvan-test-oggenc";
    Testing::ScratchFolder scratch;
    const std::string rawName = scratch / "samples.raw", outName = scratch / "samples.ogg";
    {
        std::ofstream raw(rawName, std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * 2));
    }
    std::string command = "'" + tool + "' " + std::to_string(channels) + " " + std::to_string(rate) + " '" +
                          rawName + "' '" + outName + "'";
    std::string result;
    if (std::system(command.c_str()) == 0) result = scratch.Read("samples.ogg");
    return result;
}

} // namespace Sorvan::Test
