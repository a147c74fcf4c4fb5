#include "platform/audio/AudioMixer.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

namespace Sorvan::Platform {

namespace {

class SdlOutput : public AudioOutput {
public:
    bool Open(AudioMixer& mixer) override {
        if (mDevice) return true;
        mMixer = &mixer;
        mDummy = false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !OpenDevice()) {
            // No device here: the dummy driver keeps the timing of a real one.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            if (SDL_AudioInit("dummy") != 0) return false;
            mDummy = true;
            if (!OpenDevice()) {
                SDL_AudioQuit();
                return false;
            }
        }
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    void Close() override {
        if (!mDevice) return;
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        if (mDummy)
            SDL_AudioQuit();
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    bool OpenDevice() {
        SDL_AudioSpec want{};
        want.freq = kMixerRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kMixerMaxFrames;
        want.callback = &SdlOutput::Pull;
        want.userdata = this;
        SDL_AudioSpec have{};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return mDevice != 0;
    }

    static void Pull(void* user, Uint8* stream, int length) {
        auto* self = static_cast<SdlOutput*>(user);
        auto* out = reinterpret_cast<int16_t*>(stream);
        int frames = length / 4;
        while (frames > 0) {
            int n = frames < kMixerMaxFrames ? frames : kMixerMaxFrames;
            self->mMixer->Render(out, n);
            out += 2 * n;
            frames -= n;
        }
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mDummy = false;
    AudioMixer* mMixer = nullptr;
};

std::atomic<AudioOutput*> gOutput{nullptr};

} // namespace

AudioOutput& SdlAudioOutput() {
    static auto* output = new SdlOutput;
    return *output;
}

AudioOutput* SetAudioOutput(AudioOutput* output) {
    AudioOutput* previous = gOutput.exchange(output);
    return previous ? previous : &SdlAudioOutput();
}

bool AudioMixer::StartOutput() {
    std::lock_guard<std::mutex> lock(mOutputMutex);
    if (mOutputUsers == 0) {
        AudioOutput* output = gOutput.load();
        if (!output) output = &SdlAudioOutput();
        if (!output->Open(*this)) return false;
        mOpenOutput = output;
    }
    ++mOutputUsers;
    return true;
}

void AudioMixer::StopOutput() {
    std::lock_guard<std::mutex> lock(mOutputMutex);
    if (mOutputUsers == 0) return;
    if (--mOutputUsers == 0 && mOpenOutput) {
        mOpenOutput->Close();
        mOpenOutput = nullptr;
    }
}

} // namespace Sorvan::Platform
