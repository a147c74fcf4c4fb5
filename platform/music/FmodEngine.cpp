#include "platform/audio/AudioMixer.h"
#include "platform/music/BassFunctions.h"
#include "platform/music/FmodFunctions.h"
#include "platform/music/SoundFiles.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan::Platform {

struct FSOUND_SAMPLE {
    std::shared_ptr<MixerBuffer> buffer;
};

struct FSOUND_STREAM {
    std::shared_ptr<MixerBuffer> buffer;
};

namespace Fmod {

namespace {

struct State {
    std::mutex mutex;
    std::array<std::shared_ptr<MixerBuffer>, kFmodChannelCount> channels;
    int liveSamples = 0;
    bool initialized = false;
    void* window = nullptr;
    int bufferMs = 200;
};

State& TheState() {
    static auto* state = new State;
    return *state;
}

FSOUND_SAMPLE* NewSample(std::shared_ptr<MixerBuffer> buffer) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.liveSamples;
    return new FSOUND_SAMPLE{std::move(buffer)};
}

bool ValidChannel(int channel) {
    return channel >= 0 && channel < kFmodChannelCount;
}

int PlayOn(int channel, const std::shared_ptr<MixerBuffer>& source) {
    State& s = TheState();
    if (!source) return -1;
    std::shared_ptr<MixerBuffer> old;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (channel == FSOUND_FREE) {
        for (int i = 0; i < kFmodChannelCount; ++i)
            if (!s.channels[i] || !s.channels[i]->IsPlaying()) {
                channel = i;
                break;
            }
    }
    if (!ValidChannel(channel)) return -1;
    old = std::move(s.channels[channel]);
    if (old) old->Stop();
    auto copy = source->Duplicate();
    s.channels[channel] = copy;
    copy->Play(false);
    return channel;
}

std::shared_ptr<MixerBuffer> ChannelBuffer(int channel) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return ValidChannel(channel) ? s.channels[channel] : nullptr;
}

HMUSIC HandleOf(FMUSIC_MODULE* module) {
    return static_cast<HMUSIC>(reinterpret_cast<uintptr_t>(module));
}

} // namespace

namespace Sound {

FMOD_BOOL SetBufferSize(int milliseconds) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.initialized || milliseconds <= 0) return 0;
    s.bufferMs = milliseconds;
    return 1;
}

FMOD_BOOL SetHWND(void* window) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.window = window;
    return 1;
}

FMOD_BOOL Init(int mixRate, int maxChannels, unsigned) {
    State& s = TheState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.initialized || mixRate <= 0 || maxChannels <= 0) return 0;
        s.initialized = true;
    }
    Bass::HoldOutput();
    return 1;
}

void Close() {
    State& s = TheState();
    std::array<std::shared_ptr<MixerBuffer>, kFmodChannelCount> channels;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.initialized) return;
        s.initialized = false;
        channels.swap(s.channels);
    }
    for (auto& c : channels)
        if (c) c->Stop();
    Bass::ReleaseOutput();
}

FSOUND_SAMPLE* Sample_Load(int, const char* name, unsigned, int) {
    auto buffer = (name ? LoadSoundFileBuffer(name) : nullptr);
    return buffer ? NewSample(std::move(buffer)) : nullptr;
}

FSOUND_SAMPLE* Sample_Alloc(int, int length, unsigned mode, int frequency, int, int, int) {
    if (length <= 0 || frequency <= 0) return nullptr;
    PcmFormat format;
    format.channels = (mode & FSOUND_STEREO) ? 2 : 1;
    format.bitsPerSample = (mode & FSOUND_8BITS) ? 8 : 16;
    format.samplesPerSec = static_cast<uint32_t>(frequency);
    uint64_t bytes = static_cast<uint64_t>(length) * format.BlockAlign();
    if (bytes > 0xFFFFFFFFu) return nullptr;
    auto buffer = GetAudioMixer().CreateBuffer(format, static_cast<uint32_t>(bytes));
    return buffer ? NewSample(std::move(buffer)) : nullptr;
}

void Sample_Free(FSOUND_SAMPLE* sample) {
    if (!sample) return;
    State& s = TheState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.liveSamples;
    }
    delete sample;
}

FMOD_BOOL Sample_Lock(FSOUND_SAMPLE* sample, int offset, int length, void** region1, void** region2,
                      unsigned* length1, unsigned* length2) {
    if (!sample || offset < 0 || length < 0 || !region1 || !length1) return 0;
    uint32_t got = 0;
    if (!sample->buffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(length), region1, &got))
        return 0;
    *length1 = got;
    if (region2) *region2 = nullptr;
    if (length2) *length2 = 0;
    return 1;
}

FMOD_BOOL Sample_Unlock(FSOUND_SAMPLE* sample, void* region1, void*, unsigned length1, unsigned) {
    return sample && sample->buffer->Unlock(region1, length1) ? 1 : 0;
}

FMOD_BOOL Sample_SetLoopPoints(FSOUND_SAMPLE* sample, int loopStart, int loopEnd) {
    if (!sample || loopStart < 0 || loopEnd < 0) return 0;
    return sample->buffer->SetLoopPoints(static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd))
               ? 1
               : 0;
}

unsigned Sample_GetLength(FSOUND_SAMPLE* sample) {
    return sample ? sample->buffer->GetFrameCount() : 0;
}

FMOD_BOOL Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority) {
    if (!sample) return 0;
    if (frequency) *frequency = static_cast<int>(sample->buffer->GetFormat().samplesPerSec);
    if (volume) *volume = 255;
    if (pan) *pan = 128;
    if (priority) *priority = 0;
    return 1;
}

unsigned Sample_GetMode(FSOUND_SAMPLE* sample) {
    if (!sample) return 0;
    PcmFormat f = sample->buffer->GetFormat();
    return (f.bitsPerSample == 8 ? FSOUND_8BITS : FSOUND_16BITS) |
           (f.channels == 1 ? FSOUND_MONO : FSOUND_STEREO);
}

int PlaySound(int channel, FSOUND_SAMPLE* sample) {
    return sample ? PlayOn(channel, sample->buffer) : -1;
}

FMOD_BOOL StopSound(int channel) {
    auto b = ChannelBuffer(channel);
    if (!b) return 0;
    b->Stop();
    b->SetCurrentPosition(0);
    return 1;
}

FMOD_BOOL SetVolume(int channel, int volume) {
    auto b = ChannelBuffer(channel);
    if (!b) return 0;
    b->SetLinearGain(static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f);
    return 1;
}

FMOD_BOOL SetPaused(int channel, FMOD_BOOL paused) {
    auto b = ChannelBuffer(channel);
    if (!b) return 0;
    if (paused)
        b->Stop();
    else
        b->Play(false);
    return 1;
}

FMOD_BOOL SetLoopMode(int channel, unsigned loopMode) {
    auto b = ChannelBuffer(channel);
    if (!b) return 0;
    if (b->IsPlaying()) b->Play(loopMode == FSOUND_LOOP_NORMAL);
    return 1;
}

FMOD_BOOL IsPlaying(int channel) {
    auto b = ChannelBuffer(channel);
    return b && b->IsPlaying() ? 1 : 0;
}

FSOUND_STREAM* Stream_OpenFile(const char* name, unsigned, int) {
    auto buffer = (name ? LoadSoundFileBuffer(name) : nullptr);
    return buffer ? new FSOUND_STREAM{std::move(buffer)} : nullptr;
}

FMOD_BOOL Stream_Close(FSOUND_STREAM* stream) {
    if (!stream) return 0;
    delete stream;
    return 1;
}

int Stream_Play(int channel, FSOUND_STREAM* stream) {
    return stream ? PlayOn(channel, stream->buffer) : -1;
}

int LiveSampleCount() {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.liveSamples;
}

} // namespace Sound

namespace Music {

FMUSIC_MODULE* LoadSong(const char* name) {
    if (!name) return nullptr;
    std::string data;
    if (!ReadWholeFile(MapToDiskPath(name), data)) return nullptr;
    HMUSIC h = Bass::LoadModuleFromMemory(data.data(), data.size(), BASS_SAMPLE_LOOP | BASS_MUSIC_RAMP);
    return h ? reinterpret_cast<FMUSIC_MODULE*>(static_cast<uintptr_t>(h)) : nullptr;
}

FMOD_BOOL PlaySong(FMUSIC_MODULE* module) {
    return module && Bass::ChannelPlay(HandleOf(module), 1) ? 1 : 0;
}

FMOD_BOOL StopSong(FMUSIC_MODULE* module) {
    return module && Bass::ChannelStop(HandleOf(module)) ? 1 : 0;
}

FMOD_BOOL SetLooping(FMUSIC_MODULE* module, unsigned char looping) {
    if (!module) return 0;
    return Bass::ChannelFlags(HandleOf(module), looping == 2 ? static_cast<BASS_DWORD>(BASS_SAMPLE_LOOP) : 0u,
                              BASS_SAMPLE_LOOP) != static_cast<BASS_DWORD>(-1)
               ? 1
               : 0;
}

FMOD_BOOL SetOrder(FMUSIC_MODULE* module, int order) {
    if (!module || order < 0) return 0;
    return Bass::ChannelSetPosition(HandleOf(module), static_cast<BASS_QWORD>(order), BASS_POS_MUSIC_ORDER)
               ? 1
               : 0;
}

FMOD_BOOL SetPaused(FMUSIC_MODULE* module, FMOD_BOOL paused) {
    if (!module) return 0;
    return (paused ? Bass::ChannelPause(HandleOf(module)) : Bass::ChannelPlay(HandleOf(module), 0)) ? 1 : 0;
}

FMOD_BOOL SetMasterVolume(FMUSIC_MODULE* module, int volume) {
    if (!module || volume < 0 || volume > 256) return 0;
    return Bass::ChannelSetAttribute(HandleOf(module), BASS_ATTRIB_VOL, static_cast<float>(volume) / 256.0f)
               ? 1
               : 0;
}

FMOD_BOOL IsPlaying(FMUSIC_MODULE* module) {
    if (!module) return 0;
    return Bass::ChannelIsActive(HandleOf(module)) == BASS_ACTIVE_PLAYING ? 1 : 0;
}

} // namespace Music

} // namespace Fmod
} // namespace Sorvan::Platform
