// Outside bytes loaded as a module through the music layer and rendered for 200 ticks.
#include "platform/audio/AudioMixer.h"
#include "platform/music/BassFunctions.h"

#include <vector>

namespace {
class NoOutput : public Sorvan::Platform::AudioOutput {
public:
    bool Open(Sorvan::Platform::AudioMixer&) override { return true; }
    void Close() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan::Platform;
    static NoOutput output;
    static bool started = (SetAudioOutput(&output), Bass::Init(-1, 44100, 0, nullptr, nullptr) != 0);
    (void)started;
    HMUSIC h = Bass::MusicLoad(1, data, 0, static_cast<BASS_DWORD>(size), 0, 0);
    if (!h) return 0;
    Bass::ChannelPlay(h, 0);
    std::vector<int16_t> out(2 * 882);
    // 200 ticks at the usual 882 frames, whatever tempo the module asks for.
    for (int tick = 0; tick < 200 && Bass::ChannelIsActive(h) == BASS_ACTIVE_PLAYING; ++tick)
        GetAudioMixer().Render(out.data(), 882);
    Bass::MusicFree(h);
    return 0;
}
