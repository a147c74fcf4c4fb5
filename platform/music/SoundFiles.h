#pragma once
#include "platform/audio/AudioMixer.h"

#include <memory>
#include <string>

namespace Sorvan::Platform {

// A WAV or Ogg Vorbis file from disk (the program's path rules) decoded into a new mixer buffer,
// chosen by the extension; null for anything else (there is no MP3 decoder) or a damaged file.
std::shared_ptr<MixerBuffer> LoadSoundFileBuffer(const std::string& name);

} // namespace Sorvan::Platform
