#include "platform/music/SoundFiles.h"

#include "platform/audio/OggVorbisDecoder.h"
#include "platform/audio/WaveFile.h"
#include "platform/os/FileSystem.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Sorvan::Platform {

namespace {

std::string LowerExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

std::shared_ptr<MixerBuffer> LoadSoundFileBuffer(const std::string& name) {
    std::string ext = LowerExtension(name);
    if (ext != "wav" && ext != "ogg") return nullptr;
    FILE* f = std::fopen(MapToDiskPath(name).c_str(), "rb");
    if (!f) return nullptr;
    StdioByteSource source(f);
    PcmFormat format;
    std::vector<uint8_t> pcm;
    bool ok = ext == "wav"
                  ? DecodeWave(source, format.channels, format.samplesPerSec, format.bitsPerSample, pcm)
                  : DecodeOggVorbis(source, format, pcm);
    std::fclose(f);
    if (!ok || pcm.empty()) return nullptr;
    auto buffer = GetAudioMixer().CreateBuffer(format, static_cast<uint32_t>(pcm.size()));
    void* region;
    uint32_t bytes;
    if (!buffer || !buffer->Lock(0, static_cast<uint32_t>(pcm.size()), &region, &bytes)) return nullptr;
    std::memcpy(region, pcm.data(), bytes);
    buffer->Unlock(region, bytes);
    return buffer;
}

} // namespace Sorvan::Platform
