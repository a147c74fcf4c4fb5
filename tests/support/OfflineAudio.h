#pragma once
#include "platform/audio/AudioMixer.h"

#include <cstdint>
#include <vector>

namespace Sorvan::Test {

// While alive, the process-wide mixer opens an output that never pulls: the test renders itself,
// on its own thread, which then is the mixing thread.
class OfflineAudio : public Platform::AudioOutput {
public:
    OfflineAudio();
    ~OfflineAudio() override;
    OfflineAudio(const OfflineAudio&) = delete;
    OfflineAudio& operator=(const OfflineAudio&) = delete;

    bool Open(Platform::AudioMixer&) override { return true; }
    void Close() override {}

    // `frames` stereo frames of the process-wide mixer, rendered in pieces of at most `piece`.
    static std::vector<int16_t> Render(int frames, int piece = Platform::kMixerMaxFrames);

private:
    Platform::AudioOutput* mPrevious;
};

} // namespace Sorvan::Test
